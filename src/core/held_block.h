// Internal to the heaps: the "held" state of a heap block that waits in a thread's block cache
// (core/heap.cpp), inline because the front end's free and allocation paths run through it.
//
//   if (HeldBlock_HoldPlaced(payload, size)) ... keep it ...   // live -> held
//   HeldBlock_Revive(payload);                                  // held -> live
//   Heap_FreeHeld(heap, payload);                               // held -> free (memory_heap.h)
//
// A held block is in use for its heap (counted in liveBlocks, never merged with a neighbour, header
// untouched but for the tag) and dead for the program: a second free, a shrink or a relocation of it
// is reported as for any dead pointer.
//
// Thread contract: only the thread that holds a block changes its tag between live and held, and it
// takes no heap lock for that. What the heap does under its lock cannot tell the two apart: a free or
// a shrink of a neighbour asks only whether the block is free (the heap's code writes a neighbour's
// tag only when it is free, see BlockHeader_Tag), and the check walk counts both as live. So the tag
// is written and read there atomically, as one word, and nothing else of the header is touched here.
#pragma once

#include "core/heap_poison.h"
#include "core/memory_heap.h"

#include <cstddef>
#include <cstdint>

// A block's tag as one word: a held block's thread writes it between "used" and "held" without the
// heap lock, so the heap reads a neighbour's tag this way and writes it only when the neighbour is free.
HEAP_RAW inline std::uint32_t BlockHeader_Tag(const BlockHeader* header)
{
    return __atomic_load_n(&header->tag, __ATOMIC_RELAXED);
}
HEAP_RAW inline void BlockHeader_SetTag(BlockHeader* header, std::uint32_t tag)
{
    __atomic_store_n(&header->tag, tag, __ATOMIC_RELAXED);
}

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
    return BlockHeader_Tag(header) == kBlockTagUsed && header->owner == heap->registrySlot;
}

// Marks a live block held and poisons its payload. The caller has placed the header already:
// 16-aligned, inside the heap's blocks, owned by this heap, with `size` payload bytes. False (nothing
// done) when the block is not live.
HEAP_RAW inline bool HeldBlock_HoldPlaced(void* payload, std::size_t size)
{
    BlockHeader* header = BlockHeader_Of(payload);
    if (BlockHeader_Tag(header) != kBlockTagUsed)
    {
        return false;
    }
    BlockHeader_SetTag(header, kBlockTagHeld);
    HEAP_POISON(payload, size);
    return true;
}

// A held block is live again; the caller unpoisons what it hands out.
HEAP_RAW inline void HeldBlock_Revive(void* payload)
{
    BlockHeader_SetTag(BlockHeader_Of(payload), kBlockTagUsed);
}
