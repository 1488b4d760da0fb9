#include "physics/collision/swept_tests.h"

#include "core/float_math.h"
#include "core/quat.h"
#include "physics/collision/box_tests.h"
#include "physics/collision/polygon_tests.h"
#include "physics/collision/sphere_tests.h"

namespace swept_tests
{

// A box corner: the maximum on the axes of k (bit 0 x, 1 y, 2 z), the minimum on the others.
inline Vec4 Corner(Vec4 lo, Vec4 hi, int k)
{
    return Vec4{(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z, 0.0f};
}

inline int BitCount(int mask)
{
    return (mask & 1) + ((mask >> 1) & 1) + ((mask >> 2) & 1);
}

// Steps 1-4 of the swept box test: the entry point p on the box grown by the radius (between start and
// end) and the region masks u (below min) and v (above max). False when the sweep misses the grown box.
bool SweepEntry(const Capsule* m, const Aabb* b, Vec4* p, int* u, int* v, Vec4* lo, Vec4* hi)
{
    const float r = m->start.w;
    const Vec4 e = Geom_Add(b->halfExtents, Vec4{r, r, r, 0.0f});
    const Aabb grown{Geom_WithW(b->centre, Vec4_Length3(e)), e};
    if (!Aabb_IntersectRay(m, &grown, p))
        return false;
    if (!(Vec4_Dot3(Geom_Sub(m->end, *p), Geom_Sub(m->start, *p)) <= 0.0f))
        return false;
    *lo = Geom_Sub(b->centre, b->halfExtents);
    *hi = Geom_Add(b->centre, b->halfExtents);
    *v = (p->x > hi->x ? 1 : 0) | (p->y > hi->y ? 2 : 0) | (p->z > hi->z ? 4 : 0);
    *u = (p->x < lo->x ? 1 : 0) | (p->y < lo->y ? 2 : 0) | (p->z < lo->z ? 4 : 0);
    return true;
}

inline Capsule EdgeCapsule(Vec4 a, Vec4 b, float radius)
{
    return Segment_Make(a, b, radius);
}

// The shifted copy of a polygon: corners + o and the plane distance recomputed.
inline void ShiftPolygon(Vec4 n, const Vec4* corners, int count, Vec4 o, Vec4* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = Geom_Add(corners[i], o);
    out[0].w = Vec4_Dot3(n, out[0]);
}

inline float SignOf(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

// The nearest of several edge hits: the path against one edge capsule; a hit is kept when it is the
// first or nearer to `from` than the best so far (found and best carry across the edges).
inline void KeepNearerEdgeHit(const Capsule* edge, const Segment* path, Vec4 from, int* found, float* best,
                              Vec4* centre, Vec4* contact)
{
    Vec4 at;
    if (!Capsule_IntersectSegment(edge, path, &at))
        return;
    const float d = Geom_DistanceSq(at, from);
    if (!*found || d < *best)
    {
        *found = 1;
        *best = d;
        *centre = at;
        *contact = Segment_ClosestPoint(edge, at);
    }
}

} // namespace swept_tests

int Aabb_IntersectsSweep(const Capsule* m, const Aabb* b)
{
    Vec4 p, lo, hi;
    int u, v;
    if (!swept_tests::SweepEntry(m, b, &p, &u, &v, &lo, &hi))
        return 0;
    const int mask = u | v;
    const int bits = swept_tests::BitCount(mask);
    if (bits <= 1)
        return 1;
    if (bits == 2)
    {
        const Segment edge = Segment_Make(swept_tests::Corner(lo, hi, u ^ 7), swept_tests::Corner(lo, hi, v));
        return Capsule_TouchesSegment(m, &edge);
    }
    const Vec4 corner = swept_tests::Corner(lo, hi, v);
    for (int axis = 1; axis <= 4; axis <<= 1)
    {
        const Segment edge = Segment_Make(corner, swept_tests::Corner(lo, hi, v ^ axis));
        if (Capsule_TouchesSegment(m, &edge))
            return 1;
    }
    return 0;
}

int Capsule_IntersectSegment(const Capsule* c, const Segment* s, Vec4* out)
{
    const float r = c->start.w;
    const Sphere startSphere{c->start};
    const Sphere endSphere{Geom_WithW(c->end, r)};
    const Vec4 dir = c->direction;
    if (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f && dir.w == 0.0f)
        return Segment_IntersectSphere(s, &startSphere, out);
    if (!Capsule_TouchesSegment(c, s))
        return 0;
    const Vec4 d = Geom_Sub(c->end, c->start);
    const Vec4 m = Geom_Sub(s->start, c->start);
    const Vec4 n = Geom_Sub(s->end, s->start);
    const float md = Vec4_Dot3(m, d), nd = Vec4_Dot3(n, d), dd = Vec4_Dot3(d, d);
    if (md < 0.0f && md + nd < 0.0f)
        return Segment_IntersectSphere(s, &startSphere, out);
    if (md > dd && md + nd > dd)
        return Segment_IntersectSphere(s, &endSphere, out);
    const float nn = Vec4_Dot3(n, n), mn = Vec4_Dot3(m, n);
    const float a = dd * nn - nd * nd;
    const float b = dd * mn - nd * md;
    const float k = dd * (Vec4_Dot3(m, m) - r * r) - md * md;
    if (Float_Abs(a) <= kGeomEpsilon)
    {
        if (k > 0.0f)
            return 0;
        if (md < 0.0f)
            return Segment_IntersectSphere(s, &startSphere, out);
        if (md > dd)
            return Segment_IntersectSphere(s, &endSphere, out);
        *out = Geom_WithW(s->start, 0.0f);
        return 1;
    }
    const float disc = b * b - a * k;
    if (!(disc >= 0.0f))
        return 0;
    const float t = (-b - Float_Sqrt(disc)) / a;
    if (t < 0.0f || t > 1.0f)
    {
        const Vec4 q = Segment_ClosestPoint(c, s->start);
        if (!(Geom_DistanceSq(q, s->start) <= r * r))
            return 0;
        *out = Geom_WithW(s->start, 0.0f);
        return 1;
    }
    if (md + t * nd < 0.0f)
        return Segment_IntersectSphere(s, &startSphere, out);
    if (md + t * nd > dd)
        return Segment_IntersectSphere(s, &endSphere, out);
    *out = Geom_AddScaled(s->start, n, t);
    return 1;
}

int Segment_EnterCapsule(const Capsule* c, const Segment* s, Vec4* out)
{
    const float r = c->start.w;
    if (Geom_DistanceSq(Segment_ClosestPoint(c, s->start), s->start) <= r * r)
    {
        *out = Geom_WithW(s->start, 0.0f);
        return 2;
    }
    return Capsule_IntersectSegment(c, s, out) ? 3 : 0;
}

int Segment_HitCapsule(const Segment* s, const Capsule* c, Vec4* onS, Vec4* onC)
{
    const Sphere startSphere{c->start};
    Vec4 entry;
    if (Segment_IntersectSphere(s, &startSphere, &entry))
    {
        *onS = entry;
        *onC = Geom_WithW(c->start, 0.0f);
        return 2;
    }
    Capsule alongS = *s;
    alongS.start.w = c->start.w;
    Segment axis = *c;
    axis.start.w = 0.0f;
    if (!Capsule_IntersectSegment(&alongS, &axis, &entry))
        return 0;
    *onC = entry;
    *onS = Segment_ClosestPoint(s, entry);
    return 1;
}

int Capsule_HitMovingSphere(const Capsule* c, Vec4* centre, Vec4* contact, const Capsule* m)
{
    Vec4 onPath, onAxis;
    const float d2 = Segment_ClosestPoints(m, &onAxis, &onPath, c);
    const float rr = m->start.w + c->start.w;
    if (!(d2 <= rr * rr))
        return 0;
    const float rc = c->start.w;
    const Sphere startSphere{m->start};
    if (Capsule_IntersectsSphere(c, &startSphere))
    {
        const Vec4 g = Segment_ClosestPoint(c, m->start);
        const Vec4 away = Geom_Sub(m->start, g);
        const float len2 = Vec4_Dot3(away, away);
        const Vec4 dir =
            len2 <= kGeomEpsilon ? Geom_Scale(m->direction, -1.0f) : Geom_Scale(away, 1.0f / Float_Sqrt(len2));
        *centre = Geom_WithW(m->start, 0.0f);
        *contact = Geom_AddScaled(g, dir, rc);
        return 2;
    }
    const Vec4 at = Geom_AddScaled(onPath, m->direction, -Float_Sqrt(rr * rr - d2));
    const Vec4 e = Segment_ClosestPoint(c, at);
    const Vec4 out = Geom_Sub(at, e);
    const float len = Vec4_Length3(out);
    *centre = at;
    *contact = len > 0.0f ? Geom_AddScaled(e, out, rc / len) : e;
    return 1;
}

int Aabb_HitMovingSphere(const Capsule* m, const Aabb* b, Vec4* contact, Vec4* centre)
{
    const Sphere startSphere{m->start};
    if (Aabb_IntersectsSphere(b, &startSphere))
        return 0;
    Vec4 p, lo, hi;
    int u, v;
    if (!swept_tests::SweepEntry(m, b, &p, &u, &v, &lo, &hi))
        return 0;
    const int mask = u | v;
    const int bits = swept_tests::BitCount(mask);
    const float r = m->start.w;
    if (bits <= 1)
    {
        *contact = Vec4{Geom_Clamp(p.x, lo.x, hi.x), Geom_Clamp(p.y, lo.y, hi.y), Geom_Clamp(p.z, lo.z, hi.z), 0.0f};
        *centre = p;
        return 1;
    }
    Segment path = *m;
    path.start.w = 0.0f;
    if (bits == 2)
    {
        const Capsule edge =
            swept_tests::EdgeCapsule(swept_tests::Corner(lo, hi, u ^ 7), swept_tests::Corner(lo, hi, v), r);
        Vec4 at;
        if (!Capsule_IntersectSegment(&edge, &path, &at))
            return 0;
        *centre = at;
        *contact = Segment_ClosestPoint(&edge, at);
        return 1;
    }
    const Vec4 corner = swept_tests::Corner(lo, hi, v);
    int found = 0;
    float best = 0.0f;
    for (int axis = 1; axis <= 4; axis <<= 1)
    {
        const Capsule edge = swept_tests::EdgeCapsule(corner, swept_tests::Corner(lo, hi, v ^ axis), r);
        swept_tests::KeepNearerEdgeHit(&edge, &path, m->start, &found, &best, centre, contact);
    }
    return found;
}

int Obb_HitMovingSphere(const Obb* b, Vec4* contact, Vec4* centre, const Capsule* m)
{
    const Vec4 start = Quat_InverseRotateVector(Geom_Sub(m->start, b->centre), b->rotation);
    const Vec4 end = Quat_InverseRotateVector(Geom_Sub(m->end, b->centre), b->rotation);
    const Capsule local = Segment_Make(start, end, m->start.w);
    const Aabb box{Vec4{0.0f, 0.0f, 0.0f, 0.0f}, b->halfExtents};
    Vec4 c, at;
    if (!Aabb_HitMovingSphere(&local, &box, &c, &at))
        return 0;
    *contact = Geom_Add(Quat_RotateVector(c, b->rotation), b->centre);
    *centre = Geom_Add(Quat_RotateVector(at, b->rotation), b->centre);
    return 1;
}

int Polygon_EdgesHitMovingSphere(const Vec4* corners, int count, const Capsule* m, Vec4* centre, Vec4* contact)
{
    Segment path = *m;
    path.start.w = 0.0f;
    int found = 0;
    float best = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const Capsule edge = Segment_Make(corners[i], corners[(i + 1) % count], m->start.w);
        swept_tests::KeepNearerEdgeHit(&edge, &path, m->start, &found, &best, centre, contact);
    }
    return found;
}

int Polygon_HitMovingSphere(Vec4 normal, const Vec4* corners, int count, const Capsule* m, Vec4* centre, Vec4* contact)
{
    const float r = m->start.w;
    const float g = Vec4_Dot3(normal, m->start) - corners[0].w;
    if (Float_Abs(g) <= r)
    {
        const Vec4 foot = Geom_AddScaled(m->start, normal, -g);
        if (Polygon_ContainsPoint(normal, corners, count, foot))
        {
            *centre = Geom_WithW(m->start, 0.0f);
            *contact = foot;
            return 1;
        }
        return Polygon_EdgesHitMovingSphere(corners, count, m, centre, contact);
    }
    const Vec4 o = Geom_Scale(normal, swept_tests::SignOf(g) * r);
    Vec4 shifted[4];
    swept_tests::ShiftPolygon(normal, corners, count, o, shifted);
    const Plane plane{normal, shifted[0]};
    Vec4 q;
    if (Plane_IntersectLine(&plane, m, &q) && Segment_SpansPoint(m, q) &&
        Polygon_ContainsPoint(normal, shifted, count, q))
    {
        *centre = q;
        *contact = Geom_Sub(q, o);
        return 1;
    }
    return Polygon_EdgesHitMovingSphere(corners, count, m, centre, contact);
}

int Quad_HitMovingSphere(const Quad* q, const Capsule* m, Vec4* centre, Vec4* contact)
{
    return Polygon_HitMovingSphere(q->normal, q->corner, 4, m, centre, contact);
}

int Triangle_HitMovingSphere(const Triangle* t, const Capsule* m, Vec4* centre, Vec4* contact)
{
    return Polygon_HitMovingSphere(t->normal, t->corner, 3, m, centre, contact);
}

int Quad_EdgesHitMovingSphere(const Capsule* m, const Quad* q, Vec4* centre, Vec4* contact)
{
    return Polygon_EdgesHitMovingSphere(q->corner, 4, m, centre, contact);
}

int Triangle_EdgesHitMovingSphere(const Capsule* m, const Triangle* t, Vec4* centre, Vec4* contact)
{
    return Polygon_EdgesHitMovingSphere(t->corner, 3, m, centre, contact);
}

int Polygon_IntersectsSphere(Vec4 normal, const Vec4* corners, int count, const Sphere* s)
{
    const float r = s->centre.w;
    const float g = corners[0].w - Vec4_Dot3(normal, s->centre);
    if (!(g * g <= r * r))
        return 0;
    if (Polygon_ContainsPoint(normal, corners, count, Geom_AddScaled(s->centre, normal, g)))
        return 1;
    for (int i = 0; i < count; ++i)
    {
        const Segment edge = Polygon_Edge(corners, count, i);
        if (Geom_DistanceSq(Segment_ClosestPoint(&edge, s->centre), s->centre) <= r * r)
            return 1;
    }
    return 0;
}

int Sphere_IntersectsQuad(const Sphere* s, const Quad* q)
{
    return Polygon_IntersectsSphere(q->normal, q->corner, 4, s);
}

int Sphere_IntersectsTriangle(const Sphere* s, const Triangle* t)
{
    return Polygon_IntersectsSphere(t->normal, t->corner, 3, s);
}

namespace swept_tests
{

int CapsuleEdges(const Capsule* c, const Vec4* corners, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const Segment edge = Polygon_Edge(corners, count, i);
        if (Capsule_TouchesSegment(c, &edge))
            return 1;
    }
    return 0;
}

int CapsulePolygon(Vec4 normal, const Vec4* corners, int count, const Capsule* c)
{
    const float r = c->start.w;
    const Sphere startSphere{c->start};
    if (Polygon_IntersectsSphere(normal, corners, count, &startSphere))
        return 1;
    const float g = Vec4_Dot3(normal, c->start) - corners[0].w;
    const Vec4 o = Geom_Scale(normal, SignOf(g) * r);
    Vec4 shifted[4];
    ShiftPolygon(normal, corners, count, o, shifted);
    const Plane plane{normal, shifted[0]};
    Vec4 q;
    if (Plane_IntersectLine(&plane, c, &q))
    {
        if (Polygon_ContainsPoint(normal, shifted, count, q) && Segment_SpansPoint(c, q))
            return 1;
    }
    else
    {
        if (!(Float_Abs(g) <= r))
            return 0;
        if (Polygon_ContainsPoint(normal, corners, count, Geom_AddScaled(c->start, normal, -g)))
            return 1;
    }
    return CapsuleEdges(c, corners, count);
}

int ObbPolygon(const Obb* b, Vec4 normal, const Vec4* corners, int count, Vec4* localNormal, Vec4* local)
{
    Vec4 axes[3];
    Geom_QuatAxes(b->rotation, axes);
    auto toBox = [&](Vec4 v) {
        return Vec4{Vec4_Dot3(v, axes[0]), Vec4_Dot3(v, axes[1]), Vec4_Dot3(v, axes[2]), 0.0f};
    };
    *localNormal = toBox(normal);
    for (int i = 0; i < count; ++i)
        local[i] = toBox(Geom_Sub(corners[i], b->centre));
    local[0].w = Vec4_Dot3(*localNormal, local[0]);
    return 1;
}

} // namespace swept_tests

int Capsule_IntersectsQuad(const Quad* q, const Capsule* c)
{
    return swept_tests::CapsulePolygon(q->normal, q->corner, 4, c);
}

int Capsule_IntersectsTriangle(const Triangle* t, const Capsule* c)
{
    return swept_tests::CapsulePolygon(t->normal, t->corner, 3, c);
}

int Capsule_TouchesQuadEdges(const Capsule* c, const Quad* q)
{
    return swept_tests::CapsuleEdges(c, q->corner, 4);
}

int Capsule_TouchesTriangleEdges(const Capsule* c, const Triangle* t)
{
    return swept_tests::CapsuleEdges(c, t->corner, 3);
}

int Quad_IntersectsQuad(const Quad* a, const Quad* b)
{
    return Polygon_IntersectsQuad(a->normal, a->corner, 4, b);
}

int Obb_IntersectsQuad(const Obb* b, const Quad* q)
{
    Quad local;
    swept_tests::ObbPolygon(b, q->normal, q->corner, 4, &local.normal, local.corner);
    const Aabb box{Vec4{0.0f, 0.0f, 0.0f, Vec4_Length3(b->halfExtents)}, b->halfExtents};
    return Aabb_IntersectsQuad(&local, &box);
}

int Obb_IntersectsTriangle(const Obb* b, const Triangle* t)
{
    Triangle local;
    swept_tests::ObbPolygon(b, t->normal, t->corner, 3, &local.normal, local.corner);
    const Aabb box{Vec4{0.0f, 0.0f, 0.0f, Vec4_Length3(b->halfExtents)}, b->halfExtents};
    return Aabb_IntersectsTriangle(&local, &box);
}

int Obb_IntersectsCapsule(const Capsule* c, const Obb* b)
{
    Vec4 axes[3];
    Geom_QuatAxes(b->rotation, axes);
    const Vec4 s = Geom_Sub(c->start, b->centre), e = Geom_Sub(c->end, b->centre);
    const Vec4 ls{Vec4_Dot3(s, axes[0]), Vec4_Dot3(s, axes[1]), Vec4_Dot3(s, axes[2]), 0.0f};
    const Vec4 le{Vec4_Dot3(e, axes[0]), Vec4_Dot3(e, axes[1]), Vec4_Dot3(e, axes[2]), 0.0f};
    const Capsule local = Segment_Make(ls, le, c->start.w);
    const Aabb box{Vec4{0.0f, 0.0f, 0.0f, 0.0f}, b->halfExtents};
    return Aabb_IntersectsSweep(&local, &box);
}

float Polygon_ClosestPoint(Vec4 normal, const Vec4* corners, int count, Vec4* out, Vec4 p)
{
    const float g = corners[0].w - Vec4_Dot3(normal, p);
    const Vec4 f = Geom_AddScaled(p, normal, g);
    if (Polygon_ContainsPoint(normal, corners, count, f))
    {
        *out = f;
        return g * g;
    }
    float best = kGeomFloatMax;
    Vec4 bestPoint = corners[0];
    for (int i = 0; i < count; ++i)
    {
        const Segment edge = Polygon_Edge(corners, count, i);
        const Vec4 q = Segment_ClosestPoint(&edge, p);
        const float d = Geom_DistanceSq(q, p);
        if (i == 0 || d < best)
        {
            best = d;
            bestPoint = q;
        }
    }
    *out = Geom_WithW(bestPoint, 0.0f);
    return best;
}

float Quad_ClosestPoint(const Quad* q, Vec4* out, Vec4 p)
{
    return Polygon_ClosestPoint(q->normal, q->corner, 4, out, p);
}

float Triangle_ClosestPoint(const Triangle* t, Vec4* out, Vec4 p)
{
    return Polygon_ClosestPoint(t->normal, t->corner, 3, out, p);
}
