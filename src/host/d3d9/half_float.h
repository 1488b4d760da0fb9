// IEEE 754 half-precision conversions for the 16-bit float formats of the software graphics device.
//
//   std::uint16_t h = D3D9Half_FromFloat(1.0f);   // 0x3C00
//   float f = D3D9Half_ToFloat(h);                // 1.0f
//
// Rounding is to nearest, ties to even; values past the half range become infinity; NaN stays NaN.
// Thread contract: pure functions.
#pragma once

#include <bit>
#include <cstdint>

inline float D3D9Half_ToFloat(std::uint16_t h)
{
    const std::uint32_t sign = static_cast<std::uint32_t>(h & 0x8000u) << 16;
    const std::uint32_t exponent = (h >> 10) & 0x1Fu;
    std::uint32_t mantissa = h & 0x3FFu;
    std::uint32_t bits;
    if (exponent == 0)
    {
        if (mantissa == 0)
            bits = sign;
        else
        {
            // Subnormal half: normalise into a float.
            int e = -1;
            do
            {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400u) == 0);
            bits = sign | static_cast<std::uint32_t>(127 - 15 - e) << 23 | (mantissa & 0x3FFu) << 13;
        }
    }
    else if (exponent == 0x1F)
        bits = sign | 0x7F800000u | mantissa << 13;
    else
        bits = sign | (exponent + 112) << 23 | mantissa << 13;
    return std::bit_cast<float>(bits);
}

inline std::uint16_t D3D9Half_FromFloat(float value)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint16_t sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF)
        return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    const int e = static_cast<int>(exponent) - 127 + 15;
    if (e >= 0x1F)
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    if (e <= 0)
    {
        if (e < -10)
            return sign;
        // Subnormal result: shift the full mantissa (with its hidden bit) into place and round.
        const std::uint32_t full = mantissa | 0x800000u;
        const int shift = 14 - e;
        std::uint32_t half = full >> shift;
        const std::uint32_t rest = full & ((1u << shift) - 1);
        const std::uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u)))
            ++half;
        return static_cast<std::uint16_t>(sign | half);
    }
    std::uint32_t half = static_cast<std::uint32_t>(e) << 10 | mantissa >> 13;
    const std::uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u)))
        ++half; // a carry into the exponent is the correct rounding (up to infinity)
    return static_cast<std::uint16_t>(sign | half);
}
