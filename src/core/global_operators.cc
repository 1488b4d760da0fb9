// The program's global operator new and delete: allocations come from the calling thread's current
// heap (Mem_New), as every engine allocation does. Linked by the game program only (the object
// library halvane_core_operators); libraries, tools and tests keep the C++ runtime's allocator.
//
// Before Mem_InitHeaps the C runtime's heap serves (static initialisation runs first); deletes go by
// the pointer: our blocks to Mem_Free, others to free(). A block of a heap that was already shut down
// (a static destructor running after shutdown) is left alone, its region is gone. An exhausted heap
// makes the throwing forms throw std::bad_alloc and the nothrow forms return null.
#include "core/heap.h"
#include "core/memory_heap.h"

#include <cstdlib>
#include <new>

namespace
{

void* Allocate(std::size_t size, std::size_t alignment) noexcept
{
    if (Mem_HeapsReady())
    {
        if (alignment <= 16)
        {
            return Mem_New(size);
        }
        return alignment <= kAllocAlignmentMask ? Mem_AllocAligned(size, static_cast<std::uint32_t>(alignment))
                                                : nullptr;
    }
    if (alignment <= alignof(std::max_align_t))
    {
        return std::malloc(size == 0 ? 1 : size);
    }
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void Release(void* pointer) noexcept
{
    if (pointer == nullptr)
    {
        return;
    }
    if (Mem_Owns(pointer))
    {
        Mem_Free(pointer);
    }
    else if (!Heap_WasRegion(pointer))
    {
        std::free(pointer);
    }
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment)
{
    void* pointer = Allocate(size, alignment);
    if (pointer == nullptr)
    {
        throw std::bad_alloc();
    }
    return pointer;
}

} // namespace

void* operator new(std::size_t size)
{
    return AllocateOrThrow(size, 16);
}

void* operator new[](std::size_t size)
{
    return AllocateOrThrow(size, 16);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, 16);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, 16);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(size, static_cast<std::size_t>(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* pointer) noexcept
{
    Release(pointer);
}

void operator delete[](void* pointer) noexcept
{
    Release(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept
{
    Release(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept
{
    Release(pointer);
}

void operator delete(void* pointer, std::align_val_t) noexcept
{
    Release(pointer);
}

void operator delete[](void* pointer, std::align_val_t) noexcept
{
    Release(pointer);
}

void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    Release(pointer);
}

void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    Release(pointer);
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    Release(pointer);
}

void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    Release(pointer);
}
