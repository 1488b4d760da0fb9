#include "core/handle_table.h"

#include "core/diagnostics.h"
#include "core/handle_object.h"
#include "core/lock.h"

namespace
{

constexpr std::int32_t kNoEntry = -1;

struct HandleEntry
{
    HandleObject* object;
    std::uint32_t generation; // the low 16 bits count
    std::uint32_t typeCode;   // 0 while free or pending
    std::int32_t previous;    // free-list links; the pending list uses `next` only
    std::int32_t next;
};

struct EntryList
{
    std::int32_t head = kNoEntry;
    std::int32_t tail = kNoEntry;
    std::int32_t count = 0;
};

HandleEntry g_entries[kHandleTableSize];
EntryList g_free;
EntryList g_pending;
RecursiveLock g_lock;

void Append(EntryList& list, std::int32_t index)
{
    HandleEntry& entry = g_entries[index];
    entry.next = kNoEntry;
    entry.previous = list.tail;
    if (list.tail == kNoEntry)
    {
        list.head = index;
    }
    else
    {
        g_entries[list.tail].next = index;
    }
    list.tail = index;
    list.count += 1;
}

std::int32_t PopFront(EntryList& list)
{
    const std::int32_t index = list.head;
    if (index == kNoEntry)
    {
        return kNoEntry;
    }
    HandleEntry& entry = g_entries[index];
    list.head = entry.next;
    if (list.head == kNoEntry)
    {
        list.tail = kNoEntry;
    }
    else
    {
        g_entries[list.head].previous = kNoEntry;
    }
    list.count -= 1;
    entry.previous = kNoEntry;
    entry.next = kNoEntry;
    return index;
}

// Entry 0 is never handed out; indices at or past the table come only from forged handles.
inline bool ValidIndex(std::uint32_t index)
{
    return index != 0 && index < static_cast<std::uint32_t>(kHandleTableSize);
}

inline void StoreObject(HandleEntry& entry, HandleObject* object)
{
    __atomic_store_n(&entry.object, object, __ATOMIC_RELEASE);
}

inline void StoreTypeCode(HandleEntry& entry, std::uint32_t typeCode)
{
    __atomic_store_n(&entry.typeCode, typeCode, __ATOMIC_RELEASE);
}

} // namespace

void HandleTable_Init()
{
    RecursiveLock_Reset(&g_lock);
    g_free = EntryList{};
    g_pending = EntryList{};
    // Generations survive a restart, so handles from before it still fail.
    g_entries[0] = {nullptr, 0xFFFFFFFFu, 0, kNoEntry, kNoEntry};
    for (std::int32_t i = 1; i < kHandleTableSize; ++i)
    {
        HandleEntry& entry = g_entries[i];
        StoreObject(entry, nullptr);
        StoreTypeCode(entry, 0);
        Append(g_free, i);
    }
}

Handle HandleTable_Alloc(Handle* out, HandleObject* object, std::uint32_t typeCode)
{
    Handle handle = 0;
    if (object != nullptr)
    {
        RecursiveLockGuard guard(&g_lock);
        const std::int32_t index = PopFront(g_free);
        if (index == kNoEntry)
        {
            Diag_Print("HandleTable_Alloc: all %d handles are live; object of type %u gets none\n",
                       kHandleTableSize - 1, typeCode);
        }
        else
        {
            HandleEntry& entry = g_entries[index];
            const std::uint32_t generation = (entry.generation + 1) & 0xFFFF;
            __atomic_store_n(&entry.generation, generation, __ATOMIC_RELEASE);
            StoreTypeCode(entry, typeCode);
            StoreObject(entry, object);
            handle = static_cast<Handle>(index) | (generation << 16);
        }
        object->handle = handle;
    }
    if (out != nullptr)
    {
        *out = handle;
    }
    return handle;
}

HandleObject* HandleTable_Lookup(Handle handle, std::uint32_t typeCode)
{
    const std::uint32_t index = Handle_Index(handle);
    if (!ValidIndex(index))
    {
        return nullptr;
    }
    const HandleEntry& entry = g_entries[index];
    if ((__atomic_load_n(&entry.generation, __ATOMIC_ACQUIRE) & 0xFFFF) != Handle_Generation(handle) ||
        __atomic_load_n(&entry.typeCode, __ATOMIC_ACQUIRE) != typeCode)
    {
        return nullptr;
    }
    return __atomic_load_n(&entry.object, __ATOMIC_ACQUIRE);
}

// Outside the table's own file only through Object_Destroy and ~HandleObject.
bool HandleTable_Release(HandleObject* object, bool deferred)
{
    const std::uint32_t index = Handle_Index(object->handle);
    if (!ValidIndex(index))
    {
        return false;
    }
    RecursiveLockGuard guard(&g_lock);
    HandleEntry& entry = g_entries[index];
    if (entry.object != object || (entry.generation & 0xFFFF) != Handle_Generation(object->handle))
    {
        return false;
    }
    if (entry.typeCode == 0)
    {
        return true; // already pending: the flush deletes it
    }
    StoreTypeCode(entry, 0);
    if (deferred)
    {
        Append(g_pending, static_cast<std::int32_t>(index));
    }
    else
    {
        StoreObject(entry, nullptr);
        Append(g_free, static_cast<std::int32_t>(index));
    }
    return true;
}

bool HandleTable_IsPending(const HandleObject* object)
{
    const std::uint32_t index = Handle_Index(object->handle);
    if (!ValidIndex(index))
    {
        return false;
    }
    RecursiveLockGuard guard(&g_lock);
    const HandleEntry& entry = g_entries[index];
    return entry.object == object && entry.typeCode == 0;
}

void HandleTable_Forget(HandleObject* object)
{
    const std::uint32_t index = Handle_Index(object->handle);
    if (!ValidIndex(index))
    {
        return;
    }
    RecursiveLockGuard guard(&g_lock);
    HandleEntry& entry = g_entries[index];
    if (entry.object != object)
    {
        return;
    }
    StoreObject(entry, nullptr);
    if (entry.typeCode != 0)
    {
        StoreTypeCode(entry, 0);
        Append(g_free, static_cast<std::int32_t>(index));
    }
    // A pending entry keeps its place; the flush finds it empty and only recycles it.
}

void HandleTable_FlushPending()
{
    for (;;)
    {
        HandleObject* object = nullptr;
        {
            RecursiveLockGuard guard(&g_lock);
            const std::int32_t index = PopFront(g_pending);
            if (index == kNoEntry)
            {
                return;
            }
            HandleEntry& entry = g_entries[index];
            object = entry.object;
            StoreObject(entry, nullptr);
            StoreTypeCode(entry, 0);
            Append(g_free, index);
        }
        if (object != nullptr)
        {
            object->Release();
            delete object;
        }
    }
}

int HandleTable_FreeCount()
{
    RecursiveLockGuard guard(&g_lock);
    return g_free.count;
}

int HandleTable_PendingCount()
{
    RecursiveLockGuard guard(&g_lock);
    return g_pending.count;
}
