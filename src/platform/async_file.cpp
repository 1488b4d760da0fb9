#include "platform/async_file.h"

#include "core/diagnostics.h"
#include "core/thread.h"
#include "core/timer.h"
#include "platform/archive_device.h"
#include "platform/file_backend.h"
#include "platform/mount_tree.h"
#include "platform/path_key.h"
#include "platform/sllz.h"

#include <cstdio>
#include <cstring>

namespace async_file_cpp
{

AsyncFileQueue g_queues[2];
bool g_started = false;
int g_threadCounter = 0;

constexpr std::uint32_t kAsyncThreadStack = 64 * 1024;
// Requests of a load follow one another within microseconds (the next read of a model's textures is
// queued while the one before runs), so the thread waits that long on its processor for the next
// before it sleeps; a longer spin would only burn a processor that the threads handing it the work
// need, above all on a busy machine.
constexpr std::uint32_t kAsyncThreadSpinMicroseconds = 20;

int ClampPriority(int priority)
{
    return priority < 0 ? 0 : (priority >= kAsyncPriorityCount ? kAsyncPriorityCount - 1 : priority);
}

void Call(FileCallback callback, FileHandle handle, std::uint32_t code, void* context)
{
    if (callback != nullptr)
        callback(handle, code, context);
    // A thread polling for this request may be in an alertable sleep.
    Thread_AlertSleepers();
}

AsyncFileQueue* QueueFor(const FileRecord* r)
{
    return FileRecord_InDevice(r) ? &g_queues[1] : &g_queues[0];
}

void SetPhase(AsyncRequestSlot* slot, std::uint32_t phase)
{
    slot->cancel = 0;
    slot->state = (slot->state & ~0xFF00u) | phase << 8;
}

void Unlink(AsyncFileQueue* q, AsyncRequestSlot* s)
{
    AsyncPriorityQueue& list = q->queues[s->priority];
    if (s->previous != nullptr)
        s->previous->next = s->next;
    else
        list.head = s->next;
    if (s->next != nullptr)
        s->next->previous = s->previous;
    else
        list.tail = s->previous;
    s->previous = nullptr;
    s->next = nullptr;
    --list.count;
}

// Links a slot into its priority list, at the tail (new requests) or the head (the next step of a
// request already under way). The queue lock must be held.
void Link(AsyncFileQueue* q, AsyncRequestSlot* s, bool atHead)
{
    AsyncPriorityQueue& list = q->queues[s->priority];
    AsyncRequestSlot*& end = atHead ? list.head : list.tail;
    AsyncRequestSlot*& other = atHead ? list.tail : list.head;
    s->previous = atHead ? nullptr : list.tail;
    s->next = atHead ? list.head : nullptr;
    if (end != nullptr)
        (atHead ? end->previous : end->next) = s;
    else
        other = s;
    end = s;
    ++list.count;
}

// Queues a request of `kind` for the record: the slot's fields under its spin lock, the link under
// the queue lock, and one release of the semaphore.
void Enqueue(AsyncFileQueue* q, FileRecord* r, std::uint32_t kind, int priority)
{
    AsyncRequestSlot* s = &q->slots[r->index];
    SpinLock_Acquire(&s->lock);
    s->handle = FileRecord_Handle(r);
    s->cancel = 0;
    s->state = kind | kAsyncPhaseQueued << 8;
    SpinLock_Release(&s->lock);

    CriticalSectionScope scope(&q->lock);
    s->priority = priority;
    Link(q, s, false);
    Semaphore_Release(q->semaphore, 1);
}

void Requeue(AsyncFileQueue* q, AsyncRequestSlot* s)
{
    CriticalSectionScope scope(&q->lock);
    Link(q, s, true);
    SpinLock_Acquire(&s->lock);
    SetPhase(s, kAsyncPhaseQueued);
    SpinLock_Release(&s->lock);
    Semaphore_Release(q->semaphore, 1);
}

// Ends a close: everything of the record is settled while it is still pending and open, then one
// free clears the open and pending bits together. A waiter woken by the event finds it pending until
// the free, so it never sees the record open and idle; a record taken by a new owner after the free
// is not touched again.
void AsyncFile_FinishClose(FileRecord* r)
{
    FileRecord_ReleaseReadSlot(r);
    Event_Set(r->event);
    FileRecord_Free(r);
}

// Ends a request without callback (cancelled): the record's pending bits and read slot go, the slot
// is marked done and the record's event set.
void DropRequest(AsyncRequestSlot* s, FileRecord* r)
{
    SpinLock_Acquire(&s->lock);
    SetPhase(s, kAsyncPhaseDone);
    SpinLock_Release(&s->lock);
    FileRecord_ClearFlags(r, kFileFlagPendingBits);
    FileRecord_FreeReadSlot(r);
    Event_Set(r->event);
}

// One step of a loose-file read into a chunk list: pieces of at most one chunk into consecutive
// chunks from chunk (progress / chunk size) until the step is done or a piece delivers nothing.
std::int64_t ReadLooseChunks(FileBackend* backend, FileHandle h, FileRecord* r, std::uint32_t step)
{
    auto** chunks = static_cast<std::uint8_t**>(r->destination);
    if (chunks == nullptr || r->chunkSize == 0)
        return 0;
    std::int32_t chunk = static_cast<std::int32_t>(r->progress / r->chunkSize);
    std::uint32_t within = r->progress % r->chunkSize;
    std::uint32_t done = 0;
    while (done < step && chunk < r->chunkCount)
    {
        std::uint32_t piece = r->chunkSize - within;
        if (piece > step - done)
            piece = step - done;
        const std::int64_t got = backend->Read(h, chunks[chunk] + within, piece);
        if (got <= 0)
            break;
        done += static_cast<std::uint32_t>(got);
        within += static_cast<std::uint32_t>(got);
        if (within == r->chunkSize)
        {
            ++chunk;
            within = 0;
        }
    }
    return done;
}

// One step of a loose-file read into a piece list: from the piece holding byte `progress` on, until
// the step is done or a read delivers less than asked.
std::int64_t ReadLoosePieces(FileBackend* backend, FileHandle h, FileRecord* r, std::uint32_t step)
{
    const auto* pieces = static_cast<const FileReadPiece*>(r->destination);
    if (pieces == nullptr)
        return 0;
    std::uint32_t skip = r->progress;
    std::int32_t i = 0;
    while (i < r->chunkCount && skip >= pieces[i].bytes)
        skip -= pieces[i++].bytes;
    std::uint32_t done = 0;
    for (; done < step && i < r->chunkCount; ++i, skip = 0)
    {
        std::uint32_t piece = pieces[i].bytes - skip;
        if (piece > step - done)
            piece = step - done;
        const std::int64_t got = backend->Read(h, static_cast<std::uint8_t*>(pieces[i].to) + skip, piece);
        if (got > 0)
            done += static_cast<std::uint32_t>(got);
        if (got != static_cast<std::int64_t>(piece))
            break;
    }
    return done;
}

// The read kind: one turn (256 KB of a loose file, one device step of an archive file).
std::int64_t PerformRead(FileBackend* backend, FileHandle h, FileRecord* r)
{
    backend->Seek(h, static_cast<std::int64_t>(r->position), 0);
    if (FileRecord_InDevice(r))
        return backend->Read(h, r->destination, r->requestedSize);
    std::uint32_t step = r->requestedSize - r->progress;
    if (step > kAsyncLooseStep)
        step = kAsyncLooseStep;
    if ((FileRecord_Flags(r) & kFileFlagChunkList) != 0)
        return ReadLooseChunks(backend, h, r, step);
    if ((FileRecord_Flags(r) & kFileFlagPieceList) != 0)
        return ReadLoosePieces(backend, h, r, step);
    if (r->destination == nullptr)
        return 0;
    const std::uint64_t start = Timer_Read();
    const std::int64_t n = backend->Read(h, static_cast<std::uint8_t*>(r->destination) + r->progress, step);
    FileSystem_PaceRead(static_cast<std::uint64_t>(n), start);
    return n;
}

std::uint32_t ThreadMain(void* argument, void*)
{
    auto* q = static_cast<AsyncFileQueue*>(argument);
    for (;;)
    {
        Semaphore_WaitSpinning(q->semaphore, kAsyncThreadSpinMicroseconds);
        if (q->stop.exchange(0, std::memory_order_acq_rel) != 0)
            return 0;

        AsyncRequestSlot* s = nullptr;
        std::uint32_t state = 0;
        {
            CriticalSectionScope scope(&q->lock);
            for (int p = 0; p < kAsyncPriorityCount && s == nullptr; ++p)
                s = q->queues[p].head;
            if (s == nullptr)
                continue;
            SpinLock_Acquire(&s->lock);
            state = s->state;
            SetPhase(s, kAsyncPhaseRunning);
            SpinLock_Release(&s->lock);
            Unlink(q, s);
        }
        FileBackend* backend = q->backend();
        if (backend != nullptr)
            backend->BeginRequest(s->priority);

        const std::uint32_t kind = state & 0xFFu;
        const FileHandle h = s->handle;
        FileRecord* r = FileRecord_At(static_cast<int>(s - q->slots));
        if (std::atomic_ref<std::uint32_t>(s->cancel).load(std::memory_order_acquire) != 0)
        {
            DropRequest(s, r);
            continue;
        }

        const bool wasOpen = FileRecord_FromHandle(h) == r && backend != nullptr;
        std::uint32_t status = kAsyncOk;
        if (!wasOpen)
        {
            status = kAsyncClosedMeanwhile;
        }
        else
        {
            switch (kind)
            {
            case kAsyncOpen:
                if (backend->Open(r->path, h) == 0)
                    status = kAsyncBackendFailed;
                else
                {
                    const std::int64_t size = backend->Size(h);
                    r->storedSize = static_cast<std::uint64_t>(size > 0 ? size : 0);
                }
                break;
            case kAsyncCreate:
                if (backend->Create(r->path, h) == 0)
                    status = kAsyncBackendFailed;
                break;
            case kAsyncClose:
                backend->Close(h);
                break;
            case kAsyncRead:
            {
                std::int64_t n = PerformRead(backend, h, r);
                if (n < 0)
                    n = 0;
                r->progress += static_cast<std::uint32_t>(n);
                if (n == 0)
                {
                    status = kAsyncReadFailed;
                    break;
                }
                // Not finished while more was asked and the file has more; the position already
                // counts this request's steps. A compressed member is read from its start and is
                // not finished while its stream is open.
                const bool streamOpen = r->stream != nullptr && r->stream->phase != kSllzFinished;
                const bool more = streamOpen ? r->progress < r->storedSize
                                             : r->progress < r->requestedSize && r->position < r->storedSize;
                if (more)
                {
                    if (std::atomic_ref<std::uint32_t>(s->cancel).load(std::memory_order_acquire) != 0)
                    {
                        DropRequest(s, r);
                        goto nextRequest;
                    }
                    Requeue(q, s);
                    goto nextRequest;
                }
                break;
            }
            case kAsyncWrite:
                backend->Write(h, r->destination, r->requestedSize);
                break;
            default:
                break;
            }
        }

        {
            const std::uint32_t code = AsyncCode(status, kind);
            SpinLock_Acquire(&s->lock);
            s->cancel = 0;
            s->state = code;
            SpinLock_Release(&s->lock);
            if (wasOpen)
            {
                const FileCallbackSlot callback = r->callbacks[(kind - 1) % 5];
                if (kind == kAsyncClose)
                {
                    AsyncFile_FinishClose(r);
                    Call(callback.function, h, code, callback.context);
                }
                else
                {
                    FileRecord_ClearFlags(r, kFileFlagPendingBits);
                    FileRecord_FreeReadSlot(r);
                    Call(callback.function, h, code, callback.context);
                    Event_Set(r->event);
                }
            }
        }
    nextRequest:;
    }
}

void InitSlots(AsyncFileQueue* q)
{
    for (AsyncRequestSlot& s : q->slots)
        s = AsyncRequestSlot{nullptr, nullptr, -1, 0, 0, 0, 3};
    for (AsyncPriorityQueue& list : q->queues)
        list = AsyncPriorityQueue{nullptr, nullptr, 0};
}

// Marks a request accepted: the event reset and the pending bits set.
void MarkPending(FileRecord* r)
{
    Event_Reset(r->event);
    FileRecord_SetFlags(r, kFileFlagPendingBits);
}

void MarkComplete(FileRecord* r)
{
    FileRecord_ClearFlags(r, kFileFlagPendingBits);
    Event_Set(r->event);
}

} // namespace async_file_cpp

bool AsyncFileAccess_Start(AsyncFileQueue* queue, FileBackend* (*backend)())
{
    if (queue == nullptr)
        return false;
    async_file_cpp::InitSlots(queue);
    queue->stop.store(0, std::memory_order_relaxed);
    queue->backend = backend;
    queue->semaphore = Semaphore_Create();
    if (queue->semaphore == nullptr)
        return false;
    CriticalSection_Init(&queue->lock, 4096);
    queue->number = async_file_cpp::g_threadCounter++;
    char name[32];
    std::snprintf(name, sizeof name, "qvl::async_file_access(%d)", queue->number);
    queue->thread =
        Thread_Create(&async_file_cpp::ThreadMain, queue, nullptr, name, 1, async_file_cpp::kAsyncThreadStack);
    if (queue->thread == nullptr)
    {
        CriticalSection_Delete(&queue->lock);
        Semaphore_Close(queue->semaphore);
        queue->semaphore = nullptr;
        return false;
    }
    return true;
}

void AsyncFileAccess_Stop(AsyncFileQueue* queue)
{
    if (queue == nullptr || queue->thread == nullptr)
        return;
    queue->stop.exchange(1, std::memory_order_acq_rel);
    Semaphore_Release(queue->semaphore, 1);
    while (queue->stop.load(std::memory_order_acquire) != 0)
        Thread_Sleep(1);
    Thread_Join(queue->thread);
    queue->thread = nullptr;
    CriticalSection_Delete(&queue->lock);
    Semaphore_Close(queue->semaphore);
    queue->semaphore = nullptr;
    for (AsyncPriorityQueue& list : queue->queues)
        list = AsyncPriorityQueue{nullptr, nullptr, 0};
}

AsyncFileQueue* AsyncFile_OsQueue()
{
    return async_file_cpp::g_started ? &async_file_cpp::g_queues[0] : nullptr;
}

AsyncFileQueue* AsyncFile_MountedQueue()
{
    return async_file_cpp::g_started ? &async_file_cpp::g_queues[1] : nullptr;
}

bool AsyncFile_StartQueues()
{
    if (async_file_cpp::g_started)
        return true;
    async_file_cpp::g_threadCounter = 0;
    if (!AsyncFileAccess_Start(&async_file_cpp::g_queues[0], &FileBackend_Os))
        return false;
    if (!AsyncFileAccess_Start(&async_file_cpp::g_queues[1], &FileBackend_Mounted))
    {
        AsyncFileAccess_Stop(&async_file_cpp::g_queues[0]);
        return false;
    }
    async_file_cpp::g_started = true;
    return true;
}

void AsyncFile_StopQueues()
{
    if (!async_file_cpp::g_started)
        return;
    AsyncFileAccess_Stop(&async_file_cpp::g_queues[0]);
    AsyncFileAccess_Stop(&async_file_cpp::g_queues[1]);
    async_file_cpp::g_started = false;
}

FileHandle File_OpenAsync(const char* path, FileCallback callback, void* context, int priority)
{
    FileRecord* r = FileRecord_Alloc();
    return File_OpenAsyncRecord(r, callback, path, context, priority);
}

FileHandle File_OpenAsyncRecord(FileRecord* record, FileCallback callback, const char* path, void* context,
                                int priority)
{
    if (record == nullptr || !async_file_cpp::g_started)
    {
        FileRecord_Free(record);
        async_file_cpp::Call(callback, kInvalidFileHandle, AsyncCode(kAsyncNoRecord, kAsyncOpen), context);
        return kInvalidFileHandle;
    }
    if (path == nullptr || strnlen(path, kPathBufferSize) > kPathMaxChars)
    {
        // A path the record cannot hold whole is never opened cut short.
        FileRecord_Free(record);
        async_file_cpp::Call(callback, kInvalidFileHandle, AsyncCode(kAsyncBackendFailed, kAsyncOpen), context);
        return kInvalidFileHandle;
    }
    const FileHandle h = FileRecord_Handle(record);
    FileRecord_SetPath(record, path);
    std::memset(record->callbacks, 0, sizeof record->callbacks);
    record->callbacks[kAsyncOpen - 1] = FileCallbackSlot{callback, context};
    async_file_cpp::MarkPending(record);
    DeviceId id = kInvalidDeviceId;
    std::int32_t index = -1;
    switch (FileSystem_Resolve(path, &id, &index))
    {
    case -1:
        async_file_cpp::Enqueue(&async_file_cpp::g_queues[0], record, kAsyncOpen,
                                async_file_cpp::ClampPriority(priority));
        return h;
    case 0:
        if (SUCCEEDED(FileRecord_BindDeviceFile(record, id, index)))
        {
            async_file_cpp::MarkComplete(record);
            async_file_cpp::Call(callback, h, AsyncCode(kAsyncOk, kAsyncOpen), context);
            return h;
        }
        [[fallthrough]];
    default:
        async_file_cpp::MarkComplete(record);
        FileRecord_Free(record);
        async_file_cpp::Call(callback, kInvalidFileHandle, AsyncCode(kAsyncNotInDevice, kAsyncOpen), context);
        return kInvalidFileHandle;
    }
}

namespace async_file_cpp
{

// A read request; `position`, when given, is where the read starts, set only once the record is found
// idle. E_PENDING when a request of the record is pending.
// `pieces` makes the destination a list of chunkCount pieces.
HRESULT QueueRead(FileHandle handle, void* destination, std::uint32_t size, std::int32_t chunkCount,
                  std::uint32_t chunkSize, FileCallback callback, void* context, int priority,
                  const std::uint64_t* position, bool pieces = false)
{
    FileRecord* r = FileRecord_FromHandle(handle);
    if (r == nullptr || !g_started)
    {
        Call(callback, handle, AsyncCode(kAsyncNotOpen, kAsyncRead), context);
        return E_FAIL;
    }
    if (!pieces && chunkCount > 1 && (chunkSize == 0 || std::uint64_t{size} > std::uint64_t{chunkSize} * chunkCount))
    {
        Diag_Print("file: read of %u bytes into %d chunks of %u bytes refused\n", size, chunkCount, chunkSize);
        Call(callback, handle, AsyncCode(kAsyncNotOpen, kAsyncRead), context);
        return E_INVALIDARG;
    }
    SpinLock_Acquire(&r->lock);
    if ((FileRecord_Flags(r) & kFileFlagPending) != 0)
    {
        SpinLock_Release(&r->lock);
        Call(callback, handle, AsyncCode(kAsyncBusy, kAsyncRead), context);
        return E_PENDING;
    }
    if (position != nullptr)
        r->position = *position;
    r->progress = 0;
    r->destination = destination;
    r->requestedSize = size;
    if (pieces)
    {
        r->chunkCount = chunkCount;
        r->chunkSize = 0;
        FileRecord_ClearFlags(r, kFileFlagChunkList);
        FileRecord_SetFlags(r, kFileFlagPieceList);
    }
    else if (chunkCount > 1)
    {
        r->chunkCount = chunkCount;
        r->chunkSize = chunkSize;
        FileRecord_ClearFlags(r, kFileFlagPieceList);
        FileRecord_SetFlags(r, kFileFlagChunkList);
    }
    else
    {
        r->chunkCount = 1;
        r->chunkSize = size;
        FileRecord_ClearFlags(r, kFileFlagChunkList | kFileFlagPieceList);
    }
    std::memset(r->callbacks, 0, sizeof r->callbacks);
    r->callbacks[kAsyncRead - 1] = FileCallbackSlot{callback, context};
    MarkPending(r);
    Enqueue(QueueFor(r), r, kAsyncRead, ClampPriority(priority));
    SpinLock_Release(&r->lock);
    return S_OK;
}

} // namespace async_file_cpp

HRESULT File_ReadAsync(FileHandle handle, void* destination, std::uint32_t size, std::int32_t chunkCount,
                       std::uint32_t chunkSize, FileCallback callback, void* context, int priority)
{
    const HRESULT hr = async_file_cpp::QueueRead(handle, destination, size, chunkCount, chunkSize, callback, context,
                                                 priority, nullptr);
    return hr == E_PENDING ? E_FAIL : hr;
}

HRESULT File_ReadAsyncSimple(FileHandle handle, std::uint32_t size, int priority, void* buffer, FileCallback callback,
                             void* context)
{
    return File_ReadAsync(handle, buffer, size, 1, 0, callback, context, priority);
}

HRESULT File_ReadAsyncAt(FileHandle handle, std::uint64_t position, std::uint32_t size, int priority, void* buffer,
                         FileCallback callback, void* context)
{
    return async_file_cpp::QueueRead(handle, buffer, size, 1, 0, callback, context, priority, &position);
}

HRESULT File_ReadAsyncPieces(FileHandle handle, std::uint64_t position, const FileReadPiece* pieces, std::int32_t count,
                             int priority, FileCallback callback, void* context)
{
    std::uint64_t size = 0;
    bool valid = pieces != nullptr && count > 0;
    for (std::int32_t i = 0; valid && i < count; ++i)
    {
        size += pieces[i].bytes;
        valid = pieces[i].to != nullptr && size <= 0xFFFFFFFFu;
    }
    if (!valid)
    {
        Diag_Print("file: read into %d pieces refused\n", count);
        async_file_cpp::Call(callback, handle, AsyncCode(kAsyncNotOpen, kAsyncRead), context);
        return E_INVALIDARG;
    }
    return async_file_cpp::QueueRead(handle, const_cast<FileReadPiece*>(pieces), static_cast<std::uint32_t>(size),
                                     count, 0, callback, context, priority, &position, true);
}

HRESULT File_CloseAsync(FileHandle handle, FileCallback callback, void* context, int priority)
{
    FileRecord* r = FileRecord_FromHandle(handle);
    if (r == nullptr || !async_file_cpp::g_started)
    {
        async_file_cpp::Call(callback, handle, AsyncCode(kAsyncNotOpen, kAsyncClose), context);
        return E_FAIL;
    }
    SpinLock_Acquire(&r->lock);
    while ((FileRecord_Flags(r) & kFileFlagPending) != 0)
    {
        SpinLock_Release(&r->lock);
        Thread_YieldWait();
        SpinLock_Acquire(&r->lock);
    }
    if (FileRecord_FromHandle(handle) != r)
    {
        SpinLock_Release(&r->lock);
        async_file_cpp::Call(callback, handle, AsyncCode(kAsyncOk, kAsyncClose), context);
        return S_OK;
    }
    async_file_cpp::MarkPending(r);
    r->callbacks[kAsyncClose - 1] = FileCallbackSlot{callback, context};
    if (FileRecord_InDevice(r))
    {
        // Unlocked first: once freed, the record and its lock word belong to its next owner.
        SpinLock_Release(&r->lock);
        async_file_cpp::AsyncFile_FinishClose(r);
        async_file_cpp::Call(callback, handle, AsyncCode(kAsyncOk, kAsyncClose), context);
        return S_OK;
    }
    async_file_cpp::Enqueue(&async_file_cpp::g_queues[0], r, kAsyncClose, async_file_cpp::ClampPriority(priority));
    SpinLock_Release(&r->lock);
    return S_OK;
}

void File_CancelRequest(FileHandle handle)
{
    FileRecord* r = FileRecord_FromHandle(handle);
    if (r == nullptr || !async_file_cpp::g_started || (FileRecord_Flags(r) & kFileFlagPending) == 0)
        return;
    AsyncFileQueue* q = async_file_cpp::QueueFor(r);
    AsyncRequestSlot* s = &q->slots[r->index];
    bool running = false;
    {
        CriticalSectionScope scope(&q->lock);
        SpinLock_Acquire(&s->lock);
        const std::uint32_t phase = (s->state >> 8) & 0xFFu;
        const std::uint32_t kind = s->state & 0xFFu;
        if (s->handle != handle || kind == kAsyncClose || phase == kAsyncPhaseDone)
        {
            SpinLock_Release(&s->lock);
            return;
        }
        if (phase == kAsyncPhaseRunning)
        {
            std::atomic_ref<std::uint32_t>(s->cancel).store(1, std::memory_order_release);
            running = true;
            SpinLock_Release(&s->lock);
        }
        else
        {
            async_file_cpp::SetPhase(s, kAsyncPhaseDone);
            SpinLock_Release(&s->lock);
            async_file_cpp::Unlink(q, s);
            SpinLock_Acquire(&r->lock);
            FileRecord_ClearFlags(r, kFileFlagPendingBits);
            FileRecord_FreeReadSlot(r);
            SpinLock_Release(&r->lock);
            Event_Set(r->event);
        }
    }
    if (running)
        File_Wait(handle);
}

void File_Wait(FileHandle handle)
{
    for (;;)
    {
        FileRecord* r = FileRecord_FromHandle(handle);
        if (r == nullptr || (FileRecord_Flags(r) & kFileFlagPending) == 0)
            return;
        Event_Wait(r->event);
        // A completion may set the event a moment after a new request reset it: look again, politely.
        if ((FileRecord_Flags(r) & kFileFlagPending) != 0 && FileRecord_FromHandle(handle) == r)
            Thread_YieldWait();
    }
}

std::uint32_t File_GetRequestState(FileHandle handle)
{
    const FileRecord* r = FileRecord_FromHandle(handle);
    if (r == nullptr || !async_file_cpp::g_started)
        return 0;
    AsyncRequestSlot* s = &async_file_cpp::QueueFor(r)->slots[r->index];
    return std::atomic_ref<std::uint32_t>(s->state).load(std::memory_order_acquire);
}
