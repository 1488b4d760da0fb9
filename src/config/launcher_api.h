// The configuration library's exported interface, as an outside launcher sees it: the records that
// cross the boundary and the 39 functions, exported with C linkage under exactly these names
// (leading underscores and the "Conifg" spellings included). A launcher loads the library with
// dlopen and finds each function with dlsym; this header gives the declarations to cast to:
//
//   void* lib = dlopen("libHalvaneConfiguration.so", RTLD_NOW);
//   auto init = reinterpret_cast<decltype(&_InitialiseDirectInput)>(dlsym(lib, "_InitialiseDirectInput"));
//   init(instance, window);
//
// Calling order: _InitialiseDirectInput before the keyboard, mouse and pad queries;
// _InitialiseDirectX before the adapter queries; _InitialiseDirectSound before the sound queries;
// _LoadUserConfig for the current settings; while the dialog runs the polls and getters and
// _SetKeyboardConifg / _SaveControllerInput; then _SaveAndCloseUserConfig, _SetKeyCapData per key
// cap and _SaveKeyCapData; _FinalizeCFGs last. Exports called before their initialisation answer
// as documented (polls false, getters -1, empty lists), never crash.
// Thread contract: one thread (the launcher's); the library takes no locks. Files are relative to
// the working folder: "savedata/UserCFG.txt", "savedata/IconCFG.txt", "DefaultCFG.txt".
#pragma once

#include "config/export.h"
#include "config/shared/key_config.h"
#include "host/com/guid.h"

#include <cstddef>
#include <cstdint>

// A listed game controller (560 bytes).
struct PadInfo
{
    std::int32_t inUse;       // 1 for a listed pad; the empty record has -1
    std::int32_t deviceIndex; // position in the list
    GUID productGuid;         // Data1: USB vendor id in the low 16 bits, product id in the high 16 bits
    GUID instanceGuid;
    char16_t productName[260];
};
static_assert(sizeof(PadInfo) == 560);

// The input held on a pad, or the input a mapping names (528 bytes).
struct PadPressInfo
{
    std::int32_t kind;  // 0 nothing, 1 axis X/Y/Z, 2 rotation axis X/Y/Z, 4 hat, 5 button
    std::int32_t index; // axis 0..2, button 0..127, hat direction in hundredths of a degree
    char16_t name[260]; // the input's name as the device gives it
};
static_assert(sizeof(PadPressInfo) == 528);

// A display adapter that can run the game (4160 bytes).
struct AdapterDisplayMode
{
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t refresh;
};
struct AdapterInfo
{
    std::int32_t multiSampleTypes[16]; // supported types ascending (0 and 2..16)
    std::int32_t multiSampleCount;
    char deviceName[32];
    char description[512];
    GUID deviceIdentifier;
    char monitorId[512]; // display-device id of an attached monitor, empty when none matched
    std::uint32_t ordinal;
    AdapterDisplayMode modes[250]; // width, height, refresh descending
    std::uint32_t modeCount;
    std::uint8_t isIntel;
    std::uint8_t padding[3];
    std::uint32_t vendorId;
    std::uint32_t deviceId;
};
static_assert(sizeof(AdapterInfo) == 4160);
static_assert(offsetof(AdapterInfo, monitorId) == 628);
static_assert(offsetof(AdapterInfo, modes) == 1144);
static_assert(offsetof(AdapterInfo, isIntel) == 4148);

// A sound output device (1536 bytes).
struct AudioDeviceInfo
{
    char16_t deviceId[256];
    char16_t displayName[256];
    char16_t displayName2[256]; // the display name again
};
static_assert(sizeof(AudioDeviceInfo) == 1536);

// A sound capture device (116 bytes).
struct CaptureDeviceInfo
{
    GUID guid;             // all zero for the primary capture device
    char description[100]; // system code page, terminated
};
static_assert(sizeof(CaptureDeviceInfo) == 116);

// A preset of "DefaultCFG.txt" (48 bytes).
struct DefaultConfig
{
    std::int32_t vendorId;
    std::int32_t productId;
    std::int32_t width;
    std::int32_t height;
    std::int32_t shadow;
    std::int32_t zero; // always 0
    std::int32_t ssao;
    std::int32_t refresh;
    std::int32_t aa;
    std::int32_t vsync;
    std::int32_t motionBlur;
    std::int32_t windowed;
};
static_assert(sizeof(DefaultConfig) == 48);

// The settings exchanged with the launcher (1780 bytes).
#pragma pack(push, 4)
struct LauncherSettings
{
    std::int32_t width;
    std::int32_t height;
    std::int32_t refresh;
    char adapterName[32];
    char adapterDescription[512];
    char adapterIdText[512];
    std::int32_t aa;
    std::uint8_t vsync; // 0 or 1 when read out
    std::uint8_t padding[3];
    GUID adapterGuid;
    std::int32_t vendorId;
    std::int32_t deviceId;
    std::int32_t windowed;
    std::int32_t reflect;
    std::int32_t shadow;
    std::int32_t ssao;
    std::int32_t motionBlur;
    std::int32_t iconSet;
    std::int32_t inversion;
    std::int32_t controlLayout;
    std::int32_t vibration;
    std::int32_t fovNorm;
    std::int32_t fovAim;
    char soundDeviceId[256];
    char soundDeviceName[256];
    GUID captureGuid;
    char captureDescription[100];
    std::int32_t volume;
    std::int32_t voiceLanguage;
};
#pragma pack(pop)
static_assert(sizeof(LauncherSettings) == 1780);
static_assert(offsetof(LauncherSettings, vsync) == 1072);
static_assert(offsetof(LauncherSettings, adapterGuid) == 1076);
static_assert(offsetof(LauncherSettings, iconSet) == 1120);
static_assert(offsetof(LauncherSettings, soundDeviceId) == 1144);
static_assert(offsetof(LauncherSettings, captureGuid) == 1656);
static_assert(offsetof(LauncherSettings, volume) == 1772);

// Input.
HALVANE_CONFIG_EXPORT bool _InitialiseDirectInput(void* instance, void* window);
HALVANE_CONFIG_EXPORT bool _PollKeyboard();
HALVANE_CONFIG_EXPORT int _GetKeyboardPressed();
HALVANE_CONFIG_EXPORT int _GetKeyboardPressedAscii(int value);
HALVANE_CONFIG_EXPORT char scan2ascii(unsigned int scanCode);
HALVANE_CONFIG_EXPORT const char* _vk2asciiText(int virtualKey);
HALVANE_CONFIG_EXPORT bool _PollMouse();
HALVANE_CONFIG_EXPORT int _GetMouseButtonPressed();
HALVANE_CONFIG_EXPORT bool _PollPad();
HALVANE_CONFIG_EXPORT int _GetPadListCount();
HALVANE_CONFIG_EXPORT const char16_t* _GetPadName(int index);
HALVANE_CONFIG_EXPORT bool _GetPadInfo(PadInfo* out, int index);
HALVANE_CONFIG_EXPORT void _GetPadPressInfo(PadPressInfo* out, int index);
HALVANE_CONFIG_EXPORT void _GetPadPressInfoText(PadPressInfo* record, int index);
HALVANE_CONFIG_EXPORT void _GetPadPressInfoTextGUID(PadPressInfo* record, GUID productGuid);
HALVANE_CONFIG_EXPORT const char16_t* _GetPadNameGUID(GUID productGuid);
HALVANE_CONFIG_EXPORT void _ResetPadLists();
HALVANE_CONFIG_EXPORT bool HasXboxPad();
HALVANE_CONFIG_EXPORT bool HasPS3Pad();

// Graphics and sound.
HALVANE_CONFIG_EXPORT bool _InitialiseDirectX();
HALVANE_CONFIG_EXPORT int _GetNumberOfAdapters();
HALVANE_CONFIG_EXPORT void _GetAdapterData(int index, AdapterInfo* out);
HALVANE_CONFIG_EXPORT bool _InitialiseDirectSound();
HALVANE_CONFIG_EXPORT int _GetNumberOfAudioDevices();
HALVANE_CONFIG_EXPORT bool _GetAudioData(int index, AudioDeviceInfo* out);
HALVANE_CONFIG_EXPORT int _GetNumberOfInputAudioDevices();
HALVANE_CONFIG_EXPORT bool _GetInputAudioData(int index, CaptureDeviceInfo* out);
HALVANE_CONFIG_EXPORT bool _Reset();

// Configuration.
HALVANE_CONFIG_EXPORT int _GetNumDefaultConfigs();
HALVANE_CONFIG_EXPORT void _GetDefaultConfigAtIndex(int index, DefaultConfig* out);
HALVANE_CONFIG_EXPORT void _LoadUserConfig(LauncherSettings* out, bool* fileRead);
HALVANE_CONFIG_EXPORT void _SaveAndCloseUserConfig(LauncherSettings settings);
HALVANE_CONFIG_EXPORT void _SetKeyboardConifg(KeyboardMapping mapping);
HALVANE_CONFIG_EXPORT void _GetKeyboardConifg(KeyboardMapping* out);
HALVANE_CONFIG_EXPORT void _SaveControllerInput(ControllerMapping mapping);
HALVANE_CONFIG_EXPORT void _GetControllerInput(ControllerMapping* out);
HALVANE_CONFIG_EXPORT void _SetKeyCapData(const void* image, int imageSize, int x, int y, int width, int height,
                                          int spare, int slot, int keyCode);
HALVANE_CONFIG_EXPORT void _SaveKeyCapData();
HALVANE_CONFIG_EXPORT void _FinalizeCFGs();

// Every export name, for launchers and tests that check the surface.
inline constexpr const char* kConfigurationExports[39] = {
    "_InitialiseDirectInput",
    "_PollKeyboard",
    "_GetKeyboardPressed",
    "_GetKeyboardPressedAscii",
    "scan2ascii",
    "_vk2asciiText",
    "_PollMouse",
    "_GetMouseButtonPressed",
    "_PollPad",
    "_GetPadListCount",
    "_GetPadName",
    "_GetPadInfo",
    "_GetPadPressInfo",
    "_GetPadPressInfoText",
    "_GetPadPressInfoTextGUID",
    "_GetPadNameGUID",
    "_ResetPadLists",
    "HasXboxPad",
    "HasPS3Pad",
    "_InitialiseDirectX",
    "_GetNumberOfAdapters",
    "_GetAdapterData",
    "_InitialiseDirectSound",
    "_GetNumberOfAudioDevices",
    "_GetAudioData",
    "_GetNumberOfInputAudioDevices",
    "_GetInputAudioData",
    "_Reset",
    "_GetNumDefaultConfigs",
    "_GetDefaultConfigAtIndex",
    "_LoadUserConfig",
    "_SaveAndCloseUserConfig",
    "_SetKeyboardConifg",
    "_GetKeyboardConifg",
    "_SaveControllerInput",
    "_GetControllerInput",
    "_SetKeyCapData",
    "_SaveKeyCapData",
    "_FinalizeCFGs",
};
