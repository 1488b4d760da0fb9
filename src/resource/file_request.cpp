#include "resource/file_request.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "platform/async_file.h"
#include "platform/path_key.h"
#include "resource/model_worker.h"
#include "resource/request_index.h"
#include "resource/resource_loader.h"

#include <atomic>
#include <cstring>

namespace
{

std::atomic<std::uint32_t> g_priorityChanges{0};

} // namespace

void FileRequest::SetPriority(std::uint32_t value)
{
    priority = value;
    // After the store: a selection that sees the new count reads the new priority.
    g_priorityChanges.fetch_add(1, std::memory_order_release);
}

std::uint32_t FileRequest_PriorityChanges()
{
    return g_priorityChanges.load(std::memory_order_acquire);
}

HRESULT FileRequest::Parse(void*, std::uint32_t)
{
    return S_OK;
}

void FileRequest::Destroy(std::uint32_t deleteFlag)
{
    FileResource_Destroy(this);
    if ((deleteFlag & 1u) != 0)
    {
        void* block = this;
        this->~FileRequest();
        Mem_Free(block);
    }
}

void KeyedFileRequest::Destroy(std::uint32_t deleteFlag)
{
    if (indexed)
    {
        ResourceLoader* loader = ResourceLoader_Instance();
        if (loader != nullptr)
            RequestIndex_Remove(this, loader->requestIndex);
    }
    FileRequest::Destroy(deleteFlag);
}

void* Request_AllocateBlock(std::size_t bytes)
{
    void* block = Mem_Alloc(bytes);
    if (block == nullptr)
        Diag_Print("resource: no memory for a request of %zu bytes in heap %d\n", bytes, Mem_CurrentHeap());
    return block;
}

void FileResource_Init(std::uint32_t createFlags, FileRequest* request, const char* path, std::int32_t heapId)
{
    std::atomic_ref(request->flags).store(createFlags & kCreateCopiedToFlags, std::memory_order_relaxed);
    request->buffer = nullptr;
    request->heapId = heapId == kHeapCurrentAtCreation ? Mem_CurrentHeap() : heapId;
    request->createFlags = createFlags;
    request->fileHandle = -1;
    request->sequence = 0;
    request->listIndex = kRequestInNoList;
    request->state = 0;
    request->prev = nullptr;
    request->next = nullptr;
    request->mountedDevice = -1;
    request->sourceDevice = -1;
    request->size = 0;
    request->locator = 0;
    std::atomic_ref(request->ioStatus).store(0, std::memory_order_relaxed);
    request->workerHeld = nullptr;
    std::atomic_ref(request->refCount).store(1, std::memory_order_relaxed);
    request->allocator = nullptr;
    request->priority = kDefaultRequestPriority;
    request->kindWord = -1;
    request->sortKey = kDefaultRequestPriority;
    request->parentArchive = nullptr;
    request->imageBytes = 0;
    request->resolution = FileResolution{};
    // At most 260 characters and zeros after them, each byte written once: strncpy is that copy, in
    // the library's vector code. (A copy and a fill of sizes the compiler can bound become string
    // instructions, which take longer to start than the whole copy of a path does.)
    const char* text = path != nullptr ? path : "";
    std::strncpy(request->path, text, kRequestPathMaxChars);
    std::memset(request->path + kRequestPathMaxChars, 0, sizeof request->path - kRequestPathMaxChars);
    // 260 characters kept: cut when the text goes on.
    if (request->path[kRequestPathMaxChars - 1] != '\0' && text[kRequestPathMaxChars] != '\0')
        Diag_Print("resource: path cut to %d characters: \"%.40s...\"\n", kRequestPathMaxChars, text);
}

void FileRequest_FreeImage(FileRequest* request)
{
    if (request->buffer != nullptr && (request->createFlags & kCreateCallerBuffer) == 0)
    {
        if (request->allocator != nullptr)
            request->allocator->Free(request->buffer);
        else
            Mem_Free(request->buffer);
    }
    request->buffer = nullptr;
}

void FileRequest_SetCallerBuffer(FileRequest* request, void* buffer, std::uint32_t capacity)
{
    request->createFlags |= kCreateCallerBuffer;
    request->buffer = buffer;
    request->imageBytes = capacity;
}

void FileResource_Destroy(FileRequest* request)
{
    if (request->parentArchive != nullptr)
    {
        FileRequest* parent = request->parentArchive;
        request->parentArchive = nullptr;
        ResourceLoader_Release(parent);
    }
    if (request->workerHeld != nullptr)
    {
        const ModelWorkerOps& ops = ResourceLoader_ModelWorkerOps();
        if (ops.resetJob != nullptr)
            ops.resetJob(request->workerHeld);
        request->workerHeld = nullptr;
        if (ResourceLoader* loader = ResourceLoader_Instance(); loader != nullptr && loader->workerUser == request)
            loader->workerUser = nullptr;
    }
    // The file goes before the image: a read still in flight must not land in freed memory.
    if (request->fileHandle != -1)
    {
        File_CancelRequest(request->fileHandle);
        File_CloseAsync(request->fileHandle, nullptr, nullptr, 3);
        request->fileHandle = -1;
        request->sourceDevice = -1;
    }
    FileRequest_FreeImage(request);
}

FileRequest* FileRequest_CreateAndEnqueue(const char* path, std::int32_t heapId, std::uint32_t createFlags)
{
    auto* request = Request_New<FileRequest>();
    if (request == nullptr)
        return nullptr;
    FileResource_Init(createFlags, request, path, heapId);
    ResourceLoader_EnqueueGlobal(request);
    return request;
}

void NameKey_FromBaseName(const char* path, NameKey* out)
{
    char base[kPathBufferSize];
    Path_GetPart(path != nullptr ? path : "", 0, base);
    NameKey_FromString(base, out);
}
