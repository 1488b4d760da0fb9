// Loading the configuration files (user configuration, button icons, default configurations) into
// TinyXML documents without handing the parser anything that could bring the program down.
//
//   TiXmlDocument document;
//   XmlFileStatus status = XmlFile_Load("savedata/UserCFG.txt", &document);
//   if (status != XmlFileStatus::Loaded)
//       Diag_Print("\"%s\" %s\n", path, XmlFile_StatusText(status));   // "not found", ...
//
// TinyXML parses elements by recursion, one stack frame per level: a document nested a few hundred
// thousand levels deep overflows the stack. The files nest at most five levels (input, controllers,
// pad, action), so a cheap scan refuses anything nested deeper than kXmlFileMaxDepth before the
// parser sees it, and anything larger than kXmlFileMaxBytes is not read at all. Only regular files
// are read: a folder or a device in a configuration's place counts as unreadable.
// Thread contract: pure functions over caller storage, any thread.
#pragma once

#include <cstddef>

class TiXmlDocument;

inline constexpr int kXmlFileMaxDepth = 16;
// The largest icon file (69 pictures packed six bits to a character) stays far below this.
inline constexpr std::size_t kXmlFileMaxBytes = std::size_t{64} << 20;

enum class XmlFileStatus
{
    Loaded,     // read and parsed
    Missing,    // no file at the path
    Unreadable, // not a regular file, not readable, or larger than kXmlFileMaxBytes
    Invalid,    // read, but nested too deep or not well-formed XML
};

XmlFileStatus XmlFile_Load(const char* path, TiXmlDocument* document);

// "loaded", "not found", "not readable", "not a valid configuration".
const char* XmlFile_StatusText(XmlFileStatus status);

// Whether no element of the text is nested deeper than maxDepth. The scan follows the parser's
// own reading of tags, comments, CDATA sections and quoted attribute values, so that it never
// counts fewer levels than the parser would open.
bool XmlFile_DepthWithin(const char* text, std::size_t size, int maxDepth);
