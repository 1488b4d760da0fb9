// XInput-shaped pads (up to four users), with vibration. The pads come from the input machine
// (host/input/input_machine.h): an attached controller whose description names an XInput user.
//
//   XINPUT_STATE state{};
//   if (XInputGetState(0, &state) == ERROR_SUCCESS) ... state.Gamepad.wButtons & XINPUT_GAMEPAD_A
//   XINPUT_VIBRATION motors{32768, 0};
//   XInputSetState(0, &motors);
//
// Thread contract: any thread.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t ERROR_SUCCESS_XINPUT = 0;
inline constexpr std::uint32_t ERROR_DEVICE_NOT_CONNECTED = 1167;
inline constexpr std::uint32_t ERROR_BAD_ARGUMENTS_XINPUT = 160;
inline constexpr std::uint32_t XUSER_MAX_COUNT = 4;
inline constexpr std::uint32_t XINPUT_FLAG_GAMEPAD = 0x1;
inline constexpr std::uint8_t XINPUT_DEVTYPE_GAMEPAD = 0x1;
inline constexpr std::uint8_t XINPUT_DEVSUBTYPE_GAMEPAD = 0x1;
inline constexpr std::uint16_t XINPUT_CAPS_FFB_SUPPORTED = 0x1;

inline constexpr std::uint16_t XINPUT_GAMEPAD_DPAD_UP = 0x0001;
inline constexpr std::uint16_t XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
inline constexpr std::uint16_t XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
inline constexpr std::uint16_t XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
inline constexpr std::uint16_t XINPUT_GAMEPAD_START = 0x0010;
inline constexpr std::uint16_t XINPUT_GAMEPAD_BACK = 0x0020;
inline constexpr std::uint16_t XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
inline constexpr std::uint16_t XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
inline constexpr std::uint16_t XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
inline constexpr std::uint16_t XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
inline constexpr std::uint16_t XINPUT_GAMEPAD_A = 0x1000;
inline constexpr std::uint16_t XINPUT_GAMEPAD_B = 0x2000;
inline constexpr std::uint16_t XINPUT_GAMEPAD_X = 0x4000;
inline constexpr std::uint16_t XINPUT_GAMEPAD_Y = 0x8000;

struct XINPUT_GAMEPAD
{
    std::uint16_t wButtons;
    std::uint8_t bLeftTrigger;
    std::uint8_t bRightTrigger;
    std::int16_t sThumbLX;
    std::int16_t sThumbLY;
    std::int16_t sThumbRX;
    std::int16_t sThumbRY;
};
static_assert(sizeof(XINPUT_GAMEPAD) == 12);

struct XINPUT_STATE
{
    std::uint32_t dwPacketNumber; // changes whenever the state changes
    XINPUT_GAMEPAD Gamepad;
};

struct XINPUT_VIBRATION
{
    std::uint16_t wLeftMotorSpeed;  // the large motor
    std::uint16_t wRightMotorSpeed; // the small motor
};

struct XINPUT_CAPABILITIES
{
    std::uint8_t Type;
    std::uint8_t SubType;
    std::uint16_t Flags;
    XINPUT_GAMEPAD Gamepad;
    XINPUT_VIBRATION Vibration;
};

// ERROR_SUCCESS_XINPUT, ERROR_DEVICE_NOT_CONNECTED for a user without a pad,
// ERROR_BAD_ARGUMENTS_XINPUT for a user outside 0..3 or a null pointer.
std::uint32_t XInputGetState(std::uint32_t user, XINPUT_STATE* state);
std::uint32_t XInputSetState(std::uint32_t user, XINPUT_VIBRATION* vibration);
// Only XINPUT_FLAG_GAMEPAD (or 0) is accepted as flags.
std::uint32_t XInputGetCapabilities(std::uint32_t user, std::uint32_t flags, XINPUT_CAPABILITIES* caps);

// Test side: the state an XInput user reports and the motors it was last given.
void HostXInput_SetState(int user, const XINPUT_GAMEPAD& gamepad);
XINPUT_VIBRATION HostXInput_Vibration(int user);
int HostXInput_VibrationCalls(int user);
