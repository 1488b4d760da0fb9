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

struct KeyPressCase
{
    const char* text;
    std::vector<HostKeyPress> expected; // empty with valid = false: refused
    bool valid;
};

class KeyPresses : public testing::TestWithParam<KeyPressCase>
{
};

TEST_P(KeyPresses, ReadsNamedKeysAtFramesAndRefusesAnythingElse)
{
    const KeyPressCase& c = GetParam();
    setenv("HALVANE_PRESS", c.text, 1);
    const std::vector<HostKeyPress> presses = Host_KeyPresses();
    ASSERT_EQ(presses.size(), c.expected.size()) << c.text;
    for (std::size_t i = 0; i < presses.size(); ++i)
    {
        EXPECT_EQ(presses[i].frame, c.expected[i].frame) << c.text << " item " << i;
        EXPECT_EQ(presses[i].dik, c.expected[i].dik) << c.text << " item " << i;
    }
    if (c.valid)
        EXPECT_EQ(Host_SettingsProblem(), "") << c.text;
    else
        EXPECT_EQ(Host_SettingsProblem().rfind(std::string("HALVANE_PRESS=\"") + c.text + "\" is not a list", 0), 0u)
            << c.text << ": " << Host_SettingsProblem();
    unsetenv("HALVANE_PRESS");
}

INSTANTIATE_TEST_SUITE_P(
    Values, KeyPresses,
    testing::Values(
        KeyPressCase{"", {}, true}, KeyPressCase{"F9@800,F10@900,F12@1", {{800, 0x43}, {900, 0x44}, {1, 0x58}}, true},
        KeyPressCase{"F1@3,F11@4", {{3, 0x3B}, {4, 0x57}}, true},
        KeyPressCase{"Up@1,Down@2,Left@3,Right@4", {{1, 0xC8}, {2, 0xD0}, {3, 0xCB}, {4, 0xCD}}, true},
        KeyPressCase{
            "Return@5,Enter@6,Escape@7,Esc@8,Space@9", {{5, 0x1C}, {6, 0x1C}, {7, 0x01}, {8, 0x01}, {9, 0x39}}, true},
        KeyPressCase{"up@1,RETURN@2,y@3,f9@4", {{1, 0xC8}, {2, 0x1C}, {3, 0x15}, {4, 0x43}}, true},
        KeyPressCase{"A@1,Z@2,Y@3,0@4,9@5,Tab@6,Backspace@7,PageDown@8",
                     {{1, 0x1E}, {2, 0x2C}, {3, 0x15}, {4, 0x0B}, {5, 0x0A}, {6, 0x0F}, {7, 0x0E}, {8, 0xD1}},
                     true},
        KeyPressCase{"F9", {}, false}, KeyPressCase{"F9@", {}, false}, KeyPressCase{"F13@5", {}, false},
        KeyPressCase{"F0@5", {}, false}, KeyPressCase{"F9@0", {}, false}, KeyPressCase{"F9@-4", {}, false},
        KeyPressCase{"F9@5,", {}, false}, KeyPressCase{"G9@5", {}, false}, KeyPressCase{"F9@5;F10@6", {}, false},
        KeyPressCase{" F9@5", {}, false}, KeyPressCase{"Up @5", {}, false}, KeyPressCase{"@5", {}, false},
        KeyPressCase{"Upp@5", {}, false}, KeyPressCase{"Return@5,Escape", {}, false},
        KeyPressCase{"Space@+5", {}, false}, KeyPressCase{"Down@99999999999", {}, false},
        KeyPressCase{"Up@5x", {}, false}, KeyPressCase{"Up@@5", {}, false}, KeyPressCase{"AA@5", {}, false}));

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
