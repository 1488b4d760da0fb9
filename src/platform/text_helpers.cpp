#include "platform/text_helpers.h"

char* Text_ToUpperAscii(char* text)
{
    for (char* p = text; *p != '\0'; ++p)
    {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    }
    return text;
}

char* Text_ToLowerAscii(char* text)
{
    for (char* p = text; *p != '\0'; ++p)
    {
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p - 'A' + 'a');
    }
    return text;
}

char* Text_BackslashToSlash(char* text)
{
    for (char* p = text; *p != '\0'; ++p)
    {
        if (*p == '\\')
            *p = '/';
    }
    return text;
}

std::int32_t Text_ToLong(const char* text)
{
    if (text == nullptr)
        return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Accumulate the magnitude with room for one past the 32-bit limit, then saturate.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > kLimit)
            magnitude = kLimit;
    }
    if (negative)
        return static_cast<std::int32_t>(-magnitude);
    return static_cast<std::int32_t>(magnitude >= kLimit ? kLimit - 1 : magnitude);
}
