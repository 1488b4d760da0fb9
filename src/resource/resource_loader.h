// The resource loader: the one service that brings files from disk into memory.
//
//   ResourceLoader* loader = ResourceLoader_Create();         // boot step: GLOBAL heap, one instance
//   FileRequest* r = FileRequest_CreateAndEnqueue("db/x.bin", kHeapGlobal, 0);
//   ... every frame, phase 0 (the loader's own task, also while paused):
//   ResourceLoader_Update(loader, worker);                    // budgeted work on at most two requests
//   ... phase 38 (through the render-phase callbacks): ResourceLoader_CompactRelocatable
//   if (r->Succeeded()) ...                                   // flags AND 0x38 == Parsed
//   ResourceLoader_Release(r);
//   ResourceLoader_Shutdown(loader);                          // drains, then frees
//
// Shell wiring (the application shell calls these):
//   start-up   ResourceLoader_Create() after the render-phase callbacks and the model registry;
//              ResourceServices_Set / ResourceLoader_SetModelWorkerOps before it
//   each frame nothing: the loader's phase-0 task runs ResourceLoader_Update, its registry slot
//              runs the compaction in phase 38
//   scene switch, after deleting the old scene:
//              for (;;) { pools flush; model registry update; if (ResourceLoader_Idle(loader)) break;
//                         ResourceLoader_Update(loader, 0); Thread_YieldWait(); }
//   shutdown   ResourceLoader_Shutdown(loader)
//
// Requests are served by priority (smaller first) and, within a priority, in disk order (locator), at
// most two at a time, within a per-frame time budget of 2, 4, 12 or 29 ms. The last release of a
// request cancels it in flight or destroys it; a mount lives while anything still reads through it.
//
// Thread contract: enqueue, add-ref, release and the finds may be called from any phase job; the
// update runs as one phase-0 job, the compaction as one phase-38 job. One recursive lock guards the
// lists, the slots and every request's links, flags and reference count; parse operations run without
// it. The file-access threads only store a request's I/O status word.
#pragma once

#include "core/lock.h"
#include "core/name_key.h"
#include "resource/file_request.h"
#include "resource/request_index.h"

#include <atomic>
#include <cstdint>

struct TaskNode;
struct CollisionMeshShape;

enum ResourceLoaderList : int
{
    kLoaderPending = 0,
    kLoaderFinished = 1,
    kLoaderMounted = 2,
    kLoaderRelocatable = 3,
    kLoaderDestroyLater = 4,
    kLoaderListCount = 5,
};

struct RequestList
{
    FileRequest* head;
    FileRequest* tail;
    std::uint32_t count;
};

// Time budgets of one update, in microseconds.
inline constexpr std::int32_t kLoaderBudgetHiddenUs = 29000;
inline constexpr std::int32_t kLoaderBudgetBootMovieUs = 2000;
inline constexpr std::int32_t kLoaderBudgetNormalUs = 12000;
inline constexpr std::int32_t kLoaderBudgetInPlayUs = 4000;
// Compaction moves at most this many bytes per frame.
inline constexpr std::uint32_t kLoaderCompactionBytesPerFrame = 524288;
// Mount requests the selection remembers per pass (prefix ordering of requests under them).
inline constexpr int kLoaderMountMemory = 256;

// The loader's time base (microseconds) and its waits; tests give their own.
struct ResourceLoaderClock
{
    std::uint64_t (*nowMicroseconds)(void* context) = nullptr;            // null: the high-resolution timer
    void (*sleepMilliseconds)(void* context, std::uint32_t ms) = nullptr; // null: Thread_SleepAlertable
    void* context = nullptr;
};

struct LoaderMountMemory
{
    FileRequest* request;
    std::uint32_t nameLength;
};

struct CompactionPair
{
    void* image;
    FileRequest* request;
    CollisionMeshShape* object;
};

struct alignas(128) ResourceLoader
{
    std::int32_t refCount;
    TaskNode* taskList;
    std::atomic<std::uint32_t> sequence;
    FileRequest* active[2];
    RequestList lists[kLoaderListCount];
    RecursiveLock lock;
    void* worker;            // the model worker, or null (no model support)
    FileRequest* workerUser; // the request that owns the worker
    std::int32_t syncLargeReads;

    // Ours: the worker operations, the index, the time base, scratch of the selection and compaction.
    RequestIndex* requestIndex;
    ResourceLoaderClock clock;
    std::int32_t lastBudgetUs;
    LoaderMountMemory mounts[kLoaderMountMemory];
    CompactionPair* pairs;
    std::uint32_t pairCapacity;
    // The pending requests as an array while they are sorted for reading, and the sort's work half.
    FileRequest** readOrder;
    std::uint32_t readOrderCapacity;
    // The pending list is in reading order and no archive mount is pending: until a request joins or
    // leaves it other than at its head, or a pending request's priority changes, the selection only
    // takes its head. The list is then readOrder[readOrderHead...] (looked over without following
    // the links).
    bool pendingInOrder;
    std::uint32_t readOrderHead;
    // FileRequest_PriorityChanges() when the pending list was last ordered.
    std::uint32_t priorityChangesSeen;
    bool compactionRegistered;
    // Runs of the phase-0 task and of the phase-38 compaction (the program logs them at shutdown).
    std::atomic<std::uint32_t> framesRun;
    std::atomic<std::uint32_t> compactionsRun;
};

// What ResourceLoader_GetStatus reports.
struct ResourceLoaderStatus
{
    std::uint32_t activeCount;
    std::uint32_t pendingCount;
    std::uint32_t finishedCount;
    std::uint32_t destroyLaterCount;
    std::uint32_t mountedCount;
    std::uint32_t relocatableCount;
    std::int32_t workerSlot; // active slot that owns the worker, -1 none
    std::uint32_t activeFlags[2];
    char activePaths[2][260];
    char workerFiles[2][260];
};
static_assert(sizeof(ResourceLoaderStatus) == 1076, "the status record is 1076 bytes");

// Creates the singleton (GLOBAL heap, 128-byte aligned) and runs ResourceLoader_Init; when it exists
// already, adds a reference and returns it. Null when the block cannot be had.
ResourceLoader* ResourceLoader_Create();
// The singleton, or null.
ResourceLoader* ResourceLoader_Instance();
// Registers the phase-0 task (runs while paused) and the phase-38 compaction slot. Returns 0.
HRESULT ResourceLoader_Init(ResourceLoader* loader);
// Drops one reference; at zero drains the loader (every request finishes), destroys the worker,
// unlinks what remains in the lists (without destroying it) and frees the singleton.
void ResourceLoader_Shutdown(ResourceLoader* loader);

// Stamps, resolves the locator and appends to Pending (the request must be new). Never fails.
void ResourceLoader_Enqueue(ResourceLoader* loader, FileRequest* request);
// Enqueues on the singleton; without a loader the request ends Failed at once (reported).
void ResourceLoader_EnqueueGlobal(FileRequest* request);
void ResourceLoader_AddRef(FileRequest* request);
// Drops one reference; the last one destroys an idle request, cancels an active one, or parks a
// mount that is still needed in DestroyLater. Releasing an unreferenced request changes nothing.
void ResourceLoader_Release(FileRequest* request);

// One update: budgeted selection, steps, parses and filing. threadIndex picks the worker scratch.
void ResourceLoader_Update(ResourceLoader* loader, int threadIndex);
// The idle test alone, for the scene switch's drain: no request active or pending, and nothing in
// DestroyLater that an update could destroy now (true without a loader).
bool ResourceLoader_Idle(ResourceLoader* loader);
// True when no request is active and DestroyLater is empty; otherwise runs one update and says false.
bool ResourceLoader_IsIdle(ResourceLoader* loader);
// One round of the scene switch's drain: true once idle; otherwise one update and a back-off.
bool ResourceLoader_DrainRound(ResourceLoader* loader);
// Pending plus active requests; fills the status when given.
std::uint32_t ResourceLoader_GetStatus(ResourceLoader* loader, ResourceLoaderStatus* status);

// The selection of the update (exposed for tests): the number of active requests afterwards.
int ResourceLoader_SelectActive(ResourceLoader* loader, int threadIndex);
// 1 when the request may be destroyed now (mounts: nothing reads through their device any more).
int ResourceLoader_CanDestroy(ResourceLoader* loader, FileRequest* request);
void ResourceLoader_PurgeDestroyList(ResourceLoader* loader);
// The budget of an update from the budget state, and syncLargeReads set accordingly.
std::int32_t ResourceLoader_ChooseBudget(ResourceLoader* loader);

// Finds: the request with one more reference, or null. Requests being cancelled or released are skipped.
FileRequest* ResourceLoader_FindAnimationRequest(const NameKey* key, ResourceLoader* loader);
FileRequest* ResourceLoader_FindRequestByKey(const NameKey* key, ResourceLoader* loader);
FileRequest* ResourceLoader_FindTextureRequest(const NameKey* key, ResourceLoader* loader, std::int32_t param);
FileRequest* ResourceLoader_FindModelRequest(const NameKey* key, ResourceLoader* loader);
FileRequest* ResourceLoader_FindByKey(const NameKey* key, ResourceLoader* loader, std::int32_t kind);

// Compaction of RELOCATABLE collision images (the phase-38 frame callback). Returns the bytes moved.
std::uint32_t ResourceLoader_CompactRelocatable(ResourceLoader* loader, int threadIndex);

// The index finished Keyed requests are filed in (the model registry's, once it exists).
void ResourceLoader_SetRequestIndex(ResourceLoader* loader, RequestIndex* index);
void ResourceLoader_SetClock(ResourceLoader* loader, const ResourceLoaderClock& clock);
std::uint64_t ResourceLoader_NowUs(const ResourceLoader* loader);

// The loader's list operations (under its lock).
void RequestList_Append(RequestList* list, FileRequest* request);
void RequestList_PushFront(RequestList* list, FileRequest* request);
void RequestList_Unlink(RequestList* list, FileRequest* request);
// Destroys a request that is in no list (its destructor with the free flag).
void ResourceLoader_DestroyRequest(FileRequest* request);
