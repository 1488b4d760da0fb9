#include "platform/file_backend.h"

#include "core/thread.h"
#include "core/timer.h"
#include "platform/mount_tree.h"
#include "platform/par_archive.h"
#include "platform/path_key.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace
{

std::atomic<std::uint32_t> g_readRate{0};

int OsFdOf(FileHandle handle)
{
    const FileRecord* r = FileRecord_FromHandle(handle);
    if (r == nullptr || FileRecord_InDevice(r))
        return -1;
    return r->osHandle;
}

std::int64_t PreadAll(int fd, void* buffer, std::size_t size, std::uint64_t offset)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < size)
    {
        const ssize_t n = pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

// Opens a loose file for the record: reading (regular files only) or creating.
int OpenInto(const char* path, FileHandle handle, int flags)
{
    FileRecord* r = FileRecord_FromHandle(handle);
    char osPath[kPathBufferSize];
    if (r == nullptr || FAILED(Path_ToOsPath(path, osPath, sizeof osPath)))
        return 0;
    int fd;
    do
        fd = ::open(osPath, flags | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        return 0;
    }
    r->osHandle = fd;
    r->position = 0;
    return 1;
}

class OsBackend final : public FileBackend
{
public:
    int Open(const char* path, FileHandle handle) override { return OpenInto(path, handle, O_RDONLY); }

    int Create(const char* path, FileHandle handle) override
    {
        return OpenInto(path, handle, O_WRONLY | O_CREAT | O_TRUNC);
    }

    int Delete(const char* path) override
    {
        char osPath[kPathBufferSize];
        if (FAILED(Path_ToOsPath(path, osPath, sizeof osPath)))
            return 0;
        return ::unlink(osPath) == 0 ? 1 : 0;
    }

    int Close(FileHandle handle) override
    {
        FileRecord* r = FileRecord_FromHandle(handle);
        if (r == nullptr || FileRecord_InDevice(r) || r->osHandle < 0)
            return 0;
        ::close(r->osHandle);
        r->osHandle = -1;
        return 1;
    }

    int Exists(const char* path) override
    {
        char osPath[kPathBufferSize];
        struct stat st;
        if (FAILED(Path_ToOsPath(path, osPath, sizeof osPath)))
            return 0;
        return ::stat(osPath, &st) == 0 ? 1 : 0;
    }

    std::int64_t Read(FileHandle handle, void* buffer, std::uint32_t size) override
    {
        FileRecord* r = FileRecord_FromHandle(handle);
        const int fd = OsFdOf(handle);
        if (r == nullptr || fd < 0 || buffer == nullptr)
            return 0;
        const std::int64_t n = PreadAll(fd, buffer, size, r->position);
        r->position += static_cast<std::uint64_t>(n);
        return n;
    }

    std::int64_t Write(FileHandle handle, const void* buffer, std::uint32_t size) override
    {
        FileRecord* r = FileRecord_FromHandle(handle);
        const int fd = OsFdOf(handle);
        if (r == nullptr || fd < 0 || buffer == nullptr)
            return 0;
        const auto* in = static_cast<const std::uint8_t*>(buffer);
        std::uint32_t done = 0;
        while (done < size)
        {
            const ssize_t n = pwrite(fd, in + done, size - done, static_cast<off_t>(r->position + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::uint32_t>(n);
        }
        r->position += done;
        return done;
    }

    std::int64_t Size(FileHandle handle) override { return OsFile_Size(handle); }

    int Seek(FileHandle handle, std::int64_t offset, int fromCurrent) override
    {
        FileRecord* r = FileRecord_FromHandle(handle);
        if (r == nullptr || OsFdOf(handle) < 0)
            return 0;
        const std::int64_t target = fromCurrent != 0 ? static_cast<std::int64_t>(r->position) + offset : offset;
        if (target < 0)
            return 0;
        r->position = static_cast<std::uint64_t>(target);
        return 1;
    }

    int BeginRequest(int) override { return 0; }
};

class MountedBackend final : public FileBackend
{
public:
    int Open(const char* path, FileHandle handle) override
    {
        FileRecord* r = FileRecord_FromHandle(handle);
        DeviceId id = kInvalidDeviceId;
        std::int32_t index = -1;
        if (r == nullptr || FileSystem_Resolve(path, &id, &index) != 0)
            return 0;
        return SUCCEEDED(FileRecord_BindDeviceFile(r, id, index)) ? 1 : 0;
    }

    int Create(const char*, FileHandle) override { return 0; }
    int Delete(const char*) override { return 0; }
    int Close(FileHandle) override { return 1; }
    int Exists(const char* path) override { return FileSystem_Resolve(path, nullptr, nullptr) == 0 ? 1 : 0; }

    std::int64_t Read(FileHandle handle, void*, std::uint32_t size) override
    {
        FileRecord* r = FileRecord_FromHandle(handle);
        if (r == nullptr)
            return 0;
        ParArchive* device = Device_FromId(r->osHandle);
        if (device == nullptr)
            return 0;
        const std::int64_t n = device->Read(r, currentSlot_, size);
        if (n <= 0)
            return 0;
        r->position += static_cast<std::uint64_t>(n);
        return n;
    }

    std::int64_t Write(FileHandle, const void*, std::uint32_t) override { return 0; }

    std::int64_t Size(FileHandle handle) override
    {
        const FileRecord* r = FileRecord_FromHandle(handle);
        if (r == nullptr)
            return -1;
        const ParArchive* device = Device_FromId(r->osHandle);
        if (device == nullptr)
            return -1;
        return device->FileSize(r->fileIndex);
    }

    int Seek(FileHandle, std::int64_t, int) override { return 0; }

    int BeginRequest(int priority) override
    {
        currentSlot_ = priority + 1;
        return currentSlot_;
    }

private:
    int currentSlot_ = 0;
};

OsBackend* g_os = nullptr;
std::atomic<FileBackend*> g_osInPlace{nullptr};
MountedBackend* g_mounted = nullptr;
alignas(OsBackend) unsigned char g_osStorage[sizeof(OsBackend)];
alignas(MountedBackend) unsigned char g_mountedStorage[sizeof(MountedBackend)];

} // namespace

FileBackend* FileBackend_Os()
{
    return g_osInPlace.load(std::memory_order_acquire);
}

FileBackend* FileBackend_SetOs(FileBackend* backend)
{
    return g_osInPlace.exchange(backend != nullptr ? backend : g_os, std::memory_order_acq_rel);
}

FileBackend* FileBackend_Mounted()
{
    return g_mounted;
}

void FileBackends_Init()
{
    if (g_os == nullptr)
        g_os = new (g_osStorage) OsBackend();
    g_osInPlace.store(g_os, std::memory_order_release);
    if (g_mounted == nullptr)
        g_mounted = new (g_mountedStorage) MountedBackend();
}

void FileBackends_Shutdown()
{
    if (g_mounted != nullptr)
        g_mounted->~MountedBackend();
    if (g_os != nullptr)
        g_os->~OsBackend();
    g_mounted = nullptr;
    g_os = nullptr;
    g_osInPlace.store(nullptr, std::memory_order_release);
}

HRESULT FileRecord_BindDeviceFile(FileRecord* record, DeviceId id, std::int32_t fileIndex)
{
    ParArchive* device = Device_FromId(id);
    const ParFileEntry* entry = device != nullptr ? device->FileEntry(fileIndex, nullptr) : nullptr;
    if (record == nullptr || entry == nullptr)
        return E_FAIL;
    FileRecord_SetFlags(record, kFileFlagInDevice);
    record->osHandle = id;
    record->fileIndex = fileIndex;
    record->position = 0;
    if (device->IsInMemory() == 0)
    {
        FileRecord_SetFlags(record, kFileFlagStreamed);
        const FileHandle backing = device->BackingHandle();
        const FileRecord* backingRecord = FileRecord_FromHandle(backing);
        if (backingRecord != nullptr && FileRecord_InDevice(backingRecord))
        {
            record->underlyingHandle = backingRecord->underlyingHandle;
            record->dataOffset = backingRecord->dataOffset + ParFileEntry_Offset(*entry);
        }
        else
        {
            record->underlyingHandle = backing;
            record->dataOffset = ParFileEntry_Offset(*entry);
        }
    }
    else
    {
        FileRecord_ClearFlags(record, kFileFlagStreamed);
        record->underlyingHandle = -1;
        record->dataOffset = 0;
    }
    record->storedSize = entry->storedSize;
    return S_OK;
}

std::int64_t OsFile_ReadAt(FileHandle looseFile, std::uint64_t offset, void* buffer, std::size_t size)
{
    const int fd = OsFdOf(looseFile);
    if (fd < 0 || buffer == nullptr)
        return 0;
    return PreadAll(fd, buffer, size, offset);
}

namespace file_backend_cpp
{

// preadv (or preadv2 with `flags`) into the vectors until all arrived or a read ends short of them;
// -1 when the first read fails.
std::int64_t ReadVectorsFully(int fd, std::uint64_t offset, const struct iovec* vectors, int count, int flags)
{
    // A short read leaves the rest of the vectors to the next call, from where it stopped.
    iovec rest[kOsReadVectorsMax];
    std::memcpy(rest, vectors, sizeof(iovec) * static_cast<std::size_t>(count));
    iovec* next = rest;
    int left = count;
    std::uint64_t done = 0;
    while (left > 0)
    {
        const ssize_t n = flags != 0 ? preadv2(fd, next, left, static_cast<off_t>(offset + done), flags)
                                     : preadv(fd, next, left, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && done == 0)
            return -1;
        if (n <= 0)
            break;
        done += static_cast<std::uint64_t>(n);
        std::size_t moved = static_cast<std::size_t>(n);
        while (left > 0 && moved >= next->iov_len)
        {
            moved -= next->iov_len;
            ++next;
            --left;
        }
        if (left > 0)
        {
            next->iov_base = static_cast<std::uint8_t*>(next->iov_base) + moved;
            next->iov_len -= moved;
        }
    }
    return static_cast<std::int64_t>(done);
}

} // namespace file_backend_cpp

std::int64_t OsFile_ReadAtVectors(FileHandle looseFile, std::uint64_t offset, const struct iovec* vectors, int count)
{
    const int fd = OsFdOf(looseFile);
    if (fd < 0 || vectors == nullptr || count <= 0 || count > kOsReadVectorsMax)
        return 0;
    const std::int64_t n = file_backend_cpp::ReadVectorsFully(fd, offset, vectors, count, 0);
    return n < 0 ? 0 : n;
}

std::int64_t OsFile_ReadAtVectorsIfCached(FileHandle looseFile, std::uint64_t offset, const struct iovec* vectors,
                                          int count)
{
    const int fd = OsFdOf(looseFile);
    if (fd < 0 || vectors == nullptr || count <= 0 || count > kOsReadVectorsMax)
        return -1;
    // EAGAIN: the bytes are not cached; EOPNOTSUPP: the file system cannot tell without waiting.
    return file_backend_cpp::ReadVectorsFully(fd, offset, vectors, count, RWF_NOWAIT);
}

std::int64_t OsFile_Size(FileHandle looseFile)
{
    const int fd = OsFdOf(looseFile);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

void FileSystem_SetReadRate(std::uint32_t bytesPerSecond)
{
    g_readRate.store(bytesPerSecond, std::memory_order_relaxed);
}

std::uint32_t FileSystem_ReadRate()
{
    return g_readRate.load(std::memory_order_relaxed);
}

void FileSystem_PaceRead(std::uint64_t bytes, std::uint64_t startTicks)
{
    const std::uint32_t rate = FileSystem_ReadRate();
    if (rate == 0)
        return;
    const std::int64_t took = Timer_TicksToMs(Timer_Read() - startTicks);
    const std::int64_t wanted = static_cast<std::int64_t>(bytes * 1000 / rate);
    if (wanted > took)
        Thread_Sleep(static_cast<std::uint32_t>(wanted - took));
}
