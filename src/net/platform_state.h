// The platform state record: flags that the window, input, frame, interface and sound layers share.
//
//   PlatformState& ps = PlatformState_Get();   // built with its defaults on first use
//   ps.windowActive = 0;                        // the window procedure
//   if (ps.inputSuspended) ...                  // the frame and the input layer
//
// Field order follows the record as the layers have always laid it out; the names say which layer
// writes each one. Thread contract: main thread only; nothing locks (the flags are plain bytes that
// worker jobs may read during a frame).
#pragma once

#include <cstdint>

struct PlatformState
{
    std::uint32_t firstWord;        // read by the platform layer
    std::int32_t frameRate;         // 60; read by the input layer
    std::uint8_t windowed;          // the configuration asks for a window (start-up)
    std::uint8_t sessionActive;     // a network session is active (frame loop)
    std::uint8_t quitRequested;     // WM_QUIT reached the message loop
    std::uint8_t borderless;        // Alt+Enter made the window borderless
    std::uint8_t inputSuspended;    // device lost or window inactive: input and mode bit 3 pause
    std::uint8_t playerInCover;     // written by the player state machine
    std::uint8_t frameFlag;         // spare flag of the frame and input layers
    std::uint8_t windowActive;      // 1: the application is active (WM_ACTIVATEAPP)
    std::int32_t activeInputKind;   // 1 keyboard and mouse, 2 pad (written by the pad poll)
    std::int32_t deviceSensitivity; // sensitivity of the device last used, -1 until a pad reports
    std::uint8_t screenInput;       // a screen takes input (UI manager update)
    std::uint8_t cursorRequest;     // a screen wants cursor input next frame (cleared by the keyboard mapping)
    std::uint8_t microphonePresent; // a capture device exists (sound layer)
    std::uint8_t uiMode;            // menu input mode for the keyboard and mouse mapping (frame loop)
    std::uint8_t outputMute;        // the audio output submits silence while set (handed over each frame)
};

// The program-wide record, reset to the defaults on first use.
PlatformState& PlatformState_Get();
// Restores the defaults: frame rate 60, window active 1, sensitivity -1, everything else 0.
PlatformState& PlatformState_Reset();
