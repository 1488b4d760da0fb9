#include "config/shared/guid_text.h"

#include "core/hex_digit.h"

#include <cstdint>
#include <cstdio>

bool Guid_FormatText(const GUID& guid, char* out, std::size_t size)
{
    if (out == nullptr || size < 37)
        return false;
    if (Guid_IsZero(guid))
    {
        std::snprintf(out, size, "00000000-0000-0000-0000-0000000000");
        return true;
    }
    std::snprintf(out, size, "%08lx-%04lx-%04lx-%02lx%02lx-%02lx%02lx%02lx%02lx%02lx%02lx",
                  static_cast<unsigned long>(guid.Data1), static_cast<unsigned long>(guid.Data2),
                  static_cast<unsigned long>(guid.Data3), static_cast<unsigned long>(guid.Data4[0]),
                  static_cast<unsigned long>(guid.Data4[1]), static_cast<unsigned long>(guid.Data4[2]),
                  static_cast<unsigned long>(guid.Data4[3]), static_cast<unsigned long>(guid.Data4[4]),
                  static_cast<unsigned long>(guid.Data4[5]), static_cast<unsigned long>(guid.Data4[6]),
                  static_cast<unsigned long>(guid.Data4[7]));
    return true;
}

GUID Guid_ParseText(const char* text)
{
    GUID guid{};
    if (text == nullptr)
        return guid;
    std::uint64_t groups[5] = {};
    int group = 0;
    bool reading = true; // still inside the group's leading hexadecimal digits
    for (const char* p = text; *p != '\0'; ++p)
    {
        if (*p == '-')
        {
            if (++group == 5)
                break;
            reading = true;
            continue;
        }
        int digit = HexDigit(*p);
        if (digit < 0)
        {
            reading = false;
            continue;
        }
        if (reading)
            groups[group] = (groups[group] << 4) | static_cast<std::uint64_t>(digit);
    }
    guid.Data1 = static_cast<std::uint32_t>(groups[0]);
    guid.Data2 = static_cast<std::uint16_t>(groups[1]);
    guid.Data3 = static_cast<std::uint16_t>(groups[2]);
    guid.Data4[0] = static_cast<std::uint8_t>(groups[3] >> 8);
    guid.Data4[1] = static_cast<std::uint8_t>(groups[3]);
    for (int i = 0; i < 6; ++i)
        guid.Data4[2 + i] = static_cast<std::uint8_t>(groups[4] >> (8 * (5 - i)));
    return guid;
}
