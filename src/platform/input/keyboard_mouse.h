// The keyboard and the mouse, read through DirectInput and turned into a joystick state that goes
// through profile 0 like a controller, so the keyboard-and-mouse slot is one more pad.
//
//   Mouse_Create(); Keyboard_Create();          // start-up, after Input_Initialize
//   Mouse_ReadAll(); Keyboard_ReadAll();        // every frame, before Pad_PollAll
//   DIJOYSTATE2 js; Keyboard_BuildJoystate(&js);  // by the poll, for the keyboard-and-mouse slot
//   Keyboard_Destroy(); Mouse_Destroy();        // shutdown
//
// The keyboard assignment comes from the user's configuration: joystick buttons 0..16 take the keys
// and mouse buttons of A, B, X, Y, LB, RB, LT, RT, SELECT, START, SELECT, none, none, DUP, DDOWN,
// DLEFT, DRIGHT; eight keys drive the sticks (UP, DOWN, LEFT, RIGHT, RUP, RDOWN, RLEFT, RRIGHT). Key
// codes outside 0..255 and mouse buttons outside 0..7 are never pressed.
// Thread contract: main thread only.
#pragma once

#include "config/shared/key_config.h"
#include "core/result.h"
#include "host/input/dinput.h"

#include <cstdint>

inline constexpr int kKeyboardJoystickButtons = 17;
inline constexpr int kKeyboardStickKeys = 8;
inline constexpr std::int32_t kNoAssignment = -1;

// DirectInput key codes the keyboard mapping reads by itself.
inline constexpr int kDikEscape = 0x01;
inline constexpr int kDikReturn = 0x1C;
inline constexpr int kDikUp = 0xC8;
inline constexpr int kDikLeft = 0xCB;
inline constexpr int kDikRight = 0xCD;
inline constexpr int kDikDown = 0xD0;

// Mouse motion: the added offset and the clamp of the right-stick values it makes.
inline constexpr std::int32_t kMouseStickOffset = 2399;
inline constexpr std::int32_t kMouseMenuOffset = 1500;
inline constexpr std::int32_t kMouseStickLimit = 9200;
inline constexpr std::int32_t kMouseMenuFrames = 6; // menus take mouse motion one frame in six

struct KeyboardAssignment
{
    std::int32_t buttonKeys[kKeyboardJoystickButtons];  // DirectInput key codes
    std::int32_t buttonMouse[kKeyboardJoystickButtons]; // mouse buttons 0..7, -1 none
    std::int32_t stickKeys[kKeyboardStickKeys];         // up, down, left, right, then the right stick
};

struct KeyboardRecord
{
    std::uint8_t keys[256]; // DirectInput keyboard state: bit 7 = down
    DirectInputDevice8* device;
};

struct MouseRecord
{
    std::int16_t motionX, motionY, wheel; // this frame
    std::uint16_t buttons;                // bit k+1 = mouse button k
    std::uint16_t pressed;
    std::uint16_t released;
    std::uint16_t previous;
    DirectInputDevice8* device;
};

// A virtual-key code and its DirectInput key code.
struct VirtualKeyScan
{
    std::uint8_t virtualKey;
    std::uint8_t scanCode;
};
extern const VirtualKeyScan kVirtualKeyScanTable[];
extern const int kVirtualKeyScanCount;

// Each takes a reference of the shared interface and opens the first attached device of its class.
// A failure leaves the record without a device (it then reads as nothing held).
HRESULT Keyboard_Create();
HRESULT Mouse_Create();
void Keyboard_ReadAll();
void Mouse_ReadAll();
void Keyboard_Destroy();
void Mouse_Destroy();
const KeyboardRecord& Keyboard_Get();
const MouseRecord& Mouse_Get();

// The DirectInput key code of a virtual key, 0 when the key has none (or lies outside 0..255).
std::int32_t VirtualKey_ToScanCode(std::int32_t virtualKey);
// 1 when the virtual key is down in a 256-byte DirectInput keyboard state, else 0.
std::int32_t Keyboard_IsKeyDown(std::int32_t virtualKey, const std::uint8_t* keyState);

// The keyboard assignment from the configuration (all unassigned when it is null).
void KeyboardAssignment_FromConfig(const KeyConfig* config, KeyboardAssignment* out);
// The keyboard-and-mouse joystick state of this frame (axes -10000..10000, buttons 0 or 255).
void Keyboard_BuildJoystate(DIJOYSTATE2* joystate);
// Mouse motion as right-stick values: scaled by the mouse sensitivity, pushed away from 0 by the
// offset, clamped to -9200..9200; in menu input mode only one frame in six passes.
void Mouse_ToStick(std::int32_t dx, std::int32_t dy, std::int32_t* x, std::int32_t* y);
