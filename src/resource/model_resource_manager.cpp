#include "resource/model_resource_manager.h"

#include "core/diagnostics.h"
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "resource/file_request.h"
#include "resource/resource_loader.h"

#include <atomic>

namespace
{

std::atomic<ModelResourceManager*> g_modelRegistry{nullptr};
// The lock of objects released while no registry exists (before boot step 3, after shutdown).
RecursiveLock g_orphanObjectLock;

RecursiveLock* ModelRegistry_Lock()
{
    ModelResourceManager* manager = ModelResourceManager_Instance();
    return manager != nullptr ? &manager->lock : &g_orphanObjectLock;
}

void ModelRegistry_ListAppend(ResourceObjectList* list, ResourceObject* object, std::uint16_t index)
{
    object->prev = list->last;
    object->next = nullptr;
    if (list->last != nullptr)
        list->last->next = object;
    else
        list->first = object;
    list->last = object;
    ++list->count;
    object->listIndex = index;
}

void ModelRegistry_ListUnlink(ResourceObjectList* list, ResourceObject* object)
{
    if (object->prev != nullptr)
        object->prev->next = object->next;
    else
        list->first = object->next;
    if (object->next != nullptr)
        object->next->prev = object->prev;
    else
        list->last = object->prev;
    --list->count;
    object->prev = nullptr;
    object->next = nullptr;
    object->listIndex = kResourceNoList;
}

// Moves the object from whatever list holds it to `index`.
void ModelRegistry_ListMoveTo(ModelResourceManager* manager, ResourceObject* object, std::uint16_t index)
{
    if (object->listIndex < kResourceListCount)
        ModelRegistry_ListUnlink(&manager->lists[object->listIndex], object);
    ModelRegistry_ListAppend(&manager->lists[index], object, index);
}

void ModelRegistry_Task(void* data, std::uint32_t, std::uint64_t)
{
    ModelResourceManager_Update(static_cast<ModelResourceManager*>(data));
}

// The phase-39 destruction of an object released inside a parallel phase.
void ModelRegistry_DestroyFreeLater(void* data, std::uint32_t, std::uint64_t)
{
    auto* object = static_cast<ResourceObject*>(data);
    object->FreeContent(false);
    delete object;
}

void ModelRegistry_DestroyFreeNowLater(void* data, std::uint32_t, std::uint64_t)
{
    auto* object = static_cast<ResourceObject*>(data);
    object->FreeContent(true);
    delete object;
}

std::uint32_t ModelRegistry_DelayOf(const ResourceObject* object)
{
    return (object->flags & kResourceDelayMask) >> kResourceDelayShift;
}

// Counts every release-pending object down by one frame; those at 0 are freed.
void ModelRegistry_TickReleases(ModelResourceManager* manager)
{
    ResourceObjectList& pending = manager->lists[kResourceReleasePending];
    for (ResourceObject* object = pending.first; object != nullptr;)
    {
        ResourceObject* next = object->next;
        const std::uint32_t delay = ModelRegistry_DelayOf(object);
        const std::uint32_t left = delay > 0 ? delay - 1 : 0;
        object->flags = (object->flags & ~kResourceDelayMask) | (left << kResourceDelayShift);
        if (left == 0)
        {
            object->FreeContent(true);
            delete object; // leaves the list
        }
        object = next;
    }
}

// Moves loading objects that became ready or failed to the settled list, calling back the ready ones
// (outside the lock, with one extra reference). A callback may release anything, this object included:
// an object whose last reference went with ours is left where its final release put it (pending,
// destroyed, or waiting for its phase-39 job), and the walk starts over as the links around it may
// have changed.
void ModelRegistry_SettleLoading(ModelResourceManager* manager)
{
    ResourceObjectList& loading = manager->lists[kResourceLoading];
    for (ResourceObject* object = loading.first; object != nullptr;)
    {
        ResourceObject* next = object->next;
        if ((object->flags & (kResourceReady | kResourceFailed)) == 0 ||
            (object->flags & kResourceDestroyScheduled) != 0)
        {
            object = next;
            continue;
        }
        const bool callBack = (object->flags & kResourceReady) != 0 && (object->flags & kResourceDetaching) == 0 &&
                              object->ready.function != nullptr;
        if (callBack)
        {
            ++object->refCount;
            RecursiveLock_Release(&manager->lock);
            object->ready.function(object, object->ready.first, object->ready.second);
            RecursiveLock_Acquire(&manager->lock);
            if (object->refCount == 1)
            {
                ResourceObject_Release(object);
                object = loading.first;
                continue;
            }
            --object->refCount;
            // The callback may have changed the list around the object: read the link again.
            next = object->next;
            if (object->listIndex != kResourceLoading)
            {
                // A release inside the callback queued or moved it (e.g. a discard of a shared owner).
                object = loading.first;
                continue;
            }
        }
        ModelRegistry_ListMoveTo(manager, object, kResourceSettled);
        object = next;
    }
}

} // namespace

// ---- Resource objects ---------------------------------------------------------------------------------

void* ResourceObject::operator new(std::size_t size) noexcept
{
    return Mem_AllocInHeap(16, size, kHeapResource);
}

void ResourceObject::operator delete(void* block)
{
    Mem_Free(block);
}

ResourceObject::~ResourceObject()
{
    ModelResourceManager_Unregister(this, ModelResourceManager_Instance());
    TaskList_FreeAll(&tasks);
}

void ResourceObject::DestroyNowOrLater(bool immediate)
{
    if ((flags & kResourceDestroyScheduled) != 0)
        return;
    if (ThreadingActive.load(std::memory_order_acquire) != 0)
    {
        flags |= kResourceDestroyScheduled;
        if (PhaseJob_Add(kPhaseCleanup,
                         immediate ? &ModelRegistry_DestroyFreeNowLater : &ModelRegistry_DestroyFreeLater, this, 0) < 0)
            Diag_Print("ResourceObject: the cleanup phase is full; object %p is not freed\n", static_cast<void*>(this));
        return;
    }
    FreeContent(immediate);
    delete this;
}

void ResourceObject::OnFinalRelease()
{
    if ((flags & kResourceReady) == 0)
    {
        Discard();
        return;
    }
    if (ModelRegistry_DelayOf(this) != 0)
    {
        ModelResourceManager_QueueRelease(this, ModelResourceManager_Instance());
        return;
    }
    DestroyNowOrLater(false);
}

void ResourceObject::Discard()
{
    flags &= ~kResourceDelayMask;
    DestroyNowOrLater(true);
}

std::int32_t ResourceObject_AddRef(ResourceObject* object)
{
    RecursiveLockGuard guard(ModelRegistry_Lock());
    return ++object->refCount;
}

std::int32_t ResourceObject_Release(ResourceObject* object)
{
    RecursiveLockGuard guard(ModelRegistry_Lock());
    const std::int32_t count = --object->refCount;
    if (count == 0)
        object->OnFinalRelease();
    return count;
}

std::int32_t ResourceObject_ReleaseDiscard(ResourceObject* object)
{
    RecursiveLockGuard guard(ModelRegistry_Lock());
    const std::int32_t count = --object->refCount;
    if (count == 0)
        object->Discard();
    return count;
}

bool ResourceObject_AddPoll(ResourceObject* object, JobCallback poll)
{
    TaskNode* node = TaskRegistry_Add(kPhaseRender, poll, object, 0);
    if (node == nullptr)
        return false;
    node->flags |= kJobRunWhilePaused;
    TaskNode_PushFront(&object->tasks, node);
    return true;
}

// ---- The registry ---------------------------------------------------------------------------------------

ModelResourceManager::ModelResourceManager()
{
    RecursiveLock_Reset(&lock);
    for (KeyedFileRequest*& bucket : requestIndex.buckets)
        bucket = nullptr;
}

ModelResourceManager::~ModelResourceManager()
{
    {
        RecursiveLockGuard guard(&lock);
        // Released objects wait out their delay here rather than outlive the registry.
        while (lists[kResourceReleasePending].count != 0)
            ModelRegistry_TickReleases(this);
    }
    {
        // The index is the loader's, under the loader's lock; the loader files into its own from now on.
        ResourceLoader* loader = ResourceLoader_Instance();
        if (loader != nullptr)
            RecursiveLock_Acquire(&loader->lock);
        for (KeyedFileRequest*& bucket : requestIndex.buckets)
        {
            for (KeyedFileRequest* request = bucket; request != nullptr;)
            {
                KeyedFileRequest* next = request->indexNext;
                request->indexPrev = nullptr;
                request->indexNext = nullptr;
                request->indexed = false;
                request = next;
            }
            bucket = nullptr;
        }
        if (loader != nullptr && loader->requestIndex == &requestIndex)
            ResourceLoader_SetRequestIndex(loader, nullptr);
        if (loader != nullptr)
            RecursiveLock_Release(&loader->lock);
    }
    for (ResourceObjectList& list : lists)
    {
        while (list.first != nullptr)
            ModelRegistry_ListUnlink(&list, list.first);
    }
    ModelResourceManager* expected = this;
    g_modelRegistry.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

ModelResourceManager* ModelResourceManager_Instance()
{
    return g_modelRegistry.load(std::memory_order_acquire);
}

ModelResourceManager* ModelResourceManager_Create()
{
    if (ModelResourceManager* existing = ModelResourceManager_Instance())
    {
        ++existing->referenceCount;
        return existing;
    }
    auto* manager = new ModelResourceManager;
    if (manager == nullptr)
        return nullptr;
    if (FAILED(ModelResourceManager_Init(manager)))
    {
        delete manager;
        return nullptr;
    }
    return manager;
}

HRESULT ModelResourceManager_Init(ModelResourceManager* manager)
{
    RecursiveLock_Reset(&manager->lock);
    TaskNode* node = TaskRegistry_Add(kPhaseRender, &ModelRegistry_Task, manager, 0);
    if (node == nullptr)
        return E_FAIL;
    node->flags |= kJobRunWhilePaused;
    TaskNode_PushFront(&manager->tasks, node);
    g_modelRegistry.store(manager, std::memory_order_release);
    // A loader made before the registry files its finished requests here from now on.
    if (ResourceLoader* loader = ResourceLoader_Instance())
    {
        RecursiveLockGuard guard(&loader->lock);
        ResourceLoader_SetRequestIndex(loader, &manager->requestIndex);
    }
    return S_OK;
}

void ModelResourceManager_Register(ModelResourceManager* manager, ResourceObject* object)
{
    if (manager == nullptr || object == nullptr)
        return;
    if ((object->flags & kResourceReady) != 0)
    {
        if (object->ready.function != nullptr)
        {
            ResourceObject_AddRef(object);
            object->ready.function(object, object->ready.first, object->ready.second);
            RecursiveLockGuard guard(&manager->lock);
            if (object->refCount == 1)
            {
                // The callback dropped the caller's reference: ours is the last, and its release
                // decides where the object goes (nowhere we may move it afterwards).
                ResourceObject_Release(object);
                return;
            }
            --object->refCount;
        }
        RecursiveLockGuard guard(&manager->lock);
        ModelRegistry_ListMoveTo(manager, object, kResourceSettled);
        return;
    }
    RecursiveLockGuard guard(&manager->lock);
    ModelRegistry_ListMoveTo(manager, object, kResourceLoading);
}

void ModelResourceManager_Unregister(ResourceObject* object, ModelResourceManager* manager)
{
    if (object == nullptr || object->listIndex >= kResourceListCount)
        return;
    if (manager == nullptr)
    {
        // The registry is gone and unlinked its lists; nothing links the object any more.
        object->listIndex = kResourceNoList;
        return;
    }
    RecursiveLockGuard guard(&manager->lock);
    ModelRegistry_ListUnlink(&manager->lists[object->listIndex], object);
}

void ModelResourceManager_QueueRelease(ResourceObject* object, ModelResourceManager* manager)
{
    if (object == nullptr)
        return;
    if (manager == nullptr)
    {
        // No registry to wait in: free at once, the delay has nobody to count it.
        object->Discard();
        return;
    }
    RecursiveLockGuard guard(&manager->lock);
    ModelRegistry_ListMoveTo(manager, object, kResourceReleasePending);
}

void ModelResourceManager_Update(ModelResourceManager* manager)
{
    if (manager == nullptr)
        return;
    RecursiveLockGuard guard(&manager->lock);
    ModelRegistry_TickReleases(manager);
    ModelRegistry_SettleLoading(manager);
}
