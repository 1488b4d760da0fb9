#include "render/resource_kinds.h"

#include "core/diagnostics.h"
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/lock.h"
#include "core/task_registry.h"
#include "render/texture_record.h"
#include "render/texture_table.h"
#include "resource/content_requests.h"
#include "resource/handoff_requests.h"
#include "resource/keyed_request.h"
#include "resource/resource_loader.h"

#include <new>

namespace resource_kinds_cpp
{

ModelResourceRenderOps g_modelOps;
// The lock of object fields while no registry exists (start-up and shutdown, no parallel phase).
RecursiveLock g_lockWithoutRegistry;

RecursiveLock* ObjectLock()
{
    ModelResourceManager* manager = ModelResourceManager_Instance();
    return manager != nullptr ? &manager->lock : &g_lockWithoutRegistry;
}

void CopyCallback(ResourceObject* object, const ResourceReadyCallback* callback)
{
    if (callback != nullptr)
        object->ready = *callback;
}

// Finds a pending request under the loader's lock, or makes one with `create`.
template <class Find, class Create>
FileRequest* FindOrCreate(Find find, Create create)
{
    ResourceLoader* loader = ResourceLoader_Instance();
    if (loader == nullptr)
        return create();
    RecursiveLockGuard guard(&loader->lock);
    if (FileRequest* found = find(loader))
        return found;
    return create();
}

void TexturePoll(void* data, std::uint32_t, std::uint64_t)
{
    auto* object = static_cast<TextureResource*>(data);
    {
        RecursiveLockGuard guard(ObjectLock());
        if (object->request == nullptr || (object->flags & kResourceDestroyScheduled) != 0)
            return;
        const std::uint32_t done = object->request->Flags() & kRequestDoneMask;
        if (done == 0)
            return;
        const auto* textureRequest = dynamic_cast<TextureRequest*>(object->request);
        const std::int32_t slot = textureRequest != nullptr ? textureRequest->textureHandle : -1;
        if (done == kRequestParsed && slot >= 0 && TextureSlot_AddRef(slot) > 0)
        {
            if (object->filterPreset != kTextureKeepSetting)
                TextureSlot_SetFilterPreset(object->filterPreset, slot);
            if (object->addressU != kTextureKeepSetting || object->addressV != kTextureKeepSetting)
                RenderState_SetTriple(object->addressU, TextureSlot_Record(slot), object->addressV, -1);
            object->texture = slot;
            if ((object->flags & kResourceFailed) == 0)
                object->flags |= kResourceReady;
        }
        else
        {
            Diag_Print("resource: texture %s could not be loaded\n", object->request->path);
            object->flags |= kResourceFailed;
        }
        ResourceLoader_Release(object->request);
        object->request = nullptr;
    }
    TaskList_FreeAll(&object->tasks);
}

void ModelPoll(void* data, std::uint32_t, std::uint64_t)
{
    auto* object = static_cast<ModelResource*>(data);
    {
        RecursiveLockGuard guard(ObjectLock());
        if (object->request == nullptr || (object->flags & kResourceDestroyScheduled) != 0)
            return;
        ResourceLoader* loader = ResourceLoader_Instance();
        if (loader != nullptr)
            RecursiveLock_Acquire(&loader->lock);
        const std::uint32_t done = object->request->Flags() & kRequestDoneMask;
        bool keepRequest = false;
        if (done != 0)
        {
            void* built = object->request->renderModel;
            if (done == kRequestParsed && built != nullptr)
            {
                object->model = built;
                if (g_modelOps.addRef != nullptr)
                    g_modelOps.addRef(built);
                else
                    keepRequest = true; // the request's reference serves the object
                if ((object->flags & kResourceFailed) == 0)
                    object->flags |= kResourceReady;
            }
            else
            {
                Diag_Print("resource: model %s could not be loaded\n", object->request->path);
                object->flags |= kResourceFailed;
            }
            if (!keepRequest)
            {
                ResourceLoader_Release(object->request);
                object->request = nullptr;
            }
        }
        if (loader != nullptr)
            RecursiveLock_Release(&loader->lock);
        if (done == 0)
            return;
    }
    TaskList_FreeAll(&object->tasks);
}

// The factories' common end: a negative bind drops the object, any other registers it.
template <class T>
T* RegisterOrDrop(ModelResourceManager* manager, T* object, HRESULT bound)
{
    if (bound < 0)
    {
        ResourceObject_Release(object);
        return nullptr;
    }
    ModelResourceManager_Register(manager, object);
    return object;
}

AnimationBindingOps g_bindingOps;
constexpr int kBindingBuckets = 256;
AnimationBindingRecord* g_bindingBuckets[kBindingBuckets] = {};
std::int32_t g_bindingRecords = 0;
RecursiveLock g_bindingLock;

bool ModelReady(const ResourceObject* model)
{
    return (model->flags & kResourceReady) != 0;
}

bool ModelFailed(const ResourceObject* model)
{
    return (model->flags & kResourceFailed) != 0;
}

// Binds the parsed animation to the ready model; the object is ready with the record's animation.
void BindAnimation(AnimationResource* object)
{
    const auto* model = static_cast<const ModelResource*>(object->model);
    AnimationBindingRecord* record = AnimationBinding_Acquire(object->request->animation, object->request->key, model);
    if (record == nullptr)
    {
        object->flags |= kResourceFailed;
        return;
    }
    object->binding = record;
    object->animation = record->bound;
    if ((object->flags & kResourceFailed) == 0)
        object->flags |= kResourceReady;
}

void AnimationPoll(void* data, std::uint32_t, std::uint64_t)
{
    auto* object = static_cast<AnimationResource*>(data);
    {
        RecursiveLockGuard guard(ObjectLock());
        if (object->request == nullptr || (object->flags & kResourceDestroyScheduled) != 0)
            return;
        const std::uint32_t requestFlags = object->request->Flags();
        if ((requestFlags & kRequestFailed) != 0 || ModelFailed(object->model))
        {
            Diag_Print("resource: animation %s could not be bound\n", object->request->path);
            object->flags |= kResourceFailed;
        }
        else if ((requestFlags & kRequestDoneMask) == kRequestParsed && ModelReady(object->model))
        {
            BindAnimation(object);
        }
        else
        {
            return;
        }
    }
    TaskList_FreeAll(&object->tasks);
}

} // namespace resource_kinds_cpp

// ---- animations ----

void AnimationResource_SetBindingOps(const AnimationBindingOps& ops)
{
    resource_kinds_cpp::g_bindingOps = ops;
}

void AnimationBinding_ResetLock()
{
    RecursiveLock_Reset(&resource_kinds_cpp::g_bindingLock);
}

AnimationBindingRecord* AnimationBinding_Acquire(void* animationData, const NameKey& animationKey,
                                                 const ModelResource* model)
{
    using namespace resource_kinds_cpp;
    RecursiveLockGuard guard(&g_bindingLock);
    AnimationBindingRecord*& head = g_bindingBuckets[animationKey.sum & (kBindingBuckets - 1)];
    for (AnimationBindingRecord* r = head; r != nullptr; r = r->next)
        if (NameKey_Equal(r->animationKey, animationKey) && NameKey_Equal(r->modelKey, model->key))
        {
            r->count += 1;
            return r;
        }
    void* bound = animationData;
    if (g_bindingOps.bind != nullptr)
    {
        bound = g_bindingOps.bind(animationData, model->model);
        if (bound == nullptr)
            return nullptr;
    }
    ScopedHeap scope(kHeapResource);
    void* block = Mem_AllocInHeap(16, sizeof(AnimationBindingRecord), kHeapResource);
    if (block == nullptr)
    {
        if (g_bindingOps.bind != nullptr && g_bindingOps.release != nullptr)
            g_bindingOps.release(bound);
        return nullptr;
    }
    auto* record = new (block) AnimationBindingRecord;
    record->count = 1;
    record->bound = bound;
    record->animationKey = animationKey;
    record->modelKey = model->key;
    record->next = head;
    if (head != nullptr)
        head->prev = record;
    head = record;
    g_bindingRecords += 1;
    return record;
}

void AnimationBinding_Release(AnimationBindingRecord* record)
{
    using namespace resource_kinds_cpp;
    if (record == nullptr)
        return;
    RecursiveLockGuard guard(&g_bindingLock);
    if (--record->count > 0)
        return;
    AnimationBindingRecord*& head = g_bindingBuckets[record->animationKey.sum & (kBindingBuckets - 1)];
    if (record->prev != nullptr)
        record->prev->next = record->next;
    else
        head = record->next;
    if (record->next != nullptr)
        record->next->prev = record->prev;
    if (g_bindingOps.bind != nullptr && g_bindingOps.release != nullptr)
        g_bindingOps.release(record->bound);
    record->~AnimationBindingRecord();
    Mem_Free(record);
    g_bindingRecords -= 1;
}

std::int32_t AnimationBinding_LiveRecords()
{
    return resource_kinds_cpp::g_bindingRecords;
}

AnimationResource::AnimationResource()
{
    type = kResourceTypeAnimation;
}

AnimationResource::~AnimationResource()
{
    if (model != nullptr)
        ResourceObject_Release(model);
    model = nullptr;
    if (request != nullptr)
        ResourceLoader_Release(request);
    request = nullptr;
    AnimationBinding_Release(binding);
    binding = nullptr;
}

HRESULT AnimationResource_Bind(ResourceObject* modelObject, AnimationResource* object, const char* path,
                               std::uint32_t flags, const ResourceReadyCallback* callback)
{
    (void)flags;
    resource_kinds_cpp::CopyCallback(object, callback);
    if (modelObject == nullptr || modelObject->type != kResourceTypeModel || path == nullptr)
        return E_FAIL;
    ResourceObject_AddRef(modelObject);
    object->model = modelObject;
    const auto* model = static_cast<const ModelResource*>(modelObject);
    NameKey key;
    NameKey_FromBaseName(path, &key);
    {
        RecursiveLockGuard guard(&resource_kinds_cpp::g_bindingLock);
        AnimationBindingRecord* head =
            resource_kinds_cpp::g_bindingBuckets[key.sum & (resource_kinds_cpp::kBindingBuckets - 1)];
        for (AnimationBindingRecord* r = head; r != nullptr; r = r->next)
            if (NameKey_Equal(r->animationKey, key) && NameKey_Equal(r->modelKey, model->key))
            {
                r->count += 1;
                object->binding = r;
                object->animation = r->bound;
                object->flags |= kResourceReady;
                return 1;
            }
    }
    FileRequest* request = resource_kinds_cpp::FindOrCreate(
        [&](ResourceLoader* loader) { return ResourceLoader_FindAnimationRequest(&key, loader); },
        [&]() -> FileRequest* { return AnimationRequest_Create(path, kHeapCurrentAtCreation); });
    object->request = dynamic_cast<AnimationRequest*>(request);
    if (object->request == nullptr)
    {
        if (request != nullptr)
            ResourceLoader_Release(request);
        return E_FAIL;
    }
    if ((object->request->Flags() & kRequestDoneMask) == kRequestParsed && resource_kinds_cpp::ModelReady(modelObject))
    {
        RecursiveLockGuard guard(resource_kinds_cpp::ObjectLock());
        resource_kinds_cpp::BindAnimation(object);
        return 0;
    }
    if (!ResourceObject_AddPoll(object, &resource_kinds_cpp::AnimationPoll))
        return E_FAIL;
    return 0;
}

AnimationResource* ModelResource_RequestAnimation(ModelResourceManager* manager, ResourceObject* modelObject,
                                                  const char* path, std::uint32_t flags,
                                                  const ResourceReadyCallback* callback)
{
    ScopedHeap scope(kHeapResource);
    auto* object = new AnimationResource;
    if (object == nullptr)
        return nullptr;
    return resource_kinds_cpp::RegisterOrDrop(manager, object,
                                              AnimationResource_Bind(modelObject, object, path, flags, callback));
}

// ---- textures ----

TextureResource::TextureResource()
{
    type = kResourceTypeTexture;
    flags = 3u << kResourceDelayShift;
}

void TextureResource::FreeContent(bool immediate)
{
    if (request != nullptr)
    {
        ResourceLoader_Release(request);
        request = nullptr;
    }
    if (texture >= 0)
    {
        if (immediate)
            TextureSlot_ReleaseFull(texture);
        else
            RenderResource_Release(texture);
        texture = -1;
    }
}

HRESULT TextureResource_Bind(const char* name, TextureResource* object, const char* path, std::int32_t group,
                             const ResourceReadyCallback* callback)
{
    resource_kinds_cpp::CopyCallback(object, callback);
    NameKey key;
    if (name != nullptr)
        NameKey_FromString(name, &key);
    else
        NameKey_FromBaseName(path, &key);
    const std::uint32_t nameGroup =
        group >= 0 && static_cast<std::uint32_t>(group) < kTextureNameGroups ? static_cast<std::uint32_t>(group) : 0u;
    const std::int32_t existing = Texture_FindByNameAddRef(key, nameGroup);
    if (existing >= 0)
    {
        object->texture = existing;
        object->flags |= kResourceReady;
        return 1;
    }
    object->request = resource_kinds_cpp::FindOrCreate(
        [&](ResourceLoader* loader) { return ResourceLoader_FindTextureRequest(&key, loader, group); },
        [&]() -> FileRequest*
        { return FileRequest_CreateWithKeyAndEnqueue(path, group, kHeapCurrentAtCreation, &key); });
    if (object->request == nullptr)
        return E_FAIL;
    if (!ResourceObject_AddPoll(object, &resource_kinds_cpp::TexturePoll))
        return E_FAIL;
    return 0;
}

TextureResource* ModelResource_RequestTexture(ModelResourceManager* manager, const char* path,
                                              const ResourceReadyCallback* callback)
{
    return ModelResource_RequestNamedTexture(manager, path, nullptr, callback);
}

TextureResource* ModelResource_RequestNamedTexture(ModelResourceManager* manager, const char* path,
                                                   const char* resourceName, const ResourceReadyCallback* callback)
{
    if (path == nullptr)
        return nullptr;
    ScopedHeap scope(kHeapResource);
    auto* object = new TextureResource;
    if (object == nullptr)
    {
        Diag_Print("resource: no memory for the texture object of %s\n", path);
        return nullptr;
    }
    return resource_kinds_cpp::RegisterOrDrop(manager, object,
                                              TextureResource_Bind(resourceName, object, path, 0, callback));
}

void TextureResource_SetClampAddress(TextureResource* object)
{
    if (object->texture >= 0)
    {
        RenderState_SetTriple(0, TextureSlot_Record(object->texture), 0, -1);
        return;
    }
    object->addressU = 0;
    object->addressV = 0;
}

void TextureResource_SetLinearFilter(TextureResource* object)
{
    TextureRecord* record = object->texture >= 0 ? TextureSlot_Record(object->texture) : nullptr;
    if (record == nullptr)
    {
        object->filterPreset = 2;
        return;
    }
    record->texture.sampler.magFilter = 2;
    record->texture.sampler.minMipFilter = 0x12;
}

void ResourceObject_ClearReadyCallback(ResourceObject* object, ResourceReadyFn function)
{
    if (object != nullptr && object->ready.function == function)
        object->ready = {};
}

// ---- models ----

void ModelResource_SetRenderOps(const ModelResourceRenderOps& ops)
{
    resource_kinds_cpp::g_modelOps = ops;
}

ModelResource::ModelResource()
{
    type = kResourceTypeModel;
    flags = 3u << kResourceDelayShift;
}

void ModelResource::FreeContent(bool immediate)
{
    RecursiveLockGuard guard(resource_kinds_cpp::ObjectLock());
    const bool requestHoldsModel = request != nullptr && model != nullptr && request->renderModel == model &&
                                   resource_kinds_cpp::g_modelOps.addRef == nullptr;
    if (request != nullptr)
    {
        ResourceLoader_Release(request);
        request = nullptr;
    }
    if (model != nullptr && !requestHoldsModel)
    {
        const ModelResourceRenderOps& ops = resource_kinds_cpp::g_modelOps;
        void (*release)(void*) = immediate ? ops.releaseImmediate : ops.releaseDeferred;
        if (release == nullptr)
            release = immediate ? ops.releaseDeferred : ops.releaseImmediate;
        if (release != nullptr)
            release(model);
    }
    model = nullptr;
}

HRESULT ModelResource_Bind(ModelResource* object, const char* path, const char* textureFolder,
                           const char* commonTextureFolder, std::uint32_t flags, const ResourceReadyCallback* callback)
{
    resource_kinds_cpp::CopyCallback(object, callback);
    NameKey_FromBaseName(path, &object->key);
    const ModelResourceRenderOps& ops = resource_kinds_cpp::g_modelOps;
    if (ops.findByKeyAddRef != nullptr)
    {
        bool built = false;
        if (void* model = ops.findByKeyAddRef(object->key, &built))
        {
            if (built)
            {
                object->model = model;
                object->flags |= kResourceReady;
                return 1;
            }
            // Still being built by another load: that load's request is the one to share.
            if (ops.releaseDeferred != nullptr)
                ops.releaseDeferred(model);
        }
    }
    FileRequest* request = resource_kinds_cpp::FindOrCreate(
        [&](ResourceLoader* loader) { return ResourceLoader_FindModelRequest(&object->key, loader); },
        [&]() -> FileRequest* { return ModelRequest_Create(path, textureFolder, commonTextureFolder, flags); });
    object->request = request != nullptr ? request->AsModel() : nullptr;
    if (object->request == nullptr)
    {
        if (request != nullptr)
            ResourceLoader_Release(request);
        return E_FAIL;
    }
    if (!ResourceObject_AddPoll(object, &resource_kinds_cpp::ModelPoll))
        return E_FAIL;
    return 0;
}

ModelResource* ModelResource_RequestModel(ModelResourceManager* manager, const char* path, const char* textureFolder,
                                          const char* commonTextureFolder, std::uint32_t flags,
                                          const ResourceReadyCallback* callback)
{
    if (path == nullptr)
        return nullptr;
    ScopedHeap scope(kHeapResource);
    auto* object = new ModelResource;
    if (object == nullptr)
    {
        Diag_Print("resource: no memory for the model object of %s\n", path);
        return nullptr;
    }
    return resource_kinds_cpp::RegisterOrDrop(
        manager, object, ModelResource_Bind(object, path, textureFolder, commonTextureFolder, flags, callback));
}
