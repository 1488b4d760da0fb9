#include "animation/motion_manager.h"

#include "animation/motion_file_names.h"
#include "animation/motion_id_flag_table.h"
#include "animation/motion_loading.h"
#include "animation/walking_cycles.h"
#include "core/diagnostics.h"
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/memory_heap.h"
#include "core/merge_sort.h"
#include "core/render_phase_callbacks.h"
#include "core/task_registry.h"
#include "core/timer.h"
#include "resource/archive_request.h"
#include "resource/file_request.h"
#include "resource/resource_loader.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace motion_manager_cpp
{

MotionManager* g_manager = nullptr;

constexpr int kPollPhase = 1;
constexpr int kParsePhase = kPhaseRender;
constexpr std::int32_t kMotionFileHeap = kHeapTemp;   // the loader's heap for bank and motion files
constexpr std::uint32_t kMotionFileCreateFlags = 1;   // placed high in that heap
constexpr std::uint32_t kMotionFilePriority = 0x7FFF; // ahead of the loader's default 0x8000
constexpr const char* kWalkCyclePath = "motion/midmap_walking_cycles.bin";

class ManagerLock
{
public:
    explicit ManagerLock(MotionManager* manager) : lock_(&manager->lock) { RecursiveLock_Acquire(lock_); }
    ~ManagerLock() { RecursiveLock_Release(lock_); }
    ManagerLock(const ManagerLock&) = delete;
    ManagerLock& operator=(const ManagerLock&) = delete;

private:
    RecursiveLock* lock_;
};

bool BankInRange(std::int32_t bank)
{
    return bank >= 0 && bank < kMotionBankCount;
}

// The acquire of one key; a new request starts in state 0 with no references.
bool Acquire(MotionManager* manager, std::int32_t kind, std::int32_t bank, std::int32_t fileId)
{
    ManagerLock guard(manager);
    MotionRequest* request = MotionManager_FindRequest(manager, kind, bank, fileId);
    if (request == nullptr)
    {
        ScopedHeap heap(kHeapGlobal);
        request = static_cast<MotionRequest*>(Mem_Alloc(sizeof(MotionRequest)));
        if (request == nullptr)
        {
            Diag_Print("motion manager: no memory for the request of bank %d file %d\n", bank, fileId);
            return false;
        }
        *request = MotionRequest{manager, nullptr, 0, kMotionRequestNew, kind, bank, fileId, 0};
        if (!MotionManager_AddRequest(manager, request))
        {
            Mem_Free(request);
            Diag_Print("motion manager: the request list cannot grow; bank %d file %d refused\n", bank, fileId);
            return false;
        }
    }
    request->refCount += 1;
    return true;
}

// The data of a request leaves memory with its last reference, but only when the request itself
// brought it in (a request that never parsed holds nothing of the bank's).
void Unload(MotionManager* manager, MotionRequest* request)
{
    if (request->state != kMotionRequestParsed || request->failed != 0)
        return;
    if (request->kind == kMotionRequestBank)
        MotionSet_ReleaseBank(request->bankIndex, &manager->motionSet);
    else if (MotionFile_Name(request->fileId) != nullptr)
        MotionSet_ReleaseMotionFile(request->bankIndex, &manager->motionSet, request->fileId);
}

void Release(MotionManager* manager, std::int32_t kind, std::int32_t bank, std::int32_t fileId)
{
    ManagerLock guard(manager);
    MotionRequest* request = MotionManager_FindRequest(manager, kind, bank, fileId);
    if (request == nullptr)
        return;
    request->refCount -= 1;
    if (request->refCount > 0)
        return;
    Unload(manager, request);
    MotionManager_FreeRequest(request, manager);
}

// The path of a request's file, or false for a file id without a name.
bool RequestPath(const MotionRequest* request, char* out, std::size_t capacity)
{
    const char* name = request->kind == kMotionRequestBank ? MotionBank_FileName(request->bankIndex)
                                                           : MotionFile_Name(request->fileId);
    return MotionFile_BuildPath(out, capacity, name);
}

FileRequest* RequestFile(const char* path, std::uint32_t priority)
{
    ScopedHeap heap(kHeapGlobal);
    auto* file = Request_New<FileRequest>();
    if (file == nullptr)
        return nullptr;
    FileResource_Init(kMotionFileCreateFlags, file, path, kMotionFileHeap);
    file->SetPriority(priority);
    file->sortKey = priority;
    ResourceLoader_EnqueueGlobal(file);
    return file;
}

bool QueueParse(MotionRequest* request)
{
    request->refCount += 1;
    if (PhaseJob_Add(kParsePhase, &MotionManager_ParseRequest, request, 0) < 0)
    {
        request->refCount -= 1;
        return false;
    }
    return true;
}

const MotionRequest* BankRequestOf(MotionManager* manager, std::int32_t bank)
{
    return MotionManager_FindRequest(manager, kMotionRequestBank, bank, kWholeBank);
}

void PollRequest(MotionManager* manager, MotionRequest* request)
{
    switch (request->state)
    {
    case kMotionRequestNew:
    {
        char path[96];
        if (!RequestPath(request, path, sizeof path))
        {
            // An id without a file is resident with nothing in it.
            request->state = kMotionRequestParsed;
            return;
        }
        request->fileRequest =
            RequestFile(path, request->kind == kMotionRequestFile ? kMotionFilePriority : kDefaultRequestPriority);
        if (request->fileRequest != nullptr)
            request->state = kMotionRequestFileRequested;
        return;
    }
    case kMotionRequestFileRequested:
    {
        if (request->failed != 0 || request->fileRequest == nullptr)
            return;
        const std::uint32_t flags = request->fileRequest->Flags();
        if ((flags & kRequestParsed) != 0)
        {
            if (QueueParse(request))
                request->state = kMotionRequestParseQueued;
        }
        else if ((flags & kRequestDoneMask) != 0)
        {
            request->failed = 1;
            Diag_Print("motion manager: \"%s\" failed to load; bank %d file %d stays absent\n",
                       request->fileRequest->path, request->bankIndex, request->fileId);
        }
        return;
    }
    case kMotionRequestParseQueued:
    {
        if (request->failed != 0)
            return;
        if (request->kind == kMotionRequestFile)
        {
            const MotionRequest* bank = BankRequestOf(manager, request->bankIndex);
            if (bank != nullptr && bank->failed != 0)
            {
                // Its bank will never load: waiting would queue a job every frame forever.
                request->failed = 1;
                Diag_Print("motion manager: bank %d failed, so its motion file %d is not parsed\n", request->bankIndex,
                           request->fileId);
                return;
            }
        }
        QueueParse(request);
        return;
    }
    default:
        return;
    }
}

void ReleaseFileRequest(MotionRequest* request)
{
    if (request->fileRequest != nullptr)
    {
        ResourceLoader_Release(request->fileRequest);
        request->fileRequest = nullptr;
    }
}

} // namespace motion_manager_cpp

MotionManager::MotionManager()
{
    MotionSet_Construct(&motionSet);
    {
        ScopedHeap heap(kHeapGlobal);
        MotionSet_Init(&motionSet);
        if (!MotionSet_CreateRecordPool(&motionSet))
            Diag_Print("motion manager: no memory for the motion record pool\n");
        MotionIdFlagTable_Sort();
        if (Array_Resize(&requests, kMotionRequestReserve))
            requests.count = 0;
    }
    // Relative to the working folder, the installation folder: the mount is named "motion", so the
    // requests' "motion/..." paths resolve inside the archive.
    archiveRequest = ParArchive_RequestMount("motion.par", kHeapCurrentAtCreation, 0, nullptr);
    for (std::int32_t bank = 0; bank < kMotionBankCount; ++bank)
        MotionBank_AcquireBank(this, bank);
    MotionBank_Acquire(this, kFaceBank, kFaceMotionFile);
    WalkerMotionTables_Build();
}

MotionManager::~MotionManager()
{
    WalkerMotionTables_Free();
    MotionBank_Release(kFaceMotionFile, this, kFaceBank);
    for (std::int32_t bank = 0; bank < kMotionBankCount; ++bank)
        MotionBank_ReleaseBank(bank, this);
    for (std::uint32_t i = 0; i < requests.count; ++i)
    {
        if (MotionRequest* request = requests.data[i])
        {
            motion_manager_cpp::ReleaseFileRequest(request);
            Mem_Free(request);
            requests.data[i] = nullptr;
        }
    }
    MotionSet_Clear(&motionSet);
    MotionSet_FreeRecordPool(&motionSet);
    if (compactionRegistered != 0)
        RenderPhaseCallbacks_Unregister(RenderPhaseCallbacks_Instance(), &MotionManager_CompactMotionData, this);
    ResourceLoader_Release(archiveRequest);
    archiveRequest = nullptr;
    ResourceLoader_Release(walkCycleRequest);
    walkCycleRequest = nullptr;
    Array_Release(&requests);
    for (Array<MotionFileEntry*>& scratch : compactionScratch)
        Array_Release(&scratch);
    MotionSet_Destruct(&motionSet);
    if (motion_manager_cpp::g_manager == this)
        motion_manager_cpp::g_manager = nullptr;
}

std::int32_t MotionManager::GetLoadState()
{
    return MotionManager_IsBusy(this);
}

MotionManager* MotionManager_Get()
{
    return motion_manager_cpp::g_manager;
}

void MotionManager_Set(MotionManager* manager)
{
    motion_manager_cpp::g_manager = manager;
}

void MotionManager_Start(MotionManager* manager)
{
    manager->started = 1;
    TaskNode_PushFront(&manager->tasks,
                       TaskRegistry_Add(motion_manager_cpp::kPollPhase, &MotionManager_PollRequests, manager, 0));
    if (manager->compactionRegistered == 0)
        manager->compactionRegistered =
            RenderPhaseCallbacks_Register(RenderPhaseCallbacks_Instance(), &MotionManager_CompactMotionData, manager)
                ? 1
                : 0;
}

std::int32_t MotionManager_IsBusy(MotionManager* manager)
{
    if (manager->archiveRequest != nullptr && !manager->archiveRequest->IsDone())
        return 1;
    motion_manager_cpp::ManagerLock guard(manager);
    bool busy = manager->walkCyclesDone == 0;
    for (std::uint32_t i = 0; i < manager->requests.count; ++i)
    {
        const MotionRequest* request = manager->requests.data[i];
        if (request != nullptr && (request->state != kMotionRequestParsed || request->failed != 0))
            busy = true;
    }
    return busy ? 1 : 0;
}

bool MotionBank_AcquireBank(MotionManager* manager, std::int32_t bankIndex)
{
    if (manager == nullptr || bankIndex == -1)
        return false;
    if (!motion_manager_cpp::BankInRange(bankIndex))
    {
        Diag_Print("MotionBank_AcquireBank: bank %d is not one of the %d banks; refused\n", bankIndex,
                   kMotionBankCount);
        return false;
    }
    return motion_manager_cpp::Acquire(manager, kMotionRequestBank, bankIndex, kWholeBank);
}

void MotionBank_ReleaseBank(std::int32_t bankIndex, MotionManager* manager)
{
    if (manager == nullptr || bankIndex == -1)
        return;
    motion_manager_cpp::Release(manager, kMotionRequestBank, bankIndex, kWholeBank);
}

bool MotionBank_Acquire(MotionManager* manager, std::int32_t bankIndex, std::int32_t fileId)
{
    if (manager == nullptr || fileId == -1)
        return false;
    if (!motion_manager_cpp::BankInRange(bankIndex))
    {
        Diag_Print("MotionBank_Acquire: bank %d is not one of the %d banks; file %d refused\n", bankIndex,
                   kMotionBankCount, fileId);
        return false;
    }
    return motion_manager_cpp::Acquire(manager, kMotionRequestFile, bankIndex, fileId);
}

void MotionBank_Release(std::int32_t fileId, MotionManager* manager, std::int32_t bankIndex)
{
    if (manager == nullptr || fileId == -1)
        return;
    motion_manager_cpp::Release(manager, kMotionRequestFile, bankIndex, fileId);
}

std::int32_t MotionBank_IsLoaded(MotionManager* manager, std::int32_t bankIndex, std::int32_t fileId)
{
    if (fileId == -1)
        return 1;
    if (manager == nullptr || !motion_manager_cpp::BankInRange(bankIndex))
        return 0;
    // The lock first: a parse job of phase 38 may be growing the bank array this reads.
    motion_manager_cpp::ManagerLock guard(manager);
    MotionBank* bank = MotionSet_Bank(&manager->motionSet, bankIndex);
    if (bank == nullptr || bank->loaded == 0)
        return 0;
    if (MotionBank_HasFileEntry(fileId, bank) != 0)
        return 1;
    const MotionRequest* request = MotionManager_FindRequest(manager, kMotionRequestFile, bankIndex, fileId);
    return request != nullptr && request->state == kMotionRequestParsed ? 1 : 0;
}

std::int32_t MotionManager_IsBankLoaded(std::int32_t bankIndex, MotionManager* manager)
{
    if (manager == nullptr || !motion_manager_cpp::BankInRange(bankIndex))
        return 0;
    motion_manager_cpp::ManagerLock guard(manager);
    const MotionBank* bank = MotionSet_Bank(&manager->motionSet, bankIndex);
    return bank != nullptr && bank->loaded != 0 ? 1 : 0;
}

std::int32_t MotionManager_IsBankReady(MotionManager* manager, std::int32_t bankIndex)
{
    if (MotionManager_IsBankLoaded(bankIndex, manager) == 0)
        return 0;
    motion_manager_cpp::ManagerLock guard(manager);
    for (std::uint32_t i = 0; i < manager->requests.count; ++i)
    {
        const MotionRequest* request = manager->requests.data[i];
        if (request != nullptr && request->kind == kMotionRequestFile && request->bankIndex == bankIndex &&
            request->state != kMotionRequestParsed)
            return 0;
    }
    return 1;
}

std::int32_t MotionBank_References(MotionManager* manager, std::int32_t bankIndex, std::int32_t fileId)
{
    if (manager == nullptr)
        return 0;
    motion_manager_cpp::ManagerLock guard(manager);
    const MotionRequest* request = MotionManager_FindRequest(
        manager, fileId == kWholeBank ? kMotionRequestBank : kMotionRequestFile, bankIndex, fileId);
    return request != nullptr ? request->refCount : 0;
}

std::int32_t MotionManager_ListLoaded(MotionFilePair* out, std::int32_t capacity, MotionManager* manager)
{
    motion_manager_cpp::ManagerLock guard(manager);
    std::int32_t n = 0;
    for (std::uint32_t i = 0; i < manager->requests.count; ++i)
    {
        const MotionRequest* request = manager->requests.data[i];
        if (request == nullptr || request->kind != kMotionRequestFile || request->state != kMotionRequestParsed)
            continue;
        if (n < capacity)
            out[n] = MotionFilePair{static_cast<std::uint16_t>(request->bankIndex),
                                    static_cast<std::uint16_t>(request->fileId)};
        ++n;
    }
    return n < capacity ? n : capacity;
}

void MotionManager_AcquireList(MotionManager* manager, MotionFilePair* list, std::int32_t count)
{
    motion_manager_cpp::ManagerLock guard(manager);
    for (std::int32_t i = 0; i < count; ++i)
    {
        MotionRequest* request =
            MotionManager_FindRequest(manager, kMotionRequestFile, list[i].bankIndex, list[i].fileId);
        if (request == nullptr || request->state != kMotionRequestParsed)
        {
            list[i] = MotionFilePair{0xFFFF, 0xFFFF};
            continue;
        }
        request->refCount += 1;
        if (MotionBank* bank = MotionSet_Bank(&manager->motionSet, list[i].bankIndex))
            bank->refCount += 1;
    }
}

void MotionManager_ReleaseList(MotionManager* manager, const MotionFilePair* list, std::int32_t count)
{
    motion_manager_cpp::ManagerLock guard(manager);
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (list[i].bankIndex == 0xFFFF && list[i].fileId == 0xFFFF)
            continue;
        MotionRequest* request =
            MotionManager_FindRequest(manager, kMotionRequestFile, list[i].bankIndex, list[i].fileId);
        if (request == nullptr)
            continue;
        // The bank's reference first: the file's unload below may be the last user of the bank's entries.
        if (MotionBank* bank = MotionSet_Bank(&manager->motionSet, list[i].bankIndex))
            if (bank->refCount > 1)
                bank->refCount -= 1;
        request->refCount -= 1;
        if (request->refCount <= 0)
        {
            motion_manager_cpp::Unload(manager, request);
            MotionManager_FreeRequest(request, manager);
        }
    }
}

MotionRequest* MotionManager_FindRequest(MotionManager* manager, std::int32_t kind, std::int32_t bankIndex,
                                         std::int32_t fileId)
{
    for (std::uint32_t i = 0; i < manager->requests.count; ++i)
    {
        MotionRequest* request = manager->requests.data[i];
        if (request != nullptr && request->kind == kind && request->bankIndex == bankIndex && request->fileId == fileId)
            return request;
    }
    return nullptr;
}

bool MotionManager_AddRequest(MotionManager* manager, MotionRequest* request)
{
    for (std::uint32_t i = 0; i < manager->requests.count; ++i)
        if (manager->requests.data[i] == nullptr)
        {
            manager->requests.data[i] = request;
            return true;
        }
    const std::uint32_t n = manager->requests.count;
    ScopedHeap heap(kHeapGlobal);
    if (!Array_Resize(&manager->requests, n + 1))
        return false;
    manager->requests.data[n] = request;
    return true;
}

void MotionManager_FreeRequest(MotionRequest* request, MotionManager* manager)
{
    bool found = false;
    for (std::uint32_t i = manager->requests.count; i-- > 0;)
        if (manager->requests.data[i] == request)
        {
            manager->requests.data[i] = nullptr;
            found = true;
        }
    if (!found)
        return;
    motion_manager_cpp::ReleaseFileRequest(request);
    Mem_Free(request);
}

std::int32_t MotionManager_RequestCount(MotionManager* manager)
{
    motion_manager_cpp::ManagerLock guard(manager);
    std::int32_t n = 0;
    for (std::uint32_t i = 0; i < manager->requests.count; ++i)
        n += manager->requests.data[i] != nullptr ? 1 : 0;
    return n;
}

void MotionManager_PollRequests(void* data, std::uint32_t, std::uint64_t)
{
    auto* manager = static_cast<MotionManager*>(data);
    if (manager->archiveRequest != nullptr && !manager->archiveRequest->IsDone())
        return;
    if (manager->walkCyclesDone == 0)
    {
        FileRequest*& cycles = manager->walkCycleRequest;
        if (cycles == nullptr)
            cycles = motion_manager_cpp::RequestFile(motion_manager_cpp::kWalkCyclePath, kDefaultRequestPriority);
        else if (cycles->Succeeded())
        {
            WalkerCycles_Load(static_cast<const std::uint8_t*>(cycles->buffer), cycles->size);
            ResourceLoader_Release(cycles);
            cycles = nullptr;
            manager->walkCyclesDone = 1;
        }
        else if (cycles->IsDone() && manager->bootFailureReported == 0)
        {
            // The boot waits on it for good; say why once.
            manager->bootFailureReported = 1;
            Diag_Print("motion manager: \"%s\" failed to load; the motion manager stays busy\n",
                       motion_manager_cpp::kWalkCyclePath);
        }
    }
    motion_manager_cpp::ManagerLock guard(manager);
    for (std::uint32_t i = manager->requests.count; i-- > 0;)
        if (MotionRequest* request = manager->requests.data[i])
            motion_manager_cpp::PollRequest(manager, request);
}

void MotionManager_ParseRequest(void* data, std::uint32_t, std::uint64_t)
{
    auto* request = static_cast<MotionRequest*>(data);
    MotionManager* manager = request->owner;
    ScopedHeap heap(kHeapGlobal);
    motion_manager_cpp::ManagerLock guard(manager);
    FileRequest* file = request->fileRequest;
    if (request->state == kMotionRequestParseQueued && file != nullptr && (file->Flags() & kRequestParsed) != 0)
    {
        const auto* image = static_cast<const std::uint8_t*>(file->buffer);
        const auto size = static_cast<std::int32_t>(file->size);
        if (request->kind == kMotionRequestBank)
        {
            if (MotionSet_LoadBankFile(&manager->motionSet, request->bankIndex, image, size) < 0)
            {
                request->failed = 1;
                Diag_Print("motion manager: bank file %d was refused; the bank stays absent\n", request->bankIndex);
            }
            motion_manager_cpp::ReleaseFileRequest(request);
            request->state = kMotionRequestParsed;
        }
        else if (MotionManager_IsBankLoaded(request->bankIndex, manager) != 0)
        {
            if (MotionSet_LoadMotionFile(&manager->motionSet, request->bankIndex, request->fileId, image, size) < 0)
            {
                request->failed = 1;
                Diag_Print("motion manager: motion file %d of bank %d was refused\n", request->fileId,
                           request->bankIndex);
            }
            motion_manager_cpp::ReleaseFileRequest(request);
            request->state = kMotionRequestParsed;
        }
    }
    request->refCount -= 1;
    if (request->refCount <= 0)
    {
        motion_manager_cpp::Unload(manager, request);
        MotionManager_FreeRequest(request, manager);
    }
}

void MotionManager_CompactMotionData(void* data, std::uint32_t, std::uint64_t jobContext)
{
    auto* manager = static_cast<MotionManager*>(data);
    motion_manager_cpp::ManagerLock guard(manager);
    const std::uint64_t start = Timer_Read();
    ScopedHeap heap(kHeapRelocatable);
    int worker = JobContext_Worker(jobContext);
    if (worker < 0 || worker >= kMotionCompactionScratchArrays)
        worker = 0;
    Array<MotionFileEntry*>& scratch = manager->compactionScratch[worker];
    MotionSet* set = &manager->motionSet;
    RecursiveLock_Acquire(&set->lock);
    std::uint32_t n = 0;
    for (std::uint32_t b = 0; b < set->banks.count; ++b)
    {
        const MotionBank* bank = set->banks.data[b];
        if (bank == nullptr || bank->loaded == 0)
            continue;
        for (std::uint32_t e = 0; e < bank->fileEntries.count; ++e)
        {
            MotionFileEntry* entry = bank->fileEntries.data[e];
            if (entry == nullptr || entry->fileId == -1 || entry->image == nullptr ||
                (entry->flags & kMotionFileEntryBorrowed) != 0)
                continue;
            if (n >= scratch.capacity)
            {
                // The scratch grows only when the resident files outgrow it; steady frames reuse it.
                ScopedHeap global(kHeapGlobal);
                const std::uint32_t keep = scratch.count;
                scratch.count = n;
                if (!Array_Resize(&scratch, n + 1))
                {
                    scratch.count = keep;
                    break;
                }
            }
            scratch.data[n++] = entry;
        }
    }
    scratch.count = n;
    if (n > 1)
        StableSort(scratch.data, static_cast<int>(n), static_cast<MotionFileEntry**>(nullptr),
                   [](const MotionFileEntry* a, const MotionFileEntry* b) { return a->image < b->image; });
    MemoryHeap* relocatable = Mem_Heap(kHeapRelocatable);
    std::uint32_t moved = 0;
    for (std::uint32_t i = 0; i < n && relocatable != nullptr; ++i)
    {
        MotionFileEntry* entry = scratch.data[i];
        if (Heap_OwnerOf(entry->image) != relocatable)
            continue;
        auto* image = static_cast<std::uint8_t*>(Heap_Relocate(relocatable, entry->image, kMotionRelocateFlags));
        if (image == entry->image)
            continue;
        MotionFileEntry_Relocate(entry, image, set);
        moved += static_cast<std::uint32_t>(Heap_BlockSize(relocatable, image) + sizeof(BlockHeader));
        if (moved >= kMotionCompactionBudget)
            break;
    }
    RecursiveLock_Release(&set->lock);
    manager->lastCompactionBytes = moved;
    const auto elapsed = static_cast<std::int64_t>(Timer_Read() - start);
    if (elapsed > manager->longestCompaction)
        manager->longestCompaction = elapsed;
}
