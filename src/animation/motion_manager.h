// The motion manager: the service that keeps motion data resident. It owns the game's motion set,
// mounts "motion.par" and turns reference-counted requests (keep bank b; keep motion file f of bank b)
// into file loads, parse jobs and unloads.
//
//   BootStep_MotionManager();                          // slot 20: construct and start (motion_manager_boot.h)
//   MotionManager* manager = MotionManager_Get();      // null until the boot step ran
//   MotionBank_Acquire(manager, 5, 83);                // "e_run_basic.mmo" wanted
//   if (MotionBank_IsLoaded(manager, 5, 83)) ...       // poll; meanwhile the bank's default answers
//   MotionBank_Release(83, manager, 5);                // the last release unloads
//
// Construction requests the mount, all 39 bank files and the face file "f_man_non.mmo" (bank 2, file
// 65); the manager is busy (GetLoadState 1) until they and the walking-cycle file are in. Frame work:
// MotionManager_PollRequests in phase 1 turns new requests into file loads and loaded files into parse
// jobs; MotionManager_ParseRequest runs as one phase-38 job per loaded file; MotionManager_CompactMotionData
// runs every frame in phase 38 (a render-phase callback) and moves at most 512 KiB of motion images in
// the relocatable heap.
//
// Thread contract: `lock` guards the request list; acquire, release and the queries take it and may be
// called from any game thread during the frame phases. Lock order: the manager's lock, then the motion
// set's. Requests and their file requests come from the GLOBAL heap, motion images from RELOCATABLE.
#pragma once

#include "animation/motion_file_entry.h"
#include "animation/motion_set.h"
#include "core/grow_array.h"
#include "core/lock.h"
#include "core/service_base.h"

#include <cstdint>

class FileRequest;

inline constexpr std::int32_t kWholeBank = -1;
inline constexpr int kMotionRequestReserve = 128;
inline constexpr std::int32_t kFaceBank = 2;
inline constexpr std::int32_t kFaceMotionFile = 65; // "f_man_non.mmo"
// Bytes one compaction call may move before it stops.
inline constexpr std::uint32_t kMotionCompactionBudget = 0x80000;
inline constexpr std::uint32_t kMotionRelocateFlags = 0xC0000080;
inline constexpr int kMotionCompactionScratchArrays = 8;

enum MotionRequestState : std::int32_t
{
    kMotionRequestNew = 0,
    kMotionRequestFileRequested = 1,
    kMotionRequestParseQueued = 2,
    kMotionRequestParsed = 3,
};

enum MotionRequestKind : std::int32_t
{
    kMotionRequestBank = 0,
    kMotionRequestFile = 1,
};

class MotionManager;

struct MotionRequest
{
    MotionManager* owner;     // the manager whose list holds it (the parse job's way back)
    FileRequest* fileRequest; // null before state 1 and after parsing
    std::int32_t refCount;    // acquisitions minus releases, plus one while a parse job is queued
    std::int32_t state;
    std::int32_t kind;
    std::int32_t bankIndex;
    std::int32_t fileId; // -1 for a bank file
    std::int32_t failed; // the file failed to load: reported once, never polled again
};

// {u16 bank index, u16 file id}; -1 (both words 0xFFFF) for a pair that was not resident.
struct MotionFilePair
{
    std::uint16_t bankIndex;
    std::uint16_t fileId;
};

class MotionManager final : public ServiceBase
{
public:
    // MotionManager_Construct / MotionManager_Destruct.
    MotionManager();
    ~MotionManager() override;
    // MotionManager_IsBusy.
    std::int32_t GetLoadState() override;

    MotionSet motionSet;
    std::int32_t started = 0;
    RecursiveLock lock;
    Array<MotionRequest*> requests{};
    std::int64_t longestCompaction = 0;
    FileRequest* archiveRequest = nullptr;
    FileRequest* walkCycleRequest = nullptr;
    std::int32_t walkCyclesDone = 0;
    std::int32_t compactionRegistered = 0;
    // Per worker: the motion file entries collected by one compaction call.
    Array<MotionFileEntry*> compactionScratch[kMotionCompactionScratchArrays]{};
    std::uint32_t lastCompactionBytes = 0; // what the last compaction call moved
    std::int32_t bootFailureReported = 0;
};

// The program's manager (the service of slot 20), or null.
MotionManager* MotionManager_Get();
// Tests and the boot step publish the manager they made; null withdraws it.
void MotionManager_Set(MotionManager* manager);

// Registers the phase-1 poll and the phase-38 compaction; started = 1.
void MotionManager_Start(MotionManager* manager);
std::int32_t MotionManager_IsBusy(MotionManager* manager);

// Acquire and release (a null manager and the index / id -1 are ignored). A bank index outside 0..38
// is refused and reported: false.
bool MotionBank_AcquireBank(MotionManager* manager, std::int32_t bankIndex);
void MotionBank_ReleaseBank(std::int32_t bankIndex, MotionManager* manager);
bool MotionBank_Acquire(MotionManager* manager, std::int32_t bankIndex, std::int32_t fileId);
void MotionBank_Release(std::int32_t fileId, MotionManager* manager, std::int32_t bankIndex);
std::int32_t MotionBank_IsLoaded(MotionManager* manager, std::int32_t bankIndex, std::int32_t fileId);
std::int32_t MotionManager_IsBankLoaded(std::int32_t bankIndex, MotionManager* manager);
std::int32_t MotionManager_IsBankReady(MotionManager* manager, std::int32_t bankIndex);
// The references of {bank, file} (kWholeBank: the bank file), 0 without a request.
std::int32_t MotionBank_References(MotionManager* manager, std::int32_t bankIndex, std::int32_t fileId);

// The resident motion files as pairs, in list order, into `out` (room for `capacity`); their number.
std::int32_t MotionManager_ListLoaded(MotionFilePair* out, std::int32_t capacity, MotionManager* manager);
void MotionManager_AcquireList(MotionManager* manager, MotionFilePair* list, std::int32_t count);
void MotionManager_ReleaseList(MotionManager* manager, const MotionFilePair* list, std::int32_t count);

MotionRequest* MotionManager_FindRequest(MotionManager* manager, std::int32_t kind, std::int32_t bankIndex,
                                         std::int32_t fileId);
bool MotionManager_AddRequest(MotionManager* manager, MotionRequest* request);
void MotionManager_FreeRequest(MotionRequest* request, MotionManager* manager);
// The requests in use (non-null slots).
std::int32_t MotionManager_RequestCount(MotionManager* manager);

// The frame work (exposed so tests drive it directly).
void MotionManager_PollRequests(void* manager, std::uint32_t value, std::uint64_t jobContext);
void MotionManager_ParseRequest(void* request, std::uint32_t value, std::uint64_t jobContext);
void MotionManager_CompactMotionData(void* manager, std::uint32_t value, std::uint64_t jobContext);
