// The two back ends that perform file operations: the OS back end (loose files of the operating
// system, POSIX files read with pread/pwrite at 64-bit positions) and the mounted back end (files
// inside archive devices).
//
//   FileBackend* os = FileBackend_Os();
//   if (os->Open("data/config.bin", handle)) { os->Read(handle, buffer, 4096); os->Close(handle); }
//
// Both operate on open-file records named by handle. The OS back end keeps the record's position
// (bytes read or written so far, or the last seek); the mounted back end asks the record's device to
// read for the record's current request. Thread contract: the OS back end is stateless (any thread);
// the mounted back end's current read slot is written only by the mounted queue's thread.
#pragma once

#include "core/result.h"
#include "platform/device_table.h"
#include "platform/file_record.h"

#include <cstddef>
#include <cstdint>

class FileBackend
{
public:
    virtual ~FileBackend() = default;
    // 1 ok, 0 failed. Open stores the file in the record.
    virtual int Open(const char* path, FileHandle handle) = 0;
    virtual int Create(const char* path, FileHandle handle) = 0;
    // Nonzero on success.
    virtual int Delete(const char* path) = 0;
    virtual int Close(FileHandle handle) = 0;
    virtual int Exists(const char* path) = 0;
    // Bytes read or written (0 on failure).
    virtual std::int64_t Read(FileHandle handle, void* buffer, std::uint32_t size) = 0;
    virtual std::int64_t Write(FileHandle handle, const void* buffer, std::uint32_t size) = 0;
    // Bytes, -1 for an invalid handle.
    virtual std::int64_t Size(FileHandle handle) = 0;
    // 1 ok.
    virtual int Seek(FileHandle handle, std::int64_t offset, int fromCurrent) = 0;
    virtual int BeginRequest(int priority) = 0;
};

// Created by the file system start, released at its shutdown (null outside).
FileBackend* FileBackend_Os();
FileBackend* FileBackend_Mounted();
void FileBackends_Init();
void FileBackends_Shutdown();
// Puts another OS back end in place (tests wrap the real one to watch the queue thread's calls);
// null restores the real one. Returns the one in place before. Swap only while no request runs.
FileBackend* FileBackend_SetOs(FileBackend* backend);

// Makes the record a file of the device: flag bit 0, the device id and file index, and for a
// streamed archive flag bit 4 with the underlying loose file and the data offset inside it.
// E_FAIL when the device or the index is not valid.
HRESULT FileRecord_BindDeviceFile(FileRecord* record, DeviceId id, std::int32_t fileIndex);

// Reads from an open loose file at a 64-bit offset, looping over short reads; returns the bytes
// read (less at the end of the file, 0 on failure). Does not move the record's position.
std::int64_t OsFile_ReadAt(FileHandle looseFile, std::uint64_t offset, void* buffer, std::size_t size);
// As OsFile_ReadAt into `count` (at most kOsReadVectorsMax) buffers in turn: one scattered read,
// looping over short reads.
inline constexpr int kOsReadVectorsMax = 64;
std::int64_t OsFile_ReadAtVectors(FileHandle looseFile, std::uint64_t offset, const struct iovec* vectors, int count);
// As OsFile_ReadAtVectors, but only what the operating system's cache holds already: the read never
// waits for the disk. The bytes read (short when the cache holds only the first ones); -1 when not
// even the first byte is at hand, or the file system cannot say without waiting.
std::int64_t OsFile_ReadAtVectorsIfCached(FileHandle looseFile, std::uint64_t offset, const struct iovec* vectors,
                                          int count);
// Size of an open loose file, -1 for an invalid handle.
std::int64_t OsFile_Size(FileHandle looseFile);

// Read pacing: bytes per second, 0 (the value in use) disables it.
void FileSystem_SetReadRate(std::uint32_t bytesPerSecond);
std::uint32_t FileSystem_ReadRate();
// Sleeps after a read of `bytes` that took `ticks` so that the rate holds.
void FileSystem_PaceRead(std::uint64_t bytes, std::uint64_t startTicks);
