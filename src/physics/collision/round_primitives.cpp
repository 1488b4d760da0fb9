// SpherePrimitive (kind 5) and CapsulePrimitive (kind 6): one set of steps where q is the point of the
// solid's core nearest the point in question (the sphere's centre, or the closest point of the
// capsule's segment).
#include "core/float_math.h"
#include "physics/collision/box_tests.h"
#include "physics/collision/collision_primitive.h"
#include "physics/collision/sphere_tests.h"
#include "physics/collision/swept_tests.h"

namespace round_primitives
{

inline float RadiusOf(const CollisionPrimitive* self)
{
    return self->classIndex == kPrimitiveSphere ? self->sphere.centre.w : self->capsule.start.w;
}

// The core point nearest p.
inline Vec4 CoreNearest(const CollisionPrimitive* self, Vec4 p)
{
    if (self->classIndex == kPrimitiveSphere)
        return Geom_WithW(self->sphere.centre, 0.0f);
    return Segment_ClosestPoint(&self->capsule, p);
}

inline void SetContact(CollisionHit* hit, Vec4 p)
{
    hit->contact = Geom_WithW(p, hit->contact.w);
}

inline Vec4 Unit(Vec4 v)
{
    const float len = Vec4_Length3(v);
    return len > 0.0f ? Geom_Scale(v, 1.0f / len) : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

inline bool Touches(const CollisionPrimitive* self, const Sphere* q)
{
    if (self->classIndex == kPrimitiveSphere)
    {
        const float r = self->sphere.centre.w + q->centre.w;
        return Geom_DistanceSq(q->centre, self->sphere.centre) <= r * r;
    }
    return Capsule_IntersectsSphere(&self->capsule, q) != 0;
}

int SphereAny(const CollisionPrimitive* self, const Sphere* q)
{
    const float big = RadiusOf(self);
    if (Geom_DistanceSq(q->centre, CoreNearest(self, q->centre)) <= big * big)
        return 0;
    return Touches(self, q) ? 1 : 0;
}

int SphereClosest(const CollisionPrimitive* self, CollisionHit* hit, const Sphere* q)
{
    if (!SphereAny(self, q))
        return 0;
    const Vec4 p = q->centre;
    const Vec4 core = CoreNearest(self, p);
    const Vec4 n = Unit(Geom_Sub(p, core));
    const Vec4 contact = Geom_AddScaled(core, n, RadiusOf(self));
    SetContact(hit, contact);
    CollisionPrimitive_WriteHit(self, hit, kHitFlagHit | kHitFlagStartedInContact, n,
                                Geom_AddScaled(contact, n, p.w + kPrimitivePushOut),
                                Vec4_Length3(Geom_Sub(contact, p)));
    return 1;
}

// The entry of a segment from outside; false when it starts inside or misses.
inline bool Entry(const CollisionPrimitive* self, const Segment* q, Vec4* entry)
{
    if (self->classIndex == kPrimitiveSphere)
        return Segment_EnterSphere(q, &self->sphere, entry) == 3;
    return Segment_EnterCapsule(&self->capsule, q, entry) == 3;
}

int SegmentAny(const CollisionPrimitive* self, const Segment* q)
{
    Vec4 entry;
    return Entry(self, q, &entry) ? 1 : 0;
}

int SegmentClosest(const CollisionPrimitive* self, CollisionHit* hit, const Segment* q)
{
    Vec4 entry;
    if (!Entry(self, q, &entry))
        return 0;
    SetContact(hit, entry);
    CollisionPrimitive_WriteHit(self, hit, kHitFlagHit, Unit(Geom_Sub(entry, CoreNearest(self, entry))), entry,
                                Vec4_Length3(Geom_Sub(entry, q->start)));
    return 1;
}

// 2 touching at the start, 1 at first contact (centre, contact and normal written), 0 for a miss;
// a contact behind the motion is a miss.
int Sweep(const CollisionPrimitive* self, const MovingSphere* q, Vec4* contact, Vec4* centre, Vec4* normal)
{
    const float big = RadiusOf(self);
    const Sphere start{q->start};
    if (Touches(self, &start))
    {
        const Vec4 core = CoreNearest(self, q->start);
        const Vec4 away = Geom_Sub(q->start, core);
        const float d2 = Vec4_Dot3(away, away);
        if (!(big * big < d2))
            return 0;
        Vec4 u;
        if (d2 <= kGeomMotionEpsilon)
            u = self->classIndex == kPrimitiveSphere ? q->direction : self->capsule.direction;
        else
            u = Geom_Scale(away, 1.0f / Float_Sqrt(d2));
        *contact = Geom_AddScaled(core, u, big);
        *normal = Geom_WithW(u, 0.0f);
        return Vec4_Dot3(Geom_Sub(*contact, q->start), q->direction) >= 0.0f ? 2 : 0;
    }
    if (self->classIndex == kPrimitiveSphere)
    {
        Vec4 time;
        if ((MovingSphere_HitSphere(&self->sphere, &time, centre, q) & 1) == 0)
            return 0;
        const Vec4 core = Geom_WithW(self->sphere.centre, 0.0f);
        *normal = Unit(Geom_Sub(*centre, core));
        *contact = Geom_AddScaled(core, *normal, big);
    }
    else
    {
        const Capsule m = MovingSphere_Capsule(q);
        if ((Capsule_HitMovingSphere(&self->capsule, centre, contact, &m) & 1) == 0)
            return 0;
        *normal = Unit(Geom_Sub(*contact, Segment_ClosestPoint(&self->capsule, *contact)));
    }
    return Vec4_Dot3(Geom_Sub(*contact, q->start), q->direction) >= 0.0f ? 1 : 0;
}

int SweepAny(const CollisionPrimitive* self, const MovingSphere* q)
{
    Vec4 contact, centre, normal;
    return Sweep(self, q, &contact, &centre, &normal) != 0 ? 1 : 0;
}

int SweepClosest(const CollisionPrimitive* self, CollisionHit* hit, const MovingSphere* q)
{
    Vec4 contact, centre, normal;
    const int result = Sweep(self, q, &contact, &centre, &normal);
    if (result == 0)
        return 0;
    SetContact(hit, contact);
    if (result == 2)
    {
        CollisionPrimitive_WriteHit(self, hit, kHitFlagHit | kHitFlagStartedInContact, normal, q->start, 0.0f);
        return 1;
    }
    CollisionPrimitive_WriteHit(self, hit, kHitFlagHit, normal, centre, Vec4_Length3(Geom_Sub(centre, q->start)));
    return 1;
}

void SphereBounds(CollisionPrimitive* self)
{
    const float r = self->sphere.centre.w;
    self->bounds.centre = Geom_WithW(self->sphere.centre, r * 1.7320508f);
    self->bounds.halfExtents = Vec4{r, r, r, 0.0f};
    self->SetOwner(kPrimitiveOwnerNone);
}

void CapsuleBounds(CollisionPrimitive* self)
{
    const Capsule& c = self->capsule;
    const float r = c.start.w;
    const Vec4 lo{Float_Min(c.start.x, c.end.x) - r, Float_Min(c.start.y, c.end.y) - r,
                  Float_Min(c.start.z, c.end.z) - r, 0.0f};
    const Vec4 hi{Float_Max(c.start.x, c.end.x) + r, Float_Max(c.start.y, c.end.y) + r,
                  Float_Max(c.start.z, c.end.z) + r, 0.0f};
    const Vec4 centre = Geom_Scale(Geom_Add(lo, hi), 0.5f);
    const Vec4 half = Geom_Sub(hi, centre);
    self->bounds.centre = Geom_WithW(centre, Vec4_Length3(half));
    self->bounds.halfExtents = half;
    self->SetOwner(kPrimitiveOwnerNone);
}

void SphereTransform(CollisionPrimitive* self, const Mat44* m, bool scaled)
{
    float s = 1.0f;
    if (scaled)
        Mat44_RotationQuat(m, false, &s);
    // A scaled transform scales the radius too, as it does a capsule's and a box's size.
    self->sphere.centre = Geom_WithW(Primitive_MapPoint(m, self->sphere.centre), self->sphere.centre.w * s);
    SphereBounds(self);
}

void CapsuleTransformBy(CollisionPrimitive* self, const Mat44* m)
{
    Capsule& c = self->capsule;
    const float r = c.start.w, len = c.end.w;
    const Vec4 start = Primitive_MapPoint(m, c.start);
    const Vec4 dir = Primitive_MapDirection(m, c.direction);
    c.start = Geom_WithW(start, r);
    c.direction = dir;
    c.end = Geom_WithW(Geom_AddScaled(start, dir, len), len);
    CapsuleBounds(self);
}

void CapsuleTransformByScaled(CollisionPrimitive* self, const Mat44* m)
{
    Capsule& c = self->capsule;
    float s = 1.0f;
    Mat44_RotationQuat(m, false, &s);
    c = Segment_Make(Primitive_MapPoint(m, c.start), Primitive_MapPoint(m, c.end), c.start.w * s);
    CapsuleBounds(self);
}

} // namespace round_primitives

namespace rp = round_primitives;

const CollisionPrimitiveClass kSpherePrimitiveClass = {
    &rp::SphereAny,
    &rp::SweepAny,
    &rp::SegmentAny,
    &rp::SphereClosest,
    &rp::SweepClosest,
    &rp::SegmentClosest,
    [](const CollisionPrimitive* s, const Quad* q) { return Sphere_IntersectsQuad(&s->sphere, q); },
    [](const CollisionPrimitive* s, const Capsule* q) { return Capsule_IntersectsSphere(q, &s->sphere); },
    [](const CollisionPrimitive* s, const Segment* q) { return Segment_IntersectsSphere(q, &s->sphere); },
    [](const CollisionPrimitive* s, const Obb* q) { return Obb_IntersectsSphere(q, &s->sphere); },
    [](const CollisionPrimitive* s, const Aabb* q) { return Aabb_IntersectsSphere(q, &s->sphere); },
    [](const CollisionPrimitive* s, const Sphere* q)
    {
        const float r = s->sphere.centre.w + q->centre.w;
        return Geom_DistanceSq(s->sphere.centre, q->centre) <= r * r ? 1 : 0;
    },
    [](CollisionPrimitive* s, const Mat44* m) { rp::SphereTransform(s, m, false); },
    [](CollisionPrimitive* s, const Mat44* m) { rp::SphereTransform(s, m, true); },
};

const CollisionPrimitiveClass kCapsulePrimitiveClass = {
    &rp::SphereAny,
    &rp::SweepAny,
    &rp::SegmentAny,
    &rp::SphereClosest,
    &rp::SweepClosest,
    &rp::SegmentClosest,
    [](const CollisionPrimitive* s, const Quad* q) { return Capsule_IntersectsQuad(q, &s->capsule); },
    [](const CollisionPrimitive* s, const Capsule* q) { return Capsule_IntersectsCapsule(q, &s->capsule); },
    [](const CollisionPrimitive* s, const Segment* q) { return Capsule_TouchesSegment(&s->capsule, q); },
    [](const CollisionPrimitive* s, const Obb* q) { return Obb_IntersectsCapsule(&s->capsule, q); },
    [](const CollisionPrimitive* s, const Aabb* q) { return Aabb_IntersectsSweep(&s->capsule, q); },
    [](const CollisionPrimitive* s, const Sphere* q) { return Capsule_IntersectsSphere(&s->capsule, q); },
    &rp::CapsuleTransformBy,
    &rp::CapsuleTransformByScaled,
};

CollisionPrimitive* SpherePrimitive_Construct(CollisionPrimitive* out, const Sphere* s)
{
    out->classIndex = kPrimitiveSphere;
    out->sphere = *s;
    for (int i = 1; i < 5; ++i)
        out->geometry[i] = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    out->typeMask = 0xFFFFFFFFu;
    out->attribute = 0;
    out->descriptor = kPrimitiveSphere;
    rp::SphereBounds(out);
    return out;
}

CollisionPrimitive* CapsulePrimitive_Construct(CollisionPrimitive* out, const Capsule* c)
{
    out->classIndex = kPrimitiveCapsule;
    out->capsule = *c;
    out->geometry[3] = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    out->geometry[4] = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    out->typeMask = 0xFFFFFFFFu;
    out->attribute = 0;
    out->descriptor = kPrimitiveCapsule;
    rp::CapsuleBounds(out);
    return out;
}
