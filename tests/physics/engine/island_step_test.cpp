#include "core/quat.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/collision_mesh_shape.h"
#include "physics/collision/shape_fixtures.h"
#include "physics/engine/island_solver.h"
#include "physics/engine/island_step.h"
#include "physics/engine/rigid_body.h"
#include "physics/engine/static_body.h"
#include "physics_engine_fixture.h"

#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace
{

class IslandStepTest : public PhysicsEngineTest
{
protected:
    void SetUp() override
    {
        PhysicsEngineTest::SetUp();
        ASSERT_EQ(CollisionHandleTable_Init(), 0);
        MakeWorld();
        tree = CollisionTree_Create();
        ASSERT_NE(tree, nullptr);
    }
    void TearDown() override
    {
        PhysicsWorld_SetStageCollision(nullptr);
        CollisionTree_Clear(tree);
        ProcessHeap_FreeAligned(tree);
        for (CollisionMeshShape* m : meshes)
            RefObject_Release(m);
        meshes.clear();
        images.clear();
        delete world;
        world = nullptr;
        CollisionHandleTable_Shutdown();
        PhysicsEngineTest::TearDown();
    }
    // A stage of one oriented box with its top face at y = 0 (surface id 30, outside the table).
    void FloorStage()
    {
        GctdMesh m;
        m.primitives.push_back(GctdMesh_OrientedBox({0, -0.5f, 0}, {10, 0.5f, 10}, {0, 0, 0, 1}, 30, 1));
        images.push_back(std::make_unique<shapetest::GctImage>(shapetest::WriteMesh(m)));
        CollisionMeshShape* mesh = CollisionMeshShape_Create(images.back()->Bytes(), images.back()->size);
        ASSERT_NE(mesh, nullptr);
        meshes.push_back(mesh);
        CollisionTree_BeginEdit(tree);
        ASSERT_EQ(CollisionTree_AddShape(tree, mesh->handle), S_OK);
        CollisionTree_EndEdit(tree);
        PhysicsWorld_SetStageCollision(tree);
    }
    PhysicsBodyProxy* Dynamic(std::uint32_t kind, float size, Vec4 position)
    {
        BodyCreateRecord d = BodyCreateRecord_Make(kind, size, size, size, Material());
        PhysicsBodyProxy* p = PhysicsWorld_CreateFromDescLocked(world, &d);
        EXPECT_NE(p, nullptr);
        const Vec4 zero{0, 0, 0, 0};
        p->objectClass->setState(p, position, Quat{0, 0, 0, 1}, zero, zero);
        p->body->flags &= ~kBodyAsleep;
        return p;
    }
    // One frame of the world's cycle: begin, every proxy registered, islands built and each solved on
    // the sub-world that `threadOf` picks, threads run together.
    void Frame(const std::vector<PhysicsBodyProxy*>& proxies, int threads)
    {
        PhysicsWorld_BeginStep(world, 1.0f / 60.0f);
        for (PhysicsBodyProxy* p : proxies)
        {
            Vec4 c, h;
            PhysicsBody_GetBounds(p, &h, &c);
            ASSERT_EQ(PhysicsWorld_AddBroadphaseEntry(world, c, h, p), S_OK);
        }
        ASSERT_EQ(Broadphase_BuildIslands(&world->broadphase, nullptr, nullptr), S_OK);
        std::vector<PhysicsIsland*> islands;
        for (PhysicsIsland* i = Broadphase_FirstIsland(&world->broadphase); i;
             i = Broadphase_NextIsland(&world->broadphase, i))
            islands.push_back(i);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
        {
            workers.emplace_back(
                [&, t]
                {
                    for (std::size_t i = static_cast<std::size_t>(t); i < islands.size();
                         i += static_cast<std::size_t>(threads))
                        PhysicsWorld_StepIsland(world, &world->subWorlds[t], islands[i], static_cast<std::uint32_t>(t));
                });
        }
        for (std::thread& w : workers)
            w.join();
        Broadphase_Reset(&world->broadphase);
    }

    CollisionTree* tree = nullptr;
    std::vector<std::unique_ptr<shapetest::GctImage>> images;
    std::vector<CollisionMeshShape*> meshes;
};

TEST_F(IslandStepTest, SphereDroppedOnTheStageFloorLandsRestsAndSleeps)
{
    FloorStage();
    PhysicsBodyProxy* ball = Dynamic(kBodySphere, 0.5f, Vec4{0, 1.5f, 0, 0});
    auto* body = static_cast<RigidBody*>(ball->body);
    bool landed = false;
    for (int frame = 0; frame < 600 && !(body->flags & kBodyAsleep); ++frame)
    {
        Frame({ball}, 1);
        landed = landed || body->supportBody != nullptr;
    }
    EXPECT_TRUE(landed);
    EXPECT_NE(body->flags & kBodyAsleep, 0u);
    EXPECT_NEAR(body->position.y, 0.5f, 0.05f);
    // The floor became a temporary static box of the primitive pool with the table's row 0.
    const PhysicsSubWorld& sub = world->subWorlds[0];
    ASSERT_EQ(sub.lists[kListPrimitives].count, 1u);
    const auto* floor = static_cast<const StaticBody*>(PhysicsSubWorld_Element(&sub, kListPrimitives, 0));
    EXPECT_EQ(floor->kind, kBodyStaticBox);
    EXPECT_FLOAT_EQ(floor->material.restitution, 0.2f);
    EXPECT_FLOAT_EQ(floor->material.friction, 0.8f);
    EXPECT_FLOAT_EQ(floor->material.density, 1.32f);
    // Asleep over a stage where nothing moved: the island is left as it is.
    Vec4 before = body->position;
    Frame({ball}, 1);
    EXPECT_EQ(std::memcmp(&before, &body->position, sizeof(Vec4)), 0);
}

TEST_F(IslandStepTest, HitsBecomeTemporaryBodiesOfTheirKind)
{
    PhysicsSubWorld* sub = &world->subWorlds[1];
    PhysicsSubWorld_ResetLists(sub);
    alignas(16) CollisionPrimitive prims[4];
    Triangle t{Vec4{0, 1, 0, 0}, {Vec4{0, 0, 0, 0}, Vec4{0, 0, 1, 0}, Vec4{1, 0, 0, 0}}};
    TrianglePrimitive_Construct(&prims[0], &t);
    Sphere s{Vec4{0, 2, 0, 0.5f}};
    SpherePrimitive_Construct(&prims[1], &s);
    Capsule c{Vec4{0, 0, 0, 0.25f}, Vec4{0, 1, 0, 0}, Vec4{0, 1, 0, 1}};
    CapsulePrimitive_Construct(&prims[2], &c);
    Obb b{Vec4{0, 0, 0, 0}, Vec4{1, 2, 3, 0}, Quat{0, 0, 0, 1}};
    OrientedBoxPrimitive_Construct(&prims[3], &b);
    prims[1].attribute = 5;
    for (const CollisionPrimitive& p : prims)
        EXPECT_EQ(PhysicsSubWorld_BodyFromHit(&p, sub), S_OK);
    EXPECT_EQ(sub->lists[kListTriangles].count, 1u);
    EXPECT_EQ(PhysicsSubWorld_Element(sub, kListTriangles, 0)->kind, kBodyTemporaryTriangle);
    ASSERT_EQ(sub->lists[kListPrimitives].count, 3u);
    EXPECT_EQ(PhysicsSubWorld_Element(sub, kListPrimitives, 0)->kind, kBodyStaticSphere);
    EXPECT_EQ(PhysicsSubWorld_Element(sub, kListPrimitives, 1)->kind, kBodyStaticCapsule);
    EXPECT_EQ(PhysicsSubWorld_Element(sub, kListPrimitives, 2)->kind, kBodyStaticBox);
    EXPECT_FLOAT_EQ(static_cast<const StaticBody*>(PhysicsSubWorld_Element(sub, kListPrimitives, 0))->material.friction,
                    0.6f);
    // A primitive that is not finite becomes nothing.
    prims[1].sphere.centre.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(PhysicsSubWorld_BodyFromHit(&prims[1], sub), E_INVALIDARG);
    // The pool is fixed: the 65th primitive is left out and counted.
    sub->primitivePoolUsed = kSubWorldPrimitiveCapacity;
    EXPECT_EQ(PhysicsSubWorld_BodyFromHit(&prims[3], sub), E_OUTOFMEMORY);
    EXPECT_EQ(sub->leftOut[kListPrimitives], 1u);
}

// Separate small pyramids, solved on one sub-world and on eight threads at once, end in the same state
// bit for bit.
TEST_F(IslandStepTest, IslandsOnOneThreadAndOnAllThreadsEndAlike)
{
    FloorStage();
    auto run = [&](int threads)
    {
        std::vector<PhysicsBodyProxy*> boxes;
        for (int island = 0; island < 12; ++island)
        {
            float x0 = -8.0f + static_cast<float>(island % 4) * 5.0f,
                  z0 = -6.0f + static_cast<float>(island / 4) * 6.0f;
            for (int row = 0; row < 3; ++row)
                for (int i = 0; i < 3 - row; ++i)
                    boxes.push_back(
                        Dynamic(kBodyBox, 0.5f,
                                Vec4{x0 + (static_cast<float>(i) - (2.0f - static_cast<float>(row)) * 0.5f) * 1.02f,
                                     0.5f + static_cast<float>(row) + 0.02f * static_cast<float>(island), z0, 0}));
        }
        for (int frame = 0; frame < 90; ++frame)
            Frame(boxes, threads);
        std::vector<float> state;
        for (PhysicsBodyProxy* p : boxes)
        {
            const auto* r = static_cast<const RigidBody*>(p->body);
            for (float f : {r->position.x, r->position.y, r->position.z, r->orientation.x, r->orientation.y,
                            r->orientation.z, r->orientation.w, r->linearVelocity.y})
                state.push_back(f);
            p->objectClass->release(p);
        }
        PhysicsObjectList_FlushReleased();
        return state;
    };
    std::vector<float> one = run(1);
    std::vector<float> all = run(8);
    ASSERT_EQ(one.size(), all.size());
    EXPECT_EQ(std::memcmp(one.data(), all.data(), one.size() * sizeof(float)), 0);
    // The pyramids stand.
    for (std::size_t i = 0; i < one.size(); i += 8)
        EXPECT_GT(one[i + 1], 0.3f);
}

} // namespace
