#include "core/lock.h"
#include "core/thread.h"
#include "runtime_fixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace lock_test_cpp
{

// Sets the threading-active word for the scope, as a parallel phase does.
class ParallelPhase
{
public:
    ParallelPhase() { ThreadingActive.store(1); }
    ~ParallelPhase() { ThreadingActive.store(0); }
};

TEST(SpinLockTest, ExcludesOtherThreads)
{
    SpinLock lock = 0;
    EXPECT_EQ(CountUnderLock<SpinLockGuard>(&lock), 80000);
    EXPECT_EQ(lock, 0u);
}

std::atomic<int> g_pauses{0};
std::vector<int> g_pausesAtYield;
SpinLock g_heldLock = 0;

TEST(SpinLockTest, YieldsAfter128FailedAttempts)
{
    g_pauses = 0;
    g_pausesAtYield.clear();
    g_heldLock = 1; // held by "another thread" until the third back-off
    SpinLock_SetBackoffHooks({[] { g_pauses += 1; },
                              []
                              {
                                  g_pausesAtYield.push_back(g_pauses.load());
                                  if (g_pausesAtYield.size() == 3)
                                  {
                                      SpinLock_Release(&g_heldLock);
                                  }
                              }});
    std::thread waiter([] { SpinLock_Acquire(&g_heldLock); });
    waiter.join();
    SpinLock_SetBackoffHooks({});
    // 128 attempts between back-offs: the first attempt, then 127 more after a short pause each.
    EXPECT_EQ(g_pausesAtYield, (std::vector<int>{127, 254, 381}));
    EXPECT_EQ(g_heldLock, 1u);
}

TEST(RecursiveLockTest, OutsidePhasesNothingIsTakenOrCounted)
{
    RecursiveLock lock;
    RecursiveLock_Acquire(&lock);
    RecursiveLock_Acquire(&lock);
    EXPECT_EQ(lock.count, 0);
    EXPECT_EQ(lock.owner, kRecursiveLockFree);
    RecursiveLock_Release(&lock);
    EXPECT_EQ(lock.owner, kRecursiveLockFree);
}

TEST(RecursiveLockTest, InsidePhasesTheOwnerCountsRecursion)
{
    RecursiveLock lock;
    Thread_SetWorkerIndex(3);
    {
        ParallelPhase phase;
        RecursiveLock_Acquire(&lock);
        RecursiveLock_Acquire(&lock);
        EXPECT_EQ(lock.count, 2);
        EXPECT_EQ(lock.owner, 3);
        RecursiveLock_Release(&lock);
        EXPECT_EQ(lock.owner, 3);
        {
            RecursiveLockGuard guard(&lock);
            EXPECT_EQ(lock.count, 2);
        }
        RecursiveLock_Release(&lock);
        EXPECT_EQ(lock.count, 0);
        EXPECT_EQ(lock.owner, kRecursiveLockFree);
    }
    Thread_SetWorkerIndex(-1);
}

TEST(RecursiveLockTest, WorkersExcludeEachOtherDuringPhases)
{
    RecursiveLock lock;
    long counter = 0;
    ParallelPhase phase;
    RunOnThreads(4,
                 [&](int worker)
                 {
                     Thread_SetWorkerIndex(worker);
                     for (int i = 0; i < 5000; ++i)
                     {
                         RecursiveLockGuard outer(&lock);
                         RecursiveLockGuard inner(&lock);
                         counter += 1;
                     }
                 });
    EXPECT_EQ(counter, 20000);
    EXPECT_EQ(lock.count, 0);
    EXPECT_EQ(lock.owner, kRecursiveLockFree);
}

TEST(SpinWaitTest, ReturnsOnceTheWordHasTheValue)
{
    std::uint32_t word = 0;
    std::thread setter(
        [&]
        {
            Thread_Sleep(2);
            __atomic_store_n(&word, 7u, __ATOMIC_RELEASE);
        });
    SpinWait_UntilEqual(&word, 7u);
    EXPECT_EQ(word, 7u);
    setter.join();
}

} // namespace lock_test_cpp
