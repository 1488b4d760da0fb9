#include "core/timer.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace
{

TEST(TimerTest, ConversionsOfOneSecond)
{
    Timers_Init();
    const std::uint64_t second = Timer_Frequency();
    EXPECT_EQ(Timer_TicksToMs(second), 1000);
    EXPECT_EQ(Timer_TicksToUs(second), 1000000);
    EXPECT_EQ(Timer_TicksToNs(second), 1000000000);
    EXPECT_EQ(Timer_TicksToGameTicks(second), 3000);
}

TEST(TimerTest, ConversionsTruncateAndOverflowToTheIntegerMinimum)
{
    struct Case
    {
        std::uint64_t ticks;
        std::int32_t ns;
        std::int32_t ms;
    };
    const Case cases[] = {
        {0, 0, 0},
        {999999, 999999, 0},
        {1999999, 1999999, 1},
        {3000000000ull, std::numeric_limits<std::int32_t>::min(), 3000}, // past 2.15 s in nanoseconds
        {~0ull, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()}, // backwards
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Timer_TicksToNs(c.ticks), c.ns) << c.ticks;
        EXPECT_EQ(Timer_TicksToMs(c.ticks), c.ms) << c.ticks;
    }
}

TEST(TimerTest, CounterNeverRunsBackwards)
{
    std::uint64_t last = Timer_Read();
    for (int i = 0; i < 1000; ++i)
    {
        const std::uint64_t now = Timer_Read();
        ASSERT_GE(now, last);
        last = now;
    }
}

// Once the counter's rate is learnt, every budget question the counter answers ("not used up") is one the
// clock, read right before it, answers the same way, and the counter does answer most of them.
TEST(TimerTest, TheCounterSaysNotUsedUpOnlyWhereTheClockDoes)
{
    std::uint64_t counter = 0;
    const std::uint64_t learnStart = Timer_Read();
    while (Timer_Read() - learnStart < 100'000'000ull)
    {
        Timer_ReadWithCounter(&counter);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (Timer_CounterTicksSurelyBelow(1000) == 0)
        GTEST_SKIP() << "no invariant time-stamp counter here";
    EXPECT_EQ(Timer_CounterTicksSurelyBelow(0), 0u);
    EXPECT_LT(Timer_CounterTicksSurelyBelow(1000), Timer_CounterTicksSurelyBelow(2000));
    for (const std::uint64_t budgetUs : {2ull, 20ull, 500ull, 3000ull})
    {
        const std::uint64_t start = Timer_ReadWithCounter(&counter) / 1000u;
        const std::uint64_t sure = Timer_CounterTicksSurelyBelow(budgetUs - 1);
        int byCounter = 0;
        int questions = 0;
        for (;;)
        {
            // The clock first: the counter's answer, read later, holds for it too.
            const std::uint64_t elapsed = Timer_Read() / 1000u - start;
            const bool counterSaysLeft = sure != 0 && Timer_Counter() - counter < sure;
            ++questions;
            if (counterSaysLeft)
            {
                ++byCounter;
                ASSERT_LT(elapsed, budgetUs) << "question " << questions;
            }
            else if (elapsed >= budgetUs)
            {
                break;
            }
        }
        if (budgetUs >= 500)
        {
            EXPECT_GT(byCounter * 2, questions) << budgetUs;
        }
    }
}

} // namespace
