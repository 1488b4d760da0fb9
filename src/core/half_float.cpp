#include "core/half_float.h"

#include <cstring>

std::uint16_t FloatToHalf(float x)
{
    std::uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    if ((u & 0x7FFFFFFFu) == 0)
        return static_cast<std::uint16_t>(u >> 16);
    std::uint32_t e = ((u >> 23) & 0xFFu) - 112u;
    std::uint32_t s = (u & 0x80000000u) >> 16;
    // e outside 0..31: below the range wraps to a huge value whose >> 17 is 0x7FFF (zero after the
    // xor); above the range gives 0 >> 17 (0x7FFF after the xor).
    if ((e & ~31u) != 0)
        return static_cast<std::uint16_t>(s | ((e >> 17) ^ 0x7FFFu));
    return static_cast<std::uint16_t>(s | (e << 10) | ((u & 0x7FFFFFu) >> 13));
}

float Float_FromHalf(std::uint16_t h)
{
    std::uint32_t magnitude = h & 0x7FFFu;
    std::uint32_t u = 0;
    if (magnitude != 0)
        u = (static_cast<std::uint32_t>(h & 0x8000u) << 16) | ((magnitude << 13) + 0x38000000u);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
