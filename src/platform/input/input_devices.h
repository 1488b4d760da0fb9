// Input devices: the 32 pad slots, controller enumeration and set-up (XInput pads, pad-library pads
// and DirectInput controllers), the shared DirectInput interface and the global input flags.
//
// Start-up, after the main window exists (the shell passes what the higher layers own):
//   Input_SetWindow(window); Input_SetInstance(instance);
//   Input_SetConfig(&keyConfig, windowed);      // key, mouse and pad assignments; the window option
//   Input_SetHooks(hooks);                      // platform state: cover, menu mode, device reports
//   Input_Initialize();                         // pads, then Mouse_Create(), Keyboard_Create()
// Each frame (main thread, before the input manager's update):
//   Input_SetSuspended(overlayShown || !windowActive);
//   Mouse_ReadAll(); Keyboard_ReadAll(); Pad_PollAll();       (keyboard_mouse.h, pad_poll.h)
//   PadState* pad = Input_CurrentPad();
// Device arrival or removal: Input_Reenumerate(). Shutdown: Mouse_Destroy(), Keyboard_Destroy(),
// Input_Shutdown().
//
// Slots 0..deviceCount-1 hold controllers in enumeration order; the slot just after the last one is
// the keyboard-and-mouse slot (none when 32 controllers fill every slot).
// Thread contract: main thread only (the frame, the window procedure, start-up and shutdown).
#pragma once

#include "config/shared/key_config.h"
#include "core/result.h"
#include "host/input/dinput.h"
#include "host/window/window_types.h"
#include "platform/input/pad_profile.h"
#include "platform/input/pad_state.h"

#include <cstdint>

inline constexpr int kPadSlotCount = 32;

// What the input layer needs of the layers above it (the platform state record, the clock). A null
// hook reads as false, does nothing, or (clock) uses Timer_Read.
struct InputHooks
{
    bool (*playerInCover)() = nullptr; // the mouse does not steer while A is held in cover
    bool (*menuInputMode)() = nullptr; // keyboard and mouse drive menus
    void (*clearCursorRequest)() = nullptr;
    void (*setActiveInputKind)(std::int32_t kind) = nullptr; // 1 keyboard and mouse, 2 pad
    void (*setDeviceSensitivity)(std::int32_t sensitivity) = nullptr;
    std::uint64_t (*clock)() = nullptr; // timer ticks, Timer_Frequency() per second
};

// One pad slot's device.
struct PadSlotDevice
{
    DeviceCode code = -1;                 // -1 while the slot is unused
    DirectInputDevice8* device = nullptr; // DirectInput controllers only
    std::int32_t axisCount = 0;           // axes that accepted the range
    DirectInputEffect* constantForce = nullptr;
    DirectInputEffect* sine = nullptr;
    std::int32_t productEntry = -1;    // index in the product-GUID table, -1 when none
    std::uint32_t capabilityFlags = 0; // DirectInput capability flags, read at set-up
};

struct ProductGuidEntry
{
    DeviceCode code;
    GUID product;
};

HRESULT Input_Initialize();
HRESULT Input_InitDevices();
void Input_Reenumerate();
// Effects and devices released, the interface reference dropped, the pad library unloaded.
void Input_ReleaseDevices();
// Input_ReleaseDevices, then the pad array is freed and every flag returns to its default.
void Input_Shutdown();

// Set by the frame around its polls of every device (step 7 of the frame); any thread may ask
// whether a poll is running.
void Input_SetPollInProgress(bool polling);
bool Input_PollInProgress();
// Returns the previous value. While suspended no device is read: every pad reads as idle.
bool Input_SetSuspended(bool suspended);
bool Input_IsSuspended();
void Input_SetKeyboardEnabled(bool enabled);
bool Input_IsKeyboardEnabled();
bool Input_IsInitialized();
// Decide and cancel buttons (bit indices 0..31; others are refused). Defaults: decide 0, cancel 1.
void Input_SetDecideCancel(std::int32_t cancelIndex, std::int32_t decideIndex);
std::int32_t Input_DecideIndex();
std::uint32_t Input_DecideMask();
std::int32_t Input_CancelIndex();
std::uint32_t Input_CancelMask();

// The pad records (null before Input_Initialize or after it failed) and the current pad: the slot
// on which a button was last newly pressed.
PadState* Input_Pads();
std::int32_t Input_PadCount();
PadState* Input_CurrentPad();
PadState* Input_Pad(std::int32_t slot);
std::int32_t Input_DeviceCount();
const PadSlotDevice* Input_SlotDevice(std::int32_t slot);
// The product GUID recorded for the slot's controller (zero for none).
GUID Input_SlotProduct(std::int32_t slot);

void Input_SetWindow(HWND window);
HWND Input_GetWindow();
void Input_SetInstance(HINSTANCE instance);
HINSTANCE Input_GetInstance();
// The user's input configuration (kept by the caller; may be null: nothing assigned) and whether
// the game runs in a window (the mouse is then shared with other programs).
void Input_SetConfig(const KeyConfig* config, bool windowed);
const KeyConfig* Input_Config();
bool Input_Windowed();
void Input_SetHooks(const InputHooks& hooks);
const InputHooks& Input_Hooks();
std::uint64_t Input_Now();

// The shared DirectInput interface: AddRef creates it on first use (with the instance and window).
HRESULT DirectInput_AddRef();
void DirectInput_ReleaseRef();
DirectInput8* DirectInput_Shared();
// Unacquires and releases a device; the pointer becomes null.
void DirectInput_ReleaseDevice(DirectInputDevice8*& device);
