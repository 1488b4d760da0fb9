// The save-data access thread ("savedata::access_thread"): every disk access to save data runs on
// it, one request at a time. The main thread writes a request code, releases the request semaphore
// and polls the shared words on later frames; the thread runs the chain of operations the code names
// (each operation leaves the next code of its chain in the request word) until the chain ends at 0.
//
//   SaveData_StartThread();                          // start-up, after the scene system is up
//   if (SaveData_IsDone()) SaveData_Post(kSaveRequestCheck);
//   ... later frames: SaveData_Control().state, .result ...
//   SaveData_StopThread();                           // shutdown, after the window is gone
//
// The file operations of the chains (check, scan, read and write the system and play files, free
// space, clear a slot) are the save files' (game/save_files.h), installed by default; a test may
// install others with SaveData_SetOperations. A request whose operation is missing ends its chain at
// once with the result E_NOTIMPL (and a diagnostic), so a caller waiting for it never waits for ever
// and never mistakes it for a success. Requests 7, 8 and 9 are the thread's own.
//
// Results: 0; kSaveResultDamaged when the system file failed its check; E_FAIL when a write could
// not be completed (the old file is kept, the slot is not marked, the state does not move).
// Thread contract: the posting and polling functions on the main thread; the record's shared words
// are atomics that the save thread writes.
#pragma once

#include "core/result.h"
#include "core/sync.h"

#include <atomic>
#include <cstdint>

struct ThreadRecord;

inline constexpr std::int32_t kSaveRequestNone = 0;
inline constexpr std::int32_t kSaveRequestCheck = 1;
inline constexpr std::int32_t kSaveRequestScan = 2;
inline constexpr std::int32_t kSaveRequestReadSystem = 3;
inline constexpr std::int32_t kSaveRequestReadPlay = 4;
inline constexpr std::int32_t kSaveRequestWriteSystem = 5;
inline constexpr std::int32_t kSaveRequestWritePlay = 6;
inline constexpr std::int32_t kSaveRequestApplyState = 7;
inline constexpr std::int32_t kSaveRequestReadDone = 8;
inline constexpr std::int32_t kSaveRequestWriteDone = 9;
inline constexpr std::int32_t kSaveRequestFreeSpace = 10;
inline constexpr std::int32_t kSaveRequestClearSlot = 11;
inline constexpr int kSaveRequestCodeCount = 12;

inline constexpr std::uint32_t kSaveWorkBufferSize = 0x40000;
inline constexpr std::uint32_t kSystemSaveBlockSize = 6912;
inline constexpr std::int32_t kSaveSlotCount = 20;
inline constexpr std::uint32_t kSlotRecordSize = 120;
inline constexpr std::uint32_t kSlotDirectoryOffset = 2616;
inline constexpr std::int32_t kSaveSlotChoosing = -2;
inline constexpr std::int32_t kSaveResultDamaged = static_cast<std::int32_t>(0x80000002u);
inline constexpr std::uint32_t kSaveStatusSystemDamaged = 0x20000000u; // bit 29; bit 28 - s: slot s damaged

struct SaveDataControl
{
    std::atomic<std::int32_t> request{0};
    std::atomic<std::int32_t> state{0};       // 0 not started, 1 checking, 2 no usable data, 3..5 slots used
    std::atomic<std::int32_t> targetState{0}; // what request 7 copies into state
    void* workBuffer = nullptr;               // 0x40000 bytes while the thread is started
    std::uint64_t slotMask = 0;               // bit 63 - s for a used slot s; under slotLock
    std::atomic<std::int32_t> usedSlots{0};
    std::atomic<std::int32_t> currentSlot{0};
    ThreadRecord* thread = nullptr;
    std::atomic<std::int32_t> quit{0};
    std::atomic<std::int32_t> idle{0}; // 1 while the thread waits; post only then
    void* transferBuffer = nullptr;
    std::int32_t transferSize = 0;
    std::atomic<std::int32_t> latestSlot{0};
    std::atomic<std::int32_t> systemLock{0};
    std::atomic<std::uint32_t> statusFlags{0};
    std::atomic<std::int32_t> result{0};
    std::atomic<std::int32_t> spaceShortfall{0};
    std::atomic<std::int32_t> savingIndicator{0}; // set while a write or clear is seen running
    std::uint8_t systemBlock[kSystemSaveBlockSize] = {};
    CriticalSection slotLock;
    Semaphore* semaphore = nullptr;
};

// The process-wide record.
SaveDataControl& SaveData_Control();

// One operation of a chain: does its work and leaves the next code in `request`.
using SaveDataOperation = void (*)(SaveDataControl* control);
struct SaveDataOperations
{
    SaveDataOperation byCode[kSaveRequestCodeCount] = {}; // entries 1..6, 10, 11 are read
};
void SaveData_SetOperations(const SaveDataOperations& operations);

// Work buffer, slot lock, semaphore and the thread (processor 1, 64 KB of stack), with "GLOBAL" as
// the current heap. E_OUTOFMEMORY or E_FAIL when a part cannot be had (what was made is released).
// A second start while running does nothing and returns 0.
HRESULT SaveData_StartThread();
// Waits until the thread is idle (checking every 100 ms), ends and joins it, and releases everything;
// request and state go back to 0. Nothing when it was never started.
void SaveData_StopThread();
bool SaveData_ThreadStarted();

// The posting step every posting operation ends with: the request code, then idle := 0 and one
// semaphore release. The caller checks SaveData_IsDone first.
void SaveData_Post(std::int32_t request);
// The done flag: 1 while the thread waits for a request (post only then).
bool SaveData_IsDone();

// Posting (each stores its parameters, then the request code, idle := 0, one semaphore release).
// The raw posts do not check idle; App_SaveBegin does.
// Request 1: storage state 1, slot mask and count cleared.
void SaveData_PostCreate();
void SaveData_PostReadSystem();
// Request 4 into `buffer` (0x40000 bytes); slot -1 reads the newest slot.
void SaveData_PostReadPlay(std::int32_t slot, void* buffer);
void SaveData_PostRequest5();
void SaveData_PostClearSlot(std::int32_t slot);
// Request 6 from `buffer`; slot -1 takes the first free slot, and posts nothing when all are used.
void SaveData_RequestWritePlay(std::int32_t slot, void* buffer);
// Stores the request word without waking the thread.
void SaveData_SetRequest(std::int32_t request);

// Polling.
std::int32_t SaveData_GetState();
std::int32_t SaveData_GetRequest();
std::int32_t SaveData_GetResult();
std::int32_t SaveData_GetUsedSlots();
bool SaveData_IsReading();
bool SaveData_IsWriting();
bool SaveData_IsClearing();
bool SaveData_IsCheckingSpace();
bool SaveData_IsCreated();
// The request word; a write or clear also raises the saving indicator.
std::int32_t SaveData_IsSaving();
// The current slot once it is no longer being chosen.
std::int32_t SaveData_WaitResult();

// Slots.
void SaveData_SelectSlot(std::int32_t slot);
void SaveData_SetSlotBit(std::int32_t slot);
std::uint64_t SaveData_GetSlotMask();
// Marks currentSlot used: bit, count, then state 5 at 20 slots, else 4 when it was 3 or lower.
void SaveData_MarkSlotUsed();
// Copies the slot's 120-byte directory record; E_FAIL when unused or the block is locked right now.
HRESULT SaveData_ReadSlotRecord(std::int32_t slot, void* out);
// Drops currentSlot from the mask and the directory and picks the newest remaining slot; the new
// state (3 none used, 4 some) or the used count when all remain used.
std::int32_t SaveData_ClearCurrentSlotRecord();
// True when stamp a (year, month, day, hour, minute, second) is later than stamp b.
bool SaveData_StampLater(const std::uint8_t* recordA, const std::uint8_t* recordB);

// The system block lock: waiting (10 ms between attempts), single attempt, release.
std::uint8_t* SaveData_LockSystemBlock();
std::uint8_t* SaveData_TryLockSystemBlock();
void SaveData_UnlockSystemBlock();
