// The input layer's program-wide record, shared by the device set-up, the poll and the keyboard
// and mouse code of this folder only.
#pragma once

#include "platform/input/input_devices.h"
#include "platform/input/keyboard_mouse.h"

namespace input_detail
{

struct InputDevices
{
    PadState* pads = nullptr;
    std::int32_t padCount = 0;
    PadState* current = nullptr;

    PadSlotDevice slots[kPadSlotCount];
    std::int32_t deviceCount = 0;
    std::int32_t xinputUserCounter = 0;
    std::int32_t padLibraryPortCounter = 0; // counted over the input layer's life
    ProductGuidEntry productGuids[kPadSlotCount] = {};
    std::int32_t productGuidCount = 0;

    bool suspended = false;
    bool keyboardEnabled = true;
    bool initialised = false;
    std::int32_t decideIndex = 0;
    std::uint32_t decideMask = 1;
    std::int32_t cancelIndex = 1;
    std::uint32_t cancelMask = 2;

    KeyboardAssignment assignment{};
    KeyboardRecord keyboard{};
    MouseRecord mouse{};
    bool keyboardHoldsInterface = false;
    bool mouseHoldsInterface = false;
    bool padsHoldInterface = false;
    std::int32_t mouseSensitivity = 0;
    bool mouseSensitivityRead = false;
    std::int32_t menuMotionCounter = 0;

    HWND window = nullptr;
    HINSTANCE instance = nullptr;
    DirectInput8* directInput = nullptr;
    std::int32_t directInputRefs = 0;
    const KeyConfig* config = nullptr;
    bool windowed = false;
    InputHooks hooks{};
};

InputDevices& Devices();
// Every slot back to unused (devices and effects must already be released).
void ClearSlots(InputDevices& d);
// Number of configured pad blocks that may be read: the count clamped to 0..32.
int UsableConfiguredPads(const KeyConfig& config);

} // namespace input_detail
