// The platform state record, the stopwatch and the temporary text.
#include "net/platform_state.h"
#include "net/stopwatch.h"
#include "net/temp_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(PlatformState, StartsWithItsDefaultsAndResetRestoresThem)
{
    PlatformState& ps = PlatformState_Reset();
    EXPECT_EQ(&ps, &PlatformState_Get());
    ps.windowActive = 0;
    ps.inputSuspended = 1;
    ps.activeInputKind = 2;
    PlatformState_Reset();
    EXPECT_EQ(ps.frameRate, 60);
    EXPECT_EQ(ps.windowActive, 1);
    EXPECT_EQ(ps.deviceSensitivity, -1);
    EXPECT_EQ(ps.inputSuspended, 0);
    EXPECT_EQ(ps.activeInputKind, 0);
    EXPECT_EQ(ps.borderless, 0);
}

std::uint64_t g_ticks = 0;
std::uint64_t FakeCounter()
{
    return g_ticks;
}

class StopwatchTest : public testing::Test
{
protected:
    void TearDown() override { Stopwatch_SetCounterSource(nullptr, 0); }
};

TEST_F(StopwatchTest, CarriesFractionsOfAMicrosecondIntoTheNextCall)
{
    g_ticks = 1000;
    Stopwatch_SetCounterSource(&FakeCounter, 10000000);  // 10 MHz: a tick is 0.1 us
    Stopwatch sw{};
    Stopwatch_Reset(sw);
    g_ticks += 15;
    EXPECT_EQ(Stopwatch_ElapsedMicroseconds(sw), 1u);
    g_ticks += 15;
    EXPECT_EQ(Stopwatch_ElapsedMicroseconds(sw), 2u);
    EXPECT_EQ(sw.totalMicroseconds, 3u);
    EXPECT_EQ(sw.remainder, 0u);
}

TEST_F(StopwatchTest, ALongGapDoesNotWrap)
{
    g_ticks = 0;
    Stopwatch_SetCounterSource(&FakeCounter, 1000000000);
    Stopwatch sw{};
    Stopwatch_Reset(sw);
    g_ticks = 6ull * 3600 * 1000000000;  // six hours of nanoseconds: x 1e6 exceeds 64 bits
    Stopwatch_ElapsedMicroseconds(sw);
    EXPECT_EQ(sw.totalMicroseconds, 6ull * 3600 * 1000000);
}

TEST(TempText, CutsAt511Characters)
{
    std::string longText(600, 'x');
    const char* text = Str_FormatTemp("%s", longText.c_str());
    EXPECT_EQ(std::strlen(text), 511u);
    EXPECT_STREQ(Str_FormatTemp("Lobby %d", 7), "Lobby 7");
}

}  // namespace
