// The 16-byte GUID record and its comparisons: all that most users of the component-object
// runtime need, without the runtime itself (host/com/com.h).
#pragma once

#include <cstdint>
#include <cstring>

struct GUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUIDs cross file and library boundaries as 16 bytes");

inline bool operator==(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool Guid_IsZero(const GUID& g)
{
    return g == GUID{};
}
