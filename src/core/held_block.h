// Internal to the heaps: the "held" state of a heap block that waits in a thread's block cache
// (core/heap.cpp), inline because the front end's free and allocation paths run through it.
//
//   if (HeldBlock_HoldPlaced(heap, locked, payload, size)) ... keep it ...   // live -> held
//   HeldBlock_Revive(heap, locked, payload);                                  // held -> live
//   Heap_FreeHeld(heap, payload);                                             // held -> free (memory_heap.h)
//
// A held block is in use for its heap (counted in liveBlocks, never merged with a neighbour, header
// untouched but for the tag) and dead for the program: a second free, a shrink or a relocation of it
// is reported as for any dead pointer. `locked`: the heap has kHeapFlagLocked; both calls then take
// its lock (while the process has threads).
#pragma once

#include "core/heap_lock.h"
#include "core/heap_poison.h"
#include "core/memory_heap.h"

#include <cstddef>
#include <cstdint>

// The heap's own test of a live block: inside the region's blocks, 16-aligned, tagged "used" by this heap.
HEAP_RAW inline bool HeldBlock_IsLive(const MemoryHeap* heap, const void* payload)
{
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    if (heap == nullptr || heap->regionBase == nullptr || (reinterpret_cast<std::uintptr_t>(bytes) & 15) != 0 ||
        bytes < heap->regionBase + kHeapFirstBlockOffset + sizeof(BlockHeader) ||
        bytes >= heap->regionBase + heap->regionSize - sizeof(BlockHeader))
    {
        return false;
    }
    const BlockHeader* header = reinterpret_cast<const BlockHeader*>(bytes - sizeof(BlockHeader));
    return header->tag == kBlockTagUsed && header->owner == heap->registrySlot;
}

// Marks a live block held and poisons its payload. The caller has placed the header already:
// 16-aligned, inside the heap's blocks, owned by this heap, with `size` payload bytes. False (nothing
// done) when the block is not live.
HEAP_RAW inline bool HeldBlock_HoldPlaced(MemoryHeap* heap, bool locked, void* payload, std::size_t size)
{
    HeapLockScope lock(&heap->lock, locked);
    BlockHeader* header = BlockHeader_Of(payload);
    if (header->tag != kBlockTagUsed)
    {
        return false;
    }
    header->tag = kBlockTagHeld;
    HEAP_POISON(payload, size);
    return true;
}

// A held block is live again; the caller unpoisons what it hands out.
HEAP_RAW inline void HeldBlock_Revive(MemoryHeap* heap, bool locked, void* payload)
{
    HeapLockScope lock(&heap->lock, locked);
    BlockHeader_Of(payload)->tag = kBlockTagUsed;
}
