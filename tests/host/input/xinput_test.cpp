#include "host/input/input_machine.h"
#include "host/input/pad_library.h"
#include "host/input/xinput.h"

#include <gtest/gtest.h>

namespace
{

TEST(XInput, DefaultMachineHasUserZeroOnly)
{
    HostInput_Reset();
    XINPUT_STATE state{};
    EXPECT_EQ(XInputGetState(0, &state), ERROR_SUCCESS_XINPUT);
    for (std::uint32_t user : {1u, 2u, 3u})
        EXPECT_EQ(XInputGetState(user, &state), ERROR_DEVICE_NOT_CONNECTED) << user;
    EXPECT_EQ(XInputGetState(4, &state), ERROR_BAD_ARGUMENTS_XINPUT);
    EXPECT_EQ(XInputGetState(0, nullptr), ERROR_BAD_ARGUMENTS_XINPUT);
    XINPUT_CAPABILITIES caps{};
    EXPECT_EQ(XInputGetCapabilities(0, XINPUT_FLAG_GAMEPAD, &caps), ERROR_SUCCESS_XINPUT);
    EXPECT_EQ(caps.Type, XINPUT_DEVTYPE_GAMEPAD);
    EXPECT_EQ(XInputGetCapabilities(1, XINPUT_FLAG_GAMEPAD, &caps), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(XInputGetCapabilities(0, 0x80, &caps), ERROR_BAD_ARGUMENTS_XINPUT);
}

TEST(XInput, StateChangesAdvanceThePacketAndMotorsAreKept)
{
    HostInput_Reset();
    XINPUT_STATE before{}, after{};
    ASSERT_EQ(XInputGetState(0, &before), ERROR_SUCCESS_XINPUT);
    HostXInput_SetState(0, XINPUT_GAMEPAD{XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_DPAD_UP, 200, 0, -32768, 32767, 0, 0});
    ASSERT_EQ(XInputGetState(0, &after), ERROR_SUCCESS_XINPUT);
    EXPECT_NE(after.dwPacketNumber, before.dwPacketNumber);
    EXPECT_EQ(after.Gamepad.wButtons, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_DPAD_UP);
    EXPECT_EQ(after.Gamepad.bLeftTrigger, 200);
    EXPECT_EQ(after.Gamepad.sThumbLX, -32768);
    XINPUT_VIBRATION motors{32768, 16384};
    EXPECT_EQ(XInputSetState(0, &motors), ERROR_SUCCESS_XINPUT);
    EXPECT_EQ(HostXInput_Vibration(0).wLeftMotorSpeed, 32768);
    EXPECT_EQ(HostXInput_Vibration(0).wRightMotorSpeed, 16384);
    EXPECT_EQ(HostXInput_VibrationCalls(0), 1);
    EXPECT_EQ(XInputSetState(2, &motors), ERROR_DEVICE_NOT_CONNECTED);
}

TEST(XInput, PadPluggedInLaterAppearsAsItsUser)
{
    HostInput_Reset();
    HostInput_RemoveAllPads();
    XINPUT_STATE state{};
    EXPECT_EQ(XInputGetState(0, &state), ERROR_DEVICE_NOT_CONNECTED);
    HostInput_AttachPad(HostInput_Xbox360Pad(1));
    EXPECT_EQ(XInputGetState(1, &state), ERROR_SUCCESS_XINPUT);
    HostInput_Reset();
}

TEST(PadLibrary, IsAbsentOnThisHost)
{
    EXPECT_EQ(HostPadLibrary_Load("libpad.dll"), nullptr);
    EXPECT_NE(std::string(HostPadLibrary_LastError()), "");
    EXPECT_EQ(HostPadLibrary_Load(""), nullptr);
    EXPECT_EQ(HostPadLibrary_Load(nullptr), nullptr);
    EXPECT_EQ(HostPadLibrary_Resolve(nullptr, "cellPadInit"), nullptr);
    HostPadLibrary_Unload(nullptr);
}

} // namespace
