// A collision shape for tests: every query finds nothing, part records come from a small array, and
// destruction is counted. Derive from any shape record (TestShapeOf<CollisionMeshShape> gives a mesh
// shape whose image a test sets). The object registers in the handle table when it is built and
// unregisters when it is destroyed or released to 0; its memory stays the test's.
#pragma once

#include "physics/collision/collision_handle_table.h"
#include "physics/collision/collision_shape.h"

// Both forms of each query operation find nothing: 0, or 1 (done, nothing added) for the gathers.
#define TEST_SHAPE_FINDS_NOTHING(Op, Q)                                                                                \
    std::int32_t Op##Excluding(const Q*, std::uint32_t, std::uint32_t, CollisionTypeMask) override                     \
    {                                                                                                                  \
        return 0;                                                                                                      \
    }                                                                                                                  \
    std::int32_t Op(const Q*, CollisionTypeMask) override                                                              \
    {                                                                                                                  \
        return 0;                                                                                                      \
    }
#define TEST_SHAPE_FINDS_NO_HIT(Op, Q)                                                                                 \
    std::int32_t Op##Excluding(CollisionHit*, const Q*, std::uint32_t, std::uint32_t, CollisionTypeMask) override      \
    {                                                                                                                  \
        return 0;                                                                                                      \
    }                                                                                                                  \
    std::int32_t Op(CollisionHit*, const Q*, CollisionTypeMask) override                                               \
    {                                                                                                                  \
        return 0;                                                                                                      \
    }
#define TEST_SHAPE_GATHERS_NOTHING(Op, Q)                                                                              \
    std::int32_t Op##Excluding(ContactList*, const Q*, std::uint32_t, std::uint32_t, CollisionTypeMask) override       \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }                                                                                                                  \
    std::int32_t Op(ContactList*, const Q*, CollisionTypeMask) override                                                \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }

template <typename Base>
class TestShapeOf final : public Base
{
public:
    TestShapeOf() { CollisionShape_ConstructBase(this); }
    ~TestShapeOf() { CollisionShape_DestructBase(this); }

    int destructed = 0;
    PartMotion* parts = nullptr; // part records by index, or null for a shape without them
    std::uint32_t partCount = 0;

    TEST_SHAPE_FINDS_NOTHING(SphereAny, Sphere)
    TEST_SHAPE_FINDS_NOTHING(SweepAny, MovingSphere)
    TEST_SHAPE_FINDS_NOTHING(SegmentAny, Segment)
    TEST_SHAPE_FINDS_NO_HIT(SphereClosest, Sphere)
    TEST_SHAPE_FINDS_NO_HIT(SweepClosest, MovingSphere)
    TEST_SHAPE_FINDS_NO_HIT(SegmentClosest, Segment)
    TEST_SHAPE_FINDS_NOTHING(QuadOverlap, Quad)
    TEST_SHAPE_FINDS_NOTHING(CapsuleOverlap, Capsule)
    TEST_SHAPE_FINDS_NOTHING(SegmentOverlap, Segment)
    TEST_SHAPE_FINDS_NOTHING(OrientedBoxOverlap, Obb)
    TEST_SHAPE_FINDS_NOTHING(BoxOverlap, Aabb)
    TEST_SHAPE_FINDS_NOTHING(SphereOverlap, Sphere)
    TEST_SHAPE_GATHERS_NOTHING(GatherSegment, Segment)
    TEST_SHAPE_GATHERS_NOTHING(GatherQuad, Quad)
    TEST_SHAPE_GATHERS_NOTHING(GatherCapsule, Capsule)
    TEST_SHAPE_GATHERS_NOTHING(GatherOrientedBox, Obb)
    TEST_SHAPE_GATHERS_NOTHING(GatherBox, Aabb)
    TEST_SHAPE_GATHERS_NOTHING(GatherSphere, Sphere)
    CollisionPrimitive* GetPrimitive(CollisionPrimitive*, std::uint32_t) override { return nullptr; }
    PartMotion* GetPartRecordOfPrimitiveIfFlagged(std::uint32_t) override { return nullptr; }
    PartMotion* GetPartRecordIfFlagged(std::uint32_t) override { return nullptr; }
    // Primitive i belongs to part i here.
    PartMotion* GetPartRecordOfPrimitive(std::uint32_t i) override { return GetPartRecord(i); }
    PartMotion* GetPartRecord(std::uint32_t part) override { return part < partCount ? &parts[part] : nullptr; }
    CollisionShape* Destruct(std::uint32_t) override
    {
        destructed += 1;
        CollisionShape_DestructBase(this);
        return this;
    }
};

#undef TEST_SHAPE_FINDS_NOTHING
#undef TEST_SHAPE_FINDS_NO_HIT
#undef TEST_SHAPE_GATHERS_NOTHING

using TestShape = TestShapeOf<CollisionShape>;
