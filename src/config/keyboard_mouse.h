// Keyboard and mouse of the configuration library: the DirectInput interface, the two devices and
// what the last polls saw. The exports (_InitialiseDirectInput, _PollKeyboard, ...) are in
// config/launcher_api.h.
//
//   _InitialiseDirectInput(instance, window);   // interface, keyboard, pads, mouse
//   if (_PollKeyboard()) vk = _GetKeyboardPressed();   // -1 none, 0 a key without a virtual-key code
//
// Thread contract: the launcher's thread only.
#pragma once

#include <cstdint>

class DirectInput8;

// DirectInput key code -> Windows virtual-key code, in ascending key-code order (0: no code).
struct KeyToVirtualKeyRow
{
    std::uint8_t dik;
    std::uint8_t vk;
};
extern const KeyToVirtualKeyRow kKeyToVirtualKey[144];
// Virtual-key codes the keyboard poll never reports.
extern const std::uint8_t kIgnoredKeys[18];

// The interface created by _InitialiseDirectInput (null before).
DirectInput8* ConfigInput_Interface();

// Reads the keyboard; false without a device or when the device cannot be acquired.
bool Keyboard_Poll();
bool Mouse_Poll();

// Releases the devices and the interface (library unload).
void ConfigInput_Shutdown();
