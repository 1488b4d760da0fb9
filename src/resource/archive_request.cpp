#include "resource/archive_request.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "platform/device_table.h"
#include "platform/mount_tree.h"
#include "platform/par_archive.h"
#include "platform/text_helpers.h"
#include "resource/request_pipeline.h"
#include "resource/resource_loader.h"

#include <cstdio>
#include <cstring>

ParArchiveRequest::ParArchiveRequest(std::int32_t heapId, const char* path, std::uint32_t createFlags, const char* name)
{
    FileResource_Init(createFlags, this, path, heapId);
    if (name != nullptr)
    {
        const std::size_t length = strnlen(name, sizeof mountName);
        if (length >= sizeof mountName)
            Diag_Print("resource: mount name of \"%s\" cut to %zu characters\n", this->path, sizeof mountName - 1);
        std::memcpy(mountName, name, length < sizeof mountName ? length : sizeof mountName - 1);
        return;
    }
    const char* dot = std::strrchr(this->path, '.');
    if (dot != nullptr)
    {
        const std::size_t length = static_cast<std::size_t>(dot - this->path);
        std::memcpy(mountName, this->path, length < sizeof mountName ? length : sizeof mountName - 1);
    }
}

HRESULT ParArchiveRequest::Parse(void*, std::uint32_t)
{
    return S_OK;
}

void ParArchiveRequest::Destroy(std::uint32_t deleteFlag)
{
    ArchiveRequest_Unmount(this);
    FileRequest::Destroy(deleteFlag);
}

void ArchiveRequest_Unmount(ParArchiveRequest* request)
{
    if (request->mountedDevice != -1)
    {
        const std::int32_t device = request->mountedDevice;
        const ParArchive* mounted = Device_FromId(device);
        const bool usesOurImage = mounted != nullptr && request->buffer != nullptr && mounted->image == request->buffer;
        FileSystem_Unmount(device);
        request->mountedDevice = -1;
        if (usesOurImage && Device_FromId(device) != nullptr)
        {
            Diag_Print("resource: archive \"%s\" is still mounted by another request; its image stays\n",
                       request->path);
            request->buffer = nullptr;
            request->fileHandle = -1;
        }
    }
    request->deviceInterface = nullptr;
}

FileRequest* ParArchive_RequestMount(const char* path, std::int32_t heapId, std::uint32_t createFlags,
                                     const char* mountName)
{
    auto* request = Request_New<ParArchiveRequest>(heapId, path, createFlags, mountName);
    if (request == nullptr)
        return nullptr;
    request->SetFlags(kRequestMount);
    request->state = kStateDirectoryOpen;
    ResourceLoader_EnqueueGlobal(request);
    return request;
}

FileRequest* ParArchive_RequestMountDevice(const char* path, std::int32_t heapId, std::uint32_t createFlags)
{
    auto* request = Request_New<ParArchiveRequest>(heapId, path, createFlags, nullptr);
    if (request == nullptr)
        return nullptr;
    request->SetFlags(kRequestMountKeepDevice);
    request->state = kStateImageOpen;
    ResourceLoader_EnqueueGlobal(request);
    return request;
}

bool ArchiveRequest_MountPath(const ParArchiveRequest* request, char* out, std::size_t capacity)
{
    const int written = std::snprintf(out, capacity, "%s.", request->mountName);
    return request->mountName[0] != '\0' && written > 0 && static_cast<std::size_t>(written) < capacity;
}

HRESULT ArchiveFolder_Open(const char* folder, const ParArchiveRequest* request, ArchiveFolderCursor* cursor)
{
    if (cursor == nullptr)
        return E_FAIL;
    cursor->listing = nullptr;
    cursor->folder[0] = '\0';
    if (folder == nullptr || request == nullptr)
        return E_FAIL;
    const int written = std::snprintf(cursor->folder, sizeof cursor->folder, "%s/", folder);
    if (written <= 0 || static_cast<std::size_t>(written) >= sizeof cursor->folder)
    {
        cursor->folder[0] = '\0';
        return E_FAIL;
    }
    DirIterator* listing = DirIterator_Open(folder, request->mountedDevice);
    if (listing == nullptr || listing == kDirIteratorNotFound)
        return E_FAIL;
    cursor->listing = listing;
    return S_OK;
}

HRESULT ArchiveFolder_Next(char* out, ArchiveFolderCursor* cursor)
{
    if (out == nullptr || cursor == nullptr || cursor->listing == nullptr)
        return E_FAIL;
    for (;;)
    {
        DirEntryInfo entry;
        if (FAILED(DirIterator_Next(cursor->listing, &entry)))
            return E_FAIL;
        if (entry.isFile == 0)
            continue;
        const int written = std::snprintf(out, 260, "%s%s", cursor->folder, entry.name);
        if (written > 0 && written < 260)
            return S_OK;
        Diag_Print("resource: \"%s%s\" is too long; skipped\n", cursor->folder, entry.name);
    }
}

void ArchiveFolder_Close(ArchiveFolderCursor* cursor)
{
    if (cursor != nullptr && cursor->listing != nullptr)
    {
        DirIterator_Close(cursor->listing);
        cursor->listing = nullptr;
    }
}

std::int32_t ArchiveRequest_FindFile(const ParArchiveRequest* request, const char* path)
{
    if (request == nullptr || path == nullptr || request->deviceInterface == nullptr)
        return -1;
    const std::size_t length = strnlen(request->mountName, sizeof request->mountName);
    if (!Text_PrefixEqualsAscii(path, request->mountName, length))
        return -1;
    std::int32_t index = -1;
    return request->deviceInterface->FindFileByPath(path + length, &index) == 0 ? index : -1;
}
