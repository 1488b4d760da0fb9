// Up to eight callbacks that other services run in phase 38 ("render"), also while the game is paused.
// Services that need one call per frame there without owning a task (the resource loader's compaction
// of relocatable images) register with the program's instance, the first service singleton of boot.
//
//   RenderPhaseCallbacks* service = RenderPhaseCallbacks_Create(); // the program's instance
//   RenderPhaseCallbacks_Init(&service);                           // (Create does this) eight tasks
//   RenderPhaseCallbacks_Register(&service, &Capture_Run, capture); // first free slot
//   RenderPhaseCallbacks_Unregister(&service, &Capture_Run, capture);
//   RenderPhaseCallbacks_Shutdown(&service);                       // frees the tasks
//
//   RenderPhaseCallbacks_Destroy(service);
//
// The task of slot i calls callback(argument, 0, job context) when the slot is filled, so
// JobContext_Worker(context) is the running thread's worker index.
// Thread contract: Register and Unregister take the service's recursive lock; the tasks read their
// slot without it, yet always see a whole pair: a slot is rewritten only between two steps of its
// sequence word (odd while written), and a reader that saw it change reads again. Create and Destroy
// on the main thread between frames.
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
    std::uint32_t sequence; // odd while a writer changes the pair; +2 for every change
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
// False (reported) when all eight slots are taken or the service is null; nothing is stored then.
bool RenderPhaseCallbacks_Register(RenderPhaseCallbacks* service, JobCallback callback, void* argument);
// Clears the slot that holds exactly (callback, argument); anything else changes nothing.
void RenderPhaseCallbacks_Unregister(RenderPhaseCallbacks* service, JobCallback callback, void* argument);

// The program's instance: allocated from the current heap, initialised and published; null when the
// block cannot be had. Tasks that cannot be registered are reported; their slots then never run.
RenderPhaseCallbacks* RenderPhaseCallbacks_Create();
// Frees the tasks and the block; clears the instance when it is this service. Null is ignored.
void RenderPhaseCallbacks_Destroy(RenderPhaseCallbacks* service);
// The program's instance, or null before Create / after Destroy.
RenderPhaseCallbacks* RenderPhaseCallbacks_Instance();

// What slot i's task runs (exposed for tests): the slot's callback when one is set.
void RenderPhaseCallbacks_RunSlot(RenderPhaseCallbacks* service, int slot, std::uint64_t jobContext);
