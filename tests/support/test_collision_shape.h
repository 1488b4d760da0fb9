// A collision shape for tests: every query finds nothing, part records come from a small array, and
// destruction is counted. Derive from any shape record (TestShapeOf<CollisionMeshShape> gives a mesh
// shape whose image a test sets). The object registers in the handle table when it is built and
// unregisters when it is destroyed or released to 0; its memory stays the test's.
#pragma once

#include "physics/collision/collision_handle_table.h"
#include "physics/collision/collision_shape.h"

template <typename Base>
class TestShapeOf final : public Base
{
public:
    TestShapeOf() { CollisionShape_ConstructBase(this); }
    ~TestShapeOf() { CollisionShape_DestructBase(this); }

    int destructed = 0;
    PartMotion* parts = nullptr; // part records by index, or null for a shape without them
    std::uint32_t partCount = 0;

    std::int32_t SphereAnyExcluding(const Sphere*, std::uint32_t, std::uint32_t, CollisionTypeMask) override
    {
        return 0;
    }
    std::int32_t SweepAnyExcluding(const MovingSphere*, std::uint32_t, std::uint32_t, CollisionTypeMask) override
    {
        return 0;
    }
    std::int32_t SegmentAnyExcluding(const Segment*, std::uint32_t, std::uint32_t, CollisionTypeMask) override
    {
        return 0;
    }
    std::int32_t SphereClosestExcluding(CollisionHit*, const Sphere*, std::uint32_t, std::uint32_t,
                                        CollisionTypeMask) override
    {
        return 0;
    }
    std::int32_t SweepClosestExcluding(CollisionHit*, const MovingSphere*, std::uint32_t, std::uint32_t,
                                       CollisionTypeMask) override
    {
        return 0;
    }
    std::int32_t SegmentClosestExcluding(CollisionHit*, const Segment*, std::uint32_t, std::uint32_t,
                                         CollisionTypeMask) override
    {
        return 0;
    }
    std::int32_t SphereAny(const Sphere*, CollisionTypeMask) override { return 0; }
    std::int32_t SweepAny(const MovingSphere*, CollisionTypeMask) override { return 0; }
    std::int32_t SegmentAny(const Segment*, CollisionTypeMask) override { return 0; }
    std::int32_t SphereClosest(CollisionHit*, const Sphere*, CollisionTypeMask) override { return 0; }
    std::int32_t SweepClosest(CollisionHit*, const MovingSphere*, CollisionTypeMask) override { return 0; }
    std::int32_t SegmentClosest(CollisionHit*, const Segment*, CollisionTypeMask) override { return 0; }
    std::int32_t QuadOverlapExcluding(const Quad*, std::uint32_t, std::uint32_t, CollisionTypeMask) override
    {
        return 0;
    }
    std::int32_t CapsuleOverlapExcluding(const Capsule*, std::uint32_t, std::uint32_t, CollisionTypeMask) override
    {
        return 0;
    }
    std::int32_t SegmentOverlapExcluding(const Segment*, std::uint32_t, std::uint32_t, CollisionTypeMask) override
    {
        return 0;
    }
    std::int32_t OrientedBoxOverlapExcluding(const Obb*, std::uint32_t, std::uint32_t, CollisionTypeMask) override
    {
        return 0;
    }
    std::int32_t BoxOverlapExcluding(const Aabb*, std::uint32_t, std::uint32_t, CollisionTypeMask) override
    {
        return 0;
    }
    std::int32_t SphereOverlapExcluding(const Sphere*, std::uint32_t, std::uint32_t, CollisionTypeMask) override
    {
        return 0;
    }
    std::int32_t QuadOverlap(const Quad*, CollisionTypeMask) override { return 0; }
    std::int32_t CapsuleOverlap(const Capsule*, CollisionTypeMask) override { return 0; }
    std::int32_t SegmentOverlap(const Segment*, CollisionTypeMask) override { return 0; }
    std::int32_t OrientedBoxOverlap(const Obb*, CollisionTypeMask) override { return 0; }
    std::int32_t BoxOverlap(const Aabb*, CollisionTypeMask) override { return 0; }
    std::int32_t SphereOverlap(const Sphere*, CollisionTypeMask) override { return 0; }
    CollisionPrimitive* GetPrimitive(CollisionPrimitive*, std::uint32_t) override { return nullptr; }
    PartMotion* GetPartRecordOfPrimitiveIfFlagged(std::uint32_t) override { return nullptr; }
    PartMotion* GetPartRecordIfFlagged(std::uint32_t) override { return nullptr; }
    // Primitive i belongs to part i here.
    PartMotion* GetPartRecordOfPrimitive(std::uint32_t i) override { return GetPartRecord(i); }
    PartMotion* GetPartRecord(std::uint32_t part) override { return part < partCount ? &parts[part] : nullptr; }
    std::int32_t GatherSegmentExcluding(ContactList*, const Segment*, std::uint32_t, std::uint32_t,
                                        CollisionTypeMask) override
    {
        return 1;
    }
    std::int32_t GatherQuadExcluding(ContactList*, const Quad*, std::uint32_t, std::uint32_t,
                                     CollisionTypeMask) override
    {
        return 1;
    }
    std::int32_t GatherCapsuleExcluding(ContactList*, const Capsule*, std::uint32_t, std::uint32_t,
                                        CollisionTypeMask) override
    {
        return 1;
    }
    std::int32_t GatherOrientedBoxExcluding(ContactList*, const Obb*, std::uint32_t, std::uint32_t,
                                            CollisionTypeMask) override
    {
        return 1;
    }
    std::int32_t GatherBoxExcluding(ContactList*, const Aabb*, std::uint32_t, std::uint32_t, CollisionTypeMask) override
    {
        return 1;
    }
    std::int32_t GatherSphereExcluding(ContactList*, const Sphere*, std::uint32_t, std::uint32_t,
                                       CollisionTypeMask) override
    {
        return 1;
    }
    std::int32_t GatherSegment(ContactList*, const Segment*, CollisionTypeMask) override { return 1; }
    std::int32_t GatherQuad(ContactList*, const Quad*, CollisionTypeMask) override { return 1; }
    std::int32_t GatherCapsule(ContactList*, const Capsule*, CollisionTypeMask) override { return 1; }
    std::int32_t GatherOrientedBox(ContactList*, const Obb*, CollisionTypeMask) override { return 1; }
    std::int32_t GatherBox(ContactList*, const Aabb*, CollisionTypeMask) override { return 1; }
    std::int32_t GatherSphere(ContactList*, const Sphere*, CollisionTypeMask) override { return 1; }
    CollisionShape* Destruct(std::uint32_t) override
    {
        destructed += 1;
        CollisionShape_DestructBase(this);
        return this;
    }
};

using TestShape = TestShapeOf<CollisionShape>;
