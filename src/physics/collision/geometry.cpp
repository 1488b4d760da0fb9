#include "physics/collision/geometry.h"

Segment Segment_Make(Vec4 a, Vec4 b, float radius)
{
    const Vec4 d = Geom_Sub(b, a);
    const float len = Vec4_Length3(d);
    Segment s;
    s.start = Geom_WithW(a, radius);
    s.direction = len > kGeomEpsilon ? Geom_Scale(d, 1.0f / len) : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    s.end = Geom_WithW(b, len);
    return s;
}

MovingSphere MovingSphere_Make(Vec4 a, Vec4 b, float radius)
{
    const Segment s = Segment_Make(a, b, radius);
    return MovingSphere{s.start, s.direction, s.end, Geom_Sub(b, a)};
}
