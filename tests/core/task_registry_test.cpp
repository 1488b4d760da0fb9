#include "core/task_registry.h"
#include "runtime_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace task_registry_test_cpp
{

void Nothing(void*, std::uint32_t, std::uint64_t) {}

class TaskRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { TaskRegistry_Init(); }
};

TEST_F(TaskRegistryTest, NewTasksGoToTheFrontOfTheirPhaseWithTheirKindFlags)
{
    int data = 0;
    TaskNode* a = TaskRegistry_Add(5, &Nothing, &data, 7);
    TaskNode* b = TaskRegistry_AddKind1(5, &Nothing, &data);
    TaskNode* c = TaskRegistry_AddKind3(5, &Nothing, &data);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Phases_Record(5)->taskHead, c);
    EXPECT_EQ(c->bucketNext, b);
    EXPECT_EQ(b->bucketNext, a);
    EXPECT_EQ(a->bucketPrevious, b);
    EXPECT_EQ(a->value, 7u);
    EXPECT_EQ(a->phase, 5u);
    EXPECT_EQ(a->flags, 0u);
    EXPECT_EQ(b->flags, 1u);
    EXPECT_EQ(c->flags, 3u);
    EXPECT_EQ(TaskRegistry_FreeCount(), kTaskNodeCount - 3);
}

TEST_F(TaskRegistryTest, FreeAllEmptiesTheOwnerAndReturnsTheNodes)
{
    TaskNode* owner = nullptr;
    for (int phase : {0, 14, 14, 40})
    {
        TaskNode_PushFront(&owner, TaskRegistry_Add(phase, &Nothing, nullptr, 0));
    }
    std::vector<TaskNode*> nodes;
    for (TaskNode* n = owner; n != nullptr; n = n->ownerNext)
    {
        nodes.push_back(n);
    }
    ASSERT_EQ(nodes.size(), 4u);
    TaskList_FreeAll(&owner);
    EXPECT_EQ(owner, nullptr);
    for (TaskNode* n : nodes)
    {
        EXPECT_EQ(n->phase, kTaskNoPhase);
    }
    for (int phase : {0, 14, 40})
    {
        EXPECT_EQ(Phases_Record(phase)->taskHead, nullptr);
    }
    EXPECT_EQ(TaskRegistry_FreeCount(), kTaskNodeCount);
}

TEST_F(TaskRegistryTest, RemovingAnotherOwnersNodeChangesNothing)
{
    TaskNode* mine = nullptr;
    TaskNode* theirs = nullptr;
    TaskNode* a = TaskNode_PushFront(&mine, TaskRegistry_Add(3, &Nothing, nullptr, 0));
    TaskNode* b = TaskNode_PushFront(&theirs, TaskRegistry_Add(3, &Nothing, nullptr, 0));
    TaskNode* c = TaskNode_PushFront(&mine, TaskRegistry_Add(3, &Nothing, nullptr, 0));
    TaskList_Remove(&mine, b);
    EXPECT_EQ(mine, c);
    EXPECT_EQ(c->ownerNext, a);
    EXPECT_EQ(theirs, b);
    EXPECT_EQ(b->phase, 3u);
    TaskList_Remove(&mine, nullptr);
    // Removing the middle of a list keeps the rest linked and the bucket intact.
    TaskList_Remove(&mine, c);
    EXPECT_EQ(mine, a);
    EXPECT_EQ(c->phase, kTaskNoPhase);
    EXPECT_EQ(Phases_Record(3)->taskHead, b);
    EXPECT_EQ(b->bucketNext, a);
    TaskList_FreeAll(&mine);
    TaskList_FreeAll(&theirs);
    EXPECT_EQ(Phases_Record(3)->taskHead, nullptr);
}

TEST_F(TaskRegistryTest, EmptyPoolAndBadRequestsFailSafely)
{
    std::vector<TaskNode*> nodes;
    for (int i = 0; i < kTaskNodeCount; ++i)
    {
        nodes.push_back(TaskRegistry_Add(i % kPhaseCount, &Nothing, nullptr, 0));
        ASSERT_NE(nodes.back(), nullptr);
    }
    DiagCapture capture;
    EXPECT_EQ(TaskRegistry_Add(0, &Nothing, nullptr, 0), nullptr);
    EXPECT_TRUE(capture.Contains("task nodes are in use"));
    TaskNode* owner = nullptr;
    EXPECT_EQ(TaskNode_PushFront(&owner, nullptr), nullptr);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(TaskRegistry_Add(41, &Nothing, nullptr, 0), nullptr);
    EXPECT_EQ(TaskRegistry_Add(-1, &Nothing, nullptr, 0), nullptr);
    TaskNode_Free(nodes[100]);
    TaskNode_Free(nodes[100]); // a second time: reported, the pool stays sound
    EXPECT_TRUE(capture.Contains("not a registered task"));
    EXPECT_EQ(TaskRegistry_FreeCount(), 1);
    EXPECT_EQ(TaskRegistry_Add(2, &Nothing, nullptr, 0), nodes[100]);
    EXPECT_EQ(TaskRegistry_Add(2, &Nothing, nullptr, 0), nullptr);
    TaskNode_Free(nullptr);
}

TEST_F(TaskRegistryTest, GlobalTaskNeedsTheOcclusionJob)
{
    DiagCapture capture;
    EXPECT_EQ(TaskRegistry_AddGlobal(nullptr, 0), nullptr);
    TaskRegistry_SetGlobalJob(&Nothing);
    TaskNode* node = TaskRegistry_AddGlobal(nullptr, 4);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->phase, static_cast<std::uint32_t>(kPhaseSystemCullingSetup));
    EXPECT_EQ(node->flags, kJobBarrierAfter);
    TaskRegistry_SetGlobalJob(nullptr);
    TaskNode_Free(node);
}

} // namespace task_registry_test_cpp
