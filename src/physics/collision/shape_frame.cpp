#include "physics/collision/shape_frame.h"

#include "core/quat.h"
#include "physics/collision/box_tests.h"
#include "physics/collision/collision_primitive.h"

#include <cmath>

Quat ShapeFrame_MatrixQuat(const Mat44* m, bool unscale)
{
    float scale = 0.0f;
    return Mat44_RotationQuat(m, unscale, &scale);
}

ShapeFrame ShapeFrame_Make(const Mat44* inverse, bool scaled)
{
    ShapeFrame f{inverse, ShapeFrame_MatrixQuat(inverse, scaled), 1.0f, scaled};
    if (scaled)
    {
        const Mat44& m = *inverse;
        f.scale = std::sqrt(m.r[0].x * m.r[0].x + m.r[1].x * m.r[1].x + m.r[2].x * m.r[2].x);
    }
    return f;
}

Sphere ShapeFrame_Convert(const ShapeFrame& f, const Sphere& q)
{
    const float radius = f.scaled ? q.centre.w * f.scale : q.centre.w;
    return Sphere{Geom_WithW(Primitive_MapPoint(f.inverse, q.centre), radius)};
}

Segment ShapeFrame_Convert(const ShapeFrame& f, const Segment& q)
{
    Segment out;
    if (!f.scaled)
    {
        out.start = Geom_WithW(Primitive_MapPoint(f.inverse, q.start), q.start.w);
        out.direction = Primitive_MapDirection(f.inverse, q.direction);
        out.end = Geom_WithW(Geom_AddScaled(out.start, out.direction, q.end.w), q.end.w);
        return out;
    }
    const Vec4 a = Primitive_MapPoint(f.inverse, q.start), b = Primitive_MapPoint(f.inverse, q.end);
    const Vec4 d = Geom_Sub(b, a);
    const float length = Vec4_Length3(d);
    out.start = Geom_WithW(a, q.start.w * f.scale);
    out.direction = length <= kGeomEpsilon ? Vec4{0.0f, 0.0f, 0.0f, 0.0f} : Geom_Scale(d, 1.0f / length);
    out.end = Geom_WithW(b, length);
    return out;
}

MovingSphere ShapeFrame_Convert(const ShapeFrame& f, const MovingSphere& q)
{
    const Segment s = ShapeFrame_Convert(f, Segment{q.start, q.direction, q.end});
    MovingSphere out{s.start, s.direction, s.end, {}};
    out.displacement = f.scaled ? Geom_Scale(s.direction, s.end.w) : Primitive_MapDirection(f.inverse, q.displacement);
    return out;
}

Quad ShapeFrame_Convert(const ShapeFrame& f, const Quad& q)
{
    Quad out;
    for (int i = 0; i < 4; ++i)
        out.corner[i] = Primitive_MapPoint(f.inverse, q.corner[i]);
    if (f.scaled)
        out.normal = Vec4_Normalize3(
            Vec4_Cross3(Geom_Sub(out.corner[1], out.corner[0]), Geom_Sub(out.corner[2], out.corner[1])));
    else
        out.normal = Primitive_MapDirection(f.inverse, q.normal);
    out.normal.w = 0.0f;
    out.corner[0].w = Vec4_Dot3(out.corner[0], out.normal);
    return out;
}

Obb ShapeFrame_Convert(const ShapeFrame& f, const Obb& q)
{
    const float s = f.scaled ? f.scale : 1.0f;
    Obb out;
    out.centre = Geom_WithW(Primitive_MapPoint(f.inverse, q.centre), q.centre.w * s);
    out.halfExtents = Geom_WithW(Geom_Scale(q.halfExtents, s), q.halfExtents.w);
    out.rotation = Quat_Mul(f.rotation, q.rotation);
    return out;
}

Obb ShapeFrame_Convert(const ShapeFrame& f, const Aabb& q)
{
    return ShapeFrame_Convert(f, Obb{q.centre, q.halfExtents, Quat{0.0f, 0.0f, 0.0f, 1.0f}});
}

void ShapeFrame_HitToWorld(CollisionHit* hit, const Mat44* forward, bool scaled, float distanceScale,
                           CollisionHandle handle, std::uint32_t flagBits)
{
    hit->contact = Primitive_MapPoint(forward, hit->contact);
    hit->SetShapeHandle(handle);
    Vec4 n = Primitive_MapDirection(forward, hit->normal);
    if (scaled)
        n = Vec4_Normalize3(n);
    hit->normal = Geom_WithW(n, hit->normal.w);
    const float distance = scaled ? hit->position.w * distanceScale : hit->position.w;
    hit->position = Geom_WithW(Primitive_MapPoint(forward, hit->position), distance);
    hit->flags |= flagBits;
}

Aabb ShapeFrame_PlaceBounds(const Aabb& inner, const Mat44* forward, Quat rotation, float scale, float keepW)
{
    Vec4 axes[3];
    Geom_QuatAxes(rotation, axes);
    const Vec4 e = Geom_Scale(inner.halfExtents, scale);
    auto abs3 = [](Vec4 v) { return Vec4{std::fabs(v.x), std::fabs(v.y), std::fabs(v.z), 0.0f}; };
    const Vec4 h = Geom_Add(Geom_Add(Geom_Scale(abs3(axes[0]), e.x), Geom_Scale(abs3(axes[1]), e.y)),
                            Geom_Scale(abs3(axes[2]), e.z));
    return Aabb{Geom_WithW(Primitive_MapPoint(forward, inner.centre), Vec4_Length3(h)), Geom_WithW(h, keepW)};
}
