// BoxPrimitive (kind 3, axis-aligned, only ever built from a GCTD record) and OrientedBoxPrimitive
// (kind 4). Both run the same steps in the box frame: query points move in (the oriented box by the
// inverse of its rotation), every point and normal written moves back out.
#include "core/float_math.h"
#include "core/quat.h"
#include "physics/collision/box_tests.h"
#include "physics/collision/collision_primitive.h"
#include "physics/collision/swept_tests.h"

namespace box_primitives
{

struct Frame
{
    Vec4 centre; // bounding radius in w
    Vec4 half;
    Quat rotation;
    bool oriented;

    Vec4 PointIn(Vec4 p) const
    {
        const Vec4 d = Geom_Sub(p, centre);
        return oriented ? Quat_InverseRotateVector(d, rotation) : d;
    }
    Vec4 DirectionIn(Vec4 v) const { return oriented ? Quat_InverseRotateVector(v, rotation) : Geom_WithW(v, 0.0f); }
    Vec4 PointOut(Vec4 p) const { return Geom_Add(DirectionOut(p), centre); }
    Vec4 DirectionOut(Vec4 v) const { return oriented ? Quat_RotateVector(v, rotation) : Geom_WithW(v, 0.0f); }
    // The box in its own frame, the bounding radius in the centre's w for the ray prefilter.
    Aabb Local() const { return Aabb{Vec4{0.0f, 0.0f, 0.0f, centre.w}, half}; }
};

inline Frame FrameOf(const CollisionPrimitive* p)
{
    if (p->classIndex == kPrimitiveOrientedBox)
        return Frame{p->orientedBox.centre, p->orientedBox.halfExtents, p->orientedBox.rotation, true};
    return Frame{p->box.centre, p->box.halfExtents, Quat{0.0f, 0.0f, 0.0f, 1.0f}, false};
}

inline bool Inside(Vec4 p, Vec4 e)
{
    return Float_Abs(p.x) <= e.x && Float_Abs(p.y) <= e.y && Float_Abs(p.z) <= e.z;
}

inline Vec4 Clamp(Vec4 p, Vec4 e)
{
    return Vec4{Geom_Clamp(p.x, -e.x, e.x), Geom_Clamp(p.y, -e.y, e.y), Geom_Clamp(p.z, -e.z, e.z), 0.0f};
}

// The face normal at a surface point: the axes whose face pair lies nearest (within 2^-23) give +-1,
// so an edge or a corner gets the normalised sum of its faces' normals.
inline Vec4 FaceNormal(Vec4 c, Vec4 e)
{
    const float m[3] = {Float_Abs(Float_Abs(c.x) - e.x), Float_Abs(Float_Abs(c.y) - e.y),
                        Float_Abs(Float_Abs(c.z) - e.z)};
    const float v[3] = {c.x, c.y, c.z};
    const float smallest = Float_Min(m[0], Float_Min(m[1], m[2]));
    float n[3];
    for (int i = 0; i < 3; ++i)
        n[i] = m[i] - smallest <= kGeomMotionEpsilon ? (v[i] < 0.0f ? -1.0f : 1.0f) : 0.0f;
    const Vec4 sum{n[0], n[1], n[2], 0.0f};
    return Geom_Scale(sum, 1.0f / Vec4_Length3(sum));
}

inline void SetContact(CollisionHit* hit, Vec4 p)
{
    hit->contact = Geom_WithW(p, hit->contact.w);
}

inline Capsule LocalSweep(const Frame& f, Vec4 start, Vec4 end, float radius)
{
    return Segment_Make(f.PointIn(start), f.PointIn(end), radius);
}

int SphereAny(const CollisionPrimitive* self, const Sphere* q)
{
    const Frame f = FrameOf(self);
    const Vec4 p = f.PointIn(q->centre);
    if (Inside(p, f.half))
        return 0;
    return Geom_DistanceSq(Clamp(p, f.half), p) < q->centre.w * q->centre.w ? 1 : 0;
}

int SphereClosest(const CollisionPrimitive* self, CollisionHit* hit, const Sphere* q)
{
    const Frame f = FrameOf(self);
    const Vec4 p = f.PointIn(q->centre);
    const Vec4 c = Clamp(p, f.half);
    const Vec4 world = f.PointOut(c);
    SetContact(hit, world);
    const float r = q->centre.w;
    const float d2 = Geom_DistanceSq(c, p);
    if (Inside(p, f.half) || !(d2 < r * r))
        return 0;
    const Vec4 normal = f.DirectionOut(FaceNormal(c, f.half));
    const Vec4 v = Geom_Sub(p, c);
    const Vec4 push = d2 <= kGeomMotionEpsilon ? normal : f.DirectionOut(Geom_Scale(v, 1.0f / Float_Sqrt(d2)));
    CollisionPrimitive_WriteHit(self, hit, kHitFlagHit | kHitFlagStartedInContact, normal,
                                Geom_AddScaled(world, push, r + kPrimitivePushOut), Float_Sqrt(d2));
    return 1;
}

// The entry of a segment from outside: false when it starts inside, misses, or meets a face from behind.
bool SegmentEntry(const Frame& f, const Segment* q, Vec4* entry, Vec4* normal)
{
    const Segment local = LocalSweep(f, q->start, q->end, 0.0f);
    if (Inside(local.start, f.half))
        return false;
    const Aabb box = f.Local();
    Vec4 e;
    if (!Aabb_IntersectRay(&local, &box, &e))
        return false;
    if (!(Vec4_Dot3(Geom_Sub(local.end, e), Geom_Sub(local.start, e)) <= 0.0f))
        return false;
    const Vec4 n = FaceNormal(e, f.half);
    if (!(Vec4_Dot3(n, local.direction) < 0.0f))
        return false;
    *entry = e;
    *normal = n;
    return true;
}

int SegmentAny(const CollisionPrimitive* self, const Segment* q)
{
    Vec4 e, n;
    return SegmentEntry(FrameOf(self), q, &e, &n) ? 1 : 0;
}

int SegmentClosest(const CollisionPrimitive* self, CollisionHit* hit, const Segment* q)
{
    const Frame f = FrameOf(self);
    Vec4 e, n;
    if (!SegmentEntry(f, q, &e, &n))
        return 0;
    const Vec4 world = f.PointOut(e);
    SetContact(hit, world);
    CollisionPrimitive_WriteHit(self, hit, kHitFlagHit, f.DirectionOut(n), world,
                                Vec4_Length3(Geom_Sub(world, q->start)));
    return 1;
}

// The sweep in the box frame: 2 touching at the start (contact = the closest point), 1 at first contact
// (centre and contact), 0 for a miss. Contacts behind the motion are misses.
int Sweep(const Frame& f, const MovingSphere* q, Vec4* contact, Vec4* centre)
{
    const Capsule local = LocalSweep(f, q->start, q->end, q->start.w);
    const float r = q->start.w;
    const Vec4 c = Clamp(local.start, f.half);
    if (Geom_DistanceSq(c, local.start) <= r * r)
    {
        *contact = c;
        return Vec4_Dot3(Geom_Sub(c, local.start), local.direction) >= 0.0f ? 2 : 0;
    }
    const Aabb box = f.Local();
    if (!Aabb_HitMovingSphere(&local, &box, contact, centre))
        return 0;
    return Vec4_Dot3(Geom_Sub(*contact, local.start), local.direction) >= 0.0f ? 1 : 0;
}

int SweepAny(const CollisionPrimitive* self, const MovingSphere* q)
{
    Vec4 contact, centre;
    return Sweep(FrameOf(self), q, &contact, &centre) != 0 ? 1 : 0;
}

int SweepClosest(const CollisionPrimitive* self, CollisionHit* hit, const MovingSphere* q)
{
    const Frame f = FrameOf(self);
    Vec4 contact, centre;
    const int result = Sweep(f, q, &contact, &centre);
    if (result == 0)
        return 0;
    const Vec4 normal = f.DirectionOut(FaceNormal(contact, f.half));
    SetContact(hit, f.PointOut(contact));
    if (result == 2)
    {
        CollisionPrimitive_WriteHit(self, hit, kHitFlagHit | kHitFlagStartedInContact, normal, q->start, 0.0f);
        return 1;
    }
    const Vec4 world = f.PointOut(centre);
    CollisionPrimitive_WriteHit(self, hit, kHitFlagHit, normal, world, Vec4_Length3(Geom_Sub(world, q->start)));
    return 1;
}

inline Obb QueryAsObb(const Aabb* q)
{
    Obb b = Aabb_AsObb(q);
    b.centre.w = Vec4_Length3(q->halfExtents);
    return b;
}

// Bounds of a (possibly rotated) box: h = e.x |a0| + e.y |a1| + e.z |a2|.
void BoxBounds(CollisionPrimitive* self, Vec4 centre, Vec4 half, Quat rotation)
{
    Vec4 axes[3];
    Geom_QuatAxes(rotation, axes);
    const Vec4 h{half.x * Float_Abs(axes[0].x) + half.y * Float_Abs(axes[1].x) + half.z * Float_Abs(axes[2].x),
                 half.x * Float_Abs(axes[0].y) + half.y * Float_Abs(axes[1].y) + half.z * Float_Abs(axes[2].y),
                 half.x * Float_Abs(axes[0].z) + half.y * Float_Abs(axes[1].z) + half.z * Float_Abs(axes[2].z), 0.0f};
    self->bounds.centre = Geom_WithW(centre, Vec4_Length3(h));
    self->bounds.halfExtents = h;
    self->SetOwner(kPrimitiveOwnerNone);
}

// Both boxes become oriented boxes under a transform; `scaled` also scales the size by the matrix.
void Transform(CollisionPrimitive* self, const Mat44* m, bool scaled)
{
    const Frame f = FrameOf(self);
    float s = 1.0f;
    const Quat qm = Mat44_RotationQuat(m, scaled, &s);
    if (!scaled)
        s = 1.0f;
    const Quat rotation = f.oriented ? Quat_Mul(qm, f.rotation) : qm;
    self->classIndex = kPrimitiveOrientedBox;
    self->descriptor = (self->descriptor & ~0xBu) | 0x4u;
    self->orientedBox.centre = Geom_WithW(Primitive_MapPoint(m, f.centre), f.centre.w * s);
    self->orientedBox.halfExtents = Geom_Scale(f.half, s);
    self->orientedBox.rotation = rotation;
    BoxBounds(self, self->orientedBox.centre, self->orientedBox.halfExtents, rotation);
}

} // namespace box_primitives

namespace bp = box_primitives;

const CollisionPrimitiveClass kBoxPrimitiveClass = {
    &bp::SphereAny,
    &bp::SweepAny,
    &bp::SegmentAny,
    &bp::SphereClosest,
    &bp::SweepClosest,
    &bp::SegmentClosest,
    [](const CollisionPrimitive* s, const Quad* q) { return Aabb_IntersectsQuad(q, &s->box); },
    [](const CollisionPrimitive* s, const Capsule* q) { return Aabb_IntersectsSweep(q, &s->box); },
    [](const CollisionPrimitive* s, const Segment* q) { return Segment_OverlapsBox(q, &s->box); },
    [](const CollisionPrimitive* s, const Obb* q)
    {
        const Obb self = Aabb_AsObb(&s->box);
        return Obb_IntersectsObb(q, &self);
    },
    [](const CollisionPrimitive* s, const Aabb* q) { return Aabb_OverlapsAabb(&s->box, q); },
    [](const CollisionPrimitive* s, const Sphere* q)
    {
        const Vec4 c = bp::Clamp(Geom_Sub(q->centre, s->box.centre), s->box.halfExtents);
        return Geom_DistanceSq(Geom_Add(c, s->box.centre), q->centre) <= q->centre.w * q->centre.w ? 1 : 0;
    },
    [](CollisionPrimitive* s, const Mat44* m) { bp::Transform(s, m, false); },
    [](CollisionPrimitive* s, const Mat44* m) { bp::Transform(s, m, true); },
};

const CollisionPrimitiveClass kOrientedBoxPrimitiveClass = {
    &bp::SphereAny,
    &bp::SweepAny,
    &bp::SegmentAny,
    &bp::SphereClosest,
    &bp::SweepClosest,
    &bp::SegmentClosest,
    [](const CollisionPrimitive* s, const Quad* q) { return Obb_IntersectsQuad(&s->orientedBox, q); },
    [](const CollisionPrimitive* s, const Capsule* q) { return Obb_IntersectsCapsule(q, &s->orientedBox); },
    [](const CollisionPrimitive* s, const Segment* q) { return Segment_OverlapsObb(q, &s->orientedBox); },
    [](const CollisionPrimitive* s, const Obb* q) { return Obb_IntersectsObb(q, &s->orientedBox); },
    [](const CollisionPrimitive* s, const Aabb* q)
    {
        const Obb query = bp::QueryAsObb(q);
        return Obb_IntersectsObb(&s->orientedBox, &query);
    },
    [](const CollisionPrimitive* s, const Sphere* q) { return Obb_IntersectsSphere(&s->orientedBox, q); },
    [](CollisionPrimitive* s, const Mat44* m) { bp::Transform(s, m, false); },
    [](CollisionPrimitive* s, const Mat44* m) { bp::Transform(s, m, true); },
};

CollisionPrimitive* OrientedBoxPrimitive_Construct(CollisionPrimitive* out, const Obb* b)
{
    out->classIndex = kPrimitiveOrientedBox;
    out->orientedBox = *b;
    out->geometry[3] = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    out->geometry[4] = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    out->typeMask = 0xFFFFFFFFu;
    out->attribute = 0;
    out->descriptor = kPrimitiveOrientedBox;
    bp::BoxBounds(out, b->centre, b->halfExtents, b->rotation);
    return out;
}
