#include "physics/collision/box_tests.h"

#include "core/float_math.h"
#include "core/quat.h"
#include "physics/collision/polygon_tests.h"

namespace box_tests
{

inline float Lane(Vec4 v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// The slab test of Aabb_IntersectRay without its sphere prefilter; the ray and the box in one frame.
inline int RaySlabs(Vec4 start, Vec4 dir, Vec4 c, Vec4 e, Vec4* out)
{
    const float s[3] = {start.x, start.y, start.z};
    const float d[3] = {dir.x, dir.y, dir.z};
    const float cc[3] = {c.x, c.y, c.z};
    const float ee[3] = {e.x, e.y, e.z};
    float tmin = -kGeomFloatMax;
    float tmax = kGeomFloatMax;
    for (int i = 0; i < 3; ++i)
    {
        if (Float_Abs(d[i]) <= kGeomEpsilon)
        {
            if (!(Float_Abs(cc[i] - s[i]) <= ee[i]))
                return 0;
            continue;
        }
        const float t1 = (cc[i] - ee[i] - s[i]) / d[i];
        const float t2 = (cc[i] + ee[i] - s[i]) / d[i];
        tmin = Float_Max(tmin, Float_Min(t1, t2));
        tmax = Float_Min(tmax, Float_Max(t1, t2));
    }
    if (!(tmin <= tmax && tmax >= 0.0f))
        return 0;
    *out = Geom_AddScaled(start, dir, Float_Max(tmin, 0.0f));
    return 1;
}

} // namespace box_tests

void Geom_QuatAxes(Quat q, Vec4 axes[3])
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    axes[0] = Vec4{1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f};
    axes[1] = Vec4{2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f};
    axes[2] = Vec4{2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f};
}

int Segment_OverlapsBox(const Segment* s, const Aabb* b)
{
    return box_tests::SegmentBoxSat(Vec4_Load(s->start), Vec4_Load(s->end), Vec4_Load(b->centre),
                                    box_tests::AbsPs(Vec4_Load(b->halfExtents)));
}

int Segment_OverlapsObb(const Segment* s, const Obb* b)
{
    const Vec4 a = Quat_InverseRotateVector(Geom_Sub(s->start, b->centre), b->rotation);
    const Vec4 e = Quat_InverseRotateVector(Geom_Sub(s->end, b->centre), b->rotation);
    return box_tests::SegmentBoxSat(Vec4_Load(a), Vec4_Load(e), _mm_setzero_ps(),
                                    box_tests::AbsPs(Vec4_Load(b->halfExtents)));
}

int Ray_MayHitSphere(const Segment* r, const Sphere* s)
{
    const Vec4 m = Geom_Sub(r->start, s->centre);
    const float c = Vec4_Dot3(m, m) - s->centre.w * s->centre.w;
    if (c <= 0.0f)
        return 1;
    const float k = Vec4_Dot3(m, r->direction);
    if (!(k <= 0.0f))
        return 0;
    return k * k - c > 0.0f ? 1 : 0;
}

int Aabb_IntersectRay(const Segment* r, const Aabb* b, Vec4* out)
{
    const Sphere bound{b->centre};
    if (!Ray_MayHitSphere(r, &bound))
        return 0;
    return box_tests::RaySlabs(r->start, r->direction, b->centre, b->halfExtents, out);
}

int Obb_IntersectRay(const Obb* b, const Segment* r, Vec4* out)
{
    const Sphere bound{b->centre};
    if (!Ray_MayHitSphere(r, &bound))
        return 0;
    const Vec4 start = Quat_InverseRotateVector(Geom_Sub(r->start, b->centre), b->rotation);
    const Vec4 dir = Quat_InverseRotateVector(r->direction, b->rotation);
    Vec4 local;
    if (!box_tests::RaySlabs(start, dir, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, b->halfExtents, &local))
        return 0;
    *out = Geom_Add(Quat_RotateVector(local, b->rotation), b->centre);
    return 1;
}

Vec4 Obb_ClosestPoint(const Obb* b, Vec4 p)
{
    const Vec4 l = Quat_InverseRotateVector(Geom_Sub(p, b->centre), b->rotation);
    const Vec4 e = b->halfExtents;
    const Vec4 c{Float_Min(Float_Max(l.x, -e.x), e.x), Float_Min(Float_Max(l.y, -e.y), e.y),
                 Float_Min(Float_Max(l.z, -e.z), e.z), 0.0f};
    return Geom_Add(Quat_RotateVector(c, b->rotation), b->centre);
}

int Obb_ContainsPoint(const Obb* b, Vec4 p)
{
    const Vec4 l = Quat_InverseRotateVector(Geom_Sub(p, b->centre), b->rotation);
    const Vec4 e = b->halfExtents;
    return Float_Abs(l.x) <= e.x && Float_Abs(l.y) <= e.y && Float_Abs(l.z) <= e.z ? 1 : 0;
}

int Obb_IntersectsSphere(const Obb* b, const Sphere* s)
{
    const Vec4 c = Obb_ClosestPoint(b, s->centre);
    return Geom_DistanceSq(c, s->centre) <= s->centre.w * s->centre.w ? 1 : 0;
}

int Obb_IntersectsPlane(const Plane* pl, const Obb* b)
{
    const Vec4 n = Quat_InverseRotateVector(pl->normal, b->rotation);
    const Vec4 p = Quat_InverseRotateVector(Geom_Sub(pl->point, b->centre), b->rotation);
    const Vec4 e = b->halfExtents;
    const float r = e.x * Float_Abs(n.x) + e.y * Float_Abs(n.y) + e.z * Float_Abs(n.z);
    return Float_Abs(Vec4_Dot3(n, p)) <= r ? 1 : 0;
}

int Obb_IntersectsObb(const Obb* a, const Obb* b)
{
    const float reach = a->centre.w + b->centre.w;
    if (!(Geom_DistanceSq(a->centre, b->centre) <= reach * reach))
        return 0;
    // R[i][j]: a's axis i dotted with b's axis j; T: b's centre in a's frame.
    Vec4 cols[3];
    Geom_QuatAxes(Quat_Mul(Quat{-a->rotation.x, -a->rotation.y, -a->rotation.z, a->rotation.w}, b->rotation), cols);
    float r[3][3], ar[3][3];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            r[i][j] = box_tests::Lane(cols[j], i);
        for (int j = 0; j < 3; ++j)
            ar[i][j] = Float_Abs(r[i][j]);
    }
    const Vec4 tv = Quat_InverseRotateVector(Geom_Sub(b->centre, a->centre), a->rotation);
    const float t[3] = {tv.x, tv.y, tv.z};
    const float ea[3] = {a->halfExtents.x, a->halfExtents.y, a->halfExtents.z};
    const float eb[3] = {b->halfExtents.x, b->halfExtents.y, b->halfExtents.z};
    for (int i = 0; i < 3; ++i)
    {
        const float rb = eb[0] * ar[i][0] + eb[1] * ar[i][1] + eb[2] * ar[i][2];
        if (!(Float_Abs(t[i]) <= ea[i] + rb))
            return 0;
    }
    for (int j = 0; j < 3; ++j)
    {
        const float ra = ea[0] * ar[0][j] + ea[1] * ar[1][j] + ea[2] * ar[2][j];
        const float proj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (!(Float_Abs(proj) <= ra + eb[j]))
            return 0;
    }
    for (int i = 0; i < 3; ++i)
    {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j)
        {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra = ea[i1] * ar[i2][j] + ea[i2] * ar[i1][j];
            const float rb = eb[j1] * ar[i][j2] + eb[j2] * ar[i][j1];
            const float proj = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (!(Float_Abs(proj) <= ra + rb))
                return 0;
        }
    }
    return 1;
}

namespace box_tests
{

// The twelve box edges: pairs of corner masks that differ in one bit (bit 0 x, 1 y, 2 z; a set bit
// takes the maximum on that axis).
inline constexpr int kBoxEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                         {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

inline Vec4 Corner(const Aabb* b, int k)
{
    const Vec4 c = b->centre, e = b->halfExtents;
    return Vec4{(k & 1) ? c.x + e.x : c.x - e.x, (k & 2) ? c.y + e.y : c.y - e.y, (k & 4) ? c.z + e.z : c.z - e.z,
                0.0f};
}

int PolygonBox(Vec4 n, const Vec4* corners, int count, const Aabb* b)
{
    const Vec4 c = b->centre, e = b->halfExtents;
    const float reach = Float_Abs(n.x) * e.x + Float_Abs(n.y) * e.y + Float_Abs(n.z) * e.z;
    if (!(Float_Abs(Vec4_Dot3(n, c) - corners[0].w) <= reach))
        return 0;
    Vec4 lo = corners[0], hi = corners[0];
    for (int i = 1; i < count; ++i)
    {
        lo = Vec4{Float_Min(lo.x, corners[i].x), Float_Min(lo.y, corners[i].y), Float_Min(lo.z, corners[i].z), 0.0f};
        hi = Vec4{Float_Max(hi.x, corners[i].x), Float_Max(hi.y, corners[i].y), Float_Max(hi.z, corners[i].z), 0.0f};
    }
    const Vec4 m = Geom_Scale(Geom_Add(lo, hi), 0.5f), l = Geom_Scale(Geom_Sub(hi, lo), 0.5f);
    if (!(Float_Abs(m.x - c.x) <= e.x + l.x && Float_Abs(m.y - c.y) <= e.y + l.y && Float_Abs(m.z - c.z) <= e.z + l.z))
        return 0;
    for (int i = 0; i < count; ++i)
    {
        const Segment edge = Polygon_Edge(corners, count, i);
        if (Segment_OverlapsBox(&edge, b))
            return 1;
    }
    for (const auto& pair : kBoxEdges)
    {
        const Segment edge = Segment_Make(Corner(b, pair[0]), Corner(b, pair[1]));
        Vec4 scratch;
        if (Polygon_IntersectSegment(n, corners, count, &edge, &scratch))
            return 1;
    }
    return 0;
}

} // namespace box_tests

int Aabb_IntersectsQuad(const Quad* q, const Aabb* b)
{
    return box_tests::PolygonBox(q->normal, q->corner, 4, b);
}

int Aabb_IntersectsTriangle(const Triangle* t, const Aabb* b)
{
    return box_tests::PolygonBox(t->normal, t->corner, 3, b);
}

int Aabb_IntersectsSphere(const Aabb* b, const Sphere* s)
{
    const Vec4 c = b->centre, e = b->halfExtents, p = s->centre;
    const Vec4 q{Geom_Clamp(p.x, c.x - e.x, c.x + e.x), Geom_Clamp(p.y, c.y - e.y, c.y + e.y),
                 Geom_Clamp(p.z, c.z - e.z, c.z + e.z), 0.0f};
    return Geom_DistanceSq(q, p) <= p.w * p.w ? 1 : 0;
}

int Aabb_OverlapsAabb(const Aabb* a, const Aabb* b)
{
    return Float_Abs(a->centre.x - b->centre.x) <= a->halfExtents.x + b->halfExtents.x &&
                   Float_Abs(a->centre.y - b->centre.y) <= a->halfExtents.y + b->halfExtents.y &&
                   Float_Abs(a->centre.z - b->centre.z) <= a->halfExtents.z + b->halfExtents.z
               ? 1
               : 0;
}
