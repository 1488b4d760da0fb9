#include "core/timer.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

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

} // namespace
