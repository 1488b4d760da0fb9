// The frame-callback registry: eight slots {function, data}, each run every frame by its own
// phase-38 task. Services that need one call per frame in phase 38 without owning a task of their own
// (the resource loader's compaction of relocatable images) register here.
//
//   FrameCallbackRegistry* registry = FrameCallbackRegistry_Create();   // "boot_1st", first singleton
//   FrameCallbackRegistry_Add(registry, &Loader_Compact, loader);       // runs as (data, 0, context)
//   FrameCallbackRegistry_Remove(registry, &Loader_Compact, loader);
//   FrameCallbackRegistry_Destroy(registry);
//
// A slot's callback receives the job context of its phase-38 task, so JobContext_Worker(context) is
// the running thread's worker index. The registry is one program-wide singleton
// (FrameCallbackRegistry_Instance) created with the first service singletons and destroyed at their end.
// Thread contract: Add and Remove from any phase job (the registry's recursive lock); the slot tasks
// read their slot under the same lock. Create and Destroy on the main thread between frames.
#pragma once

#include "core/frame_phase.h"
#include "core/lock.h"

#include <cstdint>

struct TaskNode;

inline constexpr int kFrameCallbackSlots = 8;

struct FrameCallbackSlot
{
    JobCallback function; // null while free
    void* data;
};

struct FrameCallbackRegistry
{
    FrameCallbackSlot slots[kFrameCallbackSlots];
    RecursiveLock lock;
    TaskNode* taskList; // the eight phase-38 tasks
};

// Allocates the registry (current heap), registers the eight phase-38 tasks and makes it the program's
// instance. Null when the block cannot be had. Tasks that cannot be registered (registry not started,
// pool empty) are reported by the task registry; their slots then never run.
FrameCallbackRegistry* FrameCallbackRegistry_Create();
// Frees the tasks and the block; clears the instance when it is this registry. Null is ignored.
void FrameCallbackRegistry_Destroy(FrameCallbackRegistry* registry);
// The program's registry, or null before Create / after Destroy.
FrameCallbackRegistry* FrameCallbackRegistry_Instance();

// Fills the first free slot; false (reported) when all eight are used or the registry is null.
bool FrameCallbackRegistry_Add(FrameCallbackRegistry* registry, JobCallback function, void* data);
// Clears the slot that holds exactly (function, data); false when none does.
bool FrameCallbackRegistry_Remove(FrameCallbackRegistry* registry, JobCallback function, void* data);

// What slot i's task runs (exposed for tests): the slot's callback when one is set.
void FrameCallbackRegistry_RunSlot(FrameCallbackRegistry* registry, int slot, std::uint64_t jobContext);
