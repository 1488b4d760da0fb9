// TrianglePrimitive and QuadPrimitive: one set of steps over three or four corners. Queries that hit
// or find the closest contact are one-sided: a segment or a sweep must run against the front face, a
// sphere's centre must lie in front of it.
#include "core/float_math.h"
#include "physics/collision/box_tests.h"
#include "physics/collision/collision_primitive.h"
#include "physics/collision/polygon_tests.h"
#include "physics/collision/swept_tests.h"

namespace polygon_primitives
{

template <int N>
struct Poly
{
    static Vec4 Normal(const CollisionPrimitive* p) { return p->geometry[0]; }
    static const Vec4* Corners(const CollisionPrimitive* p) { return &p->geometry[1]; }
};

template <int N>
int SphereAny(const CollisionPrimitive* self, const Sphere* q)
{
    const Vec4 n = Poly<N>::Normal(self);
    Vec4 c;
    const float d2 = Polygon_ClosestPoint(n, Poly<N>::Corners(self), N, &c, q->centre);
    return Float_Sqrt(d2) < q->centre.w && Vec4_Dot3(Geom_Sub(c, q->centre), n) < 0.0f ? 1 : 0;
}

template <int N>
int SweepAny(const CollisionPrimitive* self, const MovingSphere* q)
{
    const Vec4 n = Poly<N>::Normal(self);
    const Vec4* corners = Poly<N>::Corners(self);
    if (!(Vec4_Dot3(q->direction, n) < 0.0f))
        return 0;
    const Sphere start{q->start};
    if (Polygon_IntersectsSphere(n, corners, N, &start))
    {
        Vec4 c;
        Polygon_ClosestPoint(n, corners, N, &c, q->start);
        return Vec4_Dot3(Geom_Sub(c, q->start), q->direction) >= 0.0f ? 1 : 0;
    }
    Vec4 centre, contact;
    const Capsule sweep = MovingSphere_Capsule(q);
    if (!Polygon_HitMovingSphere(n, corners, N, &sweep, &centre, &contact))
        return 0;
    return Vec4_Dot3(Geom_Sub(contact, q->start), q->direction) < 0.0f ? 0 : 1;
}

template <int N>
int SegmentAny(const CollisionPrimitive* self, const Segment* q)
{
    const Vec4 n = Poly<N>::Normal(self);
    if (!(Vec4_Dot3(q->direction, n) < 0.0f))
        return 0;
    Vec4 scratch;
    return Polygon_IntersectSegment(n, Poly<N>::Corners(self), N, q, &scratch);
}

inline void SetContact(CollisionHit* hit, Vec4 p)
{
    hit->contact = Geom_WithW(p, hit->contact.w);
}

template <int N>
int SphereClosest(const CollisionPrimitive* self, CollisionHit* hit, const Sphere* q)
{
    const Vec4 n = Poly<N>::Normal(self);
    const Vec4 p = q->centre;
    const float r = p.w;
    Vec4 c;
    const float d2 = Polygon_ClosestPoint(n, Poly<N>::Corners(self), N, &c, p);
    SetContact(hit, c);
    if (!(Float_Sqrt(d2) < r && Vec4_Dot3(Geom_Sub(c, p), n) < 0.0f))
        return 0;
    const Vec4 v = Geom_Sub(p, c);
    const float vv = Vec4_Dot3(v, v);
    const Vec4 push = vv <= kGeomMotionEpsilon ? n : Geom_Scale(v, 1.0f / Float_Sqrt(vv));
    CollisionPrimitive_WriteHit(self, hit, kHitFlagHit | kHitFlagStartedInContact, n,
                                Geom_AddScaled(c, push, r + kPrimitivePushOut), Float_Sqrt(d2));
    return 1;
}

template <int N>
int SweepClosest(const CollisionPrimitive* self, CollisionHit* hit, const MovingSphere* q)
{
    const Vec4 n = Poly<N>::Normal(self);
    const Vec4* corners = Poly<N>::Corners(self);
    if (!(Vec4_Dot3(q->direction, n) < 0.0f))
        return 0;
    const Sphere start{q->start};
    if (Polygon_IntersectsSphere(n, corners, N, &start))
    {
        Vec4 c;
        Polygon_ClosestPoint(n, corners, N, &c, q->start);
        SetContact(hit, c);
        if (!(Vec4_Dot3(Geom_Sub(c, q->start), q->direction) >= 0.0f))
            return 0;
        CollisionPrimitive_WriteHit(self, hit, kHitFlagHit | kHitFlagStartedInContact, n, q->start, 0.0f);
        return 1;
    }
    Vec4 centre, contact;
    const Capsule sweep = MovingSphere_Capsule(q);
    if (!Polygon_HitMovingSphere(n, corners, N, &sweep, &centre, &contact))
        return 0;
    hit->position = Geom_WithW(centre, hit->position.w);
    SetContact(hit, contact);
    if (Vec4_Dot3(Geom_Sub(contact, q->start), q->direction) < 0.0f)
        return 0;
    CollisionPrimitive_WriteHit(self, hit, kHitFlagHit, n, centre, Vec4_Length3(Geom_Sub(centre, q->start)));
    return 1;
}

template <int N>
int SegmentClosest(const CollisionPrimitive* self, CollisionHit* hit, const Segment* q)
{
    const Vec4 n = Poly<N>::Normal(self);
    if (!(Vec4_Dot3(q->direction, n) < 0.0f))
        return 0;
    Vec4 p;
    if (!Polygon_IntersectSegment(n, Poly<N>::Corners(self), N, q, &p))
        return 0;
    SetContact(hit, p);
    CollisionPrimitive_WriteHit(self, hit, kHitFlagHit, n, p, Vec4_Length3(Geom_Sub(q->start, p)));
    return 1;
}

template <int N>
void TransformBy(CollisionPrimitive* self, const Mat44* m)
{
    Vec4* g = self->geometry;
    const Vec4 n = g[0];
    g[0] = Primitive_MapDirection(m, n);
    for (int i = 1; i <= N; ++i)
        g[i] = Primitive_MapPoint(m, g[i]);
    g[1].w = Vec4_Dot3(g[0], g[1]);
    CollisionPrimitive_BoundsFromCorners(self, &g[1], N);
}

template <int N>
void TransformByScaled(CollisionPrimitive* self, const Mat44* m)
{
    Vec4* g = self->geometry;
    for (int i = 1; i <= N; ++i)
        g[i] = Primitive_MapPoint(m, g[i]);
    const Vec4 cross = Vec4_Cross3(Geom_Sub(g[2], g[1]), Geom_Sub(g[3], g[2]));
    const float len = Vec4_Length3(cross);
    g[0] = len > 0.0f ? Geom_Scale(cross, 1.0f / len) : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    g[1].w = Vec4_Dot3(g[0], g[1]);
    CollisionPrimitive_BoundsFromCorners(self, &g[1], N);
}

} // namespace polygon_primitives

namespace pp = polygon_primitives;

const CollisionPrimitiveClass kTrianglePrimitiveClass = {
    &pp::SphereAny<3>,
    &pp::SweepAny<3>,
    &pp::SegmentAny<3>,
    &pp::SphereClosest<3>,
    &pp::SweepClosest<3>,
    &pp::SegmentClosest<3>,
    [](const CollisionPrimitive* s, const Quad* q) { return Triangle_IntersectsQuad(&s->triangle, q); },
    [](const CollisionPrimitive* s, const Capsule* q) { return Capsule_IntersectsTriangle(&s->triangle, q); },
    [](const CollisionPrimitive* s, const Segment* q) { return Segment_IntersectsTriangle(q, &s->triangle); },
    [](const CollisionPrimitive* s, const Obb* q) { return Obb_IntersectsTriangle(q, &s->triangle); },
    [](const CollisionPrimitive* s, const Aabb* q) { return Aabb_IntersectsTriangle(&s->triangle, q); },
    [](const CollisionPrimitive* s, const Sphere* q) { return Sphere_IntersectsTriangle(q, &s->triangle); },
    &pp::TransformBy<3>,
    &pp::TransformByScaled<3>,
};

const CollisionPrimitiveClass kQuadPrimitiveClass = {
    &pp::SphereAny<4>,
    &pp::SweepAny<4>,
    &pp::SegmentAny<4>,
    &pp::SphereClosest<4>,
    &pp::SweepClosest<4>,
    &pp::SegmentClosest<4>,
    [](const CollisionPrimitive* s, const Quad* q) { return Quad_IntersectsQuad(&s->quad, q); },
    [](const CollisionPrimitive* s, const Capsule* q) { return Capsule_IntersectsQuad(&s->quad, q); },
    [](const CollisionPrimitive* s, const Segment* q) { return Segment_IntersectsQuad(q, &s->quad); },
    [](const CollisionPrimitive* s, const Obb* q) { return Obb_IntersectsQuad(q, &s->quad); },
    [](const CollisionPrimitive* s, const Aabb* q) { return Aabb_IntersectsQuad(&s->quad, q); },
    [](const CollisionPrimitive* s, const Sphere* q) { return Sphere_IntersectsQuad(q, &s->quad); },
    &pp::TransformBy<4>,
    &pp::TransformByScaled<4>,
};

CollisionPrimitive* TrianglePrimitive_Construct(CollisionPrimitive* out, const Triangle* t)
{
    out->classIndex = kPrimitiveTriangle;
    out->triangle = *t;
    out->geometry[4] = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    out->typeMask = 1;
    out->attribute = 255;
    out->descriptor = 0xF0000001u;
    CollisionPrimitive_BoundsFromCorners(out, t->corner, 3);
    return out;
}

CollisionPrimitive* QuadPrimitive_Construct(const Quad* q, std::uint32_t descriptor, CollisionPrimitive* out,
                                            std::uint32_t attribute, CollisionTypeMask typeMask)
{
    out->classIndex = kPrimitiveQuad;
    out->quad = *q;
    out->typeMask = typeMask;
    out->attribute = attribute;
    out->descriptor = (descriptor & ~0xDu) | 0x2u;
    CollisionPrimitive_BoundsFromCorners(out, q->corner, 4);
    return out;
}
