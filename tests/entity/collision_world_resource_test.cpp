// Collision objects from files that enter collision sets: ready only once the set queue has taken
// them in; released while still going in, they wait for the adds, then leave; a load without a
// collision object ends failed without touching the sets.
#include "collision_set_test_support.h"
#include "entity/collision_world_resource.h"
#include "resource/collision_test_support.h"

using namespace rtest;

namespace
{

class CollisionWorldResourceTest : public CollisionSetObjectTest
{
protected:
    // The loader's update, then phase 38 of one frame: the objects' polls, the registry's task and the
    // set queue's task; then the set queue once more for what the polls queued after it.
    void RunFrame(bool applyQueue = true)
    {
        ResourceLoader_Update(loader_, 0);
        RunSetFrame(applyQueue);
    }
};

TEST_F(CollisionWorldResourceTest, AnObjectInTwoSetsIsReadyAfterTheQueueTookItIn)
{
    WriteFile("reactor_models/r01.gct", CollisionTest_FloorImage());
    const std::uint32_t worlds[] = {0, 1};
    CollisionWorldResource* object = CollisionWorldResource_Load(manager_, "reactor_models/r01.gct", 2, worlds);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(RunUntilIdle());
    RunFrame(false); // the poll queues the adds
    EXPECT_EQ(object->state, kCollisionWorldAdding);
    EXPECT_EQ(object->flags & kResourceReady, 0u);
    CollisionSetManager_Apply(sets_, 0); // (the manager's own phase-38 task may have applied it already)
    RunFrame();
    EXPECT_EQ(object->state, kCollisionWorldIn);
    EXPECT_EQ(object->flags & kResourceReady, kResourceReady);
    EXPECT_NE(CollisionSetManager_Tree(sets_, 0), nullptr);

    // The last release queues the removes; once applied, the delay of two registry frames runs.
    ResourceObject_Release(object);
    EXPECT_EQ(object->state, kCollisionWorldRemoving);
    EXPECT_EQ(manager_->lists[kResourceReleasePending].count, 0u) << "not before it has left its sets";
    for (int i = 0; i < 4; ++i)
        RunFrame();
    EXPECT_EQ(manager_->lists[kResourceReleasePending].count, 0u);
    EXPECT_EQ(manager_->lists[kResourceSettled].count, 0u);
    EXPECT_EQ(manager_->lists[kResourceLoading].count, 0u);
}

TEST_F(CollisionWorldResourceTest, ReleasedWhileGoingInItWaitsForTheAddsThenLeaves)
{
    WriteFile("reactor_models/r02.gct", CollisionTest_FloorImage());
    const std::uint32_t worlds[] = {1};
    CollisionWorldResource* object = CollisionWorldResource_Load(manager_, "reactor_models/r02.gct", 1, worlds);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(RunUntilIdle());
    RunFrame(false);
    ASSERT_EQ(object->state, kCollisionWorldAdding);
    ResourceObject_Release(object);
    EXPECT_NE(object->flags & kResourceDetaching, 0u);
    EXPECT_EQ(object->state, kCollisionWorldAdding) << "the add is still on its way";
    CollisionSetManager_Apply(sets_, 0);
    RunFrame(false); // the add is done: the remove goes out
    EXPECT_EQ(object->state, kCollisionWorldRemoving);
    for (int i = 0; i < 4; ++i)
        RunFrame();
    EXPECT_EQ(manager_->lists[kResourceReleasePending].count, 0u);
    EXPECT_EQ(manager_->lists[kResourceLoading].count + manager_->lists[kResourceSettled].count, 0u);
}

TEST_F(CollisionWorldResourceTest, ALoadWithoutACollisionObjectFailsAndNeverEntersTheSets)
{
    WriteFile("short.gct", std::vector<std::uint8_t>(16, 0));
    const std::uint32_t worlds[] = {0};
    for (const char* path : {"missing.gct", "short.gct"})
    {
        CollisionWorldResource* object = CollisionWorldResource_Load(manager_, path, 1, worlds);
        ASSERT_NE(object, nullptr) << path;
        ASSERT_TRUE(RunUntilIdle());
        RunFrame();
        RunFrame();
        EXPECT_NE(object->flags & kResourceFailed, 0u) << path;
        EXPECT_EQ(object->flags & kResourceReady, 0u) << path;
        EXPECT_EQ(object->worldCount, 0u) << path;
        EXPECT_EQ(sets_->requestCount.load(), 0) << path;
        EXPECT_EQ(ResourceObject_Release(object), 0);
        EXPECT_EQ(manager_->lists[kResourceSettled].count, 0u) << "failed: destroyed at once";
    }
    EXPECT_EQ(CollisionWorldResource_Load(manager_, "x.gct", 5, worlds), nullptr) << "four worlds at most";
}

} // namespace
