// Up to eight callbacks that other services run in phase 38 ("render"), also while the game is paused.
//
//   RenderPhaseCallbacks_Init(&service);                           // registers its eight phase-38 tasks
//   RenderPhaseCallbacks_Register(&service, &Capture_Run, capture); // first free slot
//   RenderPhaseCallbacks_Unregister(&service, &Capture_Run, capture);
//   RenderPhaseCallbacks_Shutdown(&service);                       // frees the tasks
//
// The task of slot i calls callback(argument, 0, job context) when the slot is filled.
// Thread contract: Register and Unregister take the service's recursive lock; the tasks read their
// slot without it.
#pragma once

#include "core/frame_phase.h"
#include "core/lock.h"

#include <cstdint>

struct TaskNode;

inline constexpr int kRenderPhaseCallbackSlots = 8;

struct RenderPhaseCallbackSlot
{
    JobCallback callback;
    void* argument;
};

struct RenderPhaseCallbacks
{
    RenderPhaseCallbackSlot slots[kRenderPhaseCallbackSlots];
    RecursiveLock lock;
    TaskNode* taskList;
};

// Clears the slots and registers the eight tasks (flag 0x10). False when the task pool ran out (the
// tasks registered so far stay on the list and are freed by Shutdown).
bool RenderPhaseCallbacks_Init(RenderPhaseCallbacks* service);
void RenderPhaseCallbacks_Shutdown(RenderPhaseCallbacks* service);
// False when all eight slots are taken (nothing is stored).
bool RenderPhaseCallbacks_Register(RenderPhaseCallbacks* service, JobCallback callback, void* argument);
void RenderPhaseCallbacks_Unregister(RenderPhaseCallbacks* service, JobCallback callback, void* argument);
