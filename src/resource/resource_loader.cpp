#include "resource/resource_loader.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/render_phase_callbacks.h"
#include "core/task_registry.h"
#include "core/thread.h"
#include "core/timer.h"
#include "platform/device_table.h"
#include "platform/file_api.h"
#include "platform/mount_tree.h"
#include "platform/par_format.h"
#include "platform/text_helpers.h"
#include "resource/archive_request.h"
#include "resource/loader_helpers.h"
#include "resource/model_resource_manager.h"
#include "resource/model_worker.h"
#include "resource/request_pipeline.h"
#include "resource/resource_services.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <new>

namespace
{

std::atomic<ResourceLoader*> g_loader{nullptr};
ModelWorkerOps g_workerOps;
RequestIndex g_ownIndex;

std::uint64_t TimerNowUs(void*)
{
    return Timer_Read() / 1000u; // the counter runs in nanoseconds
}

void LoaderTask(void* data, std::uint32_t, std::uint64_t jobContext)
{
    auto* loader = static_cast<ResourceLoader*>(data);
    loader->framesRun.fetch_add(1, std::memory_order_relaxed);
    ResourceLoader_Update(loader, JobContext_Worker(jobContext));
}

void CompactionCallback(void* data, std::uint32_t, std::uint64_t jobContext)
{
    auto* loader = static_cast<ResourceLoader*>(data);
    loader->compactionsRun.fetch_add(1, std::memory_order_relaxed);
    ResourceLoader_CompactRelocatable(loader, JobContext_Worker(jobContext));
}

// `path` lies under the mount name: the name's characters, then '/'.
bool PathUnder(const char* path, const char* name, std::size_t length)
{
    return length > 0 && Text_PrefixEqualsAscii(path, name, length) && path[length] == '/';
}

// Room for `needed` request pointers and as many for the sort's work buffer.
bool GrowReadOrder(ResourceLoader* loader, std::uint32_t needed)
{
    if (needed <= loader->readOrderCapacity)
        return true;
    const std::uint32_t capacity = needed + 64;
    auto* order = static_cast<FileRequest**>(Mem_AllocInHeap(16, sizeof(FileRequest*) * 2 * capacity, kHeapGlobal));
    if (order == nullptr)
        return false;
    Mem_Free(loader->readOrder);
    loader->readOrder = order;
    loader->readOrderCapacity = capacity;
    return true;
}

// Orders the pending list for reading: into an array, the stable sort, and the links rebuilt. False
// when it stays unordered (no memory for the array).
bool SortPending(ResourceLoader* loader, RequestList* list)
{
    if (list->count < 2)
        return true;
    if (!GrowReadOrder(loader, list->count))
    {
        Diag_Print("resource: no memory to order %u pending requests; read in submission order\n", list->count);
        return false;
    }
    FileRequest** order = loader->readOrder;
    std::uint32_t n = 0;
    for (FileRequest* r = list->head; r != nullptr && n < list->count; r = r->next)
        order[n++] = r;
    ResourceRequest_SortForReading(order, static_cast<int>(n), order + loader->readOrderCapacity);
    FileRequest* previous = nullptr;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        order[i]->prev = previous;
        order[i]->next = i + 1 < n ? order[i + 1] : nullptr;
        previous = order[i];
    }
    list->head = order[0];
    list->tail = order[n - 1];
    return true;
}

// The order of the last selection still holds: nothing joined the list since, no mount was pending
// then, and no priority changed (every key is still its request's priority).
bool PendingStillInOrder(const ResourceLoader* loader, const RequestList* list)
{
    if (!loader->pendingInOrder || loader->priorityChangesSeen != FileRequest_PriorityChanges())
        return false;
    if (list->count < 2)
        return true;
    // The array's ends must still be the list's (a request linked in by hand shows there).
    if (loader->readOrderHead + list->count > loader->readOrderCapacity)
        return false;
    FileRequest* const* order = loader->readOrder + loader->readOrderHead;
    return order[0] == list->head && order[list->count - 1] == list->tail;
}

FileRequest* TakeReference(FileRequest* request)
{
    std::atomic_ref(request->refCount).fetch_add(1, std::memory_order_acq_rel);
    return request;
}

bool Findable(const FileRequest* request)
{
    return (request->Flags() & (kRequestCancelRequested | kRequestReleasePending)) == 0;
}

// Walks the active slots and the given lists for the first findable request the predicate accepts.
template <typename Predicate>
FileRequest* FindIn(ResourceLoader* loader, std::initializer_list<int> lists, Predicate accept)
{
    if (loader == nullptr)
        return nullptr;
    RecursiveLockGuard guard(&loader->lock);
    for (FileRequest* r : loader->active)
        if (r != nullptr && Findable(r) && accept(r))
            return TakeReference(r);
    for (int list : lists)
        for (FileRequest* r = loader->lists[list].head; r != nullptr; r = r->next)
            if (Findable(r) && accept(r))
                return TakeReference(r);
    return nullptr;
}

KeyedFileRequest* KeyedWithFlag(FileRequest* request, std::uint32_t flag, const NameKey* key)
{
    if ((request->Flags() & flag) == 0 || key == nullptr)
        return nullptr;
    KeyedFileRequest* keyed = request->AsKeyed();
    return keyed != nullptr && NameKey_Equal(keyed->key, *key) ? keyed : nullptr;
}

void ComputeLocator(FileRequest* request)
{
    request->locator = 0;
    if (!FileSystem_Started())
        return;
    DeviceId device = kInvalidDeviceId;
    std::int32_t file = -1;
    if (FileSystem_ResolveKept(request->path, &request->resolution, &device, &file) != 0)
        return;
    const ParFileEntry* entry = Device_FileEntry(device, file);
    if (entry == nullptr)
        return;
    // The device's low byte in bits 24..31, the offset in 2048-byte units below it.
    const std::uint32_t high = entry->offsetHigh & 15u;
    request->locator = ((static_cast<std::uint32_t>(device) * 8u | high) << 21) | (entry->offsetLow >> 11);
}

} // namespace

// ---- Lists --------------------------------------------------------------------------------------------

void RequestList_Append(RequestList* list, FileRequest* request)
{
    request->next = nullptr;
    request->prev = list->tail;
    if (list->tail != nullptr)
        list->tail->next = request;
    else
        list->head = request;
    list->tail = request;
    list->count += 1;
}

void RequestList_PushFront(RequestList* list, FileRequest* request)
{
    request->prev = nullptr;
    request->next = list->head;
    if (list->head != nullptr)
        list->head->prev = request;
    else
        list->tail = request;
    list->head = request;
    list->count += 1;
}

void RequestList_Unlink(RequestList* list, FileRequest* request)
{
    if (request->prev != nullptr)
        request->prev->next = request->next;
    else
        list->head = request->next;
    if (request->next != nullptr)
        request->next->prev = request->prev;
    else
        list->tail = request->prev;
    request->prev = nullptr;
    request->next = nullptr;
    list->count -= 1;
}

void ResourceLoader_DestroyRequest(FileRequest* request)
{
    request->listIndex = kRequestInNoList;
    request->Destroy(1);
}

// ---- Worker operations ----------------------------------------------------------------------------------

void ResourceLoader_SetModelWorkerOps(const ModelWorkerOps* ops)
{
    g_workerOps = ops != nullptr ? *ops : ModelWorkerOps{};
}

const ModelWorkerOps& ResourceLoader_ModelWorkerOps()
{
    return g_workerOps;
}

// ---- Life ----------------------------------------------------------------------------------------------

ResourceLoader* ResourceLoader_Instance()
{
    return g_loader.load(std::memory_order_acquire);
}

ResourceLoader* ResourceLoader_Create()
{
    if (ResourceLoader* existing = ResourceLoader_Instance())
    {
        existing->refCount += 1;
        return existing;
    }
    void* block = Mem_AllocInHeap(alignof(ResourceLoader), sizeof(ResourceLoader), kHeapGlobal);
    if (block == nullptr)
    {
        Diag_Print("ResourceLoader_Create: no memory in GLOBAL\n");
        return nullptr;
    }
    std::memset(block, 0, sizeof(ResourceLoader));
    auto* loader = new (block) ResourceLoader{};
    loader->refCount = 1;
    RecursiveLock_Reset(&loader->lock);
    std::memset(&g_ownIndex, 0, sizeof g_ownIndex);
    // The finished-request index is storage of the model resource registry once that exists.
    ModelResourceManager* registry = ModelResourceManager_Instance();
    loader->requestIndex = registry != nullptr ? &registry->requestIndex : &g_ownIndex;
    loader->clock = ResourceLoaderClock{};
    if (g_workerOps.create != nullptr)
    {
        loader->worker = g_workerOps.create(&ResourceLoader_WorkerAlloc, &ResourceLoader_WorkerFree);
        if (loader->worker == nullptr)
            Diag_Print("ResourceLoader_Create: the model worker did not start; models cannot load\n");
    }
    g_loader.store(loader, std::memory_order_release);
    ResourceLoader_Init(loader);
    return loader;
}

HRESULT ResourceLoader_Init(ResourceLoader* loader)
{
    TaskNode* node = TaskRegistry_Add(0, &LoaderTask, loader, 0);
    if (node != nullptr)
    {
        node->flags |= kJobRunWhilePaused;
        TaskNode_PushFront(&loader->taskList, node);
    }
    if (RenderPhaseCallbacks* callbacks = RenderPhaseCallbacks_Instance())
        loader->compactionRegistered = RenderPhaseCallbacks_Register(callbacks, &CompactionCallback, loader);
    else
        Diag_Print("ResourceLoader_Init: no render-phase callbacks; relocatable images are not compacted\n");
    return S_OK;
}

void ResourceLoader_Shutdown(ResourceLoader* loader)
{
    if (loader == nullptr)
        return;
    if (--loader->refCount > 0)
        return;
    if (loader->compactionRegistered)
    {
        RenderPhaseCallbacks_Unregister(RenderPhaseCallbacks_Instance(), &CompactionCallback, loader);
        loader->compactionRegistered = false;
    }
    for (;;)
    {
        const bool busy =
            loader->active[0] != nullptr || loader->active[1] != nullptr || loader->lists[kLoaderPending].count != 0;
        if (!busy)
        {
            ResourceLoader_PurgeDestroyList(loader);
            // With nothing active or pending, what stays in DestroyLater is held by requests whose
            // owners still keep them: waiting longer would never end.
            if (loader->lists[kLoaderDestroyLater].count != 0)
                Diag_Print("ResourceLoader_Shutdown: %u released archives are still needed; left mounted\n",
                           loader->lists[kLoaderDestroyLater].count);
            break;
        }
        ResourceLoader_Update(loader, 0);
        Thread_YieldWait();
    }
    if (loader->worker != nullptr && g_workerOps.destroy != nullptr)
        g_workerOps.destroy(loader->worker);
    loader->worker = nullptr;
    for (RequestList& list : loader->lists)
    {
        for (FileRequest* r = list.head; r != nullptr; r = r->next)
            r->listIndex = kRequestInNoList;
        RequestList_UnlinkAll(&list);
    }
    TaskList_FreeAll(&loader->taskList);
    Mem_Free(loader->pairs);
    Mem_Free(loader->readOrder);
    ResourceLoader* expected = loader;
    g_loader.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    loader->~ResourceLoader();
    Mem_Free(loader);
}

void ResourceLoader_SetRequestIndex(ResourceLoader* loader, RequestIndex* index)
{
    if (loader != nullptr)
        loader->requestIndex = index != nullptr ? index : &g_ownIndex;
}

void ResourceLoader_SetClock(ResourceLoader* loader, const ResourceLoaderClock& clock)
{
    if (loader != nullptr)
        loader->clock = clock;
}

std::uint64_t ResourceLoader_NowUs(const ResourceLoader* loader)
{
    if (loader != nullptr && loader->clock.nowMicroseconds != nullptr)
        return loader->clock.nowMicroseconds(loader->clock.context);
    return TimerNowUs(nullptr);
}

// ---- Enqueue and references -----------------------------------------------------------------------------

void ResourceLoader_Enqueue(ResourceLoader* loader, FileRequest* request)
{
    if (loader == nullptr || request == nullptr)
        return;
    if (request->listIndex != kRequestInNoList || (request->Flags() & (kRequestQueued | kRequestActive)) != 0)
    {
        Diag_Print("ResourceLoader_Enqueue: \"%s\" is queued already\n", request->path);
        return;
    }
    RecursiveLockGuard guard(&loader->lock);
    // Under the lock, as every enqueue: the count needs no interlocked add.
    const std::uint32_t sequence = loader->sequence.load(std::memory_order_relaxed);
    loader->sequence.store(sequence + 1, std::memory_order_relaxed);
    request->sequence = sequence;
    request->SetFlags(kRequestQueued);
    ComputeLocator(request);
    RequestList_Append(&loader->lists[kLoaderPending], request);
    request->listIndex = kLoaderPending;
    loader->pendingInOrder = false;
}

void ResourceLoader_EnqueueGlobal(FileRequest* request)
{
    if (request == nullptr)
        return;
    ResourceLoader* loader = ResourceLoader_Instance();
    if (loader == nullptr)
    {
        Diag_Print("resource: no loader for \"%s\"; the request fails\n", request->path);
        request->SetFlags(kRequestFailed);
        return;
    }
    ResourceLoader_Enqueue(loader, request);
}

void ResourceLoader_AddRef(FileRequest* request)
{
    if (request == nullptr)
        return;
    ResourceLoader* loader = ResourceLoader_Instance();
    if (loader == nullptr)
    {
        std::atomic_ref(request->refCount).fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    RecursiveLockGuard guard(&loader->lock);
    std::atomic_ref(request->refCount).fetch_add(1, std::memory_order_acq_rel);
}

void ResourceLoader_Release(FileRequest* request)
{
    if (request == nullptr)
        return;
    ResourceLoader* loader = ResourceLoader_Instance();
    if (loader == nullptr)
    {
        // After the loader's shutdown nothing is in flight: the last reference destroys.
        const std::int32_t old = std::atomic_ref(request->refCount).fetch_sub(1, std::memory_order_acq_rel);
        if (old <= 0)
            std::atomic_ref(request->refCount).fetch_add(1, std::memory_order_acq_rel);
        else if (old == 1)
            ResourceLoader_DestroyRequest(request);
        return;
    }
    RecursiveLockGuard guard(&loader->lock);
    const std::int32_t old = std::atomic_ref(request->refCount).fetch_sub(1, std::memory_order_acq_rel);
    if (old <= 0)
    {
        std::atomic_ref(request->refCount).fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    if (old > 1)
        return;
    const std::uint32_t flags = request->Flags();
    if ((flags & kRequestActive) != 0)
    {
        // Never free under the pipeline: the next step cancels it, then the update destroys it.
        if ((flags & kRequestParsing) == 0)
            request->SetFlags(kRequestCancelRequested);
        request->SetFlags(kRequestReleasePending);
        return;
    }
    if (request->listIndex == kLoaderPending)
    {
        RequestList_Unlink(&loader->lists[kLoaderPending], request);
        // Gone from anywhere in the list: the reading order is not the array's any more.
        loader->pendingInOrder = false;
        ResourceLoader_DestroyRequest(request);
        return;
    }
    if (request->listIndex == kLoaderDestroyLater)
        return;
    if (request->listIndex < kLoaderListCount)
        RequestList_Unlink(&loader->lists[request->listIndex], request);
    request->listIndex = kRequestInNoList;
    if (ResourceLoader_CanDestroy(loader, request) != 0)
    {
        ResourceLoader_DestroyRequest(request);
        return;
    }
    RequestList_Append(&loader->lists[kLoaderDestroyLater], request);
    request->listIndex = kLoaderDestroyLater;
}

// ---- Update --------------------------------------------------------------------------------------------

std::int32_t ResourceLoader_ChooseBudget(ResourceLoader* loader)
{
    ResourceBudgetState state;
    if (const auto query = ResourceServices_Get().budgetState)
        query(&state);
    std::int32_t budget;
    if (ResourceBudget_ScreenHidden(state))
    {
        loader->syncLargeReads = 1;
        budget = kLoaderBudgetHiddenUs;
    }
    else
    {
        loader->syncLargeReads = 0;
        if (static_cast<std::uint32_t>(state.sceneId) <= 3u)
            budget = state.bootMoviePlaying ? kLoaderBudgetBootMovieUs : kLoaderBudgetNormalUs;
        else
            budget = state.gameStateExists && state.inPlayWord == 0 ? kLoaderBudgetNormalUs : kLoaderBudgetInPlayUs;
    }
    loader->lastBudgetUs = budget;
    return budget;
}

namespace
{

// The ending of an active request whose step or parse ended it (lock held).
void FileEnded(ResourceLoader* loader, FileRequest* r, std::uint32_t result)
{
    r->ClearFlags(kRequestActive);
    const std::uint32_t flags = r->Flags();
    if ((result & kStepCancelledDestroy) != 0 || (flags & kRequestReleasePending) != 0)
    {
        r->listIndex = kRequestInNoList;
        if (ResourceLoader_CanDestroy(loader, r) != 0)
        {
            ResourceLoader_DestroyRequest(r);
        }
        else
        {
            RequestList_Append(&loader->lists[kLoaderDestroyLater], r);
            r->listIndex = kLoaderDestroyLater;
        }
        return;
    }
    int list = kLoaderFinished;
    if ((flags & kRequestMountKinds) != 0)
        list = kLoaderMounted;
    else if ((flags & kRequestRelocatable) != 0)
        list = kLoaderRelocatable;
    else if ((flags & kRequestKeyed) != 0)
    {
        if (KeyedFileRequest* keyed = r->AsKeyed())
            RequestIndex_Insert(keyed, loader->requestIndex);
    }
    RequestList_Append(&loader->lists[list], r);
    r->listIndex = static_cast<std::uint8_t>(list);
}

} // namespace

void ResourceLoader_Update(ResourceLoader* loader, int threadIndex)
{
    if (loader == nullptr)
        return;
    // With the timer as the clock, the time-stamp counter answers the budget's questions while it is
    // surely not used up (a clock read per request and pass is a good part of a pass that only copies
    // a member of an archive in memory); the clock answers from there on.
    const bool timerClock = loader->clock.nowMicroseconds == nullptr;
    std::uint64_t counterStart = 0;
    const std::uint64_t start =
        timerClock ? Timer_ReadWithCounter(&counterStart) / 1000u : ResourceLoader_NowUs(loader);
    const std::int32_t budget = ResourceLoader_ChooseBudget(loader);
    // Surely less than the budget: the microseconds are whole ones of the clock, so one less.
    const std::uint64_t sureTicks =
        timerClock && budget > 1 ? Timer_CounterTicksSurelyBelow(static_cast<std::uint64_t>(budget) - 1) : 0;
    auto elapsed = [&]() { return ResourceLoader_NowUs(loader) - start; };
    auto usedUp = [&]()
    {
        if (sureTicks != 0 && Timer_Counter() - counterStart < sureTicks)
            return false;
        return elapsed() >= static_cast<std::uint64_t>(budget);
    };

    while (!usedUp())
    {
        // The wait for I/O below is alertable: a file or mesh loader completion since this pass began
        // ends it, so the next pass steps the request at once instead of after the rest of the 1 ms.
        const std::uint64_t alertsSeen = Thread_Alerts();
        const int n = ResourceLoader_SelectActive(loader, threadIndex & 7);
        if (n == 0)
            break;
        std::uint32_t results[2] = {0, 0};
        std::uint32_t all = 0;
        {
            RecursiveLockGuard guard(&loader->lock);
            for (int i = 0; i < n; ++i)
            {
                FileRequest* r = loader->active[i];
                if (r == nullptr)
                    continue;
                std::uint32_t result = ResourceLoader_Step(loader, r);
                if ((result & kStepEnded) != 0)
                {
                    if ((r->createFlags & kCreateReleaseWhenLoaded) != 0)
                        result |= kStepCancelledDestroy;
                    if ((result & kStepImageComplete) != 0)
                    {
                        r->SetFlags(kRequestParsing);
                        RecursiveLock_Release(&loader->lock);
                        const HRESULT parsed = r->Parse(r->buffer, r->size);
                        RecursiveLock_Acquire(&loader->lock);
                        // The end of the parse and its outcome land in one change of the flags.
                        if (parsed == kParsePending)
                        {
                            r->ClearFlags(kRequestParsing);
                            result = 0;
                        }
                        else
                        {
                            if (parsed >= 0)
                            {
                                r->ChangeFlags(kRequestParsing, kRequestParsed);
                            }
                            else
                            {
                                r->ChangeFlags(kRequestParsing | kRequestParsed | kRequestCancelled, kRequestFailed);
                                if ((r->Flags() & kRequestMountKinds) == 0)
                                    FileRequest_FreeImage(r);
                            }
                            if ((r->Flags() & kRequestReleasePending) != 0)
                                result |= kStepCancelledDestroy;
                        }
                    }
                }
                results[i] = result;
                all |= result;
                // Only a request still to step in this pass needs the budget asked now; after the
                // last one the pass's own test follows.
                if (i + 1 < n && usedUp())
                    break;
            }
            for (int i = 0; i < n; ++i)
            {
                FileRequest* r = loader->active[i];
                if (r == nullptr || (results[i] & kStepEnded) == 0)
                    continue;
                loader->active[i] = nullptr;
                FileEnded(loader, r, results[i]);
            }
        }
        if ((all & kStepWaitingForIo) != 0)
        {
            const std::uint64_t spent = elapsed();
            const std::uint32_t ms = spent + 1000u < static_cast<std::uint64_t>(budget) ? 1u : 0u;
            if (loader->clock.sleepMilliseconds != nullptr)
                loader->clock.sleepMilliseconds(loader->clock.context, ms);
            else
                Thread_SleepAlertable(ms, alertsSeen);
        }
        ResourceLoader_PurgeDestroyList(loader);
    }
    ResourceLoader_PurgeDestroyList(loader);
}

int ResourceLoader_SelectActive(ResourceLoader* loader, int)
{
    RecursiveLockGuard guard(&loader->lock);
    RequestList* pending = &loader->lists[kLoaderPending];
    // Requests that have only opened their file give their slot back, so an urgent newcomer can overtake.
    for (int i = 1; i >= 0; --i)
    {
        FileRequest* r = loader->active[i];
        if (r == nullptr || r->buffer != nullptr)
            continue;
        if ((r->Flags() & kRequestModel) != 0 && r->workerHeld != nullptr)
            continue;
        RequestList_PushFront(pending, r);
        r->listIndex = kLoaderPending;
        loader->active[i] = nullptr;
        loader->pendingInOrder = false;
    }
    if (loader->active[0] == nullptr && loader->active[1] != nullptr)
    {
        loader->active[0] = loader->active[1];
        loader->active[1] = nullptr;
    }
    int count = (loader->active[0] != nullptr ? 1 : 0) + (loader->active[1] != nullptr ? 1 : 0);
    if (count < 2 && pending->count != 0 && !PendingStillInOrder(loader, pending))
    {
        int mounts = 0;
        bool overflowReported = false;
        // Before the keys are read: a change made while they are counts at the next selection.
        loader->priorityChangesSeen = FileRequest_PriorityChanges();
        for (FileRequest* r = pending->head; r != nullptr; r = r->next)
        {
            if (ParArchiveRequest* archive = r->AsArchive())
            {
                if (mounts < kLoaderMountMemory)
                {
                    loader->mounts[mounts++] = {
                        r, static_cast<std::uint32_t>(strnlen(archive->mountName, sizeof archive->mountName))};
                }
                else if (!overflowReported)
                {
                    Diag_Print("resource: more than %d archive mounts pending; later ones order by priority only\n",
                               kLoaderMountMemory);
                    overflowReported = true;
                }
            }
            r->sortKey = r->Priority();
            for (int m = mounts - 1; m >= 0; --m)
            {
                FileRequest* mount = loader->mounts[m].request;
                if (mount == r)
                    continue;
                if (PathUnder(r->path, mount->AsArchive()->mountName, loader->mounts[m].nameLength))
                {
                    const std::uint32_t after = mount->sortKey + 1;
                    r->sortKey = r->Priority() > after ? r->Priority() : after;
                    break;
                }
            }
        }
        // Without a pending mount every key is the request's priority, which the next selection can
        // check without ordering again.
        loader->pendingInOrder = SortPending(loader, pending) && mounts == 0;
        loader->readOrderHead = 0;
    }
    while (count < 2 && pending->head != nullptr)
    {
        FileRequest* r = pending->head;
        RequestList_Unlink(pending, r);
        loader->readOrderHead += 1;
        r->listIndex = kRequestInNoList;
        if ((r->Flags() & kRequestActive) == 0)
            r->ChangeFlags(kRequestQueued, kRequestActive);
        loader->active[count++] = r;
    }
    return count;
}

int ResourceLoader_CanDestroy(ResourceLoader* loader, FileRequest* request)
{
    const std::uint32_t flags = request->Flags();
    if ((flags & kRequestPinned) != 0)
        return 0;
    ParArchiveRequest* archive = request->AsArchive();
    if (archive == nullptr || (flags & kRequestMountKinds) == 0)
        return 1;
    const char* name = archive->mountName;
    const std::size_t length = strnlen(name, sizeof archive->mountName);
    const std::int32_t device = request->mountedDevice;
    RecursiveLockGuard guard(&loader->lock);
    for (FileRequest* r : loader->active)
    {
        if (r == nullptr || r == request)
            continue;
        const std::uint32_t rf = r->Flags();
        const bool inArchive = (rf & kRequestInArchiveKinds) != 0;
        if (device != -1 && inArchive && r->sourceDevice == device)
            return 0;
        if (!PathUnder(r->path, name, length) || (rf & kRequestDoneMask) != 0)
            continue;
        if (inArchive ? (rf & kRequestModel) != 0 : r->fileHandle == -1)
            return 0;
    }
    if (device == -1)
        return 1;
    const ModelWorkerOps& ops = g_workerOps;
    if (loader->worker != nullptr && ops.channelDevice != nullptr)
        for (int channel = 0; channel < 2; ++channel)
            if (ops.channelDevice(loader->worker, channel) == device)
                return 0;
    for (FileRequest* m = loader->lists[kLoaderMounted].head; m != nullptr; m = m->next)
        if (m != request && m->sourceDevice == device)
            return 0;
    for (FileRequest* p = loader->lists[kLoaderPending].head; p != nullptr; p = p->next)
    {
        if (!Text_PrefixEqualsAscii(p->path, name, length))
            continue;
        ParArchiveRequest* other = p->AsArchive();
        if (other == nullptr || (p->Flags() & kRequestMountKinds) == 0)
            return 0;
        // A new mount of the same name replaces this archive.
        const std::size_t otherLength = strnlen(other->mountName, sizeof other->mountName);
        return otherLength == length && Text_PrefixEqualsAscii(other->mountName, name, length) ? 1 : 0;
    }
    return 1;
}

void ResourceLoader_PurgeDestroyList(ResourceLoader* loader)
{
    RecursiveLockGuard guard(&loader->lock);
    RequestList* list = &loader->lists[kLoaderDestroyLater];
    // Destroying an entry only appends (released outer archives) to the tail, so a snapshot of the
    // count bounds the walk.
    std::uint32_t remaining = list->count;
    FileRequest* r = list->head;
    while (r != nullptr && remaining-- > 0)
    {
        FileRequest* next = r->next;
        if (ResourceLoader_CanDestroy(loader, r) != 0)
        {
            RequestList_Unlink(list, r);
            ResourceLoader_DestroyRequest(r);
        }
        r = next;
    }
}

bool ResourceLoader_Idle(ResourceLoader* loader)
{
    if (loader == nullptr)
        return true;
    RecursiveLockGuard guard(&loader->lock);
    if (loader->active[0] != nullptr || loader->active[1] != nullptr || loader->lists[kLoaderPending].count != 0)
        return false;
    // A released archive that something still reads through stays until its reader goes: waiting for
    // it would never end, so only one the next update can destroy keeps the loader busy.
    for (FileRequest* r = loader->lists[kLoaderDestroyLater].head; r != nullptr; r = r->next)
        if (ResourceLoader_CanDestroy(loader, r) != 0)
            return false;
    return true;
}

bool ResourceLoader_IsIdle(ResourceLoader* loader)
{
    if (loader == nullptr)
        return true;
    bool idle;
    {
        RecursiveLockGuard guard(&loader->lock);
        idle = loader->active[0] == nullptr && loader->active[1] == nullptr &&
               loader->lists[kLoaderDestroyLater].count == 0;
    }
    if (idle)
        return true;
    ResourceLoader_Update(loader, 0);
    return false;
}

bool ResourceLoader_DrainRound(ResourceLoader* loader)
{
    if (ResourceLoader_IsIdle(loader))
        return true;
    Thread_YieldWait();
    return false;
}

std::uint32_t ResourceLoader_GetStatus(ResourceLoader* loader, ResourceLoaderStatus* status)
{
    if (loader == nullptr)
        return 0;
    RecursiveLockGuard guard(&loader->lock);
    const std::uint32_t active = (loader->active[0] != nullptr ? 1u : 0u) + (loader->active[1] != nullptr ? 1u : 0u);
    if (status != nullptr)
    {
        std::memset(status, 0, sizeof *status);
        status->activeCount = active;
        status->pendingCount = loader->lists[kLoaderPending].count;
        status->finishedCount = loader->lists[kLoaderFinished].count;
        status->destroyLaterCount = loader->lists[kLoaderDestroyLater].count;
        status->mountedCount = loader->lists[kLoaderMounted].count;
        status->relocatableCount = loader->lists[kLoaderRelocatable].count;
        status->workerSlot = -1;
        for (int i = 0; i < 2; ++i)
        {
            FileRequest* r = loader->active[i];
            if (r == nullptr)
                continue;
            status->activeFlags[i] = r->Flags();
            std::memcpy(status->activePaths[i], r->path, sizeof status->activePaths[i] - 1);
            if (loader->workerUser == r)
            {
                status->workerSlot = i;
                for (int channel = 0; channel < 2; ++channel)
                {
                    const char* name = g_workerOps.channelFileName != nullptr && loader->worker != nullptr
                                           ? g_workerOps.channelFileName(loader->worker, channel)
                                           : nullptr;
                    if (name != nullptr)
                        std::strncpy(status->workerFiles[channel], name, sizeof status->workerFiles[channel] - 1);
                }
            }
        }
    }
    return loader->lists[kLoaderPending].count + active;
}

// ---- Finds ---------------------------------------------------------------------------------------------

FileRequest* ResourceLoader_FindAnimationRequest(const NameKey* key, ResourceLoader* loader)
{
    return FindIn(loader, {kLoaderPending},
                  [&](FileRequest* r) { return KeyedWithFlag(r, kRequestAnimation, key) != nullptr; });
}

FileRequest* ResourceLoader_FindRequestByKey(const NameKey* key, ResourceLoader* loader)
{
    return FindIn(loader, {kLoaderPending, kLoaderRelocatable},
                  [&](FileRequest* r) { return KeyedWithFlag(r, kRequestRelocatable, key) != nullptr; });
}

FileRequest* ResourceLoader_FindTextureRequest(const NameKey* key, ResourceLoader* loader, std::int32_t param)
{
    return FindIn(loader, {kLoaderPending},
                  [&](FileRequest* r)
                  {
                      KeyedFileRequest* k = KeyedWithFlag(r, kRequestTexture, key);
                      return k != nullptr && k->ShareParam() == param;
                  });
}

FileRequest* ResourceLoader_FindModelRequest(const NameKey* key, ResourceLoader* loader)
{
    return FindIn(loader, {kLoaderPending},
                  [&](FileRequest* r)
                  {
                      KeyedFileRequest* k = KeyedWithFlag(r, kRequestModel, key);
                      return k != nullptr && k->ShareParam() == 0;
                  });
}

FileRequest* ResourceLoader_FindByKey(const NameKey* key, ResourceLoader* loader, std::int32_t kind)
{
    if (loader == nullptr || key == nullptr)
        return nullptr;
    if (KeyedFileRequest* found = RequestIndex_Find(key, kind, loader->requestIndex))
        return found;
    return FindIn(loader, {kLoaderPending},
                  [&](FileRequest* r)
                  { return r->kindWord == kind && KeyedWithFlag(r, kRequestKeyed, key) != nullptr; });
}
