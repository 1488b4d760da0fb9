// Shared by the input tests: a fresh input machine without controllers, a user configuration
// built in the test, hooks that record what the input layer reports, and a clock the test sets.
#pragma once

#include "host/input/input_machine.h"
#include "platform/input/input_devices.h"
#include "platform/input/keyboard_mouse.h"
#include "platform/input/pad_library.h"
#include "platform/input/pad_poll.h"

#include <cstring>
#include <gtest/gtest.h>

namespace input_test
{

// What the hooks saw, and what they answer.
struct HookLog
{
    std::int32_t kind = -1;
    std::int32_t sensitivity = -1;
    int cursorClears = 0;
    bool menuMode = false;
    bool inCover = false;
    std::uint64_t now = 1'000'000'000ull;
};

inline HookLog& Log()
{
    static HookLog log;
    return log;
}

inline InputHooks RecordingHooks()
{
    InputHooks hooks;
    hooks.playerInCover = [] { return Log().inCover; };
    hooks.menuInputMode = [] { return Log().menuMode; };
    hooks.clearCursorRequest = [] { ++Log().cursorClears; };
    hooks.setActiveInputKind = [](std::int32_t kind) { Log().kind = kind; };
    hooks.setDeviceSensitivity = [](std::int32_t s) { Log().sensitivity = s; };
    hooks.clock = [] { return Log().now; };
    return hooks;
}

// DirectInput key codes the test configuration assigns.
inline constexpr int kKeyA = 0x39;     // space
inline constexpr int kKeyB = 0x2A;     // left shift
inline constexpr int kKeyStart = 0x1C; // return
inline constexpr int kKeyUp = 0x11;    // W
inline constexpr int kKeyDown = 0x1F;  // S
inline constexpr int kKeyLeft = 0x1E;  // A
inline constexpr int kKeyRight = 0x20; // D

inline KeyConfig TestConfig()
{
    KeyConfig config;
    std::memset(&config, 0, sizeof config);
    for (int a = 0; a < kActionCount; ++a)
    {
        config.keyboard.keyId[a] = kNoKey;
        config.keyboard.mouseId[a] = -1;
    }
    config.keyboard.keyId[0] = kKeyA;
    config.keyboard.keyId[1] = kKeyB;
    config.keyboard.keyId[8] = kKeyStart;
    config.keyboard.keyId[4] = kKeyUp;
    config.keyboard.keyId[5] = kKeyDown;
    config.keyboard.keyId[6] = kKeyLeft;
    config.keyboard.keyId[7] = kKeyRight;
    config.keyboard.mouseId[2] = 0; // X on the left mouse button
    config.keyboard.mouseSensitivity = 4;
    config.controllers.sharedSensitivity = 6;
    for (auto& pad : config.controllers.pads)
        pad.sensitivity = kDefaultSensitivity;
    return config;
}

class InputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        HostInput_Reset();
        HostInput_RemoveAllPads();
        Log() = HookLog{};
        config_ = TestConfig();
        Input_SetConfig(&config_, true);
        Input_SetHooks(RecordingHooks());
    }
    void TearDown() override
    {
        Mouse_Destroy();
        Keyboard_Destroy();
        Input_Shutdown();
        Input_SetHooks(InputHooks{});
        Input_SetConfig(nullptr, false);
        PadLibrary_SetFileName(nullptr);
        HostInput_Reset();
    }
    // Start-up as the program does it.
    HRESULT Start()
    {
        HRESULT hr = Input_Initialize();
        Mouse_Create();
        Keyboard_Create();
        return hr;
    }
    // One frame of input polling.
    static void Frame()
    {
        Mouse_ReadAll();
        Keyboard_ReadAll();
        Pad_PollAll();
    }
    static PadState& Pad(int slot) { return *Input_Pad(slot); }

    KeyConfig config_;
};

} // namespace input_test
