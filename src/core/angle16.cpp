#include "core/angle16.h"

#include "core/float_math.h"

#include <cmath>

void Float_SinCosAngle16(float* sinOut, float* cosOut, std::int32_t angle16)
{
    Float_SinCos(static_cast<float>(angle16) * kAngle16ToRadians, sinOut, cosOut);
}

std::int32_t Vec_PitchAngle16(Vec4 v)
{
    float horizontal = Float_Sqrt(v.x * v.x + v.z * v.z);
    return Float_TruncToInt(std::atan2(v.y, horizontal) * kRadiansToAngle16);
}

std::int32_t Vec_YawAngle16(Vec4 v)
{
    return Float_TruncToInt(std::atan2(v.x, v.z) * kRadiansToAngle16);
}

Vec4 Vec4_RotateXAngle16(Vec4 v, std::int32_t angle16)
{
    return Vec4_RotateX(v, static_cast<float>(angle16) * kAngle16ToRadians);
}

Vec4 Vec4_RotateYAngle16(Vec4 v, std::int32_t angle16)
{
    return Vec4_RotateY(v, static_cast<float>(angle16) * kAngle16ToRadians);
}

Vec4 Vec4_RotateZAngle16(Vec4 v, std::int32_t angle16)
{
    return Vec4_RotateZ(v, static_cast<float>(angle16) * kAngle16ToRadians);
}

Vec4 Vec4_RotateAxisAngle16(Vec4 v, Vec4 axis, std::int32_t angle16)
{
    return Vec4_RotateAxisAngle(v, axis, static_cast<float>(angle16) * kAngle16ToRadians);
}
