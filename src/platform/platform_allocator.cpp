#include "platform/platform_allocator.h"

#include "core/heap.h"

#include <atomic>

namespace
{

class DefaultAllocator final : public PlatformAllocator
{
public:
    void* Alloc(std::size_t size) override { return Mem_Alloc(size); }
    void Free(void* block) override { Mem_Free(block); }
    void* AllocAligned(std::size_t size, std::size_t alignment) override
    {
        return ProcessHeap_AllocAligned(alignment, size);
    }
    void FreeAligned(void* block) override { ProcessHeap_FreeAligned(block); }
    void* Alloc16(std::size_t size) override { return ProcessHeap_AllocAligned(16, size); }
    void Free16(void* block) override { ProcessHeap_FreeAligned(block); }
    void* AllocAlignedSecond(std::size_t size, std::size_t alignment) override
    {
        return ProcessHeap_AllocAligned(alignment, size);
    }
    void FreeAlignedSecond(void* block) override { ProcessHeap_FreeAligned(block); }
};

class HeapAllocator final : public PlatformAllocator
{
public:
    void* Alloc(std::size_t size) override { return Mem_Alloc(size); }
    void Free(void* block) override { Mem_Free(block); }
    void* AllocAligned(std::size_t size, std::size_t alignment) override
    {
        return Mem_AllocAligned(size, static_cast<std::uint32_t>(alignment));
    }
    void FreeAligned(void* block) override { Mem_Free(block); }
    void* Alloc16(std::size_t size) override { return Mem_AllocAligned(size, 16); }
    void Free16(void* block) override { Mem_Free(block); }
    void* AllocAlignedSecond(std::size_t size, std::size_t alignment) override
    {
        return Mem_AllocAligned(size, static_cast<std::uint32_t>(alignment));
    }
    void FreeAlignedSecond(void* block) override { Mem_Free(block); }
};

DefaultAllocator g_default;
HeapAllocator g_heapBacked;
std::atomic<PlatformAllocator*> g_current{&g_default};

void Publish()
{
    PlatformAllocator_Set(&g_heapBacked);
}

void Restore()
{
    PlatformAllocator_Set(nullptr);
}

} // namespace

// Whatever links the allocator has the hooks in place before main, so the heaps' start publishes
// the heap-backed object without start-up having to remember it.
[[maybe_unused]] static const bool g_hooksInstalled = (PlatformAllocator_InstallHooks(), true);

PlatformAllocator* PlatformAllocator_Get()
{
    return g_current.load(std::memory_order_acquire);
}

void PlatformAllocator_Set(PlatformAllocator* allocator)
{
    g_current.store(allocator != nullptr ? allocator : &g_default, std::memory_order_release);
}

PlatformAllocator* PlatformAllocator_Default()
{
    return &g_default;
}

PlatformAllocator* PlatformAllocator_HeapBacked()
{
    return &g_heapBacked;
}

void PlatformAllocator_InstallHooks()
{
    PlatformAllocatorHooks hooks;
    hooks.publishHeapAllocator = &Publish;
    hooks.restoreDefault = &Restore;
    Mem_SetPlatformAllocatorHooks(hooks);
    if (Mem_HeapsReady())
        Publish();
}
