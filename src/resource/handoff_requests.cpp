#include "resource/handoff_requests.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "resource/resource_loader.h"
#include "resource/resource_services.h"

namespace
{

template <typename T>
T* Enqueued(T* request)
{
    if (request != nullptr)
        ResourceLoader_EnqueueGlobal(request);
    return request;
}

} // namespace

AnimationRequest::AnimationRequest(const char* path, std::int32_t heap)
{
    FileResource_Init(kCreateAllocHigh, this, path, kHeapTemp);
    SetFlags(kRequestAnimation);
    animationHeapId = heap == kHeapCurrentAtCreation ? Mem_CurrentHeap() : heap;
    NameKey_FromBaseName(this->path, &key);
}

HRESULT AnimationRequest::Parse(void* image, std::uint32_t size)
{
    {
        ScopedHeap heap(animationHeapId);
        const auto create = ResourceServices_Get().animationCreate;
        animation =
            size >= kAnimationImageMinBytes && image != nullptr && create != nullptr ? create(image, size) : nullptr;
    }
    FileRequest_FreeImage(this);
    return S_OK;
}

void AnimationRequest::Destroy(std::uint32_t deleteFlag)
{
    if (animation != nullptr)
        if (const auto release = ResourceServices_Get().animationRelease)
            release(animation);
    animation = nullptr;
    KeyedFileRequest::Destroy(deleteFlag);
}

ScriptChunkRequest::ScriptChunkRequest(const char* path, void* chunkOwner) : owner(chunkOwner)
{
    FileResource_Init(0, this, path, kHeapTemp);
}

HRESULT ScriptChunkRequest::Parse(void* image, std::uint32_t size)
{
    const auto load = ResourceServices_Get().scriptChunkLoad;
    HRESULT result = E_FAIL;
    if (load != nullptr)
        result = load(owner, image, size);
    else
        Diag_Print("resource: no script service for \"%s\"\n", path);
    FileRequest_FreeImage(this);
    return result;
}

ParticleCommonDataRequest::ParticleCommonDataRequest(const char* path)
{
    FileResource_Init(0, this, path, kHeapEffect);
}

HRESULT ParticleCommonDataRequest::Parse(void* image, std::uint32_t size)
{
    if (image == nullptr || size == 0)
        return E_FAIL;
    const auto load = ResourceServices_Get().effectLoadCommonData;
    if (load == nullptr)
    {
        Diag_Print("resource: no effect manager for \"%s\"\n", path);
        return E_FAIL;
    }
    load(image, size);
    FileRequest_FreeImage(this);
    return S_OK;
}

MotionEventMapRequest::MotionEventMapRequest(const char* path, std::uint32_t key) : mapKey(key)
{
    FileResource_Init(0, this, path, kHeapCurrentAtCreation);
}

HRESULT MotionEventMapRequest::Parse(void* image, std::uint32_t size)
{
    const auto load = ResourceServices_Get().motionEventsLoadMap;
    if (load == nullptr)
    {
        Diag_Print("resource: no motion event service for \"%s\"\n", path);
        return E_FAIL;
    }
    return load(mapKey, image, size, &resultSlot) == S_OK ? S_OK : E_FAIL;
}

void MotionEventMapRequest::Destroy(std::uint32_t deleteFlag)
{
    if (const auto release = ResourceServices_Get().motionEventsReleaseMap)
        release(&resultSlot);
    FileRequest::Destroy(deleteFlag);
}

AnimationRequest* AnimationRequest_Create(const char* path, std::int32_t animationHeapId)
{
    return Enqueued(Request_New<AnimationRequest>(path, animationHeapId));
}

ScriptChunkRequest* ScriptChunkRequest_Create(const char* path, void* owner)
{
    ScopedHeap heap(kHeapResource);
    return Enqueued(Request_New<ScriptChunkRequest>(path, owner));
}

ParticleCommonDataRequest* ParticleCommonDataRequest_Create(const char* path)
{
    return Enqueued(Request_New<ParticleCommonDataRequest>(path));
}

MotionEventMapRequest* MotionEventMapper_Request(const char* path, std::uint32_t mapKey)
{
    return Enqueued(Request_New<MotionEventMapRequest>(path, mapKey));
}
