#include "physics/engine/physics_memory.h"

#include "core/heap.h"

void* Mem_AllocPhysics(std::size_t size)
{
    MemoryContext* context = Mem_ThreadContext();
    if (!context || Mem_ContextIndex() < 0)
        return Mem_AllocAligned(size, 16);
    std::int32_t savedHeap = context->currentHeap;
    std::uint32_t savedFlags = context->heapFlags[kHeapPhysics];
    context->currentHeap = kHeapPhysics;
    context->heapFlags[kHeapPhysics] = (savedFlags & 0xFFFFu) | kAllocLock;
    void* block = Mem_AllocAligned(size, 16);
    context->heapFlags[kHeapPhysics] = savedFlags;
    context->currentHeap = savedHeap;
    return block;
}

void Mem_FreeAndClear(void** slot)
{
    if (*slot)
        Mem_Free(*slot);
    *slot = nullptr;
}
