#include "core/vec4.h"

#include "core/float_math.h"

Vec4 Vec_SplitAlongAxis(Vec4* out, Vec4 a, Vec4 b, Vec4 c)
{
    Vec4 d = Vec4_Sub(b, a);
    float dd = Vec4_Dot3(d, d);
    if (dd <= kFloatMinNormal)
    {
        *out = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        return c;
    }
    float len = Float_Sqrt(dd);
    Vec4 n{d.x / len, d.y / len, d.z / len, 0.0f};
    float along = Vec4_Dot3(n, c);
    Vec4 p{n.x * along, n.y * along, n.z * along, 0.0f};
    *out = Vec4_Cross3(d, Vec4_Sub(c, p));
    return p;
}

Vec4 Vec4_RotateX(Vec4 v, float radians)
{
    float s;
    float c;
    Float_SinCos(radians, &s, &c);
    return Vec4{v.x, v.y * c - v.z * s, v.y * s + v.z * c, 0.0f};
}

Vec4 Vec4_RotateY(Vec4 v, float radians)
{
    float s;
    float c;
    Float_SinCos(radians, &s, &c);
    return Vec4{v.x * c + v.z * s, v.y, -v.x * s + v.z * c, 0.0f};
}

Vec4 Vec4_RotateZ(Vec4 v, float radians)
{
    float s;
    float c;
    Float_SinCos(radians, &s, &c);
    return Vec4{v.x * c - v.y * s, v.x * s + v.y * c, v.z, 0.0f};
}

Vec4 Vec4_RotateAxisAngle(Vec4 v, Vec4 axis, float radians)
{
    float s;
    float c;
    Float_SinCos(radians, &s, &c);
    const float k = (1.0f - c) * Vec4_Dot3(axis, v);
    const Vec4 cross = Vec4_Cross3(axis, v);
    return Vec4{v.x * c + cross.x * s + axis.x * k, v.y * c + cross.y * s + axis.y * k,
                v.z * c + cross.z * s + axis.z * k, 0.0f};
}
