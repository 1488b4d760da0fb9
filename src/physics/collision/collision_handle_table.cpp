#include "physics/collision/collision_handle_table.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/sync.h"

#include <cstring>

namespace collision_handle_table
{

class EngineAllocator final : public CollisionAllocator
{
public:
    void* Alloc(std::size_t size) override { return Mem_Alloc(size); }
    void Free(void* block) override { Mem_Free(block); }
    void* AllocAligned(std::size_t size, std::size_t alignment) override
    {
        return Mem_AllocAligned(size, static_cast<std::uint32_t>(alignment));
    }
    void FreeAligned(void* block) override { Mem_Free(block); }
};

class ProcessHeapAllocator final : public CollisionAllocator
{
public:
    void* Alloc(std::size_t size) override { return ProcessHeap_AllocAligned(0, size); }
    void Free(void* block) override { ProcessHeap_FreeAligned(block); }
    void* AllocAligned(std::size_t size, std::size_t alignment) override
    {
        return ProcessHeap_AllocAligned(alignment, size);
    }
    void FreeAligned(void* block) override { ProcessHeap_FreeAligned(block); }
};

EngineAllocator g_engineAllocator;
ProcessHeapAllocator g_processHeapAllocator;

// The table's global state, in the order the rest of the program knows it.
struct Table
{
    CollisionHandleEntry* entries = nullptr;
    std::uint32_t registered = 0;
    std::uint32_t size = 0;
    CollisionAllocator* allocator = nullptr;
    CriticalSection lock;
};
Table g_table;

} // namespace collision_handle_table

using collision_handle_table::g_table;

CollisionAllocator* CollisionAllocator_Current()
{
    return g_table.allocator;
}

CollisionAllocator* CollisionAllocator_Engine()
{
    return &collision_handle_table::g_engineAllocator;
}

CollisionAllocator* CollisionAllocator_ProcessHeap()
{
    return &collision_handle_table::g_processHeapAllocator;
}

HRESULT CollisionHandleTable_Init()
{
    if (g_table.entries != nullptr)
        return 1;
    g_table.size = kCollisionHandleTableSize;
    g_table.allocator = CollisionAllocator_Engine();
    auto* entries = static_cast<CollisionHandleEntry*>(
        g_table.allocator->AllocAligned(sizeof(CollisionHandleEntry) * kCollisionHandleTableSize, 128));
    if (entries == nullptr)
    {
        // Every shape needs a handle: without the table nothing can be found, so start-up stops here.
        Diag_Print("collision handle table: no memory for %u entries\n", kCollisionHandleTableSize);
        g_table.size = 0;
        return E_OUTOFMEMORY;
    }
    std::memset(static_cast<void*>(entries), 0, sizeof(CollisionHandleEntry) * kCollisionHandleTableSize);
    g_table.entries = entries;
    g_table.registered = 0;
    CriticalSection_Init(&g_table.lock, 4096);
    return 0;
}

void CollisionHandleTable_Shutdown()
{
    if (g_table.entries != nullptr)
    {
        g_table.allocator->FreeAligned(g_table.entries);
        g_table.size = 0;
        g_table.entries = nullptr;
        g_table.registered = 0;
        CriticalSection_Delete(&g_table.lock);
    }
    g_table.allocator = CollisionAllocator_ProcessHeap();
}

CollisionHandle* CollisionHandleTable_Register(CollisionShape* object, CollisionHandle* out)
{
    *out = kCollisionHandleNone;
    CriticalSectionScope scope(&g_table.lock);
    for (std::uint32_t i = 0; i < g_table.size; ++i)
    {
        CollisionHandleEntry& entry = g_table.entries[i];
        if (entry.object != nullptr)
            continue;
        std::uint32_t generation = (entry.generation + 1) & kCollisionHandleGenerationMask;
        if (generation == 0)
            generation = 1;
        entry.generation = generation;
        entry.object = object;
        g_table.registered += 1;
        const CollisionHandle handle =
            (generation << kCollisionHandleGenerationShift) | (i & kCollisionHandleIndexMask);
        *out = handle;
        object->handle = handle;
        return out;
    }
    if (g_table.size != 0)
        Diag_Print("collision handle table: all %u entries are in use\n", g_table.size);
    return out;
}

void CollisionHandleTable_Unregister(CollisionShape* object)
{
    if (object->handle != kCollisionHandleNone)
    {
        CriticalSectionScope scope(&g_table.lock);
        const std::uint32_t index = object->handle & kCollisionHandleIndexMask;
        if (index < g_table.size && g_table.entries[index].object == object)
        {
            g_table.entries[index].object = nullptr;
            g_table.registered -= 1;
        }
    }
    object->handle = kCollisionHandleNone;
}

std::uint32_t CollisionHandleTable_Registered()
{
    return g_table.registered;
}

void CollisionLock_Enter()
{
    CriticalSection_Enter(&g_table.lock);
}

void CollisionLock_Leave()
{
    CriticalSection_Leave(&g_table.lock);
}

CollisionShape* CollisionHandle_Resolve(std::uint32_t handle)
{
    const std::uint32_t index = handle & kCollisionHandleIndexMask;
    if (index >= g_table.size)
        return nullptr;
    const CollisionHandleEntry& entry = g_table.entries[index];
    if (entry.generation != ((handle >> kCollisionHandleGenerationShift) & kCollisionHandleGenerationMask))
        return nullptr;
    return entry.object;
}

PartMotion* CollisionHandle_GetPartRecord(CollisionHandle handle, std::uint32_t partIndex)
{
    CollisionShape* shape = CollisionHandle_Resolve(handle);
    return shape != nullptr ? shape->GetPartRecord(partIndex) : nullptr;
}

PartMotion* PartKey_GetPartRecord(PartKey key)
{
    CollisionShape* shape = CollisionHandle_Resolve(key & 0x1FFFFFFu);
    return shape != nullptr ? shape->GetPartRecord((key >> 25) & 0x3Fu) : nullptr;
}

PartMotion* CollisionHit_GetPartMotion(const CollisionHit* hit)
{
    if ((hit->flags & (kShapeFlagPartMoved | kShapeFlagFollowsParts)) == 0)
        return nullptr;
    CollisionShape* shape = CollisionHandle_Resolve(hit->ShapeHandle());
    return shape != nullptr ? shape->GetPartRecordOfPrimitive(hit->PrimitiveIndex()) : nullptr;
}
