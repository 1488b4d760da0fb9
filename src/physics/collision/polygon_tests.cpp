#include "physics/collision/polygon_tests.h"

#include "core/float_math.h"

namespace polygon_tests
{

inline float AbsF(float v)
{
    return Float_Abs(v);
}

// The coordinate the in-plane tests drop: the one along which the normal is largest.
inline int DroppedAxis(Vec4 n)
{
    const float ax = AbsF(n.x), ay = AbsF(n.y), az = AbsF(n.z);
    if (ay < ax && az < ax)
        return 0;
    if (ay >= ax && az < ay)
        return 1;
    return 2;
}

inline Vec4 Flatten(Vec4 corner, Vec4 p, int axis)
{
    Vec4 r = Geom_Sub(corner, p);
    if (axis == 0)
        r.x = 0.0f;
    else if (axis == 1)
        r.y = 0.0f;
    else
        r.z = 0.0f;
    return r;
}

// The inside half-space of edge i: normal m pointing into the polygon, distance m . corner i. False
// for an edge too short to carry a direction, which then constrains nothing.
inline bool EdgePlane(Vec4 normal, const Vec4* corners, int count, int i, Vec4* m, float* dist)
{
    const Vec4 a = corners[i];
    const Vec4 b = corners[(i + 1) % count];
    const Vec4 cross = Vec4_Cross3(normal, Geom_Sub(b, a));
    const float len = Vec4_Length3(cross);
    if (!(len > kGeomEpsilon))
        return false;
    *m = Geom_Scale(cross, 1.0f / len);
    *dist = Vec4_Dot3(*m, a);
    return true;
}

// The crossing of the line from a towards b with the plane {m, dist}; false when it cannot be formed.
inline bool CrossEdge(Vec4 a, Vec4 b, Vec4 m, float dist, Vec4* out)
{
    Plane pl{m, Geom_WithW(Geom_Scale(m, dist), dist)};
    const Segment line = Segment_Make(a, b);
    return Plane_IntersectLine(&pl, &line, out) != 0;
}

} // namespace polygon_tests

int Plane_IntersectLine(const Plane* pl, const Segment* s, Vec4* out)
{
    const float g = Vec4_Dot3(pl->normal, s->direction);
    if (!(Float_Abs(g) > kGeomParallel))
        return 0;
    const float t = (pl->point.w - Vec4_Dot3(pl->normal, s->start)) / g;
    *out = Geom_AddScaled(s->start, s->direction, t);
    return 1;
}

int Plane_IntersectPlane(const Plane* a, const Plane* b, Line* out)
{
    const Vec4 u = Vec4_Cross3(b->normal, a->normal);
    const float l = Vec4_Dot3(u, u);
    if (!(l > kGeomEpsilon))
        return 0;
    const Vec4 k = Geom_Sub(Geom_Scale(a->normal, b->point.w), Geom_Scale(b->normal, a->point.w));
    out->point = Geom_Scale(Vec4_Cross3(k, u), 1.0f / l);
    out->direction = Geom_Scale(u, 1.0f / Float_Sqrt(l));
    return 1;
}

int Sphere_IntersectsPlane(const Plane* pl, const Sphere* sp)
{
    return Float_Abs(Vec4_Dot3(pl->normal, sp->centre) - pl->point.w) <= sp->centre.w ? 1 : 0;
}

namespace polygon_tests
{

// Segment against plane: 1 with the crossing (or the start of a segment lying in the plane, then
// *coplanar is set), else 0.
inline int SegmentPlane(const Segment* s, Vec4 n, float d, Vec4* out, bool* coplanar)
{
    const float g = Vec4_Dot3(n, s->direction);
    const float e = d - Vec4_Dot3(n, s->start);
    *coplanar = false;
    if (!(Float_Abs(g) > kGeomParallel))
    {
        if (!(Float_Abs(e) <= kGeomEpsilon))
            return 0;
        *coplanar = true;
        *out = Geom_WithW(s->start, 0.0f);
        return 1;
    }
    const float t = e / g;
    if (!(t >= 0.0f && t <= s->end.w))
        return 0;
    *out = Geom_AddScaled(s->start, s->direction, t);
    return 1;
}

} // namespace polygon_tests

int Segment_IntersectPlane(const Segment* s, const Plane* pl, Vec4* out)
{
    bool coplanar;
    return polygon_tests::SegmentPlane(s, pl->normal, pl->point.w, out, &coplanar);
}

int Segment_IntersectPlaneFront(const Segment* s, const Plane* pl, Vec4* out)
{
    if (!(Vec4_Dot3(pl->normal, s->direction) < 0.0f))
        return 0;
    return Segment_IntersectPlane(s, pl, out);
}

int Sphere_SweepPlane(const Plane* pl, const Capsule* sweep, Vec4* contact, Vec4* centre)
{
    const Vec4 n = pl->normal;
    const float r = sweep->start.w;
    const float dist = Vec4_Dot3(n, sweep->start) - pl->point.w;
    if (Float_Abs(dist) <= r)
    {
        *centre = Geom_WithW(sweep->start, 0.0f);
        *contact = Geom_AddScaled(sweep->start, n, -dist);
        return 1;
    }
    const Vec4 off = Geom_Scale(n, dist > 0.0f ? r : -r);
    const Vec4 p = Geom_Add(pl->point, off);
    const Plane shifted{n, Geom_WithW(p, Vec4_Dot3(n, p))};
    Vec4 c;
    if (!Plane_IntersectLine(&shifted, sweep, &c))
        return 0;
    if (!(Vec4_Dot3(Geom_Sub(sweep->end, c), Geom_Sub(sweep->start, c)) <= 0.0f))
        return 0;
    *centre = c;
    *contact = Geom_Sub(c, off);
    return 1;
}

int Polygon_ContainsPoint(Vec4 normal, const Vec4* corners, int count, Vec4 p)
{
    const int axis = polygon_tests::DroppedAxis(normal);
    if (count == 3)
    {
        const Vec4 a = polygon_tests::Flatten(corners[0], p, axis);
        const Vec4 b = polygon_tests::Flatten(corners[1], p, axis);
        const Vec4 c = polygon_tests::Flatten(corners[2], p, axis);
        const Vec4 u = Vec4_Cross3(b, c), v = Vec4_Cross3(c, a), w = Vec4_Cross3(a, b);
        return Vec4_Dot3(v, u) >= 0.0f && Vec4_Dot3(w, v) >= 0.0f && Vec4_Dot3(w, u) >= 0.0f ? 1 : 0;
    }
    const Vec4 p0 = polygon_tests::Flatten(corners[0], p, axis);
    const Vec4 p1 = polygon_tests::Flatten(corners[1], p, axis);
    const Vec4 p2 = polygon_tests::Flatten(corners[2], p, axis);
    const Vec4 p3 = polygon_tests::Flatten(corners[3], p, axis);
    const Vec4 t = Vec4_Cross3(p2, p0);
    const Vec4 v = Vec4_Cross3(p1, p2);
    if (!(Vec4_Dot3(t, v) >= 0.0f))
    {
        // The point lies on P3's side of the diagonal: the triangle (P0, P2, P3).
        const Vec4 b = Vec4_Cross3(p0, p3), r = Vec4_Cross3(p3, p2);
        return Vec4_Dot3(b, t) >= 0.0f && Vec4_Dot3(r, b) >= 0.0f && Vec4_Dot3(r, t) >= 0.0f ? 1 : 0;
    }
    const Vec4 u = Vec4_Cross3(p0, p1);
    return Vec4_Dot3(u, t) >= 0.0f && Vec4_Dot3(u, v) >= 0.0f ? 1 : 0;
}

int Triangle_ContainsPoint(const Triangle* t, Vec4 p)
{
    return Polygon_ContainsPoint(t->normal, t->corner, 3, p);
}

int Quad_ContainsPoint(const Quad* q, Vec4 p)
{
    return Polygon_ContainsPoint(q->normal, q->corner, 4, p);
}

int Triangle_ContainsPointXZ(const Triangle* t, Vec4 p)
{
    const bool up = t->normal.y >= 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const Vec4 a = Geom_Sub(t->corner[i], p);
        const Vec4 b = Geom_Sub(t->corner[(i + 1) % 3], p);
        const float k = a.z * b.x - a.x * b.z;
        if (up ? !(k >= 0.0f) : !(k <= 0.0f))
            return 0;
    }
    return 1;
}

int Polygon_ClipSegment(Vec4 normal, const Vec4* corners, int count, const Segment* s, Vec4* out)
{
    Vec4 a = s->start;
    Vec4 b = s->end;
    for (int i = 0; i < count; ++i)
    {
        Vec4 m;
        float dist;
        if (!polygon_tests::EdgePlane(normal, corners, count, i, &m, &dist))
            continue;
        const bool aIn = Vec4_Dot3(m, a) >= dist;
        const bool bIn = Vec4_Dot3(m, b) >= dist;
        if (!aIn && !bIn)
            return 0;
        Vec4 cross;
        if (aIn != bIn && polygon_tests::CrossEdge(a, b, m, dist, &cross))
        {
            if (!aIn)
                a = cross;
            else
                b = cross;
        }
    }
    *out = Geom_Scale(Geom_Add(a, b), 0.5f);
    return 1;
}

int Triangle_ClipSegment(const Segment* s, Vec4* out, const Triangle* t)
{
    return Polygon_ClipSegment(t->normal, t->corner, 3, s, out);
}

int Quad_ClipSegment(const Segment* s, Vec4* out, const Quad* q)
{
    return Polygon_ClipSegment(q->normal, q->corner, 4, s, out);
}

int Polygon_IntersectSegment(Vec4 normal, const Vec4* corners, int count, const Segment* s, Vec4* out)
{
    Vec4 p;
    bool coplanar;
    if (!polygon_tests::SegmentPlane(s, normal, corners[0].w, &p, &coplanar))
        return 0;
    if (Polygon_ContainsPoint(normal, corners, count, p))
    {
        *out = p;
        return 1;
    }
    if (!coplanar)
        return 0;
    return Polygon_ClipSegment(normal, corners, count, s, out);
}

int Segment_IntersectTriangle(const Triangle* t, const Segment* s, Vec4* out)
{
    return Polygon_IntersectSegment(t->normal, t->corner, 3, s, out);
}

int Segment_IntersectQuad(const Quad* q, const Segment* s, Vec4* out)
{
    return Polygon_IntersectSegment(q->normal, q->corner, 4, s, out);
}

int Segment_IntersectsTriangle(const Segment* s, const Triangle* t)
{
    Vec4 scratch;
    return Polygon_IntersectSegment(t->normal, t->corner, 3, s, &scratch);
}

int Segment_IntersectsQuad(const Segment* s, const Quad* q)
{
    Vec4 scratch;
    return Polygon_IntersectSegment(q->normal, q->corner, 4, s, &scratch);
}

int Polygon_OverlapsQuadInPlane(Vec4 normal, const Vec4* corners, int count, const Quad* b)
{
    // A convex polygon clipped against three edges keeps at most count + 3 corners.
    Vec4 buffers[2][8];
    int n = count;
    for (int i = 0; i < count; ++i)
        buffers[0][i] = corners[i];
    int cur = 0;
    (void)normal;
    for (int e = 0; e < 3; ++e)
    {
        Vec4 m;
        float dist;
        if (!polygon_tests::EdgePlane(b->normal, b->corner, 4, e, &m, &dist))
            continue;
        const Vec4* in = buffers[cur];
        int inside = 0;
        for (int i = 0; i < n; ++i)
            inside += Vec4_Dot3(m, in[i]) >= dist ? 1 : 0;
        if (inside == 0)
            return 0;
        if (inside == n)
            continue;
        Vec4* out = buffers[cur ^ 1];
        int k = 0;
        for (int i = 0; i < n && k < 7; ++i)
        {
            const Vec4 p = in[i];
            const Vec4 q = in[(i + 1) % n];
            const bool pIn = Vec4_Dot3(m, p) >= dist;
            const bool qIn = Vec4_Dot3(m, q) >= dist;
            Vec4 cross;
            if (pIn)
                out[k++] = p;
            if (pIn != qIn && k < 8 && polygon_tests::CrossEdge(p, q, m, dist, &cross))
                out[k++] = cross;
        }
        n = k;
        cur ^= 1;
    }
    Vec4 m;
    float dist;
    if (!polygon_tests::EdgePlane(b->normal, b->corner, 4, 3, &m, &dist))
        return n > 0 ? 1 : 0;
    for (int i = 0; i < n; ++i)
        if (Vec4_Dot3(m, buffers[cur][i]) >= dist)
            return 1;
    return 0;
}

int Triangle_OverlapsQuadInPlane(const Triangle* a, const Quad* b)
{
    return Polygon_OverlapsQuadInPlane(a->normal, a->corner, 3, b);
}

int Quad_OverlapsQuadInPlane(const Quad* a, const Quad* b)
{
    return Polygon_OverlapsQuadInPlane(a->normal, a->corner, 4, b);
}

Segment Polygon_Edge(const Vec4* corners, int count, int i)
{
    return Segment_Make(corners[i], corners[(i + 1) % count]);
}

namespace polygon_tests
{

inline void CornerBox(const Vec4* corners, int count, Vec4* centre, Vec4* half)
{
    Vec4 lo = corners[0], hi = corners[0];
    for (int i = 1; i < count; ++i)
    {
        lo = Vec4{Float_Min(lo.x, corners[i].x), Float_Min(lo.y, corners[i].y), Float_Min(lo.z, corners[i].z), 0.0f};
        hi = Vec4{Float_Max(hi.x, corners[i].x), Float_Max(hi.y, corners[i].y), Float_Max(hi.z, corners[i].z), 0.0f};
    }
    *centre = Geom_Scale(Geom_Add(lo, hi), 0.5f);
    *half = Geom_Scale(Geom_Sub(hi, lo), 0.5f);
}

inline bool BoxesTouch(Vec4 ca, Vec4 ha, Vec4 cb, Vec4 hb)
{
    return Float_Abs(ca.x - cb.x) <= ha.x + hb.x && Float_Abs(ca.y - cb.y) <= ha.y + hb.y &&
           Float_Abs(ca.z - cb.z) <= ha.z + hb.z;
}

} // namespace polygon_tests

int Polygon_IntersectsQuad(Vec4 normal, const Vec4* corners, int count, const Quad* q)
{
    Vec4 cp, hp, cq, hq;
    polygon_tests::CornerBox(corners, count, &cp, &hp);
    polygon_tests::CornerBox(q->corner, 4, &cq, &hq);
    if (!polygon_tests::BoxesTouch(cp, hp, cq, hq))
        return 0;
    if (Float_Abs(Vec4_Dot3(q->normal, normal)) >= kGeomParallelCos)
    {
        if (!(Float_Abs(q->corner[0].w - Vec4_Dot3(q->normal, corners[0])) <= kGeomEpsilon))
            return 0;
        return Polygon_OverlapsQuadInPlane(normal, corners, count, q);
    }
    for (int i = 0; i < count; ++i)
    {
        const Segment e = Polygon_Edge(corners, count, i);
        if (Segment_IntersectsQuad(&e, q))
            return 1;
    }
    for (int i = 0; i < 4; ++i)
    {
        const Segment e = Polygon_Edge(q->corner, 4, i);
        Vec4 scratch;
        if (Polygon_IntersectSegment(normal, corners, count, &e, &scratch))
            return 1;
    }
    return 0;
}

int Triangle_IntersectsQuad(const Triangle* t, const Quad* q)
{
    return Polygon_IntersectsQuad(t->normal, t->corner, 3, q);
}
