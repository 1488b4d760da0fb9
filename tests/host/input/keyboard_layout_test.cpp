#include "host/input/input_machine.h"
#include "host/input/keyboard_layout.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

TEST(KeyboardLayout, VirtualKeysAndScanCodesMapBothWays)
{
    HKL us = GetKeyboardLayout(0);
    struct Case
    {
        std::uint32_t vk, scanEx;
    } cases[] = {{65, 0x1E},  {27, 0x01},    {112, 0x3B}, {38, 0xE048},  {36, 0xE047}, {160, 0x2A},
                 {161, 0x36}, {163, 0xE01D}, {96, 0x52},  {144, 0xE045}, {13, 0x1C},   {91, 0xE05B}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(MapVirtualKeyExW(c.vk, MAPVK_VK_TO_VSC_EX, us), c.scanEx) << c.vk;
        EXPECT_EQ(MapVirtualKeyExW(c.vk, MAPVK_VK_TO_VSC, us), c.scanEx & 0xFF) << c.vk;
    }
    EXPECT_EQ(MapVirtualKeyExW(0x2A, MAPVK_VSC_TO_VK, us), 16u) << "generic shift";
    EXPECT_EQ(MapVirtualKeyExW(0x2A, MAPVK_VSC_TO_VK_EX, us), 160u);
    EXPECT_EQ(MapVirtualKeyExW(0xE048, MAPVK_VSC_TO_VK, us), 38u);
    EXPECT_EQ(MapVirtualKeyExW(0x1E, MAPVK_VSC_TO_VK, us), 65u);
    EXPECT_EQ(MapVirtualKeyExW(65, MAPVK_VK_TO_CHAR, us), static_cast<std::uint32_t>('A'));
    EXPECT_EQ(MapVirtualKeyExW(999, MAPVK_VK_TO_VSC, us), 0u);
    EXPECT_EQ(MapVirtualKeyExW(65, MAPVK_VK_TO_VSC, 0x12345678), 0u) << "unknown layout";
}

TEST(KeyboardLayout, TranslationFollowsShiftCapsAndControl)
{
    std::uint8_t state[256] = {};
    std::uint16_t out[2] = {};
    HKL us = GetKeyboardLayout(0);
    EXPECT_EQ(ToAsciiEx('Q', 0x10, state, out, 0, us), 1);
    EXPECT_EQ(out[0], 'q');
    state[16] = 0x80;
    EXPECT_EQ(ToAsciiEx('2', 0x03, state, out, 0, us), 1);
    EXPECT_EQ(out[0], '@');
    state[20] = 0x01; // caps lock with shift: lower case again
    EXPECT_EQ(ToAsciiEx('Q', 0x10, state, out, 0, us), 1);
    EXPECT_EQ(out[0], 'q');
    state[16] = 0;
    state[17] = 0x80;
    EXPECT_EQ(ToAsciiEx('C', 0x2E, state, out, 0, us), 1);
    EXPECT_EQ(out[0], 3) << "control-C";
    state[17] = 0;
    EXPECT_EQ(ToAsciiEx(112, 0x3B, state, out, 0, us), 0) << "F1 has no character";
    EXPECT_EQ(ToAsciiEx(300, 0, state, out, 0, us), 0);
}

TEST(KeyboardLayout, KeyNames)
{
    char name[64];
    struct Case
    {
        std::int32_t word;
        const char* expected;
    } cases[] = {{0x3B << 16, "F1"},
                 {0x1E << 16, "A"},
                 {0x39 << 16, "Space"},
                 {0x48 << 16, "Num 8"},
                 {(0x48 << 16) | (1 << 24), "Up"},
                 {(0x45 << 16) | (1 << 24), "Num Lock"},
                 {0x45 << 16, "Pause"},
                 {0x0C << 16, "-"},
                 {0x7F << 16, ""}};
    for (const auto& c : cases)
    {
        int n = GetKeyNameTextA(c.word, name, sizeof name);
        EXPECT_STREQ(name, c.expected) << std::hex << c.word;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
    }
    EXPECT_EQ(GetKeyNameTextA(0x39 << 16, name, 3), 2);
    EXPECT_STREQ(name, "Sp") << "cut to the buffer";
}

TEST(KeyboardLayout, ThreadStateFollowsTheHeldKeysAndToggles)
{
    HostInput_Reset();
    HostInput_SetKey(54, true);  // right shift
    HostInput_SetKey(200, true); // up (extended)
    HostInput_SetToggle(144, true);
    std::uint8_t state[256];
    ASSERT_TRUE(GetKeyboardState(state));
    EXPECT_EQ(state[161], 0x80);
    EXPECT_EQ(state[16], 0x80);
    EXPECT_EQ(state[38], 0x80);
    EXPECT_EQ(state[144], 0x01);
    EXPECT_EQ(state[65], 0);
    HostInput_Script().failKeyboardState = true;
    EXPECT_FALSE(GetKeyboardState(state));
    HostInput_Reset();
}

} // namespace
