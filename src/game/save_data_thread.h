// The save-data access thread ("savedata::access_thread"): every disk access to save data runs on
// it, one request at a time. The main thread writes a request code, releases the request semaphore
// and polls the shared words on later frames; the thread runs the chain of operations the code names
// (each operation leaves the next code of its chain in the request word) until the chain ends at 0.
//
//   SaveData_StartThread();                          // start-up, after the scene system is up
//   if (SaveData_IsIdle()) SaveData_Post(kSaveRequestCheck);
//   ... later frames: SaveData_Control().state, .result ...
//   SaveData_StopThread();                           // shutdown, after the window is gone
//
// The file operations of the chains (check, scan, read and write the system and play files, free
// space, clear a slot) belong to the save folder's code, which installs them with
// SaveData_SetOperations. A request whose operation is not installed ends its chain at once with the
// result E_NOTIMPL (and a diagnostic), so a caller waiting for it never waits for ever and never
// mistakes it for a success. Requests 7, 8 and 9 are the thread's own.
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
    std::int32_t latestSlot = 0;
    std::atomic<std::int32_t> systemLock{0};
    std::uint32_t statusFlags = 0;
    std::atomic<std::int32_t> result{0};
    std::int32_t spaceShortfall = 0;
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
// semaphore release. The caller checks SaveData_IsIdle first.
void SaveData_Post(std::int32_t request);
bool SaveData_IsIdle();
