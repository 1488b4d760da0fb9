#include "resource/content_requests.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "platform/path_key.h"
#include "resource/resource_loader.h"
#include "resource/resource_services.h"

#include <cstring>

void TextureRequest_Init(const NameKey* key, TextureRequest* request, const char* path, std::int32_t param,
                         std::int32_t heapId)
{
    FileResource_Init(kCreateAllocHigh, request, path, kHeapTemp);
    request->SetFlags(kRequestTexture);
    request->textureHandle = -1;
    request->textureHeapId = heapId == kHeapCurrentAtCreation ? Mem_CurrentHeap() : heapId;
    request->param = param;
    if (key != nullptr)
        request->key = *key;
    else
        NameKey_FromBaseName(request->path, &request->key);
}

TextureRequest* FileRequest_CreateWithKeyAndEnqueue(const char* path, std::int32_t param, std::int32_t heapId,
                                                    const NameKey* key)
{
    auto* request = Request_New<TextureRequest>();
    if (request == nullptr)
        return nullptr;
    TextureRequest_Init(key, request, path, param, heapId);
    ResourceLoader_EnqueueGlobal(request);
    return request;
}

HRESULT TextureRequest::Parse(void* image, std::uint32_t size)
{
    {
        ScopedHeap heap(textureHeapId);
        char name[kTextureNameMaxChars + 1] = {};
        std::memcpy(name, key.name, kTextureNameMaxChars);
        const auto create = ResourceServices_Get().textureSlotCreateFromDds;
        textureHandle = create != nullptr ? create(name, image, size, param) : -1;
    }
    FileRequest_FreeImage(this);
    return S_OK;
}

void TextureRequest::Destroy(std::uint32_t deleteFlag)
{
    if (textureHandle != -1)
        if (const auto release = ResourceServices_Get().textureSlotRelease)
            release(textureHandle);
    textureHandle = -1;
    KeyedFileRequest::Destroy(deleteFlag);
}

LayoutRequest::LayoutRequest(const char* path, void* owner) : user(owner)
{
    FileResource_Init(kCreateAllocHigh, this, path, kHeap2D);
    SetPriority(0x3FFF);
}

HRESULT LayoutRequest::Parse(void* image, std::uint32_t size)
{
    const auto parse = ResourceServices_Get().layoutParse;
    if (parse == nullptr)
    {
        Diag_Print("resource: no 2D layout system for \"%s\"\n", path);
        return E_FAIL;
    }
    char name[kPathBufferSize];
    Path_GetPart(path, 4, name);
    return parse(image, size, name, user);
}

LayoutRequest* LayoutRequest_Create(const char* path, void* user)
{
    auto* request = Request_New<LayoutRequest>(path, user);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}
