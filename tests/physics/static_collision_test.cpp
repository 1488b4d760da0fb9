#include "core/heap.h"
#include "core/platform_init.h"
#include "core/workers.h"
#include "physics/static_collision.h"

#include <atomic>
#include <gtest/gtest.h>

namespace
{

std::atomic<int> g_updates{0};
std::atomic<int> g_seenByLaterJobs{0};
std::atomic<int> g_laterJobs{0};

void Update(void* data, std::uint32_t value, std::uint64_t)
{
    volatile unsigned sink = 0;
    for (int i = 0; i < 100000; ++i)
    {
        sink = sink + static_cast<unsigned>(i);
    }
    EXPECT_EQ(data, &g_updates);
    EXPECT_EQ(value, 9u);
    g_updates += 1;
}

void Later(void*, std::uint32_t, std::uint64_t)
{
    g_seenByLaterJobs += g_updates.load();
    g_laterJobs += 1;
}

TEST(StaticCollisionTest, UpdateRunsBeforeEveryJobBehindItsBarrier)
{
    ASSERT_EQ(Mem_InitHeaps(), S_OK);
    ASSERT_EQ(Platform_Init(), S_OK);
    Workers_OverrideProcessorCount(4);
    ASSERT_EQ(Workers_Start(), S_OK);
    Phases_Reset();
    StaticCollision_SetUpdater(&Update);
    Collision_InstallPhaseHooks();
    const int index = PhaseJob_AddCollisionUpdate(&g_updates, 9);
    EXPECT_EQ(index, 0);
    for (int i = 0; i < 32; ++i)
    {
        PhaseJob_Add(kPhaseStaticCollisionUpdate, &Later, nullptr, 0);
    }
    Phases_RunParallel(kPhaseStaticCollisionUpdate);
    EXPECT_EQ(g_updates.load(), 1);
    EXPECT_EQ(g_laterJobs.load(), 32);
    EXPECT_EQ(g_seenByLaterJobs.load(), 32);
    StaticCollision_SetUpdater(nullptr);
    Workers_Stop();
    Workers_OverrideProcessorCount(0);
    Platform_Shutdown();
    Mem_ShutdownHeaps();
}

} // namespace
