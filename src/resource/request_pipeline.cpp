#include "resource/request_pipeline.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "platform/archive_device.h"
#include "platform/async_file.h"
#include "platform/device_table.h"
#include "platform/file_api.h"
#include "platform/file_record.h"
#include "platform/par_archive.h"
#include "resource/archive_request.h"
#include "resource/keyed_request.h"
#include "resource/model_worker.h"
#include "resource/resource_loader.h"

#include <atomic>
#include <cstring>
#include <optional>

namespace
{

enum class Wait
{
    Pending,
    Done,
    Failed,
};

Wait WaitIo(const FileRequest* r)
{
    const std::uint32_t status = std::atomic_ref(r->ioStatus).load(std::memory_order_acquire);
    if ((status & 0xFF00u) != kIoComplete)
        return Wait::Pending;
    return ((status >> 16) & 0xFFu) != 0 ? Wait::Failed : Wait::Done;
}

void Issue(FileRequest* r, std::uint32_t operation)
{
    std::atomic_ref(r->ioStatus).exchange(kIoIssued | operation, std::memory_order_acq_rel);
}

// After a completed open: where the file lies (loose, or stored / packed in an archive) and its size.
bool TakeOpenResult(FileRequest* r)
{
    const FileHandle handle = r->fileHandle;
    const int kind = File_GetKind(handle);
    if (kind == kFileKindNone)
        return false;
    r->sourceDevice = -1;
    if (kind != kFileKindOs)
    {
        const DeviceId device = File_GetDeviceId(handle);
        const FileRecord* record = FileRecord_FromHandle(handle);
        const ParFileEntry* entry = record != nullptr ? Device_FileEntry(device, record->fileIndex) : nullptr;
        r->sourceDevice = device;
        r->SetFlags(entry != nullptr && (entry->flags & kParFileCompressed) != 0 ? kRequestInArchivePacked
                                                                                 : kRequestInArchive);
    }
    const std::int64_t size = File_GetSizeAtOpen(handle);
    if (size < 0 || size > 0xFFFFFFFFll)
    {
        Diag_Print("resource: \"%s\" has no usable size\n", r->path);
        return false;
    }
    r->size = static_cast<std::uint32_t>(size);
    return true;
}

enum class Alloc
{
    Ok,
    Retry,
    Failed,
};

// The image: the caller's buffer, the request's allocator, or the request's heap (from the top with
// AllocHigh); `heapOnly` for the directory, whole-archive and model images.
Alloc AllocateImage(FileRequest* r, std::uint32_t bytes, bool heapOnly, void** out)
{
    *out = nullptr;
    if (!heapOnly && (r->createFlags & kCreateCallerBuffer) != 0)
    {
        if (r->buffer == nullptr || bytes > r->imageBytes)
        {
            Diag_Print("resource: \"%s\" (%u bytes) does not fit the caller's buffer of %u bytes\n", r->path, bytes,
                       r->imageBytes);
            return Alloc::Failed;
        }
        *out = r->buffer;
        return Alloc::Ok;
    }
    const std::size_t n = bytes != 0 ? bytes : 1;
    void* block = nullptr;
    if (!heapOnly && r->allocator != nullptr)
        block = r->allocator->Allocate(static_cast<std::uint32_t>(n), kImageAlignment);
    else if ((r->createFlags & kCreateAllocHigh) != 0)
        block = Mem_AllocInHeapHigh(kImageAlignment, n, r->heapId);
    else
        block = Mem_AllocInHeap(kImageAlignment, n, r->heapId);
    if (block != nullptr)
    {
        *out = block;
        r->imageBytes = bytes;
        return Alloc::Ok;
    }
    // The TEMP heap frees itself as other requests finish; any other heap is a failure.
    if ((heapOnly || r->allocator == nullptr) && r->heapId == kHeapTemp)
        return Alloc::Retry;
    Diag_Print("resource: no %u bytes in heap %d for \"%s\"\n", bytes, r->heapId, r->path);
    return Alloc::Failed;
}

std::uint32_t Fail(ResourceLoader* loader, FileRequest* r)
{
    ResourceLoader_AbortRequest(loader, r);
    return kStepFailed;
}

// A waiting state: nothing when the operation completed, else what the step returns now.
std::optional<std::uint32_t> AwaitIo(ResourceLoader* loader, FileRequest* r)
{
    switch (WaitIo(r))
    {
    case Wait::Pending:
        return kStepWaitingForIo;
    case Wait::Failed:
        return Fail(loader, r);
    case Wait::Done:
        break;
    }
    return std::nullopt;
}

// The archive request and the text its mount is made under; null (reported) without a mount name.
ParArchiveRequest* MountName(FileRequest* r, char* name, std::size_t capacity)
{
    ParArchiveRequest* archive = r->AsArchive();
    if (archive == nullptr || !ArchiveRequest_MountPath(archive, name, capacity))
    {
        Diag_Print("resource: \"%s\" has no mount name\n", r->path);
        return nullptr;
    }
    return archive;
}

bool Open(FileRequest* r)
{
    Issue(r, kIoOpen);
    r->fileHandle = File_OpenAsync(r->path, &ResourceLoader_OnIoComplete, r, Request_IoPriority(r));
    return r->fileHandle != kInvalidFileHandle;
}

bool Read(FileRequest* r, void* destination, std::uint32_t bytes)
{
    Issue(r, kIoRead);
    return SUCCEEDED(File_ReadAsyncSimple(r->fileHandle, bytes, Request_IoPriority(r), destination,
                                          &ResourceLoader_OnIoComplete, r));
}

// The whole file read inside the step when its bytes are at hand (a stored member of an archive in
// memory, or cached by the operating system), as the small members of archives are: no file-access
// thread to hand it to and no wait to be woken. False, with the image's bytes unspecified, when they
// are not all at hand or too many for a step; the regular read then brings them.
bool ReadAtHand(const ResourceLoader* loader, FileRequest* r, void* image)
{
    if (r->size == 0 || (r->size >= kSyncReadLimit && loader->syncLargeReads == 0))
        return false;
    return File_ReadAtHand(r->fileHandle, 0, image, r->size) == static_cast<std::int64_t>(r->size);
}

bool Close(FileRequest* r)
{
    Issue(r, kIoClose);
    return SUCCEEDED(File_CloseAsync(r->fileHandle, &ResourceLoader_OnIoComplete, r, Request_IoPriority(r)));
}

void ClosedFile(FileRequest* r)
{
    r->fileHandle = -1;
    r->sourceDevice = -1;
}

enum class Served
{
    No,     // not a member read in the step: the open, read and close states take it
    Done,   // image complete
    Failed, // the image could not be had (reported)
};

// A plain file stored whole (not packed) in an archive held in memory, small enough to be read inside
// the step: the open, the read and the close all land at once, so the request completes in the pass
// that selected it, without a file record. It ends as those states would leave it (in-archive and
// data-read flags, the close's status, no file, no source device). Anything else, and a TEMP heap that
// cannot give the image now, is left untouched for the regular states.
Served ServeFromMemoryArchive(ResourceLoader* loader, FileRequest* r)
{
    if (!FileSystem_Started())
        return Served::No;
    DeviceId device = kInvalidDeviceId;
    std::int32_t file = -1;
    if (FileSystem_ResolveKept(r->path, &r->resolution, &device, &file) != 0)
        return Served::No;
    const ParArchive* archive = Device_FromId(device);
    if (archive == nullptr || archive->IsInMemory() == 0)
        return Served::No;
    const std::uint8_t* data = nullptr;
    const ParFileEntry* entry = archive->FileEntry(file, &data);
    // A raw size beyond the stored bytes fails the read: the regular states report it.
    if (entry == nullptr || data == nullptr || (entry->flags & kParFileCompressed) != 0 ||
        entry->rawSize > entry->storedSize)
        return Served::No;
    const std::uint32_t size = entry->rawSize;
    if (size >= kSyncReadLimit && loader->syncLargeReads == 0)
        return Served::No;
    r->size = size;
    void* image = nullptr;
    switch (AllocateImage(r, size, false, &image))
    {
    case Alloc::Retry:
        return Served::No;
    case Alloc::Failed:
        r->SetFlags(kRequestInArchive);
        return Served::Failed;
    case Alloc::Ok:
        break;
    }
    r->buffer = image;
    if (size != 0)
        std::memcpy(image, data, size);
    r->SetFlags(kRequestInArchive | kRequestDataRead);
    std::atomic_ref(r->ioStatus).store(kIoComplete | kIoClose, std::memory_order_release);
    r->state = kStateComplete;
    return Served::Done;
}

int SlotOf(const ResourceLoader* loader, const FileRequest* r)
{
    for (int i = 0; i < 2; ++i)
        if (loader->active[i] == r)
            return i;
    return 2;
}

// The worker's step result on a model request (states 28 and 29).
std::uint32_t StepModelWorker(ResourceLoader* loader, ModelRequest* m, bool mayFreeImage)
{
    const ModelWorkerOps& ops = ResourceLoader_ModelWorkerOps();
    for (;;)
    {
        const std::int32_t result = ops.stepJob(loader->worker);
        if (result < 0)
        {
            m->SetFlags(kRequestDataRead);
            return Fail(loader, m);
        }
        if (result < kModelStepRunning)
        {
            m->SetFlags(kRequestDataRead);
            if (mayFreeImage)
                FileRequest_FreeImage(m);
            void* model = ops.modelAddRefByIndex != nullptr ? ops.modelAddRefByIndex(result) : nullptr;
            if (model != nullptr && ops.modelPrepare != nullptr)
                ops.modelPrepare(model);
            m->modelIndex = result;
            m->renderModel = model;
            m->state = 30;
            ResourceLoader_ReleaseWorker(loader, m);
            m->state = kStateComplete;
            return kStepImageComplete;
        }
        if ((result & kModelStepImageFree) != 0 && mayFreeImage)
        {
            FileRequest_FreeImage(m);
            m->state = 29;
            mayFreeImage = false;
            continue;
        }
        return kStepWaitingForIo;
    }
}

} // namespace

int Request_IoPriority(const FileRequest* request)
{
    return request->Priority() <= kUrgentRequestPriority ? 1 : 3;
}

void ResourceLoader_OnIoComplete(std::int32_t, std::uint32_t code, void* request)
{
    std::atomic_ref(static_cast<FileRequest*>(request)->ioStatus).exchange(code, std::memory_order_acq_rel);
}

int ResourceLoader_MayStep(ResourceLoader* loader, FileRequest* request)
{
    const int slot = SlotOf(loader, request);
    if ((request->Flags() & kRequestExclusive) != 0 && slot != 0)
        return 0;
    for (int i = 0; i < slot && i < 2; ++i)
    {
        const FileRequest* p = loader->active[i];
        if (p != nullptr && (p->Flags() & (kRequestMountKinds | kRequestBarrier)) != 0)
            return 0;
    }
    return 1;
}

int ResourceLoader_MayAllocate(ResourceLoader* loader, FileRequest* request)
{
    const std::uint32_t flags = request->Flags();
    if ((flags & kRequestInArchive) != 0)
        return 1;
    const int slot = SlotOf(loader, request);
    const int ioClass = Request_IoPriority(request);
    for (int i = 0; i < slot && i < 2; ++i)
    {
        const FileRequest* p = loader->active[i];
        if (p == nullptr)
            continue;
        const std::uint32_t pf = p->Flags();
        if ((pf & kRequestModel) != 0 && (flags & kRequestModel) != 0)
        {
            if (p->state < 22)
                return 0;
            if (p->buffer != nullptr && std::uint64_t{p->size} + request->size > kModelPairLimit)
                return 0;
        }
        if ((pf & kRequestDataRead) == 0 && (pf & kRequestInArchive) == 0 && Request_IoPriority(p) <= ioClass)
            return 0;
    }
    return 1;
}

void ResourceLoader_AbortRequest(ResourceLoader* loader, FileRequest* request)
{
    request->SetFlags(kRequestFailed);
    request->state = kStateFailed;
    if (request->fileHandle != -1)
    {
        File_CancelRequest(request->fileHandle);
        File_CloseAsync(request->fileHandle, nullptr, nullptr, 3);
        ClosedFile(request);
    }
    if (request->workerHeld != nullptr)
        ResourceLoader_ReleaseWorker(loader, request);
    // A mounted archive is taken down before its image goes.
    if (ParArchiveRequest* archive = request->AsArchive())
        ArchiveRequest_Unmount(archive);
    FileRequest_FreeImage(request);
}

FileRequest* ResourceLoader_FindArchiveByDevice(ResourceLoader* loader, std::int32_t device)
{
    if (device == -1)
        return nullptr;
    for (FileRequest* r : loader->active)
        if (r != nullptr && r->AsArchive() != nullptr && r->mountedDevice == device)
            return r;
    for (FileRequest* r = loader->lists[kLoaderMounted].head; r != nullptr; r = r->next)
        if (r->mountedDevice == device)
            return r;
    return nullptr;
}

void* ResourceLoader_AcquireWorker(ResourceLoader* loader, FileRequest* request)
{
    if (loader->worker == nullptr)
        return nullptr;
    if (loader->workerUser == request)
        return loader->worker;
    if (loader->workerUser != nullptr)
        return nullptr;
    for (FileRequest* r : loader->active)
    {
        if (r == nullptr || (r != request && (r->Flags() & kRequestModel) == 0))
            continue;
        if (r != request)
            return nullptr;
        request->workerHeld = loader->worker;
        loader->workerUser = request;
        return loader->worker;
    }
    return nullptr;
}

void ResourceLoader_ReleaseWorker(ResourceLoader* loader, FileRequest* request)
{
    const ModelWorkerOps& ops = ResourceLoader_ModelWorkerOps();
    if (loader->worker != nullptr && ops.resetJob != nullptr)
        ops.resetJob(loader->worker);
    request->workerHeld = nullptr;
    loader->workerUser = nullptr;
}

void* ResourceLoader_WorkerAlloc(std::size_t size, std::size_t alignment)
{
    return Mem_AllocInHeapHigh(static_cast<std::uint32_t>(alignment), size, kHeapTemp);
}

void ResourceLoader_WorkerFree(void* block)
{
    Mem_Free(block);
}

std::uint32_t ResourceLoader_Step(ResourceLoader* loader, FileRequest* r)
{
    if ((r->Flags() & (kRequestCancelRequested | kRequestReleasePending)) != 0)
    {
        ResourceLoader_AbortRequest(loader, r);
        r->ChangeFlags(kRequestQueued | kRequestActive | kRequestFailed, kRequestCancelled);
        return (r->Flags() & kRequestReleasePending) != 0 ? kStepCancelledDestroy : kStepCancelled;
    }
    if (ResourceLoader_MayStep(loader, r) == 0)
        return kStepBlocked;

    for (;;)
    {
        switch (r->state)
        {
        // ---- Plain files ------------------------------------------------------------------------------
        case kStateOpen:
            switch (ServeFromMemoryArchive(loader, r))
            {
            case Served::Done:
                continue;
            case Served::Failed:
                return Fail(loader, r);
            case Served::No:
                break;
            }
            [[fallthrough]];
        case kStateDirectoryOpen:
        case kStateImageOpen:
        case kStateModelOpen:
            if (!Open(r))
                return Fail(loader, r);
            r->state += 1;
            continue;
        case 1:
        case 14:
        case 21:
            if (const auto stop = AwaitIo(loader, r))
                return *stop;
            if (!TakeOpenResult(r))
                return Fail(loader, r);
            r->state += 1;
            continue;
        case 2:
        {
            if (ResourceLoader_MayAllocate(loader, r) == 0)
                return kStepBlocked;
            void* image = nullptr;
            const Alloc got = AllocateImage(r, r->size, false, &image);
            if (got == Alloc::Retry)
                return kStepBlocked;
            if (got == Alloc::Failed)
                return Fail(loader, r);
            r->buffer = image;
            if (r->size == 0)
            {
                r->SetFlags(kRequestDataRead);
                r->state = 4;
                continue;
            }
            if ((r->Flags() & kRequestInArchive) != 0 && (r->size < kSyncReadLimit || loader->syncLargeReads != 0))
            {
                if (!ReadAtHand(loader, r, image) &&
                    File_Read(r->fileHandle, image, r->size) != static_cast<std::int64_t>(r->size))
                    return Fail(loader, r);
                r->SetFlags(kRequestDataRead);
                r->state = 4;
                continue;
            }
            if (!Read(r, image, r->size))
                return Fail(loader, r);
            r->state = 3;
            return kStepWaitingForIo;
        }
        case 3:
        case 11:
        case 16:
        case 23:
            if (const auto stop = AwaitIo(loader, r))
                return *stop;
            r->SetFlags(kRequestDataRead);
            r->state = r->state == 11 ? std::uint8_t{kStateDirectoryMount} : static_cast<std::uint8_t>(r->state + 1);
            continue;
        case 4:
        case 17:
        case 24:
            if (!Close(r))
                return Fail(loader, r);
            r->state += 1;
            continue;
        case 5:
        case 18:
        case 25:
            if (const auto stop = AwaitIo(loader, r))
                return *stop;
            ClosedFile(r);
            r->state = r->state == 5 ? std::uint8_t{kStateComplete} : static_cast<std::uint8_t>(r->state + 1);
            continue;

        // ---- Archive, directory only ------------------------------------------------------------------
        case 7:
            if (const auto stop = AwaitIo(loader, r))
                return *stop;
            if (!TakeOpenResult(r))
                return Fail(loader, r);
            if (r->sourceDevice != -1 && r->parentArchive == nullptr)
            {
                // An archive inside a mounted archive keeps the outer one alive.
                if (FileRequest* outer = ResourceLoader_FindArchiveByDevice(loader, r->sourceDevice))
                {
                    std::atomic_ref(outer->refCount).fetch_add(1, std::memory_order_acq_rel);
                    r->parentArchive = outer;
                }
            }
            r->state = 8;
            continue;
        case 8:
        {
            void* head = Mem_AllocInHeap(kImageAlignment, kArchiveHeadBytes, kHeapTemp);
            if (head == nullptr)
                return kStepBlocked;
            r->buffer = head;
            r->imageBytes = kArchiveHeadBytes;
            const std::uint32_t bytes = r->size < kArchiveHeadBytes ? r->size : kArchiveHeadBytes;
            if (bytes == 0 || !Read(r, head, bytes))
                return Fail(loader, r);
            r->state = 9;
            return kStepWaitingForIo;
        }
        case 9:
            if (const auto stop = AwaitIo(loader, r))
                return *stop;
            r->state = 10;
            continue;
        case 10:
        {
            if (ResourceLoader_MayAllocate(loader, r) == 0)
                return kStepBlocked;
            const std::uint32_t headBytes = r->size < kArchiveHeadBytes ? r->size : kArchiveHeadBytes;
            const std::int64_t total = ParHead_Size(r->buffer, headBytes);
            if (total < 0)
            {
                Diag_Print("resource: \"%s\" is not a PAR archive (no \"PARC\" head)\n", r->path);
                return Fail(loader, r);
            }
            if (total > static_cast<std::int64_t>(r->size))
            {
                Diag_Print("resource: \"%s\": directory of %lld bytes in a file of %u bytes\n", r->path,
                           static_cast<long long>(total), r->size);
                return Fail(loader, r);
            }
            void* image = nullptr;
            const Alloc got = AllocateImage(r, static_cast<std::uint32_t>(total), true, &image);
            if (got == Alloc::Retry)
                return kStepBlocked;
            if (got == Alloc::Failed)
                return Fail(loader, r);
            void* head = r->buffer;
            const std::uint32_t fromHead =
                total <= kArchiveHeadBytes ? static_cast<std::uint32_t>(total) : kArchiveHeadBytes;
            std::memcpy(image, head, fromHead);
            Mem_Free(head);
            r->buffer = image;
            r->imageBytes = static_cast<std::uint32_t>(total);
            if (total <= kArchiveHeadBytes)
            {
                r->state = kStateDirectoryMount;
                continue;
            }
            if (!Read(r, static_cast<std::uint8_t*>(image) + kArchiveHeadBytes,
                      static_cast<std::uint32_t>(total) - kArchiveHeadBytes))
                return Fail(loader, r);
            r->state = 11;
            return kStepWaitingForIo;
        }
        case kStateDirectoryMount:
        {
            char name[kMountNameCapacity + 2];
            if (MountName(r, name, sizeof name) == nullptr)
                return Fail(loader, r);
            DeviceId device;
            if ((r->createFlags & kCreateMountKeepsFileOpen) != 0)
            {
                std::size_t used = 0;
                device = ParArchive_MountStreamedCompact(&used, name, r->buffer, r->imageBytes, r->fileHandle);
                if (device != kInvalidDeviceId && used != 0 && used < r->imageBytes)
                {
                    Mem_Shrink(r->buffer, used);
                    r->imageBytes = static_cast<std::uint32_t>(used);
                }
            }
            else
            {
                device = ParArchive_Mount(name, r->buffer, r->imageBytes, r->fileHandle);
            }
            if (device == kInvalidDeviceId)
                return Fail(loader, r);
            r->mountedDevice = device;
            r->state = kStateComplete;
            continue;
        }

        // ---- Archive, whole image ---------------------------------------------------------------------
        case 15:
        case 22:
        {
            // Whole archives and model images: always from the request's heap.
            if (ResourceLoader_MayAllocate(loader, r) == 0)
                return kStepBlocked;
            void* image = nullptr;
            const Alloc got = AllocateImage(r, r->size, true, &image);
            if (got == Alloc::Retry)
                return kStepBlocked;
            if (got == Alloc::Failed)
                return Fail(loader, r);
            r->buffer = image;
            if (r->size == 0)
                return Fail(loader, r);
            if (ReadAtHand(loader, r, image))
            {
                r->SetFlags(kRequestDataRead);
                r->state += 2; // to the close
                continue;
            }
            if (!Read(r, image, r->size))
                return Fail(loader, r);
            r->state += 1;
            return kStepWaitingForIo;
        }
        case kStateImageMount:
        {
            char name[kMountNameCapacity + 2];
            ParArchiveRequest* archive = MountName(r, name, sizeof name);
            if (archive == nullptr)
                return Fail(loader, r);
            const DeviceId device = ParArchive_MountInMemory(name, r->buffer, r->size);
            if (device == kInvalidDeviceId)
                return Fail(loader, r);
            r->mountedDevice = device;
            archive->deviceInterface = Device_FromId(device);
            r->state = kStateComplete;
            continue;
        }

        // ---- Model --------------------------------------------------------------------------------------
        case kStateModelWorker:
        {
            ModelRequest* m = r->AsModel();
            const ModelWorkerOps& ops = ResourceLoader_ModelWorkerOps();
            if (m == nullptr || loader->worker == nullptr || ops.setJob == nullptr || ops.stepJob == nullptr)
            {
                Diag_Print("resource: no model worker for \"%s\"\n", r->path);
                return Fail(loader, r);
            }
            if (ResourceLoader_AcquireWorker(loader, r) == nullptr)
                return kStepBlocked;
            r->state = 27;
            continue;
        }
        case 27:
        case 28:
        case 29:
        {
            ModelRequest* m = r->AsModel();
            const ModelWorkerOps& ops = ResourceLoader_ModelWorkerOps();
            if (m == nullptr || loader->worker == nullptr || ops.setJob == nullptr || ops.stepJob == nullptr)
                return Fail(loader, r);
            ScopedHeap heap(m->modelHeapId);
            if (r->state == 27)
            {
                char folder[kRequestPathCapacity] = {};
                const char* directory = m->textureFolder;
                if (directory == nullptr)
                {
                    const char* slash = std::strrchr(r->path, '/');
                    if (slash != nullptr)
                        std::memcpy(folder, r->path, static_cast<std::size_t>(slash - r->path) + 1);
                    directory = folder;
                }
                if (FAILED(ops.setJob(loader->worker, r->buffer, r->size, directory, m->commonTextureFolder,
                                      m->modelFlags | kModelJobFlagsAdded, m->modelGroup)))
                    return Fail(loader, r);
                r->state = 28;
            }
            return StepModelWorker(loader, m, r->state == 28);
        }
        case 30:
            ResourceLoader_ReleaseWorker(loader, r);
            r->state = kStateComplete;
            continue;

        // ---- Ends ---------------------------------------------------------------------------------------
        case kStateComplete:
            return kStepImageComplete;
        case kStateFailed:
            return kStepFailed;
        default:
            // States 12 and 19 never stand, and no kind enters anything else.
            Diag_Print("resource: \"%s\" in unknown state %u\n", r->path, r->state);
            return Fail(loader, r);
        }
    }
}
