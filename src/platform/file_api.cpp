#include "platform/file_api.h"

#include "core/diagnostics.h"
#include "core/timer.h"
#include "platform/archive_device.h"
#include "platform/async_file.h"
#include "platform/device_table.h"
#include "platform/file_backend.h"
#include "platform/mount_tree.h"
#include "platform/path_key.h"
#include "platform/sllz.h"

#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <sys/uio.h>

namespace
{

bool g_started = false;

} // namespace

HRESULT FileSystem_Init()
{
    if (g_started)
        return S_OK;
    if (!FileRecordTable_Init())
    {
        FileRecordTable_Shutdown();
        Diag_Print("file system: cannot create the open-file records\n");
        return E_FAIL;
    }
    FileBackends_Init();
    if (!AsyncFile_StartQueues())
    {
        FileBackends_Shutdown();
        FileRecordTable_Shutdown();
        Diag_Print("file system: cannot start the file-access threads\n");
        return E_FAIL;
    }
    MountTree_Init();
    if (!ParReadSlots_Init())
    {
        MountTree_Shutdown();
        AsyncFile_StopQueues();
        FileBackends_Shutdown();
        FileRecordTable_Shutdown();
        Diag_Print("file system: out of memory for the read scratch block\n");
        return E_FAIL;
    }
    DeviceTable_Init();
    g_started = true;
    return S_OK;
}

void FileSystem_Shutdown()
{
    if (!g_started)
        return;
    for (int i = 0; i < kFileRecordCount; ++i)
    {
        FileRecord* r = FileRecord_At(i);
        if ((FileRecord_Flags(r) & kFileFlagOpen) == 0)
            continue;
        const FileHandle h = FileRecord_Handle(r);
        File_CloseAsync(h, nullptr, nullptr, 0);
        File_Wait(h);
    }
    // Devices still mounted go with the tree.
    MountTree_Shutdown();
    DeviceTable_Shutdown();
    ParReadSlots_Shutdown();
    AsyncFile_StopQueues();
    FileBackends_Shutdown();
    FileRecordTable_Shutdown();
    g_started = false;
}

bool FileSystem_Started()
{
    return g_started;
}

FileHandle File_Open(const char* path)
{
    FileRecord* r = FileRecord_Alloc();
    if (r == nullptr)
    {
        Diag_Print("file: no free file record to open \"%s\"\n", path != nullptr ? path : "(null)");
        return kInvalidFileHandle;
    }
    FileRecord_SetPath(r, path);
    const FileHandle h = FileRecord_Handle(r);
    DeviceId id = kInvalidDeviceId;
    std::int32_t index = -1;
    switch (FileSystem_Resolve(path, &id, &index))
    {
    case -1:
    {
        FileBackend* os = FileBackend_Os();
        if (os == nullptr || os->Open(path, h) == 0)
            break;
        const std::int64_t size = os->Size(h);
        if (size < 0)
        {
            os->Close(h);
            break;
        }
        r->storedSize = static_cast<std::uint64_t>(size);
        return h;
    }
    case 0:
        if (SUCCEEDED(FileRecord_BindDeviceFile(r, id, index)))
            return h;
        break;
    default:
        break;
    }
    FileRecord_Free(r);
    return kInvalidFileHandle;
}

FileHandle File_Create(const char* path)
{
    FileRecord* r = FileRecord_Alloc();
    if (r == nullptr)
        return kInvalidFileHandle;
    FileRecord_SetPath(r, path);
    const FileHandle h = FileRecord_Handle(r);
    FileBackend* os = FileBackend_Os();
    if (os == nullptr || os->Create(path, h) == 0)
    {
        FileRecord_Free(r);
        return kInvalidFileHandle;
    }
    return h;
}

std::int64_t File_Read(FileHandle handle, void* buffer, std::uint32_t size)
{
    FileRecord* r = FileRecord_FromHandle(handle);
    if (r == nullptr || buffer == nullptr)
        return 0;
    if ((FileRecord_Flags(r) & kFileFlagPending) != 0)
    {
        Diag_Print("file: read of \"%s\" while a request is pending\n", r->path);
        return 0;
    }
    if ((FileRecord_Flags(r) & kFileFlagStreamed) != 0)
    {
        // Served by the mounted queue's thread, which owns the read slots of streamed archives.
        const std::uint64_t before = r->position;
        if (FAILED(File_ReadAsync(handle, buffer, size, 1, 0, nullptr, nullptr, 0)))
            return 0;
        File_Wait(handle);
        if (static_cast<std::int8_t>(File_GetRequestState(handle) >> 16) < 0)
            return 0;
        const ParFileEntry* e = Device_FileEntry(r->osHandle, r->fileIndex);
        if (e != nullptr && (e->flags & kParFileCompressed) != 0)
            return e->rawSize <= size ? e->rawSize : 0;
        return static_cast<std::int64_t>(r->position - before);
    }
    r->progress = 0;
    if (FileRecord_InDevice(r))
    {
        ParArchive* device = Device_FromId(r->osHandle);
        if (device == nullptr)
            return 0;
        FileRecord_ClearFlags(r, kFileFlagChunkList | kFileFlagPieceList);
        r->destination = buffer;
        r->requestedSize = size;
        const std::int64_t n = device->ReadWhole(r);
        if (n <= 0)
            return 0;
        r->position += static_cast<std::uint64_t>(n);
        return n;
    }
    FileBackend* os = FileBackend_Os();
    if (os == nullptr)
        return 0;
    const std::uint64_t start = Timer_Read();
    const std::int64_t n = os->Read(handle, buffer, size);
    FileSystem_PaceRead(static_cast<std::uint64_t>(n), start);
    return n;
}

std::int64_t File_Write(FileHandle handle, const void* buffer, std::uint32_t size)
{
    FileRecord* r = FileRecord_FromHandle(handle);
    FileBackend* os = FileBackend_Os();
    if (r == nullptr || FileRecord_InDevice(r) || os == nullptr)
        return 0;
    return os->Write(handle, buffer, size);
}

std::int64_t FileDevice_FileSize(FileHandle handle)
{
    const FileRecord* r = FileRecord_FromHandle(handle);
    if (r == nullptr)
        return -1;
    FileBackend* backend = FileRecord_InDevice(r) ? FileBackend_Mounted() : FileBackend_Os();
    return backend != nullptr ? backend->Size(handle) : -1;
}

HRESULT FileDevice_Close(FileHandle handle)
{
    FileRecord* r = FileRecord_FromHandle(handle);
    if (r == nullptr)
        return E_FAIL;
    File_Wait(handle);
    if (!FileRecord_InDevice(r))
    {
        if (FileBackend* os = FileBackend_Os())
            os->Close(handle);
    }
    FileRecord_FreeReadSlot(r);
    FileRecord_Free(r);
    return S_OK;
}

int File_Exists(const char* path)
{
    switch (FileSystem_Resolve(path, nullptr, nullptr))
    {
    case 0:
        return 1;
    case -1:
    {
        FileBackend* os = FileBackend_Os();
        return os != nullptr && os->Exists(path) != 0 ? 1 : 0;
    }
    default:
        return 0;
    }
}

int File_GetKind(FileHandle handle)
{
    const FileRecord* r = FileRecord_FromHandle(handle);
    if (r == nullptr)
        return kFileKindNone;
    if (!FileRecord_InDevice(r))
        return kFileKindOs;
    return (FileRecord_Flags(r) & kFileFlagStreamed) != 0 ? kFileKindStreamedArchive : kFileKindMemoryArchive;
}

std::int32_t File_GetDeviceId(FileHandle handle)
{
    const FileRecord* r = FileRecord_FromHandle(handle);
    return r != nullptr && FileRecord_InDevice(r) ? r->osHandle : kInvalidDeviceId;
}

std::int64_t File_GetSizeAtOpen(FileHandle handle)
{
    const FileRecord* r = FileRecord_FromHandle(handle);
    if (r == nullptr)
        return -1;
    if (FileRecord_InDevice(r))
        return FileDevice_FileSize(handle);
    return static_cast<std::int64_t>(r->storedSize);
}

std::int64_t File_ReadPiecesAtHand(FileHandle handle, std::uint64_t position, const FileReadPiece* pieces,
                                   std::int32_t count)
{
    const FileRecord* r = FileRecord_FromHandle(handle);
    if (r == nullptr || pieces == nullptr || count <= 0 || (FileRecord_Flags(r) & kFileFlagPending) != 0)
        return -1;
    FileHandle os = handle;
    std::uint64_t end = ~std::uint64_t{0};
    const std::uint8_t* memory = nullptr;
    if (FileRecord_InDevice(r))
    {
        const ParArchive* device = Device_FromId(r->osHandle);
        const std::uint8_t* data = nullptr;
        const ParFileEntry* e = device != nullptr ? device->FileEntry(r->fileIndex, &data) : nullptr;
        if (e == nullptr || (e->flags & kParFileCompressed) != 0 || (device->IsInMemory() != 0 && data == nullptr))
            return -1;
        // The entry's stored bytes bound the file, whatever its raw size says.
        const std::uint64_t length = e->rawSize < e->storedSize ? e->rawSize : e->storedSize;
        if (position >= length)
            return 0;
        if (device->IsInMemory() != 0)
            memory = data;
        os = r->underlyingHandle;
        end = length;
        position += r->dataOffset;
        end += r->dataOffset;
    }
    std::uint64_t done = 0;
    for (std::int32_t i = 0; i < count;)
    {
        iovec vectors[kOsReadVectorsMax];
        int n = 0;
        std::uint64_t asked = 0;
        for (; i < count && n < kOsReadVectorsMax && position + done + asked < end; ++i)
        {
            std::uint64_t bytes = pieces[i].bytes;
            if (bytes > end - (position + done + asked))
                bytes = end - (position + done + asked);
            vectors[n++] = iovec{pieces[i].to, static_cast<std::size_t>(bytes)};
            asked += bytes;
        }
        if (n == 0)
            break;
        std::int64_t got = 0;
        if (memory != nullptr)
        {
            for (int v = 0; v < n; ++v)
            {
                std::memcpy(vectors[v].iov_base, memory + (position - r->dataOffset) + done + got, vectors[v].iov_len);
                got += static_cast<std::int64_t>(vectors[v].iov_len);
            }
        }
        else
        {
            got = OsFile_ReadAtVectorsIfCached(os, position + done, vectors, n);
            if (got < 0)
                return done > 0 ? static_cast<std::int64_t>(done) : -1;
        }
        done += static_cast<std::uint64_t>(got);
        if (static_cast<std::uint64_t>(got) < asked)
            break;
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t File_ReadAtHand(FileHandle handle, std::uint64_t position, void* buffer, std::uint32_t size)
{
    if (buffer == nullptr)
        return -1;
    const FileReadPiece piece{buffer, size};
    return File_ReadPiecesAtHand(handle, position, &piece, 1);
}

FileImage* File_Load(const char* path, std::uint32_t flags)
{
    const int resolved = FileSystem_Resolve(path, nullptr, nullptr);
    if (resolved == 1)
        return nullptr;
    if (resolved == -1)
    {
        FileBackend* os = FileBackend_Os();
        if (os == nullptr || os->Exists(path) == 0)
            return nullptr;
    }
    const FileHandle h = File_Open(path);
    if (h == kInvalidFileHandle)
        return nullptr;
    const std::int64_t size = FileDevice_FileSize(h);
    const std::size_t extra = (flags & kFileLoadTwoZeros) != 0 ? 2 : ((flags & kFileLoadOneZero) != 0 ? 1 : 0);
    if (size < 0 || size > 0xFFFFFFFFll - 2)
    {
        if (size >= 0)
            Diag_Print("file: \"%s\" is too large to load whole (%lld bytes)\n", path, static_cast<long long>(size));
        FileDevice_Close(h);
        return nullptr;
    }
    FileImage* image = FileImage_AllocNamed(static_cast<std::size_t>(size), extra, path);
    if (image == nullptr)
    {
        Diag_Print("file: out of memory loading \"%s\" (%lld bytes)\n", path, static_cast<long long>(size));
        FileDevice_Close(h);
        return nullptr;
    }
    const std::int64_t got = size > 0 ? File_Read(h, image->data, static_cast<std::uint32_t>(size)) : 0;
    if (got != size)
    {
        Diag_Print("file: read %lld of the %lld bytes of \"%s\"\n", static_cast<long long>(got),
                   static_cast<long long>(size), path);
        FileImage_Release(image);
        FileDevice_Close(h);
        return nullptr;
    }
    std::memset(image->data + size, 0, extra);
    if ((flags & kFileLoadUnpack) != 0 && size > static_cast<std::int64_t>(kSllzHeaderSize) &&
        Sllz_IsBlock(image->data, static_cast<std::size_t>(size)) != 0)
    {
        if (FileImage* unpacked = Sllz_DecodeAlloc(image->data, static_cast<std::size_t>(size)))
        {
            FileImage_Release(image);
            image = unpacked;
        }
        else
        {
            Diag_Print("file: \"%s\" could not be unpacked; kept as stored\n", path);
        }
    }
    FileDevice_Close(h);
    return image;
}

FileImage* File_LoadShared(const char* path)
{
    return File_Load(path, 0);
}

HRESULT File_GetTime(const char* path, SystemTime* out)
{
    if (out == nullptr)
        return E_FAIL;
    const FileHandle h = File_Open(path);
    const FileRecord* r = FileRecord_FromHandle(h);
    if (r == nullptr)
        return E_FAIL;
    HRESULT result = E_FAIL;
    struct stat st;
    if (!FileRecord_InDevice(r) && fstat(r->osHandle, &st) == 0)
    {
        std::tm local{};
        const std::time_t seconds = st.st_mtim.tv_sec;
        if (localtime_r(&seconds, &local) != nullptr)
        {
            out->year = static_cast<std::uint16_t>(local.tm_year + 1900);
            out->month = static_cast<std::uint16_t>(local.tm_mon + 1);
            out->dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
            out->day = static_cast<std::uint16_t>(local.tm_mday);
            out->hour = static_cast<std::uint16_t>(local.tm_hour);
            out->minute = static_cast<std::uint16_t>(local.tm_min);
            out->second = static_cast<std::uint16_t>(local.tm_sec);
            out->milliseconds = static_cast<std::uint16_t>(st.st_mtim.tv_nsec / 1000000);
            result = S_OK;
        }
    }
    FileDevice_Close(h);
    return result;
}
