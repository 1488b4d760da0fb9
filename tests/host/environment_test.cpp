#include "host/environment.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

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

TEST(SettingsProblem, NamesAFrameLimitThatIsSetButUnusable)
{
    unsetenv("HALVANE_FRAMES");
    EXPECT_EQ(Host_SettingsProblem(), "");
    setenv("HALVANE_FRAMES", "25", 1);
    EXPECT_EQ(Host_SettingsProblem(), "");
    for (const char* text : {"", "0", "-1", "abc", "1e20", "99999999999", " 5", "5 "})
    {
        setenv("HALVANE_FRAMES", text, 1);
        EXPECT_EQ(Host_SettingsProblem().rfind(std::string("HALVANE_FRAMES=\"") + text + "\" is not a whole number", 0),
                  0u)
            << "\"" << text << "\": " << Host_SettingsProblem();
    }
    unsetenv("HALVANE_FRAMES");
}

TEST(KeyPresses, ReadsFunctionKeysAtFramesAndRefusesAnythingElse)
{
    setenv("HALVANE_PRESS", "F9@800,F10@900,F12@1", 1);
    const std::vector<HostKeyPress> presses = Host_KeyPresses();
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].frame, 800);
    EXPECT_EQ(presses[0].dik, 0x43);
    EXPECT_EQ(presses[1].dik, 0x44);
    EXPECT_EQ(presses[2].frame, 1);
    EXPECT_EQ(presses[2].dik, 0x58);
    EXPECT_EQ(Host_SettingsProblem(), "");
    setenv("HALVANE_PRESS", "", 1);
    EXPECT_TRUE(Host_KeyPresses().empty());
    EXPECT_EQ(Host_SettingsProblem(), "") << "set but empty: no presses";
    for (const char* text : {"F9", "F9@", "F13@5", "F0@5", "F9@0", "F9@-4", "F9@5,", "G9@5", "F9@5;F10@6", " F9@5"})
    {
        setenv("HALVANE_PRESS", text, 1);
        EXPECT_TRUE(Host_KeyPresses().empty()) << text;
        EXPECT_EQ(Host_SettingsProblem().rfind(std::string("HALVANE_PRESS=\"") + text + "\"", 0), 0u) << text;
    }
    unsetenv("HALVANE_PRESS");
    EXPECT_TRUE(Host_KeyPresses().empty());
}

TEST(HomeFolder, PrefersHalvaneHomeThenXdg)
{
    setenv("HALVANE_HOME", "/tmp/h1", 1);
    setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(Host_HomeFolder(), "/tmp/h1");
    unsetenv("HALVANE_HOME");
    EXPECT_EQ(Host_HomeFolder(), "/tmp/xdg/halvane");
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace
