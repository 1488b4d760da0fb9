#include "physics/collision_object_table.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/lock.h"

namespace
{

CollisionObjectEntry* g_entries = nullptr;
int g_used = 0;
int g_searchStart = 0; // the lowest index that may be free
SpinLock g_lock = 0;

CollisionObjectEntry* EntryOf(std::int32_t handle)
{
    if (g_entries == nullptr || handle < 0)
        return nullptr;
    CollisionObjectEntry& entry = g_entries[CollisionHandle_Index(handle)];
    if (entry.object == nullptr || entry.generation != CollisionHandle_Generation(handle))
        return nullptr;
    return &entry;
}

} // namespace

bool CollisionObjectTable_Init()
{
    SpinLockGuard guard(&g_lock);
    if (g_entries != nullptr)
        return true;
    g_entries = static_cast<CollisionObjectEntry*>(
        ProcessHeap_AllocAlignedZeroed(alignof(CollisionObjectEntry),
                                       sizeof(CollisionObjectEntry) * kCollisionObjectTableEntries));
    g_used = 0;
    g_searchStart = 0;
    return g_entries != nullptr;
}

void CollisionObjectTable_Shutdown()
{
    SpinLockGuard guard(&g_lock);
    ProcessHeap_FreeAligned(g_entries);
    g_entries = nullptr;
    g_used = 0;
    g_searchStart = 0;
}

std::int32_t CollisionObjectTable_Add(CollisionObject* object)
{
    if (object == nullptr)
        return kCollisionHandleNone;
    SpinLockGuard guard(&g_lock);
    if (g_entries == nullptr)
    {
        Diag_Print("collision object table: not started\n");
        return kCollisionHandleNone;
    }
    for (int i = g_searchStart; i < kCollisionObjectTableEntries; ++i)
    {
        CollisionObjectEntry& entry = g_entries[i];
        if (entry.object != nullptr)
            continue;
        entry.object = object;
        g_used += 1;
        g_searchStart = i + 1;
        object->handle = CollisionHandle_Make(static_cast<std::uint32_t>(i), entry.generation);
        return object->handle;
    }
    Diag_Print("collision object table: all %d entries are in use\n", kCollisionObjectTableEntries);
    return kCollisionHandleNone;
}

CollisionObject* CollisionObjectTable_Find(std::int32_t handle)
{
    SpinLockGuard guard(&g_lock);
    CollisionObjectEntry* entry = EntryOf(handle);
    return entry != nullptr ? entry->object : nullptr;
}

bool CollisionObjectTable_Remove(std::int32_t handle)
{
    SpinLockGuard guard(&g_lock);
    CollisionObjectEntry* entry = EntryOf(handle);
    if (entry == nullptr)
        return false;
    entry->object->handle = kCollisionHandleNone;
    entry->object = nullptr;
    entry->generation = (entry->generation + 1) & 0x3FFu;
    g_used -= 1;
    const int index = static_cast<int>(CollisionHandle_Index(handle));
    if (index < g_searchStart)
        g_searchStart = index;
    return true;
}

int CollisionObjectTable_Count()
{
    SpinLockGuard guard(&g_lock);
    return g_used;
}
