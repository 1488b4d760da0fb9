#include "physics/engine/broadphase.h"
#include "physics/engine/physics_body_group.h"
#include "physics/engine/rigid_primitives.h"
#include "physics/engine/static_body.h"
#include "physics_engine_fixture.h"
#include "platform/frame/frame_time.h"

#include <array>
#include <vector>

namespace
{

class BroadphaseTest : public PhysicsEngineTest
{
protected:
    void SetUp() override
    {
        PhysicsEngineTest::SetUp();
        Broadphase_Construct(&bp);
        bp.policy = &BroadphasePolicy_World();
        ASSERT_EQ(Broadphase_AttachBuffer(&bp, buffer.data()), S_OK);
    }

    PhysicsBodyProxy* Sphere()
    {
        BodyCreateRecord d = BodyCreateRecord_Make(kBodySphere, 0.5f, 0, 0, Material());
        return PhysicsObject_CreateFromDesc(&d, false);
    }
    void Add(PhysicsObject* object, float x, float half = 0.5f)
    {
        // Half extents chosen so that the 1 % margin lands exactly: half / 1.01.
        ASSERT_EQ(Broadphase_AddEntry(&bp, Vec4{x, 0, 0, 0}, Vec4{half, half, half, 0}, object), S_OK);
    }
    std::vector<std::uint32_t> Weights()
    {
        std::vector<std::uint32_t> w;
        for (PhysicsIsland* i = Broadphase_FirstIsland(&bp); i; i = Broadphase_NextIsland(&bp, i))
            w.push_back(i->weight);
        return w;
    }

    alignas(16) std::array<std::uint8_t, kBroadphaseBufferSize> buffer;
    PhysicsBroadphase bp;
};

TEST_F(BroadphaseTest, TouchingBoxesStayApartAndABridgeJoinsThree)
{
    PhysicsBodyProxy* a = Sphere();
    PhysicsBodyProxy* b = Sphere();
    Add(a, 0.0f, 0.5f / 1.01f);
    Add(b, 1.0f, 0.5f / 1.01f);
    std::uint32_t count = 0;
    std::int32_t largest = 0;
    ASSERT_EQ(Broadphase_BuildIslands(&bp, &count, &largest), S_OK);
    EXPECT_EQ(count, 2u);

    Broadphase_Reset(&bp);
    PhysicsBodyProxy* c = Sphere();
    Add(a, 0.0f);
    Add(c, 2.0f);
    Add(b, 1.0f); // overlaps both
    ASSERT_EQ(Broadphase_BuildIslands(&bp, &count, &largest), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(largest, 3);
    PhysicsIsland* island = Broadphase_FirstIsland(&bp);
    EXPECT_FLOAT_EQ(island->lo.x, 1.0f); // centre
    EXPECT_NEAR(island->hi.x, 1.505f, 1e-5f);
    EXPECT_EQ(island->hi.w, 0.0f);
    int members = 0;
    for (std::uint32_t n = island->first; n; n = Broadphase_Entry(&bp, n)->next)
        ++members;
    EXPECT_EQ(members, 3);
}

TEST_F(BroadphaseTest, SameGroupWithoutSameGroupBitsStaysApart)
{
    PhysicsBodyProxy* a = Sphere();
    PhysicsBodyProxy* b = Sphere();
    for (PhysicsBodyProxy* p : {a, b})
    {
        p->body->groupId = 42;
        p->body->sameGroupMask = 0;
        p->body->sameGroupGroups = 0;
    }
    Add(a, 0.0f);
    Add(b, 0.5f);
    std::uint32_t count = 0;
    ASSERT_EQ(Broadphase_BuildIslands(&bp, &count, nullptr), S_OK);
    EXPECT_EQ(count, 2u);
    b->body->groupId = 43;
    ASSERT_EQ(Broadphase_BuildIslands(&bp, &count, nullptr), S_OK);
    EXPECT_EQ(count, 1u);
    // Masks that never meet keep any pair apart.
    a->body->collideMask = 1;
    a->body->collideGroups = 2;
    b->body->collideMask = 4;
    b->body->collideGroups = 8;
    EXPECT_EQ(Broadphase_PairFilter(&bp, a, b), 0);
}

TEST_F(BroadphaseTest, FullBroadphaseRefusesAndCounts)
{
    PhysicsBodyProxy* a = Sphere();
    for (std::uint32_t i = 0; i < kBroadphaseEntryCapacity; ++i)
        ASSERT_EQ(Broadphase_AddEntry(&bp, Vec4{static_cast<float>(i) * 3.0f, 0, 0, 0}, Vec4{1, 1, 1, 0}, a), S_OK);
    EXPECT_EQ(Broadphase_AddEntry(&bp, Vec4{}, Vec4{1, 1, 1, 0}, a), E_OUTOFMEMORY);
    EXPECT_EQ(bp.entryCount, kBroadphaseEntryCapacity);
    EXPECT_EQ(bp.refusedThisFrame, 1u);
    std::uint32_t count = 0;
    ASSERT_EQ(Broadphase_BuildIslands(&bp, &count, nullptr), S_OK);
    EXPECT_EQ(count, kBroadphaseEntryCapacity);
}

TEST_F(BroadphaseTest, SortsMoveHeavyIslandsForward)
{
    PhysicsBodyGroup groups[4] = {};
    const std::int32_t weights[4] = {3, 7, 1, 9};
    for (int i = 0; i < 4; ++i)
    {
        groups[i].kind = kObjectKindGroup;
        groups[i].weight = weights[i];
        groups[i].collideMask = groups[i].collideGroups = 0xFFFFFFFFu;
        Add(&groups[i], static_cast<float>(i) * 10.0f);
    }
    ASSERT_EQ(Broadphase_BuildIslands(&bp, nullptr, nullptr), S_OK);
    EXPECT_EQ(Broadphase_SortIslands(4, &bp), S_OK);
    EXPECT_EQ(Weights(), (std::vector<std::uint32_t>{9, 7, 3, 1}));
    EXPECT_EQ(Broadphase_SortIslands(100, &bp), S_FALSE);

    ASSERT_EQ(Broadphase_BuildIslands(&bp, nullptr, nullptr), S_OK);
    EXPECT_EQ(Broadphase_SortIslands(0, &bp), S_OK);
    EXPECT_EQ(Weights(), (std::vector<std::uint32_t>{9, 7, 3, 1}));
}

TEST_F(BroadphaseTest, MissingBufferOrEntries)
{
    EXPECT_EQ(Broadphase_BuildIslands(&bp, nullptr, nullptr), E_PHYSICS_EMPTY);
    EXPECT_EQ(Broadphase_SortIslands(4, &bp), CO_E_NOTINITIALIZED);
    EXPECT_EQ(Broadphase_AttachBuffer(&bp, buffer.data()), CO_E_ALREADYINITIALIZED);
    PhysicsBroadphase bare;
    Broadphase_Construct(&bare);
    EXPECT_EQ(Broadphase_AttachBuffer(&bare, nullptr), E_INVALIDARG);
    EXPECT_EQ(Broadphase_BuildIslands(&bare, nullptr, nullptr), CO_E_NOTINITIALIZED);
    EXPECT_EQ(Broadphase_AddEntry(&bare, Vec4{}, Vec4{}, nullptr), CO_E_NOTINITIALIZED);
    std::uint32_t alignment = 0;
    EXPECT_EQ(Broadphase_BufferRequirement(&alignment), kBroadphaseBufferSize);
    EXPECT_EQ(alignment, 16u);
}

TEST_F(BroadphaseTest, StaticSphereRegistersAMarginCube)
{
    MakeWorld();
    FrameTime_Publish(1.0f / 60.0f, 50);
    BodyCreateRecord d = BodyCreateRecord_Make(kBodyStaticSphere, 0.5f, 0, 0, Material());
    d.placement = Vec4{2, 0, 0, 0};
    PhysicsBodyProxy* p = PhysicsWorld_CreateStaticLocked(world, &d);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(PhysicsBody_UpdateBroadphase(p), S_OK);
    ASSERT_EQ(world->broadphase.entryCount, 1u);
    const BroadphaseEntry* e = Broadphase_Entry(&world->broadphase, 1);
    EXPECT_FLOAT_EQ(e->lo[0], 2.0f - 0.505f);
    EXPECT_FLOAT_EQ(e->hi[1], 0.505f);
    EXPECT_EQ(p->proxyFlags & kProxyRegistered, kProxyRegistered);
    // A disabled proxy or a frozen frame registers nothing.
    p->proxyFlags &= static_cast<std::uint16_t>(~kProxyEnabled);
    EXPECT_EQ(PhysicsBody_UpdateBroadphase(p), S_FALSE);
    EXPECT_EQ(world->broadphase.entryCount, 1u);
    FrameTime_Clear();
}

} // namespace
