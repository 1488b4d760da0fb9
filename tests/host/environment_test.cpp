#include "host/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct FrameLimitCase
{
    const char* text;
    int expected;
};

class FrameLimit : public testing::TestWithParam<FrameLimitCase>
{
};

TEST_P(FrameLimit, ParsesOnlyPositiveWholeNumbers)
{
    const FrameLimitCase& c = GetParam();
    if (c.text == nullptr)
        unsetenv("HALVANE_FRAMES");
    else
        setenv("HALVANE_FRAMES", c.text, 1);
    EXPECT_EQ(Host_FrameLimit(), c.expected);
    unsetenv("HALVANE_FRAMES");
}

INSTANTIATE_TEST_SUITE_P(Values, FrameLimit,
                         testing::Values(FrameLimitCase{nullptr, 0}, FrameLimitCase{"", 0}, FrameLimitCase{"12", 12},
                                         FrameLimitCase{"0", 0}, FrameLimitCase{"-3", 0}, FrameLimitCase{"7x", 0},
                                         FrameLimitCase{"99999999999999", 0}));

TEST(HomeFolder, PrefersHalvaneHomeThenXdg)
{
    setenv("HALVANE_HOME", "/tmp/h1", 1);
    setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(Host_HomeFolder(), "/tmp/h1");
    unsetenv("HALVANE_HOME");
    EXPECT_EQ(Host_HomeFolder(), "/tmp/xdg/halvane");
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
