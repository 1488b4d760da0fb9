// Small in-place text helpers of the platform layer (path splitting, stage-data readers, options).
//
//   Text_BackslashToSlash(Text_ToLowerAscii(path));   // both return the text they changed
//   int32_t n = Text_ToLong(" -42");                   // -42
//
// Only ASCII letters change case; bytes of 0x80 and above are left alone, so two-byte Shift-JIS
// characters survive. Thread contract: pure functions over the caller's text; any thread.
#pragma once

#include <cstdint>

char* Text_ToUpperAscii(char* text);     // a..z to A..Z
char* Text_ToLowerAscii(char* text);     // A..Z to a..z
char* Text_BackslashToSlash(char* text); // '\\' to '/'

// Decimal text to a 32-bit integer, as atol: leading white space, an optional sign, then digits up
// to the first other character. Values beyond the 32-bit range saturate; a null text gives 0.
std::int32_t Text_ToLong(const char* text);
