// The shared pool of small nodes behind callback lists and callback slots: 4096 nodes in one block from
// "GLOBAL", on a singly linked free list, guarded by a spin lock.
//
//   NodePool_Init();                        // start-up, after the workers start
//   void* node = NodePool_Take();           // null (and a diagnostic) when all 4096 are in use
//   NodePool_Return(node);
//   NodePool_Shutdown();
//
// Nodes are 64 bytes: a callback node holds a vtable, a next link, a target and a member-function
// pointer, which needs more than the 32 bytes of a 32-bit build.
// Thread contract: any thread; every operation takes the pool's spin lock.
#pragma once

#include "core/lock.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kNodePoolNodeCount = 4096;
inline constexpr std::size_t kNodePoolNodeSize = 64;
inline constexpr std::size_t kNodePoolBlockSize = kNodePoolNodeCount * kNodePoolNodeSize;

// Takes the block with Mem_AllocGlobal and links the nodes in address order. Returns false when the
// block cannot be had (the pool then stays empty).
bool NodePool_Init();
// Frees the block (under the lock). Nodes still out become invalid.
void NodePool_Shutdown();

void* NodePool_Take();
// Null is ignored; a pointer that is not a node of the pool is reported and ignored.
void NodePool_Return(void* node);
int NodePool_FreeCount();
