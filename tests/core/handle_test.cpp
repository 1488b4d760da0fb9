#include "core/frame_phase.h"
#include "core/handle_object.h"
#include "core/lock.h"
#include "core/platform_init.h"
#include "core/task_registry.h"
#include "core/thread.h"
#include "core/workers.h"
#include "runtime_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

std::vector<std::string> g_events;

class Thing : public HandleObject
{
public:
    explicit Thing(std::uint32_t type = kHandleTypePlain, const char* name = "thing") : HandleObject(type), name_(name)
    {
    }
    ~Thing() override { g_events.push_back(std::string("delete ") + name_); }
    void Release() override { g_events.push_back(std::string("release ") + name_); }

private:
    const char* name_;
};

// As a parallel phase sees it: the main thread is worker 0 and threading is active.
class ParallelPhase
{
public:
    ParallelPhase()
    {
        previous_ = Thread_WorkerIndex();
        Thread_SetWorkerIndex(0);
        ThreadingActive.store(1);
    }
    ~ParallelPhase()
    {
        ThreadingActive.store(0);
        Thread_SetWorkerIndex(previous_);
    }

private:
    int previous_;
};

class HandleTest : public HeapsTest
{
protected:
    void SetUp() override
    {
        HeapsTest::SetUp();
        TaskRegistry_Init();
        HandleTable_Init();
        g_events.clear();
    }
};

TEST_F(HandleTest, LookupNeedsTheRightGenerationAndType)
{
    Thing* thing = new Thing(kHandleTypeEmitter);
    const Handle h = thing->handle;
    EXPECT_NE(h, 0u);
    EXPECT_EQ(HandleTable_Lookup(h, kHandleTypeEmitter), thing);
    EXPECT_EQ(HandleTable_Lookup(h, kHandleTypeEntity), nullptr);
    EXPECT_EQ(HandleTable_Lookup(h + 0x10000, kHandleTypeEmitter), nullptr); // another generation
    struct Case
    {
        Handle handle;
    };
    for (Handle bogus : {Handle{0}, Handle{0xFFFF0000u}, Handle{0x0001FFFFu}, Handle{16384}, Handle{0xFFFFFFFFu}})
    {
        EXPECT_EQ(HandleTable_Lookup(bogus, 0), nullptr) << std::hex << bogus;
        EXPECT_EQ(HandleTable_Lookup(bogus, kHandleTypeEmitter), nullptr) << std::hex << bogus;
    }
    Object_Destroy(thing);
    EXPECT_EQ(g_events, (std::vector<std::string>{"release thing", "delete thing"}));
    EXPECT_EQ(HandleTable_Lookup(h, kHandleTypeEmitter), nullptr);
    Object_Destroy(nullptr);
}

TEST_F(HandleTest, DestroyDuringAPhaseQueuesOnceAndTheFlushDeletes)
{
    Thing* thing = new Thing;
    const Handle h = thing->handle;
    {
        ParallelPhase phase;
        Object_Destroy(thing);
        Object_Destroy(thing);
        EXPECT_EQ(HandleTable_PendingCount(), 1);
        EXPECT_EQ(HandleTable_Lookup(h, kHandleTypePlain), nullptr);
        EXPECT_TRUE(g_events.empty());
    }
    Object_Destroy(thing); // between the phase and the flush: still left to the flush
    EXPECT_TRUE(g_events.empty());
    HandleTable_FlushPending();
    EXPECT_EQ(g_events, (std::vector<std::string>{"release thing", "delete thing"}));
    EXPECT_EQ(HandleTable_PendingCount(), 0);
    EXPECT_EQ(HandleTable_FreeCount(), kHandleTableSize - 1);
}

TEST_F(HandleTest, DeletedWithoutDestroyTheHandleStopsFindingIt)
{
    Thing* thing = new Thing;
    const Handle h = thing->handle;
    delete thing;
    EXPECT_EQ(HandleTable_Lookup(h, kHandleTypePlain), nullptr);
    EXPECT_EQ(HandleTable_FreeCount(), kHandleTableSize - 1);
}

TEST_F(HandleTest, FullTableHandsOutNoHandleAndReusesEntriesWithTheNextGeneration)
{
    std::vector<Thing*> things;
    for (int i = 1; i < kHandleTableSize; ++i)
    {
        things.push_back(new Thing(kHandleTypePlain, "many"));
        ASSERT_NE(things.back()->handle, 0u);
    }
    EXPECT_EQ(HandleTable_FreeCount(), 0);
    DiagCapture capture;
    Thing* extra = new Thing(kHandleTypePlain, "extra");
    EXPECT_EQ(extra->handle, 0u);
    EXPECT_TRUE(capture.Contains("handles are live"));

    Thing* victim = things[1234];
    const Handle old = victim->handle;
    Object_Destroy(victim);
    Thing* reused = new Thing(kHandleTypePlain, "reused");
    EXPECT_EQ(Handle_Index(reused->handle), Handle_Index(old));
    EXPECT_EQ(Handle_Generation(reused->handle), (Handle_Generation(old) + 1) & 0xFFFF);
    EXPECT_EQ(HandleTable_Lookup(old, kHandleTypePlain), nullptr);
    EXPECT_EQ(HandleTable_Lookup(reused->handle, kHandleTypePlain), reused);
    things[1234] = reused;

    Object_Destroy(extra); // without a handle it is still destroyed
    EXPECT_EQ(g_events.back(), "delete extra");
    for (Thing* t : things)
    {
        Object_Destroy(t);
    }
    EXPECT_EQ(HandleTable_FreeCount(), kHandleTableSize - 1);
}

TEST_F(HandleTest, TasksOfAnObjectAreFreedWithIt)
{
    Thing* thing = new Thing;
    TaskNode_PushFront(&thing->taskList, TaskRegistry_Add(
                                             4, [](void*, std::uint32_t, std::uint64_t) {}, thing, 0));
    EXPECT_EQ(TaskRegistry_FreeCount(), kTaskNodeCount - 1);
    Object_Destroy(thing);
    EXPECT_EQ(TaskRegistry_FreeCount(), kTaskNodeCount);
    EXPECT_EQ(Phases_Record(4)->taskHead, nullptr);
}

// The handle-less object destroyed during a phase goes to the cleanup phase; that needs the workers.
class HandleWithWorkers : public WorkersTest
{
protected:
    int Threads() const override { return 2; }
};

TEST_F(HandleWithWorkers, ObjectWithoutAHandleIsDestroyedInTheCleanupPhase)
{
    g_events.clear();
    std::vector<Thing*> things;
    for (int i = 1; i < kHandleTableSize; ++i)
    {
        things.push_back(new Thing(kHandleTypePlain, "many"));
    }
    Thing* extra;
    {
        DiagCapture quiet;
        extra = new Thing(kHandleTypePlain, "extra");
    }
    ASSERT_EQ(extra->handle, 0u);
    {
        ParallelPhase phase;
        Object_Destroy(extra);
        Object_DestroyDeferred(extra); // queued once only
    }
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(FramePhase_JobCount(Phases_Record(kPhaseCleanup)), 1);
    Phases_RunSerial(kPhaseCleanup);
    EXPECT_EQ(g_events, (std::vector<std::string>{"release extra", "delete extra"}));
    for (Thing* t : things)
    {
        Object_Destroy(t);
    }
}

} // namespace
