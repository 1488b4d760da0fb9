// Keyboard and mouse through the exports: the key priority walk, held-button reports, focus.
#include "host/input/dinput.h"
#include "launcher_fixture.h"

#include <vector>

namespace
{

struct KeyCase
{
    const char* what;
    std::vector<int> held; // DirectInput key codes
    int expected;          // virtual-key code, -1 none
};

class KeyPriority : public Launcher, public testing::WithParamInterface<KeyCase>
{
};

TEST_P(KeyPriority, ReportsTheFirstKeyOfTheTableThatIsNotIgnored)
{
    StartInput();
    ASSERT_TRUE(CALL(_PollKeyboard)()); // acquires
    for (int dik : GetParam().held)
        HostInput_SetKey(dik, true);
    ASSERT_TRUE(CALL(_PollKeyboard)());
    EXPECT_EQ(CALL(_GetKeyboardPressed)(), GetParam().expected) << GetParam().what;
    EXPECT_EQ(CALL(_GetKeyboardPressed)(), GetParam().expected) << "the key stays until the next poll";
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyPriority,
    testing::Values(KeyCase{"nothing", {}, -1}, KeyCase{"A and S: A has the lower key code", {31, 30}, 65},
                    KeyCase{"F10 alone is ignored", {68}, -1}, KeyCase{"Home is ignored, Up is not", {199, 200}, 38},
                    KeyCase{"left Windows key has no code", {219}, 0}, KeyCase{"space", {57}, 32},
                    KeyCase{"every ignored key",
                            {68, 87, 88, 100, 101, 102, 69, 70, 210, 199, 58, 207, 201, 209, 211, 197, 223, 183},
                            -1},
                    KeyCase{"right control after an ignored key", {58, 157}, 163}));

TEST_F(Launcher, HeldMouseButtonIsReportedOnceAndArmedAgainByRelease)
{
    StartInput();
    ASSERT_TRUE(CALL(_PollMouse)()); // acquires
    EXPECT_EQ(CALL(_GetMouseButtonPressed)(), -1);
    HostInput_SetMouseButton(0, true);
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(CALL(_PollMouse)());
        seen.push_back(CALL(_GetMouseButtonPressed)());
    }
    EXPECT_EQ(seen, (std::vector<int>{0, -1, -1}));
    HostInput_SetMouseButton(0, false);
    ASSERT_TRUE(CALL(_PollMouse)());
    EXPECT_EQ(CALL(_GetMouseButtonPressed)(), -1);
    HostInput_SetMouseButton(0, true);
    ASSERT_TRUE(CALL(_PollMouse)());
    EXPECT_EQ(CALL(_GetMouseButtonPressed)(), 0);
}

TEST_F(Launcher, MousePressIsVisibleOnlyUntilTheNextPoll)
{
    StartInput();
    ASSERT_TRUE(CALL(_PollMouse)());
    HostInput_SetMouseButton(3, true);
    HostInput_SetMouseButton(5, true);
    ASSERT_TRUE(CALL(_PollMouse)());
    ASSERT_TRUE(CALL(_PollMouse)());
    EXPECT_EQ(CALL(_GetMouseButtonPressed)(), -1);
    HostInput_SetMouseButton(3, false);
    ASSERT_TRUE(CALL(_PollMouse)());
    EXPECT_EQ(CALL(_GetMouseButtonPressed)(), 5) << "the lowest held button changed";
}

TEST_F(Launcher, LosingTheForegroundFailsPollsUntilItReturns)
{
    StartInput();
    ASSERT_TRUE(CALL(_PollKeyboard)());
    HostInput_SetKey(30, true);
    HostInput_SetForeground(false);
    EXPECT_FALSE(CALL(_PollKeyboard)());
    EXPECT_FALSE(CALL(_PollMouse)());
    HostInput_SetForeground(true);
    EXPECT_TRUE(CALL(_PollKeyboard)()) << "the poll after regaining focus acquires";
    EXPECT_EQ(CALL(_GetKeyboardPressed)(), -1) << "and reports nothing";
    EXPECT_TRUE(CALL(_PollKeyboard)());
    EXPECT_EQ(CALL(_GetKeyboardPressed)(), 65);
}

struct InitFailure
{
    const char* what;
    bool HostInputScript::*flag;
    bool keyboardWorks;
};

class InitialiseFailure : public Launcher, public testing::WithParamInterface<InitFailure>
{
};

TEST_P(InitialiseFailure, StopsAtTheFirstStepThatFails)
{
    HostInput_Script().*(GetParam().flag) = true;
    EXPECT_FALSE(CALL(_InitialiseDirectInput)(nullptr, nullptr)) << GetParam().what;
    EXPECT_EQ(CALL(_PollKeyboard)() || CALL(_PollKeyboard)(), GetParam().keyboardWorks) << GetParam().what;
    EXPECT_FALSE(CALL(_PollMouse)()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Steps, InitialiseFailure,
                         testing::Values(InitFailure{"interface", &HostInputScript::failCreateInterface, false},
                                         InitFailure{"keyboard", &HostInputScript::failKeyboard, false},
                                         InitFailure{"pad enumeration", &HostInputScript::failEnumDevices, true},
                                         InitFailure{"mouse", &HostInputScript::failMouse, true}));

TEST_F(Launcher, SecondInitialisationReplacesTheDevices)
{
    StartInput();
    StartInput();
    ASSERT_TRUE(CALL(_PollKeyboard)());
    HostInput_SetKey(44, true);
    ASSERT_TRUE(CALL(_PollKeyboard)());
    EXPECT_EQ(CALL(_GetKeyboardPressed)(), 90);
}

struct TextCase
{
    int vk;
    const char* expected; // null: no text
    bool shift;
    bool capsLock;
};

class KeyText : public Launcher, public testing::WithParamInterface<TextCase>
{
};

TEST_P(KeyText, GivesTheCharacterOrTheKeyName)
{
    const TextCase& c = GetParam();
    if (c.shift)
        HostInput_SetKey(42, true);
    HostInput_SetToggle(20, c.capsLock);
    const char* text = CALL(_vk2asciiText)(c.vk);
    if (c.expected == nullptr)
    {
        EXPECT_EQ(text, nullptr) << c.vk;
    }
    else
    {
        ASSERT_NE(text, nullptr) << c.vk;
        EXPECT_STREQ(text, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KeyText,
                         testing::Values(TextCase{32, nullptr, false, false}, TextCase{65, "a", false, false},
                                         TextCase{65, "A", true, false}, TextCase{65, "A", false, true},
                                         TextCase{112, "F1", false, false}, TextCase{13, nullptr, false, false},
                                         TextCase{8, nullptr, false, false}, TextCase{9, nullptr, false, false},
                                         TextCase{38, "Up", false, false}, TextCase{36, "Home", false, false},
                                         TextCase{144, "Num Lock", false, false}, TextCase{49, "!", true, false},
                                         TextCase{160, "Shift", false, false}, TextCase{96, "0", false, false},
                                         TextCase{0, nullptr, false, false}, TextCase{-5, nullptr, false, false},
                                         TextCase{100000, nullptr, false, false}));

TEST_F(Launcher, ScanCodeToCharacterUnderTheCurrentLayout)
{
    EXPECT_EQ(CALL(scan2ascii)(30), 'a');
    EXPECT_EQ(CALL(scan2ascii)(2), '1');
    EXPECT_EQ(CALL(scan2ascii)(59), 0) << "F1 has no character";
    EXPECT_EQ(CALL(scan2ascii)(0xFFFF), 0);
    HostInput_Script().failKeyboardState = true;
    EXPECT_EQ(CALL(scan2ascii)(30), 0);
}

} // namespace
