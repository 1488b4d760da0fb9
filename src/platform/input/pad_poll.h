// The per-frame poll of the 32 pad slots: each device's state read through its route (XInput, the
// pad library, DirectInput with a configured assignment or a built-in profile, the keyboard and
// mouse), the current pad chosen, the platform state told which kind of device is in use, and the
// current pad's motor requests sent to its device.
//
//   Mouse_ReadAll(); Keyboard_ReadAll();
//   Pad_PollAll();                              // once per frame, main thread
//   PadState* pad = Input_CurrentPad();
//
// The poll allocates nothing. A pad whose device cannot be read reads as idle for that frame.
// Thread contract: main thread only (the frame and the window procedure).
#pragma once

#include "host/input/dinput.h"
#include "platform/input/pad_state.h"

#include <cstdint>

void Pad_PollAll();

// 0x100 when the slot's device can vibrate (force feedback); 0 beyond the device count.
std::uint32_t PadDevice_Caps(std::int32_t slot);
// Acquires and reads a DirectInput controller into the joystick state (left cleared on failure);
// for the slot just after the last controller (below 4), looks for an XInput pad plugged in since.
void PadDevice_Poll(std::int32_t slot, DIJOYSTATE2* joystate);
// The slot's device into the pad (nothing while input is suspended), then the keyboard and mouse
// when this is their slot and the keyboard is enabled.
void PadDevice_Read(PadState* pad, std::int32_t slot, DIJOYSTATE2* joystate);
// A DirectInput controller: through every configured pad whose product matches the slot's, or
// through the built-in profile of its code when none does.
void Pad_ReadDirectInput(PadState* pad, std::int32_t slot, const DIJOYSTATE2& joystate);
// Sends the pad's motor requests to its device when they changed (XInput also re-sends at half
// strength after 3 seconds without a change).
void Pad_ApplyVibration(PadState* pad);
