// 16-bit half floats for vertex streams and packed parameters.
//
//   uint16_t h = FloatToHalf(1.0f);     // 0x3C00
//   float f = Float_FromHalf(h);        // 1.0f
//
// The conversion truncates the mantissa (no rounding), keeps signed zero, flushes exponents below
// the half range to signed zero and sends everything above it (infinities and NaNs included) to
// sign | 0x7FFF. Thread contract: pure functions.
#pragma once

#include <cstdint>

std::uint16_t FloatToHalf(float x);

// Zero magnitude gives 0; otherwise the sign goes to bit 31 and the rest is (magnitude << 13) +
// 0x38000000. Infinities, NaNs and denormals get no special handling.
float Float_FromHalf(std::uint16_t h);
