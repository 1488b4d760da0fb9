// The pad slots over the host's input machine: enumeration and classification, the keyboard slot,
// hot-plugged XInput pads, configured controllers, suspension, the current pad and failing devices.
#include "host/input/dinput.h"
#include "host/input/xinput.h"
#include "input_test_support.h"

#include <cmath>

namespace
{

using input_test::InputTest;
using input_test::Log;

class InputDevices : public InputTest
{
};

TEST_F(InputDevices, WithoutControllersSlotZeroIsTheKeyboard)
{
    ASSERT_EQ(Start(), S_OK);
    EXPECT_EQ(Input_DeviceCount(), 0);
    EXPECT_EQ(Input_PadCount(), kPadSlotCount);
    HostInput_SetKey(input_test::kKeyA, true);
    Frame();
    EXPECT_EQ(Pad(0).slot, 0);
    EXPECT_EQ(Pad(0).deviceKind, kPadKindKeyboardMouse);
    EXPECT_EQ(Pad(0).buttons & kPadBitA, kPadBitA);
    EXPECT_EQ(Pad(0).pressure[0], 255);
    EXPECT_EQ(Input_CurrentPad(), &Pad(0));
    EXPECT_EQ(Log().kind, 1);
    EXPECT_EQ(Log().sensitivity, 4) << "the mouse sensitivity";
    EXPECT_EQ(Pad(1).buttons, 0u);
}

TEST_F(InputDevices, XInputPadPluggedInLaterIsFoundWithinAFrame)
{
    ASSERT_EQ(Start(), S_OK);
    Frame();
    HostInput_AttachPad(HostInput_Xbox360Pad(0));
    HostXInput_SetState(0, XINPUT_GAMEPAD{XINPUT_GAMEPAD_A, 0, 200, 0, 0, 0, 0});
    Frame();
    EXPECT_EQ(Input_DeviceCount(), 1);
    EXPECT_EQ(Input_SlotDevice(0)->code, kDeviceCodeXInputBase + 0);
    EXPECT_EQ(Pad(0).deviceKind, kPadKindXInput);
    EXPECT_EQ(Pad(0).buttons & (kPadBitA | kPadBitRightTrigger), kPadBitA | kPadBitRightTrigger);
    EXPECT_EQ(Pad(0).pressure[5], 200);
    EXPECT_EQ(Log().kind, 2);
    EXPECT_EQ(Log().sensitivity, 6) << "the shared XInput sensitivity";

    HostInput_SetKey(input_test::kKeyB, true);
    Frame();
    EXPECT_EQ(Pad(1).deviceKind, kPadKindKeyboardMouse) << "the keyboard moved to slot 1";
    EXPECT_EQ(Pad(1).buttons & kPadBitB, kPadBitB);
    EXPECT_EQ(Pad(0).capabilities, kPadCapVibration);
}

TEST_F(InputDevices, XInputSticksGoThroughTheDeadZone)
{
    HostInput_AttachPad(HostInput_Xbox360Pad(0));
    ASSERT_EQ(Start(), S_OK);
    ASSERT_EQ(Input_SlotDevice(0)->code, kDeviceCodeXInputBase);
    const std::int16_t at23 = static_cast<std::int16_t>(0.23f * 32767);
    HostXInput_SetState(0, XINPUT_GAMEPAD{0, 0, 0, at23, 0, 23170, 23170});
    Frame();
    EXPECT_EQ(Pad(0).leftX, 0.0f);
    EXPECT_NEAR(Pad(0).rightX, 0.7071f, 1e-3f);
    EXPECT_NEAR(Pad(0).rightY, -0.7071f, 1e-3f) << "XInput's Y points up; ours points down";
    HostXInput_SetState(0, XINPUT_GAMEPAD{0, 0, 0, 32767, -32768, 0, 0});
    Frame();
    EXPECT_NEAR(Pad(0).leftX, 0.7071f, 1e-3f);
    EXPECT_NEAR(Pad(0).leftY, 0.7071f, 1e-3f);
    EXPECT_TRUE(Pad(0).buttons & (1u << 17)) << "left stick down";
}

TEST_F(InputDevices, ControllersAreClassifiedByProduct)
{
    HostInput_AttachPad(HostInput_Xbox360Pad(0));
    HostInput_AttachPad(HostInput_Xbox360Pad(1, 0x0719));
    HostInput_AttachPad(HostInput_GenericPad(0x0925, 0x8888, u"Listed"));
    HostInput_AttachPad(HostInput_GenericPad(0x054C, 0x0268, u"PlayStation-type"));
    HostInput_AttachPad(HostInput_GenericPad(0x1234, 0x5678, u"Unlisted"));
    ASSERT_EQ(Start(), S_OK);
    ASSERT_EQ(Input_DeviceCount(), 5);
    const DeviceCode want[] = {1000, 1001, 3, 6, 0};
    for (int s = 0; s < 5; ++s)
        EXPECT_EQ(Input_SlotDevice(s)->code, want[s]) << s;
    EXPECT_EQ(Input_SlotDevice(0)->device, nullptr) << "XInput pads are not read through DirectInput";
    EXPECT_NE(Input_SlotDevice(2)->device, nullptr);
    EXPECT_EQ(Input_SlotDevice(2)->axisCount, 4);
    EXPECT_TRUE(Input_SlotProduct(4) == HostInput_ProductGuid(0x1234, 0x5678));
}

TEST_F(InputDevices, HatOfAProfileWithHatDrivesTheDpad)
{
    int id = HostInput_AttachPad(HostInput_GenericPad(0x0925, 0x8888, u"Hat pad"));
    ASSERT_EQ(Start(), S_OK);
    HostInput_SetPadHat(id, 0, 4500);
    HostInput_SetPadButton(id, 0, true); // profile 3: button 0 is Y
    Frame();
    EXPECT_EQ(Pad(0).buttons & 0xFFFFu, kPadBitDpadUp | kPadBitDpadRight | kPadBitY);
    EXPECT_EQ(Pad(0).deviceKind, kPadKindDirectInput);
}

TEST_F(InputDevices, UnreadableControllerHasNoPhantomDpad)
{
    int id = HostInput_AttachPad(HostInput_GenericPad(0x0925, 0x8888, u"Hat pad"));
    ASSERT_EQ(Start(), S_OK);
    HostInput_DetachPad(id); // unplugged, not yet re-enumerated: acquire fails
    Frame();
    EXPECT_EQ(Pad(0).buttons, 0u) << "a cleared joystick state has its hat centred";
}

TEST_F(InputDevices, SuspensionReleasesHeldButtonsAndReadsIdle)
{
    int id = HostInput_AttachPad(HostInput_GenericPad(0x1234, 0x0001, u"Pad"));
    ASSERT_EQ(Start(), S_OK);
    HostInput_SetPadButton(id, 1, true);
    HostInput_SetKey(input_test::kKeyA, true);
    Frame();
    ASSERT_EQ(Pad(0).buttons & kPadBitB, kPadBitB);
    ASSERT_EQ(Pad(1).buttons & kPadBitA, kPadBitA);
    EXPECT_FALSE(Input_SetSuspended(true));
    Frame();
    EXPECT_EQ(Pad(0).buttons, 0u);
    EXPECT_EQ(Pad(0).released & kPadBitB, kPadBitB) << "released on the first suspended frame";
    EXPECT_EQ(Pad(1).released & kPadBitA, kPadBitA);
    Frame();
    EXPECT_EQ(Pad(0).released, 0u);
    EXPECT_TRUE(Input_SetSuspended(false));
    Frame();
    EXPECT_EQ(Pad(0).pressed & kPadBitB, kPadBitB) << "still held: pressed again after the suspension";
}

TEST_F(InputDevices, DisabledKeyboardLeavesItsSlotIdle)
{
    ASSERT_EQ(Start(), S_OK);
    Input_SetKeyboardEnabled(false);
    HostInput_SetKey(input_test::kKeyA, true);
    Frame();
    EXPECT_EQ(Pad(0).buttons, 0u);
    Input_SetKeyboardEnabled(true);
    Frame();
    EXPECT_EQ(Pad(0).buttons & kPadBitA, kPadBitA);
}

TEST_F(InputDevices, HighestSlotWithANewPressBecomesCurrent)
{
    int id = HostInput_AttachPad(HostInput_GenericPad(0x1234, 0x0001, u"Pad"));
    ASSERT_EQ(Start(), S_OK);
    HostInput_SetPadButton(id, 0, true);
    HostInput_SetKey(input_test::kKeyA, true);
    Frame();
    EXPECT_EQ(Input_CurrentPad(), &Pad(1)) << "the keyboard slot follows the controllers";
    EXPECT_EQ(Log().kind, 1);
    HostInput_SetPadButton(id, 1, true);
    Frame();
    EXPECT_EQ(Input_CurrentPad(), &Pad(0));
    EXPECT_EQ(Log().kind, 2);
    Frame();
    EXPECT_EQ(Input_CurrentPad(), &Pad(0)) << "without a new press the current pad stays";
}

TEST_F(InputDevices, MoreThan32ControllersFillEverySlotAndLeaveNoKeyboardSlot)
{
    int ids[34];
    for (int i = 0; i < 34; ++i)
        ids[i] = HostInput_AttachPad(HostInput_GenericPad(0x1234, static_cast<std::uint16_t>(0x100 + i), u"Pad"));
    ASSERT_EQ(Start(), S_OK);
    EXPECT_EQ(Input_DeviceCount(), kPadSlotCount);
    EXPECT_TRUE(Input_SlotProduct(31) == HostInput_ProductGuid(0x1234, 0x100 + 31));
    HostInput_SetKey(input_test::kKeyA, true);
    Frame();
    for (int s = 0; s < kPadSlotCount; ++s)
        EXPECT_NE(Pad(s).deviceKind, kPadKindKeyboardMouse) << s;
    HostInput_SetPadButton(ids[33], 0, true); // the 34th controller has no slot
    Frame();
    EXPECT_EQ(Input_CurrentPad(), &Pad(0));
    Input_Reenumerate();
    EXPECT_EQ(Input_DeviceCount(), kPadSlotCount);
}

TEST_F(InputDevices, ControllersThatRefuseSetUpAreNotStored)
{
    const std::uint32_t failures[] = {kHostPadFailDataFormat, kHostPadFailCreate};
    for (std::uint32_t failure : failures)
    {
        HostInput_RemoveAllPads();
        HostPadDesc refusing = HostInput_GenericPad(0x1111, 0x0001, u"Refusing");
        refusing.failures = failure;
        HostInput_AttachPad(refusing);
        int good = HostInput_AttachPad(HostInput_GenericPad(0x2222, 0x0002, u"Good"));
        ASSERT_EQ(Start(), S_OK);
        ASSERT_EQ(Input_DeviceCount(), 1) << failure;
        EXPECT_TRUE(Input_SlotProduct(0) == HostInput_ProductGuid(0x2222, 0x0002));
        HostInput_SetPadButton(good, 0, true);
        Frame();
        EXPECT_EQ(Pad(0).buttons & kPadBitA, kPadBitA);
        Mouse_Destroy();
        Keyboard_Destroy();
        Input_Shutdown();
    }
}

TEST_F(InputDevices, RefusedCooperativeLevelOfTheLastControllerLeavesNoPads)
{
    HostPadDesc refusing = HostInput_GenericPad(0x1111, 0x0001, u"Refusing");
    refusing.failures = kHostPadFailCooperative;
    HostInput_AttachPad(HostInput_GenericPad(0x2222, 0x0002, u"Good"));
    HostInput_AttachPad(refusing);
    EXPECT_TRUE(FAILED(Start()));
    EXPECT_EQ(Input_Pads(), nullptr);
    EXPECT_EQ(Input_PadCount(), 0);
    EXPECT_EQ(Input_CurrentPad(), nullptr);
    EXPECT_FALSE(Input_IsInitialized());
    Frame(); // nothing to poll, nothing breaks
    Input_Reenumerate();
    EXPECT_EQ(Input_Pads(), nullptr);
}

TEST_F(InputDevices, MissingInterfaceFailsStartUpWithoutPads)
{
    HostInput_Script().failCreateInterface = true;
    EXPECT_TRUE(FAILED(Start()));
    EXPECT_EQ(Input_Pads(), nullptr);
    Frame();
    EXPECT_EQ(Keyboard_Get().device, nullptr);
}

TEST_F(InputDevices, ReenumerationFollowsRemovedControllers)
{
    int first = HostInput_AttachPad(HostInput_GenericPad(0x1111, 0x0001, u"First"));
    int second = HostInput_AttachPad(HostInput_GenericPad(0x2222, 0x0002, u"Second"));
    ASSERT_EQ(Start(), S_OK);
    ASSERT_EQ(Input_DeviceCount(), 2);
    HostInput_DetachPad(first);
    Input_Reenumerate();
    ASSERT_EQ(Input_DeviceCount(), 1);
    EXPECT_TRUE(Input_SlotProduct(0) == HostInput_ProductGuid(0x2222, 0x0002));
    HostInput_SetPadButton(second, 0, true);
    HostInput_SetKey(input_test::kKeyB, true);
    Frame();
    EXPECT_EQ(Pad(0).buttons & kPadBitA, kPadBitA);
    EXPECT_EQ(Pad(1).buttons & kPadBitB, kPadBitB) << "the keyboard slot follows the remaining controller";
}

TEST_F(InputDevices, KeyCodesOutsideTheKeyboardAreNeverPressed)
{
    config_.keyboard.keyId[0] = 300;
    config_.keyboard.keyId[1] = -5;
    config_.keyboard.keyId[4] = 0x7FFFFFFF;
    config_.keyboard.mouseId[0] = 9;
    config_.keyboard.mouseId[1] = -7;
    Input_SetConfig(&config_, true);
    ASSERT_EQ(Start(), S_OK);
    for (int k = 0; k < 256; ++k)
        HostInput_SetKey(k, true);
    for (int b = 0; b < 8; ++b)
        HostInput_SetMouseButton(b, true);
    Frame();
    // A and B have no usable key or mouse button; START (return) still works.
    EXPECT_EQ(Pad(0).buttons & (kPadBitA | kPadBitB), 0u);
    EXPECT_EQ(Pad(0).buttons & kPadBitStart, kPadBitStart);
    EXPECT_EQ(Pad(0).buttons & kPadBitX, kPadBitX) << "X is on the left mouse button";
}

TEST_F(InputDevices, ConfiguredControllerUsesItsAssignments)
{
    HostPadDesc desc = HostInput_GenericPad(0x1234, 0x9999, u"Configured");
    int id = HostInput_AttachPad(desc);
    PadMapping& mapping = config_.controllers.pads[0];
    mapping.productGuid = desc.product;
    mapping.sensitivity = 9;
    mapping.actions[0] = {5, 3};    // A on button 3
    mapping.actions[1] = {4, 9000}; // B on the hat pointing right
    mapping.actions[4] = {1, 1};    // UP on the Y axis
    mapping.actions[5] = {1, 1};    // DOWN on the Y axis too
    mapping.actions[16] = {2, 2};   // RLEFT on the Z rotation
    mapping.actions[18] = {4, 0};   // DUP on the hat pointing up
    mapping.actions[19] = {5, 0};   // DDOWN on a button: d-pad actions take hats only
    mapping.actions[2] = {5, 500};  // X on a button that does not exist
    mapping.actions[3] = {4, -1};   // Y on a negative hat position
    config_.controllers.padCount = 1;
    ASSERT_EQ(Start(), S_OK);

    HostInput_SetPadButton(id, 3, true);
    HostInput_SetPadButton(id, 0, true);
    HostInput_SetPadAxis(id, 1, 0.5f);
    HostInput_SetPadAxis(id, 5, -1.0f);
    Frame();
    EXPECT_EQ(Pad(0).buttons & 0xFFFFu, kPadBitA) << "only the configured button; no profile mapping";
    EXPECT_NEAR(Pad(0).leftY, 2.0f * Pad_AxisDeadZone(0.5f), 1e-3f) << "UP and DOWN both add the axis";
    EXPECT_NEAR(Pad(0).rightX, -1.0f, 1e-3f);
    EXPECT_EQ(Log().kind, 2);
    EXPECT_EQ(Log().sensitivity, 9);

    HostInput_SetPadAxis(id, 1, 1.0f);
    HostInput_SetPadHat(id, 0, 0);
    Frame();
    EXPECT_NEAR(Pad(0).leftY, 1.0f, 1e-6f) << "clamped";
    EXPECT_EQ(Pad(0).buttons & (kPadBitDpadUp | kPadBitB | kPadBitY), kPadBitDpadUp);
    HostInput_SetPadHat(id, 0, 9000);
    Frame();
    EXPECT_EQ(Pad(0).buttons & (kPadBitDpadUp | kPadBitB), kPadBitB);
}

TEST_F(InputDevices, TwoUnlistedControllersEachFindTheirOwnConfiguration)
{
    HostPadDesc first = HostInput_GenericPad(0x1111, 0x0001, u"First");
    HostPadDesc second = HostInput_GenericPad(0x2222, 0x0002, u"Second");
    int a = HostInput_AttachPad(first);
    int b = HostInput_AttachPad(second);
    config_.controllers.pads[0].productGuid = second.product;
    config_.controllers.pads[0].actions[3] = {5, 7}; // Y on button 7, for the second only
    config_.controllers.padCount = 1;
    ASSERT_EQ(Start(), S_OK);
    ASSERT_EQ(Input_SlotDevice(0)->code, 0);
    ASSERT_EQ(Input_SlotDevice(1)->code, 0);
    HostInput_SetPadButton(a, 7, true);
    HostInput_SetPadButton(b, 7, true);
    Frame();
    EXPECT_EQ(Pad(0).buttons & 0xFFFFu, kPadBitRightTrigger) << "profile 0: button 7 is the right trigger";
    EXPECT_EQ(Pad(1).buttons & 0xFFFFu, kPadBitY) << "its own configuration";
}

TEST_F(InputDevices, DecideAndCancelButtons)
{
    EXPECT_EQ(Input_DecideMask(), 1u);
    EXPECT_EQ(Input_CancelMask(), 2u);
    Input_SetDecideCancel(0, 1);
    EXPECT_EQ(Input_DecideIndex(), 1);
    EXPECT_EQ(Input_DecideMask(), 2u);
    EXPECT_EQ(Input_CancelMask(), 1u);
    Input_SetDecideCancel(40, -1); // refused
    EXPECT_EQ(Input_DecideMask(), 2u);
    EXPECT_EQ(Input_CancelIndex(), 0);
}

} // namespace
