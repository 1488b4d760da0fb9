// Asynchronous file access: open, read and close requests served by two background threads, one for
// loose files of the operating system (queue 0) and one for files inside mounted archive devices
// (queue 1), each with six priority lists (0 first).
//
//   static void Done(FileHandle h, std::uint32_t code, void* context)
//   {
//       if (static_cast<std::int8_t>(code >> 16) < 0) ... // failed; code = status << 16 | 0x100 | kind
//   }
//   FileHandle h = File_OpenAsync("data/x.bin", &Done, ctx, 2);   // -1 when refused
//   File_ReadAsyncSimple(h, size, 2, buffer, &Done, ctx);          // E_FAIL when refused (callback too)
//   File_Wait(h);                                                   // until no request is pending
//   File_CloseAsync(h, &Done, ctx, 2);
//
// A request belongs to one open-file record; a record has at most one pending request. Loose-file
// reads advance 256 KB per turn and device reads one device step per turn, so a request of a higher
// priority is served between the steps of a large read. After a read, the record's progress holds
// the bytes consumed.
//
// Thread contract: requests may be made from any thread. Refused requests call back at once on the
// caller's thread; accepted ones call back on the queue's thread, which must not be blocked by the
// callback waiting on the same queue. Queue links change only under the queue lock, a slot's state
// and cancel flag only under its spin lock.
#pragma once

#include "core/lock.h"
#include "core/result.h"
#include "core/sync.h"
#include "platform/file_record.h"

#include <atomic>
#include <cstdint>

class FileBackend;
struct ThreadRecord;

inline constexpr int kAsyncPriorityCount = 6;

// Request kinds (byte 0 of the state word and of a completion code).
enum AsyncRequestKind : std::uint32_t
{
    kAsyncOpen = 1,
    kAsyncCreate = 2,
    kAsyncClose = 3,
    kAsyncRead = 4,
    kAsyncWrite = 5,
};

// Phases (byte 1 of the state word).
inline constexpr std::uint32_t kAsyncPhaseDone = 1;
inline constexpr std::uint32_t kAsyncPhaseQueued = 2;
inline constexpr std::uint32_t kAsyncPhaseRunning = 3;

// Status values (byte 2 of a completion code; 0x80 and above read negative as a signed byte).
inline constexpr std::uint32_t kAsyncOk = 0x00;
inline constexpr std::uint32_t kAsyncNotInDevice = 0x80;
inline constexpr std::uint32_t kAsyncNoRecord = 0x81;
inline constexpr std::uint32_t kAsyncBackendFailed = 0x83;
inline constexpr std::uint32_t kAsyncNotOpen = 0x84;
inline constexpr std::uint32_t kAsyncBusy = 0x85;
inline constexpr std::uint32_t kAsyncReadFailed = 0x86;
inline constexpr std::uint32_t kAsyncClosedMeanwhile = 0x88;

constexpr std::uint32_t AsyncCode(std::uint32_t status, std::uint32_t kind)
{
    return status << 16 | 0x100u | kind;
}

// Loose-file reads advance this much per turn.
inline constexpr std::uint32_t kAsyncLooseStep = 256 * 1024;

struct AsyncRequestSlot
{
    AsyncRequestSlot* previous;
    AsyncRequestSlot* next;
    FileHandle handle; // -1 when never used
    SpinLock lock;
    std::uint32_t state;
    std::uint32_t cancel;
    std::int32_t priority; // 3 until set
};

struct AsyncPriorityQueue
{
    AsyncRequestSlot* head;
    AsyncRequestSlot* tail;
    std::int32_t count;
};

struct AsyncFileQueue
{
    AsyncRequestSlot slots[kFileRecordCount]; // slot i belongs to the record of index i
    AsyncPriorityQueue queues[kAsyncPriorityCount];
    std::atomic<std::uint32_t> stop;
    ThreadRecord* thread;
    Semaphore* semaphore;
    CriticalSection lock;
    FileBackend* (*backend)(); // the back end it works with
    int number;                // 0 the OS queue, 1 the mounted queue
};

// Builds the slots and queues and starts the thread "qvl::async_file_access(N)". False when the
// semaphore or the thread cannot be created.
bool AsyncFileAccess_Start(AsyncFileQueue* queue, FileBackend* (*backend)());
void AsyncFileAccess_Stop(AsyncFileQueue* queue);

// The two queues of the file system (null before its start).
AsyncFileQueue* AsyncFile_OsQueue();
AsyncFileQueue* AsyncFile_MountedQueue();
// Starts and stops both (the OS queue first) and resets the thread-name counter.
bool AsyncFile_StartQueues();
void AsyncFile_StopQueues();

// Opens a file: a path inside a mounted archive completes at once (callback before returning);
// a loose file is opened on the OS queue. Returns the handle, or -1 (callback status 0x80 or 0x81,
// or 0x83 at once for a path of 260 characters or more).
// Priorities outside 0..5 are clamped.
FileHandle File_OpenAsync(const char* path, FileCallback callback, void* context, int priority);
FileHandle File_OpenAsyncRecord(FileRecord* record, FileCallback callback, const char* path, void* context,
                                int priority);
// Queues a read of `size` bytes into one buffer (chunkCount <= 1) or into `chunkCount` buffers of
// `chunkSize` bytes (destination is then the array of their pointers). 0 queued; E_FAIL refused
// (callback status 0x84 not open, 0x85 a request is pending; E_INVALIDARG with status 0x84 for a
// chunk list too small for the size).
HRESULT File_ReadAsync(FileHandle handle, void* destination, std::uint32_t size, std::int32_t chunkCount,
                       std::uint32_t chunkSize, FileCallback callback, void* context, int priority);
HRESULT File_ReadAsyncSimple(FileHandle handle, std::uint32_t size, int priority, void* buffer, FileCallback callback,
                             void* context);
// As File_ReadAsyncSimple from `position` of the file: the position is set in the same step that finds
// the record idle, so it never moves under another request. E_PENDING (callback status 0x85) while a
// request of the record is pending, E_FAIL when it is not open.
HRESULT File_ReadAsyncAt(FileHandle handle, std::uint64_t position, std::uint32_t size, int priority, void* buffer,
                         FileCallback callback, void* context);
// As File_ReadAsyncAt into `count` pieces in turn (the size is the sum of theirs): bytes land where
// they are finally wanted, several buffers filled by one request. The pieces array stays the caller's
// and must live until the callback. A compressed archive member is not read into pieces (the read
// fails). E_INVALIDARG (callback status 0x84) for no pieces, a null piece or a sum past 4 GB.
HRESULT File_ReadAsyncPieces(FileHandle handle, std::uint64_t position, const FileReadPiece* pieces, std::int32_t count,
                             int priority, FileCallback callback, void* context);
// Closes after any pending request; 0, or E_FAIL for an invalid handle (callback status 0x84).
HRESULT File_CloseAsync(FileHandle handle, FileCallback callback, void* context, int priority);
// Cancels the pending request: a queued one is dropped without callback, a running one is stopped
// after its current step (then waited for). A close is never cancelled.
void File_CancelRequest(FileHandle handle);
// Returns when the record has no pending request. A read's or open's callback may still be running
// on the queue thread then (the pending bit clears first, so the callback may queue the next request);
// after a close the record is already free.
void File_Wait(FileHandle handle);
// The state word of the record's slot (kind, phase, status), 0 for an invalid handle.
std::uint32_t File_GetRequestState(FileHandle handle);
