// Small in-place text helpers of the platform layer (path splitting, stage-data readers, options).
//
//   Text_BackslashToSlash(Text_ToLowerAscii(path));   // both return the text they changed
//   int32_t n = Text_ToLong(" -42");                   // -42
//
// Only ASCII letters change case; bytes of 0x80 and above are left alone, so two-byte Shift-JIS
// characters survive. Thread contract: pure functions over the caller's text; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

char* Text_ToUpperAscii(char* text);     // a..z to A..Z
char* Text_ToLowerAscii(char* text);     // A..Z to a..z
char* Text_BackslashToSlash(char* text); // '\\' to '/'

// True when the first `length` characters of `text` equal those of `prefix`, A-Z folded to a-z;
// false when `text` ends first.
inline bool Text_PrefixEqualsAscii(const char* text, const char* prefix, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
    {
        const char a = text[i];
        const char b = prefix[i];
        if (a == '\0' || ((a >= 'A' && a <= 'Z') ? a - 'A' + 'a' : a) != ((b >= 'A' && b <= 'Z') ? b - 'A' + 'a' : b))
            return false;
    }
    return true;
}

// Decimal text to a 32-bit integer, as atol: leading white space, an optional sign, then digits up
// to the first other character. Values beyond the 32-bit range saturate; a null text gives 0.
std::int32_t Text_ToLong(const char* text);
