// Reading values out of TinyXML elements the way the configuration files are read: integers as
// "%d" reads them (leading blanks, a sign, decimal digits; anything after is ignored) and texts
// copied into fixed fields without ever writing past them.
//
//   int width = 640;
//   XmlValues_ReadInt(element, "width", &width);          // unchanged when absent or not a number
//   XmlValues_CopyText(element, "name", field, sizeof field);
//
// Thread contract: pure functions over the element.
#pragma once

#include <cstddef>
#include <cstdint>

class TiXmlElement;

// True and *out set when the attribute exists and begins with a decimal number. Values beyond the
// 32-bit range are clamped to it.
bool XmlValues_ParseInt(const char* text, std::int32_t* out);
bool XmlValues_ReadInt(const TiXmlElement* element, const char* name, std::int32_t* out);

// Copies the attribute's text into a field of `size` bytes, cut at size - 1 bytes and always
// terminated. A missing attribute leaves the field unchanged; returns whether it was present.
bool XmlValues_CopyText(const TiXmlElement* element, const char* name, char* field, std::size_t size);

// The first child element of that name (null for a null parent).
const TiXmlElement* XmlValues_Child(const TiXmlElement* parent, const char* name);
