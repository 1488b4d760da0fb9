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
Table g_collisionHandleTable;

} // namespace collision_handle_table

using collision_handle_table::g_collisionHandleTable;

CollisionAllocator* CollisionAllocator_Current()
{
    return g_collisionHandleTable.allocator;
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
    if (g_collisionHandleTable.entries != nullptr)
        return 1;
    g_collisionHandleTable.size = kCollisionHandleTableSize;
    g_collisionHandleTable.allocator = CollisionAllocator_Engine();
    auto* entries = static_cast<CollisionHandleEntry*>(
        g_collisionHandleTable.allocator->AllocAligned(sizeof(CollisionHandleEntry) * kCollisionHandleTableSize, 128));
    if (entries == nullptr)
    {
        // Every shape needs a handle: without the table nothing can be found, so start-up stops here.
        Diag_Print("collision handle table: no memory for %u entries\n", kCollisionHandleTableSize);
        g_collisionHandleTable.size = 0;
        return E_OUTOFMEMORY;
    }
    std::memset(static_cast<void*>(entries), 0, sizeof(CollisionHandleEntry) * kCollisionHandleTableSize);
    g_collisionHandleTable.entries = entries;
    g_collisionHandleTable.registered = 0;
    CriticalSection_Init(&g_collisionHandleTable.lock, 4096);
    return 0;
}

void CollisionHandleTable_Shutdown()
{
    if (g_collisionHandleTable.entries != nullptr)
    {
        g_collisionHandleTable.allocator->FreeAligned(g_collisionHandleTable.entries);
        g_collisionHandleTable.size = 0;
        g_collisionHandleTable.entries = nullptr;
        g_collisionHandleTable.registered = 0;
        CriticalSection_Delete(&g_collisionHandleTable.lock);
    }
    g_collisionHandleTable.allocator = CollisionAllocator_ProcessHeap();
}

CollisionHandle* CollisionHandleTable_Register(CollisionShape* object, CollisionHandle* out)
{
    *out = kCollisionHandleNone;
    CriticalSectionScope scope(&g_collisionHandleTable.lock);
    for (std::uint32_t i = 0; i < g_collisionHandleTable.size; ++i)
    {
        CollisionHandleEntry& entry = g_collisionHandleTable.entries[i];
        if (entry.object != nullptr)
            continue;
        std::uint32_t generation = (entry.generation + 1) & kCollisionHandleGenerationMask;
        if (generation == 0)
            generation = 1;
        entry.generation = generation;
        entry.object = object;
        g_collisionHandleTable.registered += 1;
        const CollisionHandle handle =
            (generation << kCollisionHandleGenerationShift) | (i & kCollisionHandleIndexMask);
        *out = handle;
        object->handle = handle;
        return out;
    }
    if (g_collisionHandleTable.size != 0)
        Diag_Print("collision handle table: all %u entries are in use\n", g_collisionHandleTable.size);
    return out;
}

void CollisionHandleTable_Unregister(CollisionShape* object)
{
    if (object->handle != kCollisionHandleNone)
    {
        CriticalSectionScope scope(&g_collisionHandleTable.lock);
        const std::uint32_t index = object->handle & kCollisionHandleIndexMask;
        if (index < g_collisionHandleTable.size && g_collisionHandleTable.entries[index].object == object)
        {
            g_collisionHandleTable.entries[index].object = nullptr;
            g_collisionHandleTable.registered -= 1;
        }
    }
    object->handle = kCollisionHandleNone;
}

std::uint32_t CollisionHandleTable_Registered()
{
    return g_collisionHandleTable.registered;
}

void CollisionLock_Enter()
{
    CriticalSection_Enter(&g_collisionHandleTable.lock);
}

void CollisionLock_Leave()
{
    CriticalSection_Leave(&g_collisionHandleTable.lock);
}

CollisionShape* CollisionHandle_Resolve(std::uint32_t handle)
{
    const std::uint32_t index = handle & kCollisionHandleIndexMask;
    if (index >= g_collisionHandleTable.size)
        return nullptr;
    const CollisionHandleEntry& entry = g_collisionHandleTable.entries[index];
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
