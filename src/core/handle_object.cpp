#include "core/handle_object.h"

#include "core/diagnostics.h"
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/lock.h"
#include "core/task_registry.h"

#include <atomic>

// Entry bookkeeping shared with handle_table.cpp.
bool HandleTable_Release(HandleObject* object, bool deferred);
bool HandleTable_IsPending(const HandleObject* object);
void HandleTable_Forget(HandleObject* object);

namespace
{

SpinLock g_deferLock = 0;

void DestroyJob(void* data, std::uint32_t, std::uint64_t)
{
    Object_Destroy(static_cast<HandleObject*>(data));
}

} // namespace

HandleObject::HandleObject(std::uint32_t code) : typeCode(code)
{
    HandleTable_Alloc(&handle, this, code);
}

HandleObject::~HandleObject()
{
    TaskList_FreeAll(&taskList);
    // An object deleted without Object_Destroy must not stay findable by its handle.
    HandleTable_Forget(this);
}

void* HandleObject::operator new(std::size_t size) noexcept
{
    return Mem_New(size);
}

void HandleObject::operator delete(void* pointer)
{
    Mem_Free(pointer);
}

void Object_Destroy(HandleObject* object)
{
    if (object == nullptr)
    {
        return;
    }
    if (ThreadingActive.load(std::memory_order_acquire) != 0)
    {
        if (!HandleTable_Release(object, true))
        {
            // No table entry (the table was full): hand it to the cleanup phase instead.
            Object_DestroyDeferred(object);
        }
        return;
    }
    if (HandleTable_IsPending(object))
    {
        return; // queued already; HandleTable_FlushPending deletes it
    }
    HandleTable_Release(object, false);
    object->Release();
    delete object;
}

void Object_DestroyDeferred(HandleObject* object)
{
    if (object == nullptr)
    {
        return;
    }
    SpinLockGuard guard(&g_deferLock);
    if (object->typeCode == kHandleTypeDestroyQueued)
    {
        return;
    }
    object->typeCode = kHandleTypeDestroyQueued;
    if (Phases_Record(kPhaseCleanup)->jobs == nullptr)
    {
        Diag_Print("Object_DestroyDeferred: the cleanup phase has no job array; object %p is not destroyed\n",
                   static_cast<void*>(object));
        return;
    }
    if (PhaseJob_Add(kPhaseCleanup, &DestroyJob, object, 0) < 0)
    {
        Diag_Print("Object_DestroyDeferred: object %p could not be queued\n", static_cast<void*>(object));
    }
}
