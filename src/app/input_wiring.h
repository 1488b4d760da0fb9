// The application's side of the input layer: the devices started for the main window with the
// platform state behind their hooks, the control options from the user configuration, and their end.
//
//   AppInput_Start(window, instance, windowed);   // start-up step 5
//   AppInput_ApplyControlOptions();                // start-up step 20, once the input manager exists
//   AppInput_Stop();                               // shutdown
//
// Thread contract: main thread.
#pragma once

#include "host/window/window_types.h"

#include <cstdint>

// What the application shell's hooks call into the input layer.
struct AppInputHooks
{
    void (*padPollAll)(); // the pads with the platform state's suspension
    void (*reenumerate)();
    void (*setKeyboardEnabled)(bool enabled);
};
AppInputHooks AppInput_ShellHooks();

// Window, instance, key configuration, hooks; pads, then mouse, then keyboard. Returns the number of
// controllers found.
std::int32_t AppInput_Start(HWND window, HINSTANCE instance, bool windowed);
// Mouse, keyboard, the devices and the pad array.
void AppInput_Stop();

// The input manager with the control options' source; false when it could not be made.
bool AppInput_CreateManager(std::int32_t instanceIndex);
// The configured inversion, control layout and vibration into the input manager and the game options
// (nothing without an input manager).
void AppInput_ApplyControlOptions(std::int32_t inversion, std::int32_t controlLayout, std::int32_t vibration);
