// A pool of equal-size blocks on a free list, serving the small requests of a heap before the heap
// itself is searched.
//
//   FixedPool* pool = FixedPool_Create(kHeapFlagLocked, nullptr, 32, 1024);   // owns its memory
//   void* b = FixedPool_Pop(pool, 24);      // null when empty or 24 > block size
//   FixedPool_Push(pool, b);
//   FixedPool_Destroy(pool);                // frees owned memory and the pool object
//
// The first word of each free block links to the next free block; it is a 32-bit byte offset from the
// pool base, so blocks of any multiple of 4 bytes work on 64-bit.
// Thread contract: with kHeapFlagLocked the pool locks every Pop/Push whose flags carry kAllocLock (a
// spin lock with the program's back-off, skipped while the process has a single thread); otherwise the
// caller serialises.
#pragma once

#include "core/lock.h"
#include "core/result.h"

#include <cstddef>
#include <cstdint>

struct FixedPool
{
    std::uint32_t blockSize; // requested size rounded up to a multiple of 4
    std::uint32_t blockCount;
    std::uint32_t usedCount;
    std::uint32_t freeHead; // offset of the first free block, kNoPoolBlock when empty
    std::uint8_t* base;
    std::size_t totalBytes; // blockSize x blockCount
    std::uint32_t requestedBlockSize;
    std::uintptr_t memory; // the block memory; bit 0 set when the pool does not own it
    std::uint32_t flags;
    SpinLock lock;              // taken when flags and the request both carry bit 30
    std::uint64_t divisibility; // 2^64 / blockSize rounded up: tests block starts without a division
};

inline constexpr std::uint32_t kNoPoolBlock = 0xFFFFFFFFu;

// Allocates the pool object from the current heap and initialises it. Null on failure.
FixedPool* FixedPool_Create(std::uint32_t flags, void* memory, std::uint32_t blockSize, std::uint32_t count);
// Lays out the blocks in `memory` (not owned), or in memory of its own from the current heap when
// `memory` is null. E_INVALIDARG for a zero size or count, E_OUTOFMEMORY when memory cannot be had.
HRESULT FixedPool_Init(FixedPool* pool, std::uint32_t flags, void* memory, std::uint32_t blockSize,
                       std::uint32_t count);
// Releases owned memory and the lock; the object itself stays (see FixedPool_Destroy).
void FixedPool_Release(FixedPool* pool);
// FixedPool_Release and frees the pool object.
void FixedPool_Destroy(FixedPool* pool);

// A free block, or null when the pool is empty or `size` is above the block size.
void* FixedPool_Pop(FixedPool* pool, std::size_t size, std::uint32_t flags = 0x40000000u);
// Returns a block. A pointer that is not the start of one of this pool's blocks is reported and ignored.
void FixedPool_Push(FixedPool* pool, void* block, std::uint32_t flags = 0x40000000u);
// Batches for the heaps' per-thread caches: up to `count` blocks in one locked pass. Blocks stay
// poisoned (free) while batched; the caller unpoisons what it hands out.
int FixedPool_PopBatch(FixedPool* pool, void** blocks, int count, std::uint32_t flags);
void FixedPool_PushBatch(FixedPool* pool, void* const* blocks, int count, std::uint32_t flags);
// True when `block` is the start of one of the pool's blocks: the offset is a multiple of the block
// size exactly when offset x ceil(2^64 / size) wraps below that factor (no division on the free path).
inline bool FixedPool_IsBlock(const FixedPool* pool, const void* block)
{
    const std::size_t offset = static_cast<std::size_t>(static_cast<const std::uint8_t*>(block) - pool->base);
    return offset < pool->totalBytes &&
           static_cast<std::uint64_t>(offset) * pool->divisibility <= pool->divisibility - 1;
}
// True when the pointer lies inside the pool's memory.
inline bool FixedPool_Contains(const FixedPool* pool, const void* pointer)
{
    return static_cast<std::size_t>(static_cast<const std::uint8_t*>(pointer) - pool->base) < pool->totalBytes;
}
