// GUIDs as the user configuration file writes them: "%08lx-%04lx-%04lx-%02lx%02lx-%02lx...%02lx",
// lower-case hexadecimal without braces, and an all-zero GUID as
// "00000000-0000-0000-0000-0000000000" (ten zeros in the last group, which readers accept).
//
//   char text[64];
//   Guid_FormatText(guid, text, sizeof text);
//   GUID back = Guid_ParseText(text);
//
// Thread contract: pure functions.
#pragma once

#include "host/com/guid.h"

#include <cstddef>

inline constexpr std::size_t kGuidTextBufferSize = 100;

// Writes the text form; needs 37 bytes. Returns false (and writes nothing) when `size` is smaller.
bool Guid_FormatText(const GUID& guid, char* out, std::size_t size);

// Splits at '-' into at most five groups, each read as hexadecimal up to its first other
// character: group 1 the first 32-bit word, groups 2 and 3 the next two 16-bit words, group 4
// bytes 8 and 9 (high byte first), group 5 as a 64-bit number whose six low bytes give bytes
// 10..15, most significant first. Missing groups and the empty text read as zero; digits beyond a
// group's width keep the low bits. Never reads past the terminator.
GUID Guid_ParseText(const char* text);
