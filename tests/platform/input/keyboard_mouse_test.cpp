// The keyboard and mouse as a pad: key and mouse assignments, mouse motion on the right stick, the
// menu input mode, and the virtual-key table.
#include "host/input/dinput.h"
#include "input_test_support.h"

#include <cmath>
#include <vector>

namespace
{

using input_test::InputTest;
using input_test::Log;

class KeyboardMouse : public InputTest
{
};

TEST_F(KeyboardMouse, MouseMotionBecomesRightStickValues)
{
    const struct
    {
        std::int32_t dx;
        std::int32_t want;
    } cases[] = {
        {0, 0},        // no motion stays centred
        {1, 4 + 2399}, // pushed past the dead zone
        {-1, -(4 + 2399)},
        {1000, 4000 + 2399},
        {2000, 9200}, // clamped
        {-70000, -9200},
    };
    for (const auto& c : cases)
    {
        std::int32_t x = 1;
        std::int32_t y = 1;
        Mouse_ToStick(c.dx, 0, &x, &y);
        EXPECT_EQ(x, c.want) << c.dx;
        EXPECT_EQ(y, 0);
    }
}

TEST_F(KeyboardMouse, MenusTakeMouseMotionOneFrameInSix)
{
    Log().menuMode = true;
    std::vector<std::int32_t> seen;
    for (int frame = 0; frame < 12; ++frame)
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        Mouse_ToStick(10, -10, &x, &y);
        seen.push_back(x);
        if (x != 0)
        {
            EXPECT_EQ(y, -(40 + 1500));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1540, 0, 0, 0, 0, 0, 1540, 0, 0, 0, 0, 0}));
}

TEST_F(KeyboardMouse, MouseMovesTheRightStickOfTheKeyboardSlot)
{
    ASSERT_EQ(Start(), S_OK);
    HostInput_MoveMouse(1000, -600, 0);
    Frame();
    // 1000 x 4 + 2399 and -(600 x 4 + 2399), then the radial dead zone.
    float x = 0.6399f;
    float y = -0.4799f;
    Pad_RadialDeadZone(&x, &y);
    EXPECT_NEAR(Pad(0).rightX, x, 1e-3f);
    EXPECT_NEAR(Pad(0).rightY, y, 1e-3f);
    EXPECT_EQ(Pad(0).leftX, 0.0f);
    Frame();
    EXPECT_EQ(Pad(0).rightX, 0.0f) << "motion is per frame";
}

TEST_F(KeyboardMouse, StickKeysAndSteeringWhileAIsHeld)
{
    ASSERT_EQ(Start(), S_OK);
    HostInput_SetKey(input_test::kKeyUp, true);
    HostInput_SetKey(input_test::kKeyDown, true); // up wins
    HostInput_SetKey(input_test::kKeyLeft, true);
    Frame();
    EXPECT_NEAR(Pad(0).leftY, -1.0f / std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(Pad(0).leftX, -1.0f / std::sqrt(2.0f), 1e-4f);
    EXPECT_TRUE(Pad(0).buttons & (1u << 16));

    HostInput_SetKey(input_test::kKeyUp, false);
    HostInput_SetKey(input_test::kKeyDown, false);
    HostInput_SetKey(input_test::kKeyLeft, false);
    HostInput_SetKey(input_test::kKeyA, true);
    HostInput_MoveMouse(1000, 0, 0);
    Frame();
    EXPECT_GT(Pad(0).leftX, 0.5f) << "the mouse steers while A is held";
    Log().inCover = true;
    HostInput_MoveMouse(1000, 0, 0);
    Frame();
    EXPECT_EQ(Pad(0).leftX, 0.0f) << "not in cover";
    EXPECT_GT(Log().cursorClears, 0);
}

TEST_F(KeyboardMouse, EscapeIsStartOutsideMenusAndCancelInMenus)
{
    ASSERT_EQ(Start(), S_OK);
    HostInput_SetKey(kDikEscape, true);
    Frame();
    EXPECT_EQ(Pad(0).buttons & (kPadBitStart | kPadBitB), kPadBitStart);
    HostInput_SetKey(kDikEscape, false);
    Frame();

    Log().menuMode = true;
    HostInput_SetKey(kDikEscape, true);
    HostInput_SetKey(input_test::kKeyA, true);
    Frame();
    EXPECT_EQ(Pad(0).buttons & (kPadBitStart | kPadBitA | kPadBitB), kPadBitB) << "cancel wins over decide";

    HostInput_SetKey(kDikReturn, true);
    Frame();
    EXPECT_EQ(Pad(0).buttons & (kPadBitA | kPadBitB), kPadBitA) << "Enter decides and ends the menu keys";
}

TEST_F(KeyboardMouse, MenuModeArrowsAndClicks)
{
    ASSERT_EQ(Start(), S_OK);
    Log().menuMode = true;
    HostInput_SetKey(kDikDown, true);
    HostInput_SetKey(kDikRight, true);
    HostInput_SetMouseButton(1, true);
    Frame();
    EXPECT_GT(Pad(0).leftY, 0.7f);
    EXPECT_GT(Pad(0).leftX, 0.7f);
    EXPECT_EQ(Pad(0).buttons & (kPadBitA | kPadBitB), kPadBitB) << "a new right click cancels";
    Frame();
    EXPECT_EQ(Pad(0).buttons & kPadBitB, 0u) << "only a newly pressed mouse button counts";
    HostInput_SetMouseButton(0, true);
    Frame();
    EXPECT_EQ(Pad(0).buttons & (kPadBitA | kPadBitX), kPadBitA | kPadBitX) << "left click: decide, and X by assignment";
}

TEST_F(KeyboardMouse, MouseButtonsKeepTheirValueWhenTheMouseCannotBeRead)
{
    Input_SetConfig(&config_, false); // full screen: the mouse is foreground-exclusive
    ASSERT_EQ(Start(), S_OK);
    HostInput_SetMouseButton(0, true);
    Frame();
    EXPECT_EQ(Mouse_Get().buttons, 0x2);
    EXPECT_EQ(Mouse_Get().pressed, 0x2);
    HostInput_SetForeground(false);
    HostInput_SetMouseButton(0, false);
    Frame();
    EXPECT_EQ(Mouse_Get().buttons, 0x2) << "last value kept";
    EXPECT_EQ(Mouse_Get().pressed, 0) << "but not pressed a second time";
    HostInput_SetForeground(true);
    Frame();
    EXPECT_EQ(Mouse_Get().buttons, 0);
    EXPECT_EQ(Mouse_Get().released, 0x2);
}

TEST_F(KeyboardMouse, VirtualKeysReadTheirDirectInputCodes)
{
    std::uint8_t keys[256] = {};
    keys[0x1E] = 0x80; // A
    keys[0xC8] = 0x80; // up arrow
    keys[0x2A] = 0x80; // left shift
    const struct
    {
        std::int32_t vk;
        std::int32_t down;
    } cases[] = {{0x41, 1}, {0x26, 1}, {0x10, 1}, {0xA0, 1}, {0xA1, 0}, {0x42, 0}, {0x07, 0}, {300, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Keyboard_IsKeyDown(c.vk, keys), c.down) << c.vk;
    EXPECT_EQ(VirtualKey_ToScanCode(0x1B), 0x01);
    EXPECT_EQ(VirtualKey_ToScanCode(0x0D), 0x1C);
    EXPECT_EQ(VirtualKey_ToScanCode(0x2E), 0xD3);
    EXPECT_EQ(Keyboard_IsKeyDown(0x41, nullptr), 0);
    // Every virtual key appears once.
    for (int i = 0; i < kVirtualKeyScanCount; ++i)
        for (int j = i + 1; j < kVirtualKeyScanCount; ++j)
            EXPECT_NE(kVirtualKeyScanTable[i].virtualKey, kVirtualKeyScanTable[j].virtualKey) << i << " " << j;
}

TEST_F(KeyboardMouse, WithoutConfigurationNothingIsAssigned)
{
    Input_SetConfig(nullptr, true);
    ASSERT_EQ(Start(), S_OK);
    for (int k = 1; k < 256; ++k)
        if (k != kDikEscape)
            HostInput_SetKey(k, true);
    HostInput_MoveMouse(500, 500, 0);
    Frame();
    EXPECT_EQ(Pad(0).buttons, 0u);
    EXPECT_EQ(Pad(0).rightX, 0.0f) << "no sensitivity: the mouse does not move the stick";
}

} // namespace
