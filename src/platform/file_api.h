// The program's file API: files named by path, loose files of the operating system or files inside
// mounted archive devices, all addressed by one kind of handle.
//
//   FileSystem_Init();                               // start-up (after Mem_InitHeaps)
//   FileHandle h = File_Open("data/chara/pl.bin");   // -1 when missing
//   std::int64_t size = FileDevice_FileSize(h);      // size after decompression for archive files
//   File_Read(h, buffer, static_cast<std::uint32_t>(size));
//   FileDevice_Close(h);
//   FileImage* whole = File_Load("profile.ini", kFileLoadTwoZeros);
//   FileSystem_Shutdown();
//
// A path is resolved against the mounted archives first (mount_tree.h); only a path that no device
// covers goes to the operating system, so a file missing from an archive that covers its path is
// missing, even when a loose file of that name exists. Paths use '/' or '\'; relative paths start at
// the installation folder (the current directory), which ".." may not leave.
//
// Thread contract: any thread may open, read and close its own handles; a handle is used by one
// thread at a time. FileSystem_Init and FileSystem_Shutdown on the main thread, with no other file
// activity.
#pragma once

#include "core/result.h"
#include "platform/file_image.h"
#include "platform/file_record.h"

#include <cstdint>

// File_Load flags.
inline constexpr std::uint32_t kFileLoadUnpack = 1;   // unpack a file that is one SLLZ block
inline constexpr std::uint32_t kFileLoadOneZero = 2;  // append one zero byte
inline constexpr std::uint32_t kFileLoadTwoZeros = 4; // append two zero bytes

// File_GetKind results.
inline constexpr int kFileKindNone = 0;
inline constexpr int kFileKindOs = 1;
inline constexpr int kFileKindMemoryArchive = 2;
inline constexpr int kFileKindStreamedArchive = 3;

// Calendar time in the layout the program has always used for file times.
struct SystemTime
{
    std::uint16_t year;
    std::uint16_t month;
    std::uint16_t dayOfWeek;
    std::uint16_t day;
    std::uint16_t hour;
    std::uint16_t minute;
    std::uint16_t second;
    std::uint16_t milliseconds;
};
static_assert(sizeof(SystemTime) == 16, "eight 16-bit fields");

// 0, or E_FAIL when a part could not be started (everything started is stopped again).
HRESULT FileSystem_Init();
void FileSystem_Shutdown();
bool FileSystem_Started();

FileHandle File_Open(const char* path);
// Always a loose file of the operating system (created or truncated).
FileHandle File_Create(const char* path);
// Bytes read. A file of a streamed archive is read on the mounted queue at priority 0 and waited for.
std::int64_t File_Read(FileHandle handle, void* buffer, std::uint32_t size);
// Bytes written (loose files only).
std::int64_t File_Write(FileHandle handle, const void* buffer, std::uint32_t size);
// Loose file: its size; archive file: its size after decompression; -1 for an invalid handle.
std::int64_t FileDevice_FileSize(FileHandle handle);
// Waits for a pending request, closes and frees the record. 0, or E_FAIL for an invalid handle.
HRESULT FileDevice_Close(FileHandle handle);
int File_Exists(const char* path);
int File_GetKind(FileHandle handle);
std::int32_t File_GetDeviceId(FileHandle handle);
// A loose file's size at open, an archive file's size after decompression; -1 when invalid.
std::int64_t File_GetSizeAtOpen(FileHandle handle);

// Reads up to `size` bytes from `position` of an open file only when they are at hand without waiting
// for a disk: a stored file of an archive held in memory, or bytes the operating system has cached.
// For a caller that must not block (a loader's update) and would otherwise hand the read to a
// file-access thread and wait to be woken. The bytes read (fewer at the end of the file or where the
// cache ends); -1 when none are at hand, the file is compressed in its archive or its open is pending.
std::int64_t File_ReadAtHand(FileHandle handle, std::uint64_t position, void* buffer, std::uint32_t size);
// The same into `count` pieces in turn (see File_ReadAsyncPieces).
std::int64_t File_ReadPiecesAtHand(FileHandle handle, std::uint64_t position, const FileReadPiece* pieces,
                                   std::int32_t count);

// Loads a whole file (flags above). Null for a missing file, a failed open, read or allocation.
FileImage* File_Load(const char* path, std::uint32_t flags);
FileImage* File_LoadShared(const char* path);

// Last-write time of a loose file in local time; E_FAIL when it cannot be opened (or lies in an
// archive, whose members carry no time).
HRESULT File_GetTime(const char* path, SystemTime* out);
