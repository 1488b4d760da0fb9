// The frame task registry: per-frame callbacks registered in one of the 41 phases.
//
//   // in an owner's constructor
//   TaskNode* t = TaskRegistry_Add(kPhaseAfterCameraNormal, &Radar_Update, this, 0);
//   TaskNode_PushFront(&taskList_, t);            // so the destructor can free it
//   // in its destructor
//   TaskList_FreeAll(&taskList_);
//
// Nodes come from a static pool of 16383. An empty pool makes TaskRegistry_Add report the fact and
// return null; TaskNode_PushFront and the freeing functions accept null.
// Thread contract: any phase job may register and free; everything serialises on the registry's
// recursive lock (which locks only during parallel phases). The phase runner reads a bucket only while
// the workers are idle, so a task added during phase n runs from the next time its phase runs.
#pragma once

#include "core/frame_phase.h"

#include <cstdint>

inline constexpr int kTaskNodeCount = 16383;
inline constexpr std::uint32_t kTaskNoPhase = 256;

struct TaskNode
{
    JobCallback callback;
    void* data;
    std::uint32_t value;
    std::uint32_t flags;      // job flags: the registry sets only 0x1 and 0x2; owners may add 0x8 / 0x10
    std::uint32_t phase;      // 0..40, or 256 while free
    TaskNode* ownerNext;      // next node of the owner's list (the free-list link while free)
    TaskNode* bucketPrevious; // links of the phase bucket
    TaskNode* bucketNext;
};

// Links all nodes in address order on the free list (phase 256) and resets the lock.
void TaskRegistry_Init();
// Takes the first free node, fills {callback, data, value, flags 0, phase} and puts it at the front of
// the phase's bucket. Null (reported) when the pool is empty or the phase is out of range.
TaskNode* TaskRegistry_Add(int phase, JobCallback callback, void* data, std::uint32_t value);
// Value 0, flags 1 (a barrier runs before it).
TaskNode* TaskRegistry_AddKind1(int phase, JobCallback callback, void* data);
// Value 0, flags 3 (barriers before and after: it runs alone).
TaskNode* TaskRegistry_AddKind3(int phase, JobCallback callback, void* data);
// Phase 31 with the occlusion rasterizer's job entry (set by the render layer), flags 2.
TaskNode* TaskRegistry_AddGlobal(void* data, std::uint32_t value);
void TaskRegistry_SetGlobalJob(JobCallback occlusionJob);

// Node's owner link = old head; head = node. Returns the node.
TaskNode* TaskNode_PushFront(TaskNode** ownerList, TaskNode* node);
// Unlinks the node from its bucket and returns it to the pool. Null is ignored; a node that is already
// free is reported and left alone.
void TaskNode_Free(TaskNode* node);
// Frees every node of the owner list and sets the head to null.
void TaskList_FreeAll(TaskNode** ownerList);
// Unlinks and frees one node of the owner list; a node that is not in this list is left alone.
void TaskList_Remove(TaskNode** ownerList, TaskNode* node);

int TaskRegistry_FreeCount();
