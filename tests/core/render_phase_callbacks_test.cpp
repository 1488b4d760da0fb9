#include "core/platform_init.h"
#include "core/render_phase_callbacks.h"
#include "core/task_registry.h"
#include "core/workers.h"
#include "runtime_fixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace render_phase_callbacks_test_cpp
{

std::atomic<int> g_calls[9];

void Count(void* argument, std::uint32_t, std::uint64_t)
{
    g_calls[reinterpret_cast<std::intptr_t>(argument)] += 1;
}

void Other(void*, std::uint32_t, std::uint64_t) {}

void* Arg(int i)
{
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(i));
}

class RenderPhaseCallbacksTest : public WorkersTest
{
protected:
    int Threads() const override { return 3; }
    void SetUp() override
    {
        WorkersTest::SetUp();
        for (std::atomic<int>& c : g_calls)
        {
            c = 0;
        }
    }
    void Frame()
    {
        Phases_Reset();
        Phases_RunDraw();
    }
};

TEST_F(RenderPhaseCallbacksTest, FilledSlotsRunEveryFrameEvenWhilePaused)
{
    RenderPhaseCallbacks service;
    ASSERT_TRUE(RenderPhaseCallbacks_Init(&service));
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_TRUE(RenderPhaseCallbacks_Register(&service, &Count, Arg(i)));
    }
    EXPECT_FALSE(RenderPhaseCallbacks_Register(&service, &Count, Arg(8)));
    Phases_SetPausedQuery([] { return true; });
    Frame();
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(g_calls[i].load(), 1) << i;
    }
    EXPECT_EQ(g_calls[8].load(), 0);
    RenderPhaseCallbacks_Unregister(&service, &Count, Arg(3));
    RenderPhaseCallbacks_Unregister(&service, &Count, Arg(99));
    Frame();
    EXPECT_EQ(g_calls[3].load(), 1);
    EXPECT_EQ(g_calls[4].load(), 2);
    EXPECT_TRUE(RenderPhaseCallbacks_Register(&service, &Count, Arg(8)));
    Frame();
    EXPECT_EQ(g_calls[8].load(), 1);
    RenderPhaseCallbacks_Shutdown(&service);
    EXPECT_EQ(TaskRegistry_FreeCount(), kTaskNodeCount);
    Frame();
    EXPECT_EQ(g_calls[4].load(), 3);
}

TEST_F(RenderPhaseCallbacksTest, TheProgramInstanceLivesFromCreateToDestroyAndRemovalNeedsTheExactPair)
{
    const int before = TaskRegistry_FreeCount();
    RenderPhaseCallbacks* service = RenderPhaseCallbacks_Create();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(RenderPhaseCallbacks_Instance(), service);
    EXPECT_EQ(TaskRegistry_FreeCount(), before - kRenderPhaseCallbackSlots);
    EXPECT_TRUE(RenderPhaseCallbacks_Register(service, &Count, Arg(1)));
    EXPECT_TRUE(RenderPhaseCallbacks_Register(service, &Count, Arg(2)));
    RenderPhaseCallbacks_Unregister(service, &Other, Arg(1)); // same argument, other callback
    RenderPhaseCallbacks_Unregister(service, &Count, Arg(5)); // same callback, other argument
    for (int slot = 0; slot < kRenderPhaseCallbackSlots; ++slot)
    {
        RenderPhaseCallbacks_RunSlot(service, slot, 0);
    }
    EXPECT_EQ(g_calls[1].load(), 1);
    EXPECT_EQ(g_calls[2].load(), 1);
    // The freed slot is the first one reused.
    RenderPhaseCallbacks_Unregister(service, &Count, Arg(1));
    EXPECT_TRUE(RenderPhaseCallbacks_Register(service, &Other, nullptr));
    EXPECT_EQ(service->slots[0].callback, &Other);
    EXPECT_FALSE(RenderPhaseCallbacks_Register(nullptr, &Count, Arg(1)));

    RenderPhaseCallbacks_Destroy(service);
    EXPECT_EQ(RenderPhaseCallbacks_Instance(), nullptr);
    EXPECT_EQ(TaskRegistry_FreeCount(), before);
}

// Two owners take turns in the same slot; each callback checks that it got its own argument.
std::atomic<int> g_mismatches{0};
std::atomic<int> g_pairedCalls{0};
int g_ownerA = 0;
int g_ownerB = 0;

void OwnerA(void* argument, std::uint32_t, std::uint64_t)
{
    g_pairedCalls += 1;
    if (argument != &g_ownerA)
    {
        g_mismatches += 1;
    }
}

void OwnerB(void* argument, std::uint32_t, std::uint64_t)
{
    g_pairedCalls += 1;
    if (argument != &g_ownerB)
    {
        g_mismatches += 1;
    }
}

TEST_F(RenderPhaseCallbacksTest, ASlotChangedWhileItsTaskReadsItNeverPairsOneOwnersCallbackWithAnothersArgument)
{
    RenderPhaseCallbacks service;
    ASSERT_TRUE(RenderPhaseCallbacks_Init(&service));
    std::atomic<bool> done{false};
    std::thread owners(
        [&]
        {
            for (int i = 0; i < 300000 && g_mismatches.load(std::memory_order_relaxed) == 0; ++i)
            {
                RenderPhaseCallbacks_Register(&service, &OwnerA, &g_ownerA);
                RenderPhaseCallbacks_Unregister(&service, &OwnerA, &g_ownerA);
                RenderPhaseCallbacks_Register(&service, &OwnerB, &g_ownerB);
                RenderPhaseCallbacks_Unregister(&service, &OwnerB, &g_ownerB);
            }
            done = true;
        });
    while (!done.load(std::memory_order_relaxed))
    {
        RenderPhaseCallbacks_RunSlot(&service, 0, 0);
    }
    owners.join();
    EXPECT_EQ(g_mismatches.load(), 0) << "of " << g_pairedCalls.load() << " calls";
    EXPECT_GT(g_pairedCalls.load(), 0);
    RenderPhaseCallbacks_Shutdown(&service);
}

} // namespace render_phase_callbacks_test_cpp
