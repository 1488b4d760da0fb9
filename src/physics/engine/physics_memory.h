// Physics memory: every body, proxy and sub-world block comes from heap 3 "PHYSICS", 16-byte aligned.
//
//   void* block = Mem_AllocPhysics(sizeof(SphereProxy));   // null when the heap is exhausted
//   Mem_FreeAndClear(&block);                               // frees and nulls the slot
//
// Thread contract: any thread; heap 3 locks each request (the lock bit is set for the allocation). A
// thread without a memory context allocates from its current heap.
#pragma once

#include <cstddef>

void* Mem_AllocPhysics(std::size_t size);
void Mem_FreeAndClear(void** slot);
