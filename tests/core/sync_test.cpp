#include "core/sync.h"
#include "runtime_fixture.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{

TEST(SemaphoreTest, CountsReleasesAndRefusesPastTheMaximum)
{
    Semaphore* s = Semaphore_Create();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(Semaphore_WaitTimeout(s, 0));
    EXPECT_TRUE(Semaphore_Release(s, 3));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(Semaphore_WaitTimeout(s, 0));
    }
    EXPECT_FALSE(Semaphore_WaitTimeout(s, 1));
    EXPECT_TRUE(Semaphore_Release(s, kSemaphoreMaximum));
    EXPECT_FALSE(Semaphore_Release(s, 1));
    EXPECT_FALSE(Semaphore_Release(s, 0));
    Semaphore_Close(s);
}

TEST(SemaphoreTest, WakesSleepingWaiters)
{
    Semaphore* s = Semaphore_Create();
    std::atomic<int> passed{0};
    std::thread releaser([s] { Semaphore_Release(s, 4); });
    RunOnThreads(4,
                 [&](int)
                 {
                     Semaphore_Wait(s);
                     passed += 1;
                 });
    releaser.join();
    EXPECT_EQ(passed.load(), 4);
    Semaphore_Close(s);
}

TEST(SemaphoreTest, TryWaitTakesOnlyWhatWasReleased)
{
    Semaphore* s = Semaphore_Create();
    EXPECT_FALSE(Semaphore_TryWait(s));
    Semaphore_Release(s, 2);
    EXPECT_TRUE(Semaphore_TryWait(s));
    EXPECT_TRUE(Semaphore_TryWait(s));
    EXPECT_FALSE(Semaphore_TryWait(s));
    EXPECT_FALSE(Semaphore_TryWait(nullptr));
    Semaphore_Close(s);
}

// A spinning waiter passes whether the release comes while it spins, after it went to sleep, or with
// no spin at all; each release lets exactly one waiter pass.
TEST(SemaphoreTest, SpinningWaitersPassOnReleasesDuringAndAfterTheSpin)
{
    struct Case
    {
        std::uint32_t spinMicroseconds;
        int releaseAfterMicroseconds;
    };
    for (const Case c : {Case{0, 2000}, Case{100, 5000}, Case{500000, 1000}, Case{500000, 0}})
    {
        Semaphore* s = Semaphore_Create();
        std::atomic<int> passed{0};
        std::thread releaser(
            [&]
            {
                std::this_thread::sleep_for(std::chrono::microseconds(c.releaseAfterMicroseconds));
                Semaphore_Release(s, 3);
            });
        RunOnThreads(3,
                     [&](int)
                     {
                         Semaphore_WaitSpinning(s, c.spinMicroseconds);
                         passed += 1;
                     });
        releaser.join();
        EXPECT_EQ(passed.load(), 3) << c.spinMicroseconds;
        EXPECT_FALSE(Semaphore_TryWait(s)) << c.spinMicroseconds;
        Semaphore_Close(s);
    }
}

TEST(EventTest, ManualResetStartsSignalled)
{
    EventRecord* e = Event_Create();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e) % 16, 0u);
    EXPECT_TRUE(Event_Wait(e, 0));
    EXPECT_TRUE(Event_Wait(e, 0)); // stays set
    Event_Reset(e);
    EXPECT_FALSE(Event_Wait(e, 1));
    std::thread setter([e] { Event_Set(e); });
    EXPECT_TRUE(Event_Wait(e));
    setter.join();
    EXPECT_TRUE(Event_IsSet(e));
    Event_Destroy(e);
}

TEST(CriticalSectionTest, RecursiveForItsOwnerExclusiveForOthers)
{
    CriticalSection section;
    CriticalSection_Init(&section);
    CriticalSection_Enter(&section);
    EXPECT_TRUE(CriticalSection_TryEnter(&section));
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = CriticalSection_TryEnter(&section); }).join();
    EXPECT_FALSE(otherGotIt);
    CriticalSection_Leave(&section);
    CriticalSection_Leave(&section);

    EXPECT_EQ(CountUnderLock<CriticalSectionScope>(&section), 80000);
    CriticalSection_Delete(&section);
}

} // namespace
