// The application shell's program-wide state (instance, window, claims) and the steps of other
// subsystems that the entry point and the window procedure call.
//
//   AppShellHooks hooks;
//   hooks.initialize = &App_Initialize;  hooks.shutdown = &App_Shutdown;
//   hooks.idleStep = &App_IdleStep;      hooks.frame = &App_Frame;  ...
//   App_SetShellHooks(hooks);
//   return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.c_str(), kSwShowDefault);
//
// A hook left null is a step that does not exist yet in this program; it is skipped (an idle step
// that is missing runs no frame). Thread contract: main thread only.
#pragma once

#include "app/instance_slots.h"
#include "core/result.h"
#include "host/process/process.h"
#include "host/window/window.h"

#include <cstdint>

struct AppShellHooks
{
    // Start-up, frames and shutdown.
    void (*bindMainThread)() = nullptr;            // the main thread becomes worker 0
    HRESULT (*initialize)() = nullptr;             // negative: start-up failed (it showed its own message)
    void (*shutdown)() = nullptr;                  // safe after a partial start-up
    HRESULT (*idleStep)(bool* frameRan) = nullptr; // frame pacing; the frame's result when one ran
    HRESULT (*frame)() = nullptr;                  // one frame
    void (*requestScene)(std::int32_t id, std::int32_t argument) = nullptr;
    // Input devices.
    void (*padPollAll)() = nullptr;
    void (*inputReenumerate)() = nullptr;
    void (*setKeyboardEnabled)(bool enabled) = nullptr;
    // User configuration.
    bool (*configWindowed)() = nullptr;                          // the configuration asks for a window
    bool (*configClientSize)(int* width, int* height) = nullptr; // false when not configured
    void (*computeViewport)() = nullptr;                         // the 16:9 viewport from the display mode
};

void App_SetShellHooks(const AppShellHooks& hooks);
const AppShellHooks& App_ShellHooks();

struct AppShellState
{
    std::int32_t instanceIndex = 0; // InstanceIndex: 0..7 (-1 only while the slot search runs)
    bool multiInstance = false;
    InstanceSlots slots;                  // the taken slot is given back at exit, whatever InstanceIndex became
    HANDLE singleInstanceMutex = nullptr; // made by start-up, released at exit
    HINSTANCE instance = nullptr;
    HWND mainWindow = nullptr;
    HACCEL accelerators = nullptr;
    std::int32_t windowActive = 0; // last wParam of WM_ACTIVATEAPP
    std::int32_t fullscreen = 1;   // start-up clears it when the configuration asks for a window
    std::uint8_t nextToggleBorderless = 1;
    RECT savedRect{}; // the window rectangle before Alt+Enter made it borderless
    HDEVNOTIFY deviceNotification = nullptr;
};

AppShellState& AppShell_Get();
// Forgets everything (tests start each case from a fresh shell).
void AppShell_Reset();
// The instance (player) index 0..7 that the input manager gives its first input user.
std::int32_t App_InstanceIndex();
