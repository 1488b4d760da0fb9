// A pool of 512 small indices with a free chain (the 1024-slot index allocator of the game services
// shares its chain rule).
//
//   IndexPool512 pool;
//   IndexPool512_Init(&pool);
//   std::uint16_t i = IndexPool512_Alloc(&pool);   // 0, 1, 2 ... ; 0xFFFF when all 512 are out
//   IndexPool512_Free(&pool, i);                   // goes to the end of the free chain
//
// A free index's link is the next free index (512 ends the chain); an allocated index's link is
// 0xFFFF. Freed indices are reused last (they join the tail). An exhausted pool answers 0xFFFF
// (reported) instead of reading past its links, and a free of an index that is not out is refused.
// Thread contract: every operation takes the pool's recursive lock.
#pragma once

#include "core/lock.h"

#include <cstdint>

inline constexpr std::uint16_t kIndexPoolSize = 512;
inline constexpr std::uint16_t kIndexPoolEnd = 512;
inline constexpr std::uint16_t kIndexPoolTaken = 0xFFFF;

struct IndexPool512
{
    RecursiveLock lock;
    std::uint16_t* links; // points at linkArray
    std::int32_t written; // links written at start (512)
    std::uint16_t linkArray[kIndexPoolSize];
    std::uint16_t head;
    std::uint16_t tail;
    std::int32_t used;
};

void IndexPool512_Init(IndexPool512* pool);
std::uint16_t IndexPool512_Alloc(IndexPool512* pool);
// False for an index outside 0..511 or one that is not allocated.
bool IndexPool512_Free(IndexPool512* pool, std::uint16_t index);
