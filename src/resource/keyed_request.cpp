#include "resource/keyed_request.h"

#include "core/heap.h"
#include "resource/model_worker.h"
#include "resource/request_pipeline.h"
#include "resource/resource_loader.h"

void KeyedRequest_Construct(std::int32_t heapId, KeyedFileRequest* request, std::int32_t kind, const char* path)
{
    FileResource_Init(0, request, path, heapId);
    request->kindWord = kind;
    request->SetFlags(kRequestKeyed);
    NameKey_FromBaseName(request->path, &request->key);
}

RelocatableRequest::RelocatableRequest(const char* path)
{
    FileResource_Init(0, this, path, kHeapRelocatable);
    SetFlags(kRequestRelocatable);
    NameKey_FromBaseName(this->path, &key);
}

ModelRequest::ModelRequest(const char* path, const char* texture, const char* commonTexture, std::uint32_t flags)
{
    FileResource_Init(kCreateAllocHigh, this, path, kHeapTemp);
    SetFlags(kRequestModel);
    state = kStateModelOpen;
    textureFolder = texture;
    commonTextureFolder = commonTexture;
    modelFlags = flags;
    NameKey_FromBaseName(this->path, &key);
}

void ModelRequest::Destroy(std::uint32_t deleteFlag)
{
    const ModelWorkerOps& ops = ResourceLoader_ModelWorkerOps();
    if (modelIndex != -1 && ops.modelReleaseIndex != nullptr)
        ops.modelReleaseIndex(modelIndex);
    modelIndex = -1;
    if (renderModel != nullptr && ops.renderModelRelease != nullptr)
        ops.renderModelRelease(renderModel);
    renderModel = nullptr;
    KeyedFileRequest::Destroy(deleteFlag);
}

ModelRequest* ModelRequest_Create(const char* path, const char* textureFolder, const char* commonTextureFolder,
                                  std::uint32_t modelFlags)
{
    auto* request = Request_New<ModelRequest>(path, textureFolder, commonTextureFolder, modelFlags);
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}
