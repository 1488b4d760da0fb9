// Collision primitives: the 128-byte records (triangle, quad, box, oriented box, sphere, capsule) at
// which every shape query ends, with their fifteen operations.
//
//   alignas(16) CollisionPrimitive prim;
//   if (CollisionPrimitive_FromGctd(&image->primitives[i], &prim, image) != nullptr)  // kinds 1-4
//   {
//       CollisionHit hit;
//       CollisionHit_Clear(&hit);
//       if (prim.SegmentClosest(&hit, &shot)) ...      // one-sided for polygons
//   }
//   prim.TransformBy(&pose);                            // in place; a box becomes an oriented box
//
// A record holds no pointer: its class is a small index into the class tables (the kind code, 1..6;
// 0 is the abstract base whose queries find nothing), so shapes build records on the stack from file
// records, copy them as whole vectors and gather them into ContactList slots, and a copy can be queried
// again later. The first six queries (first hit and closest) report a query that comes at the solid
// from outside, or at a polygon's front; the six overlap queries are two-sided. Closest queries write
// the hit's flags, kind, attribute, contact, normal (plane distance or nothing in w), position and
// distance; the shape adds its handle and the primitive's index. No operation reads the type mask.
//
// Thread contract: the operations touch only the record and their arguments; a record being
// transformed must not be queried at the same time.
#pragma once

#include "core/mat44.h"
#include "physics/collision/collision_shape.h"
#include "physics/collision/geometry.h"

#include <cstdint>

struct GctdHeader;
struct GctdPrimitive;

enum CollisionPrimitiveKind : std::uint32_t
{
    kPrimitiveNone = 0,
    kPrimitiveTriangle = 1,
    kPrimitiveQuad = 2,
    kPrimitiveBox = 3,
    kPrimitiveOrientedBox = 4,
    kPrimitiveSphere = 5,
    kPrimitiveCapsule = 6,
};
inline constexpr std::uint32_t kPrimitiveClassCount = 7;

// GctdDescriptor fields.
inline constexpr std::uint32_t kDescriptorKindMask = 0xF;
inline constexpr std::uint32_t kDescriptorIndexMask = 0x3FFFF0;
inline constexpr int kDescriptorIndexShift = 4;
inline constexpr int kDescriptorPartShift = 22;
inline constexpr std::uint32_t kDescriptorPartMask = 0x3F;
inline constexpr std::uint32_t kPrimitiveOwnerNone = 0xFFFFFFFFu;

class CollisionPrimitive;

// One class's operations, in slot order.
struct CollisionPrimitiveClass
{
    int (*SphereAny)(const CollisionPrimitive* self, const Sphere* q);
    int (*SweepAny)(const CollisionPrimitive* self, const MovingSphere* q);
    int (*SegmentAny)(const CollisionPrimitive* self, const Segment* q);
    int (*SphereClosest)(const CollisionPrimitive* self, CollisionHit* hit, const Sphere* q);
    int (*SweepClosest)(const CollisionPrimitive* self, CollisionHit* hit, const MovingSphere* q);
    int (*SegmentClosest)(const CollisionPrimitive* self, CollisionHit* hit, const Segment* q);
    int (*QuadOverlap)(const CollisionPrimitive* self, const Quad* q);
    int (*CapsuleOverlap)(const CollisionPrimitive* self, const Capsule* q);
    int (*SegmentOverlap)(const CollisionPrimitive* self, const Segment* q);
    int (*OrientedBoxOverlap)(const CollisionPrimitive* self, const Obb* q);
    int (*BoxOverlap)(const CollisionPrimitive* self, const Aabb* q);
    int (*SphereOverlap)(const CollisionPrimitive* self, const Sphere* q);
    void (*TransformBy)(CollisionPrimitive* self, const Mat44* m);
    void (*TransformByScaled)(CollisionPrimitive* self, const Mat44* m);
};

// The class table of a kind; an index outside 1..6 gives the base, whose queries find nothing.
const CollisionPrimitiveClass& CollisionPrimitive_ClassOf(std::uint32_t classIndex);

class alignas(16) CollisionPrimitive
{
public:
    std::uint32_t classIndex; // the class: the kind code 1..6, 0 for the base
    std::uint32_t descriptor; // kind bits 0-3, index in its shape bits 4-21, part bits 22-27
    CollisionTypeMask typeMask;
    std::uint32_t attribute; // reported in a hit (a surface code)
    Aabb bounds;             // bounding radius in centre.w; the owner word in halfExtents.w
    union
    {
        Triangle triangle;
        Quad quad;
        Aabb box;
        Obb orientedBox;
        Sphere sphere;
        Capsule capsule;
        Vec4 geometry[5];
    };

    const CollisionPrimitiveClass& Class() const { return CollisionPrimitive_ClassOf(classIndex); }
    std::uint32_t Kind() const { return descriptor & kDescriptorKindMask; }
    std::uint32_t Part() const { return (descriptor >> kDescriptorPartShift) & kDescriptorPartMask; }
    std::uint32_t Owner() const;
    void SetOwner(std::uint32_t handle);

    int SphereAny(const Sphere* q) const { return Class().SphereAny(this, q); }
    int SweepAny(const MovingSphere* q) const { return Class().SweepAny(this, q); }
    int SegmentAny(const Segment* q) const { return Class().SegmentAny(this, q); }
    int SphereClosest(CollisionHit* hit, const Sphere* q) const { return Class().SphereClosest(this, hit, q); }
    int SweepClosest(CollisionHit* hit, const MovingSphere* q) const { return Class().SweepClosest(this, hit, q); }
    int SegmentClosest(CollisionHit* hit, const Segment* q) const { return Class().SegmentClosest(this, hit, q); }
    int QuadOverlap(const Quad* q) const { return Class().QuadOverlap(this, q); }
    int CapsuleOverlap(const Capsule* q) const { return Class().CapsuleOverlap(this, q); }
    int SegmentOverlap(const Segment* q) const { return Class().SegmentOverlap(this, q); }
    int OrientedBoxOverlap(const Obb* q) const { return Class().OrientedBoxOverlap(this, q); }
    int BoxOverlap(const Aabb* q) const { return Class().BoxOverlap(this, q); }
    int SphereOverlap(const Sphere* q) const { return Class().SphereOverlap(this, q); }
    void TransformBy(const Mat44* m) { Class().TransformBy(this, m); }
    void TransformByScaled(const Mat44* m) { Class().TransformByScaled(this, m); }
    // Resets the class to the base; bit 0 of `flags` frees the record through the CollisionAllocator.
    CollisionPrimitive* Destruct(std::uint32_t flags);
};
// Gather slots and shapes' arrays hold records of exactly this size and copy them whole.
static_assert(sizeof(CollisionPrimitive) == 128 && alignof(CollisionPrimitive) == 16,
              "the primitive record is one 128-byte slot");

// Builds the primitive of a fixed-up GCTD record (kinds 1-4) in `out`; null for any other kind.
CollisionPrimitive* CollisionPrimitive_FromGctd(const GctdPrimitive* record, CollisionPrimitive* out,
                                                const GctdHeader* image);

// Type mask 1, attribute 255, descriptor 0xF0000001.
CollisionPrimitive* TrianglePrimitive_Construct(CollisionPrimitive* out, const Triangle* t);
// The descriptor's kind bits become 2; mask and attribute as given.
CollisionPrimitive* QuadPrimitive_Construct(const Quad* q, std::uint32_t descriptor, CollisionPrimitive* out,
                                            std::uint32_t attribute, CollisionTypeMask typeMask);
// Type mask all ones, attribute 0, descriptor = the kind.
CollisionPrimitive* OrientedBoxPrimitive_Construct(CollisionPrimitive* out, const Obb* b);
CollisionPrimitive* SpherePrimitive_Construct(CollisionPrimitive* out, const Sphere* s);
CollisionPrimitive* CapsulePrimitive_Construct(CollisionPrimitive* out, const Capsule* c);

// The class tables; each kind's file defines its own.
extern const CollisionPrimitiveClass kTrianglePrimitiveClass;
extern const CollisionPrimitiveClass kQuadPrimitiveClass;
extern const CollisionPrimitiveClass kBoxPrimitiveClass;
extern const CollisionPrimitiveClass kOrientedBoxPrimitiveClass;
extern const CollisionPrimitiveClass kSpherePrimitiveClass;
extern const CollisionPrimitiveClass kCapsulePrimitiveClass;

// Shared by the classes: the closest-hit fill and the push-out constant of the sphere queries.
inline constexpr float kPrimitivePushOut = 1.0f / 65536.0f;
void CollisionPrimitive_WriteHit(const CollisionPrimitive* self, CollisionHit* hit, std::uint32_t flags, Vec4 normal,
                                 Vec4 position, float distance);
// Bounds of a polygon from its corners: centre (radius in w) and half extents; owner word all ones.
void CollisionPrimitive_BoundsFromCorners(CollisionPrimitive* self, const Vec4* corners, int count);
// p.x row0 + p.y row1 + p.z row2 (+ row3 for a point); w 0.
inline Vec4 Primitive_MapDirection(const Mat44* m, Vec4 v)
{
    return Geom_Add(Geom_Add(Geom_Scale(m->r[0], v.x), Geom_Scale(m->r[1], v.y)), Geom_Scale(m->r[2], v.z));
}
inline Vec4 Primitive_MapPoint(const Mat44* m, Vec4 p)
{
    return Geom_Add(Primitive_MapDirection(m, p), m->r[3]);
}
// The unit quaternion of the 3 x 3 part of m (columns normalised first when `unscale`), and the length
// of its first column.
Quat Mat44_RotationQuat(const Mat44* m, bool unscale, float* scale);
