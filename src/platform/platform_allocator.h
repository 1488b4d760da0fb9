// The platform layer's allocator interface. The INI documents allocate through it: documents,
// sections, keys and values with the 16-byte pair, bucket arrays with the aligned pair.
//
//   PlatformAllocator* a = PlatformAllocator_Get();
//   void* p = a->Alloc16(sizeof(IniKey));
//   a->Free16(p);
//
// The default object serves the first pair from the calling thread's current heap and the three
// aligned pairs from the process heap (the raw pointer kept just below the returned address). When
// the heaps come up they publish the heap-backed object, which serves every pair from the current
// heap; their shutdown sets the default back. PlatformAllocator_InstallHooks connects the two; it
// runs by itself before main in every program that links this allocator.
//
// Thread contract: the objects are stateless and may be used from any thread. Replace the allocator
// only while nothing allocates through it (start-up and shutdown); a block goes back through the
// allocator it came from.
#pragma once

#include <cstddef>

class PlatformAllocator
{
public:
    virtual ~PlatformAllocator() = default;
    virtual void* Alloc(std::size_t size) = 0;
    virtual void Free(void* block) = 0;
    virtual void* AllocAligned(std::size_t size, std::size_t alignment) = 0;
    virtual void FreeAligned(void* block) = 0;
    virtual void* Alloc16(std::size_t size) = 0;
    virtual void Free16(void* block) = 0;
    virtual void* AllocAlignedSecond(std::size_t size, std::size_t alignment) = 0;
    virtual void FreeAlignedSecond(void* block) = 0;
};

// The allocator in use (never null).
PlatformAllocator* PlatformAllocator_Get();
// Replaces it; null sets the default object back.
void PlatformAllocator_Set(PlatformAllocator* allocator);
PlatformAllocator* PlatformAllocator_Default();
PlatformAllocator* PlatformAllocator_HeapBacked();
// Lets the heaps publish the heap-backed object when they start and set the default back when they
// end (publishes at once when the heaps are already up).
void PlatformAllocator_InstallHooks();
