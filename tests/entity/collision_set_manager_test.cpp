// The collision set manager: queued adds and removes applied together (adds first), tickets that turn
// done once applied, rebuild requests, the bounds of both sets, and the trees releasing their shapes.
#include "core/heap.h"
#include "core/task_registry.h"
#include "entity/collision_set_manager.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/single_primitive_shape.h"

#include <gtest/gtest.h>

namespace
{

class CollisionSetManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        TaskRegistry_Init();
        ASSERT_EQ(CollisionHandleTable_Init(), 0);
        ASSERT_EQ(CollisionSetManager_Create(), 0);
        sets = CollisionSetManager_Get();
        ASSERT_NE(sets, nullptr);
    }
    void TearDown() override
    {
        CollisionSetManager_Release();
        EXPECT_EQ(CollisionSetManager_Get(), nullptr);
        EXPECT_EQ(CollisionHandleTable_Registered(), 0u);
        CollisionHandleTable_Shutdown();
        Mem_ShutdownHeaps();
    }
    SinglePrimitiveShape* Ball(float x, float r = 1.0f)
    {
        const Sphere s{Vec4{x, 0, 0, r}};
        return SphereCollisionShape_Create(&s, 0, 1);
    }
    CollisionSetManager* sets = nullptr;
};

TEST_F(CollisionSetManagerTest, RequestsApplyTogetherAndTicketsTurnDone)
{
    EXPECT_EQ(CollisionSetManager_Create(), 1); // present: one more reference
    CollisionSetManager_Release();
    SinglePrimitiveShape* ball = Ball(0);
    const std::int32_t first = CollisionSetManager_RequestAdd(sets, ball->handle, 0);
    CollisionSetManager_RequestAdd(sets, ball->handle, 0);
    // The removal is applied after both adds although queued between them.
    const std::int32_t removal = CollisionSetManager_RequestRemove(sets, ball->handle, 0);
    EXPECT_FALSE(CollisionSetManager_IsDone(first, sets, ball->handle));
    EXPECT_TRUE(CollisionSetManager_IsDone(-1, sets, ball->handle));
    EXPECT_EQ(CollisionSetManager_Apply(sets, 0), 3u);
    EXPECT_TRUE(CollisionSetManager_IsDone(first, sets, ball->handle));
    EXPECT_TRUE(CollisionSetManager_IsDone(removal, sets, ball->handle));
    CollisionTree* tree = CollisionSetManager_Tree(sets, 0);
    ASSERT_EQ(tree->shapeCount, 1u);
    EXPECT_EQ(tree->shapeRefs[0], 1);
    EXPECT_EQ(CollisionSetManager_Tree(sets, 1)->shapeCount, 0u);
    const Segment shot = Segment_Make(Vec4{-5, 0, 0, 0}, Vec4{5, 0, 0, 0});
    EXPECT_EQ(CollisionTree_AnyHit(tree, &shot, ~0u), 1);
    RefObject_Release(ball); // the tree keeps it alive
    EXPECT_EQ(CollisionHandleTable_Registered(), 1u);
}

TEST_F(CollisionSetManagerTest, BoundsWidenTheRootsAndRebuildsFollowMovedShapes)
{
    Sphere sphere;
    Vec4 extents;
    EXPECT_EQ(CollisionSetManager_GetBounds(sets, &sphere, &extents), E_FAIL);
    SinglePrimitiveShape* ball = Ball(0);
    CollisionSetManager_RequestAdd(sets, ball->handle, 1);
    CollisionSetManager_Apply(sets, 0);
    ASSERT_EQ(CollisionSetManager_GetBounds(sets, &sphere, &extents), S_OK);
    EXPECT_FLOAT_EQ(extents.x, 501.0f);
    EXPECT_FLOAT_EQ(extents.y, 1001.0f);
    EXPECT_FLOAT_EQ(extents.z, 501.0f);
    // The shape moves; the tree sees it there after the requested rebuild only.
    ball->bounds.centre.x = 10.0f;
    EXPECT_FALSE(CollisionSetManager_RebuildIfRequested(sets, 1));
    CollisionSetManager_RequestRebuild(sets, 1);
    EXPECT_TRUE(CollisionSetManager_RebuildIfRequested(sets, 1));
    EXPECT_FLOAT_EQ(CollisionSetManager_Tree(sets, 1)->bounds[kCollisionTreeCapacity].centre.x, 10.0f);
    RefObject_Release(ball);
}

} // namespace
