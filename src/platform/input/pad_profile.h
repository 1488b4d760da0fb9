// Built-in controller profiles, controller classification by product, device codes, and the
// mapping of a joystick state through a profile into a pad.
//
//   DeviceCode code = PadProduct_Classify(info.guidProduct, padLibraryLoaded, &xinputUser, &port);
//   if (DeviceCode_IsXInput(code)) ... read through XInput user DeviceCode_XInputUser(code)
//   Pad_MapProfile(pad, code, joystate);        // DirectInput controllers without a configuration
//
// Device codes: 0..10 a DirectInput controller with that profile (0 = none known), 1000 + n XInput
// user n, 2000 + p pad-library port p. Thread contract: main thread; the tables are constant.
#pragma once

#include "host/com/guid.h"
#include "host/input/dinput.h"
#include "platform/input/pad_state.h"

#include <cstdint>

using DeviceCode = std::int32_t;

inline constexpr DeviceCode kDeviceCodeXInputBase = 1000;
inline constexpr DeviceCode kDeviceCodePadLibraryBase = 2000;
inline constexpr int kPadProfileCount = 11;
inline constexpr int kPadProfileMaxButtons = 17;

// The PlayStation-type pad that the pad library serves when it loads (profile 6 otherwise).
inline constexpr std::uint16_t kPadLibraryVendor = 0x054C;
inline constexpr std::uint16_t kPadLibraryProduct = 0x0268;

struct PadProfile
{
    std::uint16_t vendor; // 0 for profile 0 (any other controller, and the keyboard)
    std::uint16_t product;
    std::int32_t buttonCount;
    std::uint8_t buttonBits[kPadProfileMaxButtons]; // target bit of DirectInput button n
    bool rightStickFromZ; // set: right X from Z, right Y from Z rotation; clear: the other way round
    bool hatDrivesDpad;   // the first point-of-view hat drives the d-pad
};

extern const PadProfile kPadProfiles[kPadProfileCount];

// A DirectInput product GUID: product id << 16 | vendor id in the first word, then the fixed suffix.
GUID PadProduct_Guid(std::uint16_t vendor, std::uint16_t product);
bool PadProduct_IsXInput(const GUID& product);
bool PadProduct_IsPadLibraryPad(const GUID& product);
// 1 + the index of the product among profiles 1..10, or 0 when it is not listed.
DeviceCode PadProduct_ProfileCode(const GUID& product);

bool DeviceCode_IsXInput(DeviceCode code);
std::int32_t DeviceCode_XInputUser(DeviceCode code);
bool DeviceCode_IsPadLibrary(DeviceCode code);
std::int32_t DeviceCode_PadLibraryPort(DeviceCode code);
bool DeviceCode_IsDirectInput(DeviceCode code);

// Buttons, sticks and (with the profile's hat flag) the d-pad of a joystick state, added to what the
// pad already holds. A profile outside 0..10 maps as profile 0.
void Pad_MapProfile(PadState* pad, std::int32_t profile, const DIJOYSTATE2& joystate);
// D-pad bits of a hat value (hundredths of a degree; 0 up, 9000 right ...); 0 when centred.
std::uint32_t Pad_HatBits(std::uint32_t hat);
// A joystick state with nothing held, sticks at 0 and every hat centred.
void Joystate_Clear(DIJOYSTATE2* joystate);
