// Small builders for the collision tests: points, boxes, polygons with their normals and plane
// distances, as the records expect them.
#pragma once

#include "core/quat.h"
#include "physics/collision/geometry.h"

#include <cmath>

namespace geomtest
{

inline Vec4 P(float x, float y, float z)
{
    return Vec4{x, y, z, 0.0f};
}

inline Aabb Box(Vec4 c, Vec4 h)
{
    return Aabb{Geom_WithW(c, std::sqrt(Vec4_Dot3(h, h))), h};
}

inline Obb OBox(Vec4 c, Vec4 h, Quat q)
{
    return Obb{Geom_WithW(c, std::sqrt(Vec4_Dot3(h, h))), h, q};
}

inline Quat AxisAngle(Vec4 axis, float radians)
{
    const float s = std::sin(radians * 0.5f);
    return Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f)};
}

inline Sphere Ball(Vec4 c, float r)
{
    return Sphere{Geom_WithW(c, r)};
}

inline Triangle Tri(Vec4 a, Vec4 b, Vec4 c)
{
    const Vec4 n = Vec4_Normalize3(Vec4_Cross3(Geom_Sub(b, a), Geom_Sub(c, a)));
    return Triangle{n, {Geom_WithW(a, Vec4_Dot3(n, a)), b, c}};
}

inline Quad Quadr(Vec4 a, Vec4 b, Vec4 c, Vec4 d)
{
    const Vec4 n = Vec4_Normalize3(Vec4_Cross3(Geom_Sub(b, a), Geom_Sub(c, a)));
    return Quad{n, {Geom_WithW(a, Vec4_Dot3(n, a)), b, c, d}};
}

// The unit square in y = h, facing +Y (corners counter-clockwise seen from above).
inline Quad FloorQuad(float h = 0.0f, float half = 1.0f)
{
    return Quadr(P(-half, h, half), P(half, h, half), P(half, h, -half), P(-half, h, -half));
}

inline Triangle FloorTriangle(float h = 0.0f)
{
    return Tri(P(-1, h, 1), P(1, h, 1), P(0, h, -1));
}

} // namespace geomtest
