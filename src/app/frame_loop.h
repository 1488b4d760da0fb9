// The frame loop: the idle step that paces frames from real time, and App_Frame, one whole frame.
//
//   App_StartClocks();                          // start-up (app/frame_time.h)
//   App_SetRootProcessList(root);               // start-up, once the root list exists
//   App_SetDeviceReady(true);                   // start-up, once the graphics device exists
//   ... WinMain's loop, whenever the message queue is empty:
//   bool ran = false;
//   HRESULT r = App_IdleStep(&ran);             // negative: the program ends
//
// The idle step adds the real time since its last call to an accumulator and runs App_Frame once
// when a whole frame step (1/60 s; 1/62 s with vsync at exactly 59 Hz; 1/30 s with mode bit 4) has
// built up, dropping the rest of a late frame's steps instead of catching up.
//
// App_Frame: online callbacks, overlay and input state, the invitation, the busy frame, the input
// polls, the per-frame resets, the scene switch, the root process list, the scene's Update, the 41
// phases with the draw, the pause requests, the present and the frame-time measurement. It returns the
// scene's Update result, or E_FAIL when there is no scene (after running every phase and the present).
//
// Thread contract: main thread only.
#pragma once

#include "core/result.h"

#include <cstdint>

class ProcessList;

HRESULT App_IdleStep(bool* frameRan);
HRESULT App_Frame();

// The frame step in seconds for a mode word and the configured vsync and refresh rate.
float App_FrameStepSeconds(std::uint32_t modeWord, bool vsync, std::int32_t refreshRate);
// The accumulated real time not yet spent on frames.
float App_FrameAccumulator();

// Start-up's state that the frame reads.
void App_SetDeviceReady(bool ready);
bool App_DeviceReady();
void App_SetRootProcessList(ProcessList* root);
ProcessList* App_RootProcessList();

// A lobby invitation taken from the online service's events (cleared by start-up; the boot scene
// reads `pending`, the invited mode the lobby).
struct PendingInvitation
{
    std::uint8_t pending; // arrived while the scene "sequence" was not running
    std::uint64_t lobby;
};
PendingInvitation& App_Invitation();
// Takes an accepted invitation from the online service's events (step 4 of App_Frame).
void App_HandleInvite();

// Back to the program-start state: accumulator, overlay memory, invitation, device-ready flag and
// root list pointer (the list itself is not deleted).
void FrameLoop_Reset();
