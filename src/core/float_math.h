// Scalar float helpers shared by every subsystem.
//
//   float t = Float_Min(Float_Max(x, 0.0f), 1.0f);   // with NaN the second argument wins
//   int frame = Float_TruncToInt(cursor);
//   if (Float_InRangeWrapped(prev, now, length, eventFrame, kFloatEpsilon)) ... fire the event
//
// Rounding follows the SSE conversions: out-of-range float-to-int conversions give INT32_MIN (the
// hardware's "integer indefinite") instead of undefined behaviour. Thread contract: pure functions.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

// The smallest float step at 1.0, used as a tolerance by motion event tests.
inline constexpr float kFloatEpsilon = 1.1920929e-7f;
// The smallest normal float.
inline constexpr float kFloatMinNormal = 1.1754944e-38f;

inline float Float_Min(float a, float b)
{
    return a < b ? a : b;
}

inline float Float_Max(float a, float b)
{
    return a > b ? a : b;
}

inline float Float_Abs(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= 0x7FFFFFFFu;
    std::memcpy(&x, &bits, sizeof bits);
    return x;
}

inline float Float_Sqrt(float x)
{
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x)));
}

// Nearest integer under the current rounding mode (ties to even by default).
inline std::int32_t Float_RoundToInt(float x)
{
    // The range test keeps compilers from folding constants into anything but the hardware result.
    if (!(x >= -2147483648.0f && x < 2147483648.0f))
        return INT32_MIN;
    return _mm_cvtss_si32(_mm_set_ss(x));
}

// Integer toward zero.
inline std::int32_t Float_TruncToInt(float x)
{
    if (!(x >= -2147483648.0f && x < 2147483648.0f))
        return INT32_MIN;
    return _mm_cvttss_si32(_mm_set_ss(x));
}

// (float)(int)x.
inline float Float_Trunc(float x)
{
    return static_cast<float>(Float_TruncToInt(x));
}

// x rounded to the nearest integer under the current rounding mode (ties to even by default), as a
// float; values beyond the int32 range are already integers and come back unchanged.
inline float Float_Round(float x)
{
    if (!(x > -2147483648.0f && x < 2147483648.0f))
        return x;
    return static_cast<float>(_mm_cvtss_si32(_mm_set_ss(x)));
}

// Floor through the integer conversion; valid inside the int32 range.
inline float Float_Floor(float x)
{
    float t = Float_Trunc(x);
    return x < t ? t - 1.0f : t;
}

// Sine and cosine evaluated in double precision and rounded to float; tangent likewise.
float Float_Sin(float x);
float Float_Cos(float x);
float Float_Tan(float x);
void Float_SinCos(float angle, float* sinOut, float* cosOut);

// lo <= v <= hi with tolerance; when lo > hi the range wraps through the end of the period: true
// when v (reduced to one period) lies from lo to the end of the period or from 0 to hi.
bool Float_InRangeWrapped(float lo, float hi, float period, float v, float tol);

// Base-10 logarithm for sound levels and distance ratios; positive finite input.
inline float FastLog10(float x)
{
    return __builtin_log10f(x);
}
