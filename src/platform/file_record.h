// Open-file records: every open file, loose or inside an archive device, is one of 128 records
// addressed by a 32-bit handle (record index | generation << 16). The same records carry the
// asynchronous requests (async_file.h).
//
//   FileRecord* r = FileRecord_Alloc();           // null when all 128 are open
//   FileHandle h = FileRecord_Handle(r);
//   FileRecord* same = FileRecord_FromHandle(h);  // null for a stale or closed handle
//   FileRecord_Free(r);
//
// Freed records go to the front of the free list and allocation takes from the back, so the least
// recently freed record is reused first and a stale handle is likely to find its record free; the
// generation in the handle is compared as well, so a stale handle never reaches a reused record.
// Thread contract: the free list has its own lock. A record's fields belong to the thread that owns
// the handle, except the request fields while a request is pending, which belong to the queue thread;
// the pending bit and the record's spin lock arbitrate and the record's event signals completion.
#pragma once

#include "core/lock.h"

#include <cstdint>

struct EventRecord;
struct SllzStream;

using FileHandle = std::int32_t;
inline constexpr FileHandle kInvalidFileHandle = -1;
inline constexpr int kFileRecordCount = 128;

// Callback of an asynchronous request: (handle, code = status << 16 | 0x100 | kind, context).
using FileCallback = void (*)(FileHandle handle, std::uint32_t code, void* context);

// One piece of a scattered read: the next `bytes` bytes of the file go to `to`.
struct FileReadPiece
{
    void* to;
    std::uint32_t bytes;
};

struct FileCallbackSlot
{
    FileCallback function;
    void* context;
};

// Record flags.
inline constexpr std::uint32_t kFileFlagOpen = 0x80000000u;
inline constexpr std::uint32_t kFileFlagChunkList = 0x40000000u; // destination is a list of chunks
inline constexpr std::uint32_t kFileFlagPieceList = 0x20000000u; // destination is a list of FileReadPiece
inline constexpr std::uint32_t kFileFlagStreamed = 0x00000010u;  // data read from an archive's backing file
inline constexpr std::uint32_t kFileFlagPending = 0x00000004u;   // a request is pending
inline constexpr std::uint32_t kFileFlagPendingAlso = 0x00000002u;
inline constexpr std::uint32_t kFileFlagPendingBits = kFileFlagPending | kFileFlagPendingAlso;
inline constexpr std::uint32_t kFileFlagInDevice = 0x00000001u;

struct FileRecord
{
    std::int32_t osHandle; // the OS file (loose files) or the DeviceId (files in a device); -1 free
    std::uint32_t flags;
    std::uint16_t index;
    std::uint16_t generation;
    SpinLock lock;
    // One buffer, an array of chunk pointers (kFileFlagChunkList) or of pieces (kFileFlagPieceList).
    void* destination;
    std::uint32_t requestedSize;
    FileCallbackSlot callbacks[5]; // open, create, close, read, write
    char path[260];
    std::uint64_t position;  // bytes delivered by earlier reads (loose files: the OS file position)
    std::int32_t fileIndex;  // inside the device
    std::int32_t chunkCount; // chunks, or pieces of a piece list
    std::uint32_t chunkSize;
    std::uint64_t dataOffset;      // of the file inside the underlying OS file (streamed archives)
    std::int32_t underlyingHandle; // the backing OS file
    std::int32_t readSlot;         // read slot taken for a compressed read, -1 none
    SllzStream* stream;            // the stream state taken with it
    std::uint32_t progress;        // bytes consumed by the current request
    std::uint64_t storedSize;      // loose file: size at open; device file: stored size
    std::uint32_t lastFreeFlags;   // kept for inspection only
    std::uint32_t lastFreeProgress;
    EventRecord* event; // manual reset: reset while a request is pending, set when it completes
};

// Sets up the 128 records (events created signalled) and the free list; tears them down.
bool FileRecordTable_Init();
void FileRecordTable_Shutdown();

FileRecord* FileRecord_Alloc();
void FileRecord_Free(FileRecord* record);
// The open record of a handle; null for -1, a closed record or a stale generation.
FileRecord* FileRecord_FromHandle(FileHandle handle);
FileRecord* FileRecord_At(int index);
FileHandle FileRecord_Handle(const FileRecord* record);
// Number of records currently open.
int FileRecord_OpenCount();

// Atomic access to the flags word, shared between the owning thread and the queue thread.
std::uint32_t FileRecord_Flags(const FileRecord* record);
void FileRecord_SetFlags(FileRecord* record, std::uint32_t bits);
void FileRecord_ClearFlags(FileRecord* record, std::uint32_t bits);

// Whether the record is a file inside an archive device rather than a loose file.
inline bool FileRecord_InDevice(const FileRecord* record)
{
    return (FileRecord_Flags(record) & kFileFlagInDevice) != 0;
}

// Stores the path the record was opened with, cut at 259 characters (null stores the empty text).
void FileRecord_SetPath(FileRecord* record, const char* path);
