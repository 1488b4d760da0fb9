// The one query interface of every collision object, its hit record and its gather list.
//
//   CollisionHit hit;
//   if (shape->SegmentClosest(&hit, &shot, kTypeMaskShot))     // strictly nearer hits win
//       Use(hit.position, hit.ShapeHandle(), hit.PrimitiveIndex());
//   ContactList list = ContactList_Make(slots, 64);             // 64 caller-owned 128-byte slots
//   if (shape->GatherBox(&list, &box, mask) < 0) ...            // the list ran full
//   RefObject_AddRef(shape); ... RefObject_Release(shape);      // under the collision lock
//
// A query carries a 32-bit type mask (the AND with an object's mask must be nonzero) and, in the
// Excluding forms, a 64-bit part exclusion set as two words (bit n hides the primitives of part n; 0
// hides nothing). The tests of one query run in this order at every level: the shape's type mask,
// its bounds, then per primitive in index order the exclusion set, the primitive's mask, its bounds
// and the primitive's own operation. First-hit queries are one-sided for planar primitives, overlap
// queries two-sided. Closest queries clear the caller's hit, keep a result only when strictly nearer
// and never change the caller's query record.
//
// Thread contract: queries read shape data only and may run on any thread at once; they must not
// overlap a change of the same shape's geometry. Reference counts change only under the collision lock
// (collision_handle_table.h). Nothing in a query allocates.
#pragma once

#include "physics/collision/geometry.h"

#include <cstdint>

class CollisionPrimitive;

// The type-mask bit meanings belong to the content and the callers; this word is the AND rule's input.
using CollisionTypeMask = std::uint32_t;
// Bits 0-14 table index, bits 15-24 generation 1..1023; all ones names no shape.
using CollisionHandle = std::uint32_t;
inline constexpr CollisionHandle kCollisionHandleNone = 0xFFFFFFFFu;
// A handle in bits 0-24 and a part index in bits 25-30; resolves like its handle.
using PartKey = std::uint32_t;

// Shape kind words: the class code in the low bits plus these flags.
inline constexpr std::uint32_t kShapeKindMesh = 16;
inline constexpr std::uint32_t kShapeKindPrimitiveList = 17;
inline constexpr std::uint32_t kShapeKindTransformed = 0x10000; // added to the inner shape's code
inline constexpr std::uint32_t kShapeKindPartRecords = 0x40000;
inline constexpr std::uint32_t kShapeKindPerPart = 0x80000;
// Shape flags.
inline constexpr std::uint32_t kShapeFlagPartMoved = 0x40000;
inline constexpr std::uint32_t kShapeFlagFollowsParts = 0x1000000;

// Hit flags.
inline constexpr std::uint32_t kHitFlagHit = 0x80000000u;
inline constexpr std::uint32_t kHitFlagStartedInContact = 0x40000000u;

// The result of the closest-hit queries: four 16-byte groups.
struct alignas(16) CollisionHit
{
    std::uint32_t flags;         // kHitFlagHit, kHitFlagStartedInContact
    std::uint32_t primitiveKind; // 1..6
    std::uint32_t attribute;     // the primitive's attribute word (a surface code)
    std::uint32_t reserved;      // zero
    Vec4 contact;                // w: the handle of the shape that was hit (bits)
    Vec4 normal;                 // w: the primitive's plane distance, then its index in the shape (bits)
    Vec4 position;               // w: the distance

    CollisionHandle ShapeHandle() const;
    std::uint32_t PrimitiveIndex() const;
    void SetShapeHandle(CollisionHandle handle);
    void SetPrimitiveIndex(std::uint32_t index);
};
static_assert(sizeof(CollisionHit) == 64 && alignof(CollisionHit) == 16, "a hit moves as four vectors");

// All zero except the distance, which becomes the largest finite float (bits 0x7f7fffff).
void CollisionHit_Clear(CollisionHit* hit);

// A moving part of a shape: position (w: bit 31 moved this frame, bits 25-30 part, bits 0-24 the
// owner's handle), rotation, linear and angular velocity.
struct PartMotion
{
    Vec4 position;
    Quat rotation;
    Vec4 linearVelocity;
    Vec4 angularVelocity;
};
static_assert(sizeof(PartMotion) == 64, "four vectors");

// The target of the gather queries: caller-owned 128-byte slots, each a copy of a whole primitive.
struct ContactList
{
    CollisionPrimitive* base;
    std::uint32_t capacity;
    CollisionPrimitive* cursor;
    std::uint32_t count;
    std::uint32_t mask; // OR of the gathered primitives' type masks
    Vec4 low;           // running minimum of the gathered boxes
    Vec4 high;          // running maximum
};

// An empty list over `capacity` slots: low at +max, high at -max.
ContactList ContactList_Make(CollisionPrimitive* slots, std::uint32_t capacity);
// Appends a copy of the primitive: E_FAIL and nothing changed at capacity, else 0.
std::int32_t ContactList_Add(const CollisionPrimitive* primitive, ContactList* list);

// A reference-counted object a shape may hold; the shape's destructor drops one reference and, at 0,
// calls `release`, or frees it from the process heap when there is none.
struct CollisionAttachment
{
    std::int32_t refCount;
    void (*release)(CollisionAttachment* self);
};

// The interface, in slot order. Each operation takes the type mask last.
class CollisionShape
{
public:
    virtual std::int32_t SphereAnyExcluding(const Sphere* q, std::uint32_t exLow, std::uint32_t exHigh,
                                            CollisionTypeMask mask) = 0;
    virtual std::int32_t SweepAnyExcluding(const MovingSphere* q, std::uint32_t exLow, std::uint32_t exHigh,
                                           CollisionTypeMask mask) = 0;
    virtual std::int32_t SegmentAnyExcluding(const Segment* q, std::uint32_t exLow, std::uint32_t exHigh,
                                             CollisionTypeMask mask) = 0;
    virtual std::int32_t SphereClosestExcluding(CollisionHit* hit, const Sphere* q, std::uint32_t exLow,
                                                std::uint32_t exHigh, CollisionTypeMask mask) = 0;
    virtual std::int32_t SweepClosestExcluding(CollisionHit* hit, const MovingSphere* q, std::uint32_t exLow,
                                               std::uint32_t exHigh, CollisionTypeMask mask) = 0;
    virtual std::int32_t SegmentClosestExcluding(CollisionHit* hit, const Segment* q, std::uint32_t exLow,
                                                 std::uint32_t exHigh, CollisionTypeMask mask) = 0;
    virtual std::int32_t SphereAny(const Sphere* q, CollisionTypeMask mask) = 0;
    virtual std::int32_t SweepAny(const MovingSphere* q, CollisionTypeMask mask) = 0;
    virtual std::int32_t SegmentAny(const Segment* q, CollisionTypeMask mask) = 0;
    virtual std::int32_t SphereClosest(CollisionHit* hit, const Sphere* q, CollisionTypeMask mask) = 0;
    virtual std::int32_t SweepClosest(CollisionHit* hit, const MovingSphere* q, CollisionTypeMask mask) = 0;
    virtual std::int32_t SegmentClosest(CollisionHit* hit, const Segment* q, CollisionTypeMask mask) = 0;
    virtual std::int32_t QuadOverlapExcluding(const Quad* q, std::uint32_t exLow, std::uint32_t exHigh,
                                              CollisionTypeMask mask) = 0;
    virtual std::int32_t CapsuleOverlapExcluding(const Capsule* q, std::uint32_t exLow, std::uint32_t exHigh,
                                                 CollisionTypeMask mask) = 0;
    virtual std::int32_t SegmentOverlapExcluding(const Segment* q, std::uint32_t exLow, std::uint32_t exHigh,
                                                 CollisionTypeMask mask) = 0;
    virtual std::int32_t OrientedBoxOverlapExcluding(const Obb* q, std::uint32_t exLow, std::uint32_t exHigh,
                                                     CollisionTypeMask mask) = 0;
    virtual std::int32_t BoxOverlapExcluding(const Aabb* q, std::uint32_t exLow, std::uint32_t exHigh,
                                             CollisionTypeMask mask) = 0;
    virtual std::int32_t SphereOverlapExcluding(const Sphere* q, std::uint32_t exLow, std::uint32_t exHigh,
                                                CollisionTypeMask mask) = 0;
    virtual std::int32_t QuadOverlap(const Quad* q, CollisionTypeMask mask) = 0;
    virtual std::int32_t CapsuleOverlap(const Capsule* q, CollisionTypeMask mask) = 0;
    virtual std::int32_t SegmentOverlap(const Segment* q, CollisionTypeMask mask) = 0;
    virtual std::int32_t OrientedBoxOverlap(const Obb* q, CollisionTypeMask mask) = 0;
    virtual std::int32_t BoxOverlap(const Aabb* q, CollisionTypeMask mask) = 0;
    virtual std::int32_t SphereOverlap(const Sphere* q, CollisionTypeMask mask) = 0;
    // The out record, or null for an index at or beyond the primitive count.
    virtual CollisionPrimitive* GetPrimitive(CollisionPrimitive* out, std::uint32_t index) = 0;
    // Slots 25-28 return null in every class that keeps no part records.
    virtual PartMotion* GetPartRecordOfPrimitiveIfFlagged(std::uint32_t primitiveIndex) = 0;
    virtual PartMotion* GetPartRecordIfFlagged(std::uint32_t partIndex) = 0;
    virtual PartMotion* GetPartRecordOfPrimitive(std::uint32_t primitiveIndex) = 0;
    virtual PartMotion* GetPartRecord(std::uint32_t partIndex) = 0;
    // Gathers: negative (E_FAIL) when the list ran full, else the last primitive's status (0 added,
    // 1 rejected or nothing examined). Callers test only for negative.
    virtual std::int32_t GatherSegmentExcluding(ContactList* list, const Segment* q, std::uint32_t exLow,
                                                std::uint32_t exHigh, CollisionTypeMask mask) = 0;
    virtual std::int32_t GatherQuadExcluding(ContactList* list, const Quad* q, std::uint32_t exLow,
                                             std::uint32_t exHigh, CollisionTypeMask mask) = 0;
    virtual std::int32_t GatherCapsuleExcluding(ContactList* list, const Capsule* q, std::uint32_t exLow,
                                                std::uint32_t exHigh, CollisionTypeMask mask) = 0;
    virtual std::int32_t GatherOrientedBoxExcluding(ContactList* list, const Obb* q, std::uint32_t exLow,
                                                    std::uint32_t exHigh, CollisionTypeMask mask) = 0;
    virtual std::int32_t GatherBoxExcluding(ContactList* list, const Aabb* q, std::uint32_t exLow, std::uint32_t exHigh,
                                            CollisionTypeMask mask) = 0;
    virtual std::int32_t GatherSphereExcluding(ContactList* list, const Sphere* q, std::uint32_t exLow,
                                               std::uint32_t exHigh, CollisionTypeMask mask) = 0;
    virtual std::int32_t GatherSegment(ContactList* list, const Segment* q, CollisionTypeMask mask) = 0;
    virtual std::int32_t GatherQuad(ContactList* list, const Quad* q, CollisionTypeMask mask) = 0;
    virtual std::int32_t GatherCapsule(ContactList* list, const Capsule* q, CollisionTypeMask mask) = 0;
    virtual std::int32_t GatherOrientedBox(ContactList* list, const Obb* q, CollisionTypeMask mask) = 0;
    virtual std::int32_t GatherBox(ContactList* list, const Aabb* q, CollisionTypeMask mask) = 0;
    virtual std::int32_t GatherSphere(ContactList* list, const Sphere* q, CollisionTypeMask mask) = 0;
    // Unregisters the handle, releases the attachment and the class data; bit 0 of `flags` frees the
    // object through the CollisionAllocator. Called by the last RefObject_Release.
    virtual CollisionShape* Destruct(std::uint32_t flags) = 0;

    // The header every shape shares, in this order.
    std::int32_t refCount = 1;
    std::uint32_t kind = 0xFFFFFFFFu;
    CollisionHandle handle = kCollisionHandleNone;
    CollisionTypeMask typeMask = 0;
    CollisionAttachment* attachment = nullptr;
    std::uint32_t primitiveCount = 0;
    std::uint32_t flags = 0;
    Aabb bounds{};

protected:
    CollisionShape() = default;
    ~CollisionShape() = default;
    CollisionShape(const CollisionShape&) = delete;
    CollisionShape& operator=(const CollisionShape&) = delete;
};

// The base construction every class runs first: header cleared (reference count 1, kind and handle all
// ones), then registration in the handle table, which writes the handle (or leaves all ones when full).
void CollisionShape_ConstructBase(CollisionShape* shape);
// The base destruction every class runs last: handle unregistered (all ones afterwards), attachment
// released and cleared.
void CollisionShape_DestructBase(CollisionShape* shape);

// Reference counting under the collision lock. Release returns the remaining count; the release that
// reaches 0 runs Destruct(1) inside the lock and returns 0. Null is ignored (0).
std::int32_t RefObject_AddRef(CollisionShape* shape);
std::int32_t RefObject_Release(CollisionShape* shape);
