// Conversion between UTF-16 and the narrow texts of the configuration files and records. Narrow
// text is in the system code page, which on this host is Windows-1252 (a Western European
// installation); conversion goes through iconv. A character the code page lacks becomes '?'.
//
//   char narrow[100];
//   CodePage_WideToNarrow(u"Microphone", narrow, sizeof narrow);
//   char16_t wide[260];
//   CodePage_NarrowToWide("Lautsprecher", wide, 260);
//
// Thread contract: any thread (each call opens its own converter).
#pragma once

#include <cstddef>

// Converts a zero-terminated text, cut to what fits; the output is always terminated (capacity in
// elements, at least 1). Returns the number of elements written before the terminator.
std::size_t CodePage_WideToNarrow(const char16_t* text, char* out, std::size_t capacity);
std::size_t CodePage_NarrowToWide(const char* text, char16_t* out, std::size_t capacity);
// Copies a UTF-16 text unchanged, cut and terminated the same way (device names and ids the host
// hands over are not trusted to fit).
std::size_t CodePage_CopyWide(const char16_t* text, char16_t* out, std::size_t capacity);
