#include "core/float_math.h"

#include <cmath>

float Float_Sin(float x)
{
    return static_cast<float>(std::sin(static_cast<double>(x)));
}

float Float_Cos(float x)
{
    return static_cast<float>(std::cos(static_cast<double>(x)));
}

float Float_Tan(float x)
{
    return static_cast<float>(std::tan(static_cast<double>(x)));
}

void Float_SinCos(float angle, float* sinOut, float* cosOut)
{
    double a = angle;
    *sinOut = static_cast<float>(std::sin(a));
    *cosOut = static_cast<float>(std::cos(a));
}

bool Float_InRangeWrapped(float lo, float hi, float period, float v, float tol)
{
    if (lo <= hi)
        return lo - tol <= v && v <= hi + tol;

    // Wrapped: the range runs from lo through hi + period on an unwrapped scale. v is reduced to
    // one period, then tried both where it is (the part from lo to the end of the period) and one
    // period later (the part from 0 to hi).
    float upper = hi + period;
    float r = v;
    if (period >= kFloatEpsilon)
    {
        r = v - Float_Trunc(v / period) * period;
        if (r < 0.0f)
            r += period;
    }
    if (lo - tol <= r && r <= upper + tol)
        return true;
    float next = r + period;
    return lo - tol <= next && next <= upper + tol;
}
