// The eighteen query operations of the shape interface as compile-time tags, so that shapes, the
// collision tree and the shape wrappers write each algorithm once and instantiate it per operation.
//
//   template <class Op> std::int32_t Walk(const typename Op::Query* q, ...)
//   {
//       if (!Op::Filter(q, &bounds)) return 0;             // the kind's bounds test
//       return Op::Primitive(prim, q);                     // the primitive's operation of that kind
//   }
//   ShapeQuery_Dispatch<MyShape> implements the 42 virtual operations by calling MyShape::Run<Op>.
//
// A tag names its query record, its mode (first hit, closest, overlap, gather), its bounds filter, the
// primitive operation it ends at and the shape operation of the same kind (plain and Excluding). Box
// tags also name their oriented-box twin, which the wrappers forward to.
//
// Thread contract: everything here is pure.
#pragma once

#include "core/float_math.h"
#include "core/result.h"
#include "physics/collision/box_tests.h"
#include "physics/collision/collision_primitive.h"
#include "physics/collision/collision_shape.h"
#include "physics/collision/swept_tests.h"

#include <cstddef>
#include <cstdint>
#include <new>

enum class ShapeQueryMode
{
    Any,     // first hit: 1 at the first primitive that reports one
    Closest, // strictly nearer hits win
    Overlap, // as Any, two-sided
    Gather,  // every overlapping primitive copied into a ContactList
};

// How the wrappers move a query record into another frame.
enum class ShapeQueryKind
{
    Sphere,
    Sweep,
    Segment,
    Capsule,
    Quad,
    OrientedBox,
    Box,
};

// The bounds filters, for a shape's, a node's or a primitive's box; touching passes.
inline int ShapeFilter_Sphere(const Sphere* q, const Aabb* b)
{
    return Aabb_IntersectsSphere(b, q);
}
inline int ShapeFilter_Sweep(const Capsule* q, const Aabb* b)
{
    return Aabb_IntersectsSweep(q, b);
}
inline int ShapeFilter_Sweep(const MovingSphere* q, const Aabb* b)
{
    const Capsule c = MovingSphere_Capsule(q);
    return Aabb_IntersectsSweep(&c, b);
}
inline int ShapeFilter_Segment(const Segment* q, const Aabb* b)
{
    return Segment_OverlapsBoxInline(q, b);
}
inline int ShapeFilter_Quad(const Quad* q, const Aabb* b)
{
    return Aabb_IntersectsQuad(q, b);
}
inline int ShapeFilter_OrientedBox(const Obb* q, const Aabb* b)
{
    const Obb box = Aabb_AsObb(b);
    return Obb_IntersectsObb(q, &box);
}
inline int ShapeFilter_Box(const Aabb* q, const Aabb* b)
{
    return Aabb_OverlapsAabb(q, b);
}

#define HALVANE_SHAPE_QUERY_TAG(Name, Q, ModeV, KindV, FilterFn, PrimFn, PlainFn, ExclFn)                              \
    struct Name                                                                                                        \
    {                                                                                                                  \
        using Query = Q;                                                                                               \
        static constexpr ShapeQueryMode kMode = ShapeQueryMode::ModeV;                                                 \
        static constexpr ShapeQueryKind kKind = ShapeQueryKind::KindV;                                                 \
        static int Filter(const Q* q, const Aabb* b) { return FilterFn(q, b); }                                        \
        static int Primitive(const CollisionPrimitive* p, const Q* q) { return p->PrimFn(q); }                         \
        static std::int32_t Plain(CollisionShape* s, const Q* q, CollisionTypeMask m) { return s->PlainFn(q, m); }     \
        static std::int32_t Excluding(CollisionShape* s, const Q* q, std::uint32_t lo, std::uint32_t hi,               \
                                      CollisionTypeMask m)                                                             \
        {                                                                                                              \
            return s->ExclFn(q, lo, hi, m);                                                                            \
        }                                                                                                              \
    };

#define HALVANE_SHAPE_CLOSEST_TAG(Name, Q, KindV, FilterFn, PrimFn, PlainFn, ExclFn)                                   \
    struct Name                                                                                                        \
    {                                                                                                                  \
        using Query = Q;                                                                                               \
        static constexpr ShapeQueryMode kMode = ShapeQueryMode::Closest;                                               \
        static constexpr ShapeQueryKind kKind = ShapeQueryKind::KindV;                                                 \
        static int Filter(const Q* q, const Aabb* b) { return FilterFn(q, b); }                                        \
        static int Primitive(const CollisionPrimitive* p, CollisionHit* h, const Q* q) { return p->PrimFn(h, q); }     \
        static std::int32_t Plain(CollisionShape* s, CollisionHit* h, const Q* q, CollisionTypeMask m)                 \
        {                                                                                                              \
            return s->PlainFn(h, q, m);                                                                                \
        }                                                                                                              \
        static std::int32_t Excluding(CollisionShape* s, CollisionHit* h, const Q* q, std::uint32_t lo,                \
                                      std::uint32_t hi, CollisionTypeMask m)                                           \
        {                                                                                                              \
            return s->ExclFn(h, q, lo, hi, m);                                                                         \
        }                                                                                                              \
    };

#define HALVANE_SHAPE_GATHER_TAG(Name, Q, KindV, FilterFn, PrimFn, PlainFn, ExclFn)                                    \
    struct Name                                                                                                        \
    {                                                                                                                  \
        using Query = Q;                                                                                               \
        static constexpr ShapeQueryMode kMode = ShapeQueryMode::Gather;                                                \
        static constexpr ShapeQueryKind kKind = ShapeQueryKind::KindV;                                                 \
        static int Filter(const Q* q, const Aabb* b) { return FilterFn(q, b); }                                        \
        static int Primitive(const CollisionPrimitive* p, const Q* q) { return p->PrimFn(q); }                         \
        static std::int32_t Plain(CollisionShape* s, ContactList* l, const Q* q, CollisionTypeMask m)                  \
        {                                                                                                              \
            return s->PlainFn(l, q, m);                                                                                \
        }                                                                                                              \
        static std::int32_t Excluding(CollisionShape* s, ContactList* l, const Q* q, std::uint32_t lo,                 \
                                      std::uint32_t hi, CollisionTypeMask m)                                           \
        {                                                                                                              \
            return s->ExclFn(l, q, lo, hi, m);                                                                         \
        }                                                                                                              \
    };

namespace shape_query
{

HALVANE_SHAPE_QUERY_TAG(SphereAny, Sphere, Any, Sphere, ShapeFilter_Sphere, SphereAny, SphereAny, SphereAnyExcluding)
HALVANE_SHAPE_QUERY_TAG(SweepAny, MovingSphere, Any, Sweep, ShapeFilter_Sweep, SweepAny, SweepAny, SweepAnyExcluding)
HALVANE_SHAPE_QUERY_TAG(SegmentAny, Segment, Any, Segment, ShapeFilter_Segment, SegmentAny, SegmentAny,
                        SegmentAnyExcluding)
HALVANE_SHAPE_CLOSEST_TAG(SphereClosest, Sphere, Sphere, ShapeFilter_Sphere, SphereClosest, SphereClosest,
                          SphereClosestExcluding)
HALVANE_SHAPE_CLOSEST_TAG(SweepClosest, MovingSphere, Sweep, ShapeFilter_Sweep, SweepClosest, SweepClosest,
                          SweepClosestExcluding)
HALVANE_SHAPE_CLOSEST_TAG(SegmentClosest, Segment, Segment, ShapeFilter_Segment, SegmentClosest, SegmentClosest,
                          SegmentClosestExcluding)
HALVANE_SHAPE_QUERY_TAG(QuadOverlap, Quad, Overlap, Quad, ShapeFilter_Quad, QuadOverlap, QuadOverlap,
                        QuadOverlapExcluding)
HALVANE_SHAPE_QUERY_TAG(CapsuleOverlap, Capsule, Overlap, Capsule, ShapeFilter_Sweep, CapsuleOverlap, CapsuleOverlap,
                        CapsuleOverlapExcluding)
HALVANE_SHAPE_QUERY_TAG(SegmentOverlap, Segment, Overlap, Segment, ShapeFilter_Segment, SegmentOverlap, SegmentOverlap,
                        SegmentOverlapExcluding)
HALVANE_SHAPE_QUERY_TAG(OrientedBoxOverlap, Obb, Overlap, OrientedBox, ShapeFilter_OrientedBox, OrientedBoxOverlap,
                        OrientedBoxOverlap, OrientedBoxOverlapExcluding)
HALVANE_SHAPE_QUERY_TAG(BoxOverlap, Aabb, Overlap, Box, ShapeFilter_Box, BoxOverlap, BoxOverlap, BoxOverlapExcluding)
HALVANE_SHAPE_QUERY_TAG(SphereOverlap, Sphere, Overlap, Sphere, ShapeFilter_Sphere, SphereOverlap, SphereOverlap,
                        SphereOverlapExcluding)
HALVANE_SHAPE_GATHER_TAG(GatherSegment, Segment, Segment, ShapeFilter_Segment, SegmentOverlap, GatherSegment,
                         GatherSegmentExcluding)
HALVANE_SHAPE_GATHER_TAG(GatherQuad, Quad, Quad, ShapeFilter_Quad, QuadOverlap, GatherQuad, GatherQuadExcluding)
HALVANE_SHAPE_GATHER_TAG(GatherCapsule, Capsule, Capsule, ShapeFilter_Sweep, CapsuleOverlap, GatherCapsule,
                         GatherCapsuleExcluding)
HALVANE_SHAPE_GATHER_TAG(GatherOrientedBox, Obb, OrientedBox, ShapeFilter_OrientedBox, OrientedBoxOverlap,
                         GatherOrientedBox, GatherOrientedBoxExcluding)
HALVANE_SHAPE_GATHER_TAG(GatherBox, Aabb, Box, ShapeFilter_Box, BoxOverlap, GatherBox, GatherBoxExcluding)
HALVANE_SHAPE_GATHER_TAG(GatherSphere, Sphere, Sphere, ShapeFilter_Sphere, SphereOverlap, GatherSphere,
                         GatherSphereExcluding)

// The oriented-box operation of the same mode (box queries reach moved shapes as oriented boxes).
template <class Op>
struct ObbTwin
{
    using Type = Op;
};
template <>
struct ObbTwin<BoxOverlap>
{
    using Type = OrientedBoxOverlap;
};
template <>
struct ObbTwin<GatherBox>
{
    using Type = GatherOrientedBox;
};

} // namespace shape_query

#undef HALVANE_SHAPE_QUERY_TAG
#undef HALVANE_SHAPE_CLOSEST_TAG
#undef HALVANE_SHAPE_GATHER_TAG

// After a closer hit, the closest walks look only for nearer ones: a segment ends at the hit, a sweep
// stops at the hit's centre; a sphere query stays.
inline void ShapeQuery_Shorten(Segment* q, const CollisionHit& hit)
{
    q->end = hit.position;
}
inline void ShapeQuery_Shorten(MovingSphere* q, const CollisionHit& hit)
{
    const Vec4 d = Geom_Sub(hit.position, q->start);
    const float length = Vec4_Length3(d);
    q->displacement = d;
    q->end = Geom_WithW(hit.position, length);
    q->direction = length <= kGeomEpsilon ? Vec4{0.0f, 0.0f, 0.0f, 0.0f} : Geom_Scale(d, 1.0f / length);
}
inline void ShapeQuery_Shorten(Sphere*, const CollisionHit&) {}

// Exclusion of a primitive's part (bits 22-27 of its descriptor) by a 64-bit set given as two words.
inline bool ShapeQuery_PartExcluded(std::uint32_t descriptor, std::uint32_t exLow, std::uint32_t exHigh)
{
    const std::uint32_t part = (descriptor >> kDescriptorPartShift) & kDescriptorPartMask;
    return ((part < 32 ? exLow >> part : exHigh >> (part - 32)) & 1u) != 0;
}

// Shapes write each mode once: RunTest<Op>(query, exLow, exHigh, mask, excluding) for first hit and
// overlap, RunClosest<Op>(hit, query, ...), RunGather<Op>(list, query, ...). The plain operations run
// with an empty exclusion set and `excluding` false. A shape declares the three with
// HALVANE_SHAPE_QUERY_RUNNERS(). Shapes own no part records unless a moving form overrides them.
#define HALVANE_SHAPE_QUERY_RUNNERS()                                                                                  \
    template <class Op>                                                                                                \
    std::int32_t RunTest(const typename Op::Query* q, std::uint32_t lo, std::uint32_t hi, CollisionTypeMask m,         \
                         bool excluding);                                                                              \
    template <class Op>                                                                                                \
    std::int32_t RunClosest(CollisionHit* hit, const typename Op::Query* q, std::uint32_t lo, std::uint32_t hi,        \
                            CollisionTypeMask m, bool excluding);                                                      \
    template <class Op>                                                                                                \
    std::int32_t RunGather(ContactList* list, const typename Op::Query* q, std::uint32_t lo, std::uint32_t hi,         \
                           CollisionTypeMask m, bool excluding)

// Both forms of one operation: the Excluding form passes its exclusion set on, the plain form an empty one.
#define HALVANE_DISPATCH_TEST(Op, Q)                                                                                   \
    std::int32_t Op##Excluding(const Q* q, std::uint32_t lo, std::uint32_t hi, CollisionTypeMask m) override           \
    {                                                                                                                  \
        return Self()->template RunTest<shape_query::Op>(q, lo, hi, m, true);                                          \
    }                                                                                                                  \
    std::int32_t Op(const Q* q, CollisionTypeMask m) override                                                          \
    {                                                                                                                  \
        return Self()->template RunTest<shape_query::Op>(q, 0u, 0u, m, false);                                         \
    }
#define HALVANE_DISPATCH_CLOSEST(Op, Q)                                                                                \
    std::int32_t Op##Excluding(CollisionHit* h, const Q* q, std::uint32_t lo, std::uint32_t hi, CollisionTypeMask m)   \
        override                                                                                                       \
    {                                                                                                                  \
        return Self()->template RunClosest<shape_query::Op>(h, q, lo, hi, m, true);                                    \
    }                                                                                                                  \
    std::int32_t Op(CollisionHit* h, const Q* q, CollisionTypeMask m) override                                         \
    {                                                                                                                  \
        return Self()->template RunClosest<shape_query::Op>(h, q, 0u, 0u, m, false);                                   \
    }
#define HALVANE_DISPATCH_GATHER(Op, Q)                                                                                 \
    std::int32_t Op##Excluding(ContactList* l, const Q* q, std::uint32_t lo, std::uint32_t hi, CollisionTypeMask m)    \
        override                                                                                                       \
    {                                                                                                                  \
        return Self()->template RunGather<shape_query::Op>(l, q, lo, hi, m, true);                                     \
    }                                                                                                                  \
    std::int32_t Op(ContactList* l, const Q* q, CollisionTypeMask m) override                                          \
    {                                                                                                                  \
        return Self()->template RunGather<shape_query::Op>(l, q, 0u, 0u, m, false);                                    \
    }

template <class Shape>
class ShapeQuery_Dispatch : public CollisionShape
{
    Shape* Self() { return static_cast<Shape*>(this); }

public:
    HALVANE_DISPATCH_TEST(SphereAny, Sphere)
    HALVANE_DISPATCH_TEST(SweepAny, MovingSphere)
    HALVANE_DISPATCH_TEST(SegmentAny, Segment)
    HALVANE_DISPATCH_TEST(QuadOverlap, Quad)
    HALVANE_DISPATCH_TEST(CapsuleOverlap, Capsule)
    HALVANE_DISPATCH_TEST(SegmentOverlap, Segment)
    HALVANE_DISPATCH_TEST(OrientedBoxOverlap, Obb)
    HALVANE_DISPATCH_TEST(BoxOverlap, Aabb)
    HALVANE_DISPATCH_TEST(SphereOverlap, Sphere)
    HALVANE_DISPATCH_CLOSEST(SphereClosest, Sphere)
    HALVANE_DISPATCH_CLOSEST(SweepClosest, MovingSphere)
    HALVANE_DISPATCH_CLOSEST(SegmentClosest, Segment)
    HALVANE_DISPATCH_GATHER(GatherSegment, Segment)
    HALVANE_DISPATCH_GATHER(GatherQuad, Quad)
    HALVANE_DISPATCH_GATHER(GatherCapsule, Capsule)
    HALVANE_DISPATCH_GATHER(GatherOrientedBox, Obb)
    HALVANE_DISPATCH_GATHER(GatherBox, Aabb)
    HALVANE_DISPATCH_GATHER(GatherSphere, Sphere)

    PartMotion* GetPartRecordOfPrimitiveIfFlagged(std::uint32_t) override { return nullptr; }
    PartMotion* GetPartRecordIfFlagged(std::uint32_t) override { return nullptr; }
    PartMotion* GetPartRecordOfPrimitive(std::uint32_t) override { return nullptr; }
    PartMotion* GetPartRecord(std::uint32_t) override { return nullptr; }

protected:
    ShapeQuery_Dispatch() = default;
    ~ShapeQuery_Dispatch() = default;
};

#undef HALVANE_DISPATCH_TEST
#undef HALVANE_DISPATCH_CLOSEST
#undef HALVANE_DISPATCH_GATHER

// Shapes and their arrays come from the collision allocator (the process heap's before the handle
// table is first built).
void* CollisionShape_AllocAligned(std::size_t size, std::size_t alignment);
void CollisionShape_FreeAligned(void* block);

// A new shape of type S in collision memory with its base constructed, then `init(shape)`: the shape,
// or null when the memory runs out or init fails (the failed shape is released).
template <class S, class Init>
S* CollisionShape_CreateWith(Init init)
{
    void* block = CollisionShape_AllocAligned(sizeof(S), 16);
    if (block == nullptr)
        return nullptr;
    auto* shape = new (block) S;
    CollisionShape_ConstructBase(shape);
    if (FAILED(init(shape)))
    {
        RefObject_Release(shape);
        return nullptr;
    }
    return shape;
}

// The end of a shape's Destruct: the base part, then the object, then its memory when bit 0 of `flags`
// asks for it. The result is the shape's address.
template <class S>
CollisionShape* CollisionShape_DestroyAs(S* shape, std::uint32_t flags)
{
    CollisionShape* const base = shape; // taken while the object still lives
    CollisionShape_DestructBase(shape);
    shape->S::~S();
    if (flags & 1)
        CollisionShape_FreeAligned(shape);
    return base;
}

// The per-primitive steps: the primitive's type mask, then the kind's filter on its own bounds, then
// its operation. Gather steps return 1 when any of the three rejects it, else ContactList_Add's result.
template <class Op>
int ShapeQuery_PrimitiveTest(const CollisionPrimitive* p, const typename Op::Query* q, CollisionTypeMask mask)
{
    return (p->typeMask & mask) != 0 && Op::Filter(q, &p->bounds) != 0 && Op::Primitive(p, q) != 0 ? 1 : 0;
}
template <class Op>
int ShapeQuery_PrimitiveClosest(const CollisionPrimitive* p, CollisionHit* hit, const typename Op::Query* q,
                                CollisionTypeMask mask)
{
    CollisionHit_Clear(hit);
    return (p->typeMask & mask) != 0 && Op::Filter(q, &p->bounds) != 0 && Op::Primitive(p, hit, q) != 0 ? 1 : 0;
}
template <class Op>
std::int32_t ShapeQuery_PrimitiveGather(const CollisionPrimitive* p, ContactList* list, const typename Op::Query* q,
                                        CollisionTypeMask mask)
{
    if ((p->typeMask & mask) == 0 || Op::Filter(q, &p->bounds) == 0 || Op::Primitive(p, q) == 0)
        return 1;
    return ContactList_Add(p, list);
}
