#include "core/callback_list.h"
#include "core/node_pool.h"
#include "core/runtime_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

struct Chip
{
    int id = 0;
    std::vector<int>* log = nullptr;

    std::int32_t Check(int row, Chip* other)
    {
        log->push_back(id * 100 + row);
        return other == this ? id : -1;
    }
    std::int32_t Other(int, Chip*) { return -2; }
    void Note(int value) const { log->push_back(-value - id); }
};

class CallbackListTest : public HeapsTest
{
protected:
    void SetUp() override
    {
        HeapsTest::SetUp();
        ASSERT_TRUE(NodePool_Init());
    }
    void TearDown() override
    {
        EXPECT_EQ(NodePool_FreeCount(), kNodePoolNodeCount) << "every node went back to the pool";
        NodePool_Shutdown();
        HeapsTest::TearDown();
    }
};

using Checks = CallbackList<std::int32_t(int, Chip*)>;

TEST_F(CallbackListTest, AddLinksAtTheHeadAndInvokeForwardsArguments)
{
    std::vector<int> log;
    Chip a{1, &log}, b{2, &log};
    Checks checks;
    ASSERT_TRUE(CallbackList_Add(&checks, Callback_Bind<&Chip::Check>(&a)));
    ASSERT_TRUE(CallbackList_Add(&checks, Callback_Bind<&Chip::Check>(&b)));
    ASSERT_NE(checks.head, nullptr);
    EXPECT_EQ(checks.head->target, &b);

    std::vector<std::int32_t> answers;
    for (const CallbackNode* n = checks.head; n != nullptr; n = n->next)
        answers.push_back(Callback_Invoke(checks, n, 7, &a));
    EXPECT_EQ(answers, (std::vector<std::int32_t>{-1, 1}));
    EXPECT_EQ(log, (std::vector<int>{207, 107}));
    CallbackList_Clear(&checks);
    EXPECT_EQ(checks.head, nullptr);
}

TEST_F(CallbackListTest, RemoveMatchesTargetAndMethod)
{
    std::vector<int> log;
    Chip a{1, &log}, b{2, &log};
    Checks checks;
    CallbackList_Add(&checks, Callback_Bind<&Chip::Check>(&a));
    CallbackList_Add(&checks, Callback_Bind<&Chip::Other>(&a));
    CallbackList_Add(&checks, Callback_Bind<&Chip::Check>(&b));
    int freeBefore = NodePool_FreeCount();

    // Same target, other method; same method, other target: no match, nothing changes.
    EXPECT_EQ(CallbackList_Remove(&checks, Callback_Bind<&Chip::Other>(&b)), 0);
    Chip c{3, &log};
    EXPECT_EQ(CallbackList_Remove(&checks, Callback_Bind<&Chip::Check>(&c)), 0);
    EXPECT_EQ(NodePool_FreeCount(), freeBefore);

    EXPECT_EQ(CallbackList_Remove(&checks, Callback_Bind<&Chip::Other>(&a)), 1);
    EXPECT_EQ(NodePool_FreeCount(), freeBefore + 1);
    std::vector<void*> targets;
    for (const CallbackNode* n = checks.head; n != nullptr; n = n->next)
        targets.push_back(n->target);
    EXPECT_EQ(targets, (std::vector<void*>{&b, &a}));
    EXPECT_EQ(CallbackList_Remove(&checks, Callback_Bind<&Chip::Check>(&a)), 1); // the tail
    EXPECT_EQ(CallbackList_Remove(&checks, Callback_Bind<&Chip::Check>(&b)), 1); // the head
    EXPECT_EQ(checks.head, nullptr);
}

TEST_F(CallbackListTest, SlotHoldsOneCallback)
{
    std::vector<int> log;
    Chip a{1, &log}, b{2, &log};
    CallbackSlot<void(int)> slot;
    EXPECT_EQ(CallbackSlot_Set(&slot, Callback_Bind<&Chip::Note>(&a)), 1);
    EXPECT_EQ(CallbackSlot_Set(&slot, Callback_Bind<&Chip::Note>(&b)), 0);
    EXPECT_EQ(slot.node->target, &a);
    EXPECT_EQ(slot.node->kind, kCallbackKindSlot);
    Callback_Invoke(slot, 10);
    EXPECT_EQ(log, (std::vector<int>{-11}));
    CallbackSlot_Clear(&slot);
    EXPECT_EQ(slot.node, nullptr);
    EXPECT_EQ(CallbackSlot_Set(&slot, Callback_Bind<&Chip::Note>(&b)), 1);
    CallbackSlot_Clear(&slot);
    CallbackSlot_Clear(&slot); // clearing an empty slot does nothing
}

TEST_F(CallbackListTest, ExhaustedPoolRefusesWithoutChangingTheList)
{
    std::vector<int> log;
    Chip a{1, &log};
    CallbackList<void(int)> notes;
    std::vector<void*> held;
    while (NodePool_FreeCount() > 1)
        held.push_back(NodePool_Take());
    ASSERT_TRUE(CallbackList_Add(&notes, Callback_Bind<&Chip::Note>(&a)));
    DiagCapture diag;
    EXPECT_FALSE(CallbackList_Add(&notes, Callback_Bind<&Chip::Note>(&a)));
    CallbackSlot<void(int)> slot;
    EXPECT_EQ(CallbackSlot_Set(&slot, Callback_Bind<&Chip::Note>(&a)), 0);
    EXPECT_EQ(slot.node, nullptr);
    EXPECT_TRUE(diag.Contains("exhausted"));
    EXPECT_EQ(notes.head->next, nullptr);
    CallbackList_Invoke(notes, 5);
    EXPECT_EQ(log, (std::vector<int>{-6}));
    CallbackList_Clear(&notes);
    for (void* n : held)
        NodePool_Return(n);
}

} // namespace
