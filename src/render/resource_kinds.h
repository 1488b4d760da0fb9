// The texture and model kinds of the resource registry's objects and their factories: the shared,
// counted handles through which stage loading, fonts, UI sets and character drawing hold a texture
// of the texture table or a built render model. Two users of one file share one load request and one
// content; the content goes three registry frames after the last user let go.
//
//   TextureResource* t = ModelResource_RequestTexture(ModelResourceManager_Instance(), "2d/icon.dds");
//   if (t == nullptr) ...                          // no memory, or no request could be made
//   ... once (t->flags & kResourceReady): t->texture is a texture-table slot
//   ... (t->flags & kResourceFailed): the file was missing or unreadable; stop waiting
//   ResourceObject_Release(t);
//
//   ModelResource* m = ModelResource_RequestModel(manager, "chara/pl.gmd", "chara/tex", "common/tex", 0);
//   ... once ready: m->model is the render model (counted through ModelResource_SetRenderOps)
//
// The model table belongs to the model code: it lends this file its lookup and counting through
// ModelResourceRenderOps. Without them a model object is found only through its load request and
// keeps that request (and with it the request's reference on the model) while it lives.
// Thread contract: factories on the main thread or a phase job; the completion polls run in phase 38
// (also while paused) and change the objects under the registry's lock.
#pragma once

#include "core/name_key.h"
#include "resource/model_resource_manager.h"

#include <cstdint>

class AnimationRequest;
class FileRequest;
class ModelRequest;

inline constexpr std::uint16_t kResourceTypeModel = 1;
inline constexpr std::uint16_t kResourceTypeTexture = 2;
inline constexpr std::uint16_t kResourceTypeAnimation = 5;
inline constexpr std::uint8_t kTextureKeepSetting = 255;

class TextureResource final : public ResourceObject
{
public:
    TextureResource();
    // Lets the request go and drops the texture: at once (sampler bindings cleared, the texture
    // destroyed at its last reference) when immediate, else one reference of the render layer.
    void FreeContent(bool immediate) override;

    std::int32_t texture = -1;
    FileRequest* request = nullptr;
    std::uint8_t filterPreset = kTextureKeepSetting;
    std::uint8_t addressU = kTextureKeepSetting;
    std::uint8_t addressV = kTextureKeepSetting;
};

class ModelResource final : public ResourceObject
{
public:
    ModelResource();
    // Lets the request go and drops the model reference: at once, or through the render layer's
    // deferred release.
    void FreeContent(bool immediate) override;

    void* model = nullptr;
    ModelRequest* request = nullptr;
    NameKey key{};
};

// One animation file bound to one model's skeleton, shared by every animation object of that pair.
struct AnimationBindingRecord
{
    std::int32_t count = 0;
    void* bound = nullptr;
    AnimationBindingRecord* prev = nullptr;
    AnimationBindingRecord* next = nullptr;
    NameKey animationKey{};
    NameKey modelKey{};
};

class AnimationResource final : public ResourceObject
{
public:
    AnimationResource();
    // Drops the model reference, the request and the binding record.
    ~AnimationResource() override;

    void* animation = nullptr; // the binding's bound animation, for direct use
    AnimationBindingRecord* binding = nullptr;
    AnimationRequest* request = nullptr;
    ResourceObject* model = nullptr; // a model object (counted)
};

// The animation layer's side of a binding: the animation data bound to a model's skeleton (null when
// it cannot be bound), and its release. Without them the bound animation is the loaded data itself.
struct AnimationBindingOps
{
    void* (*bind)(void* animationData, void* renderModel) = nullptr;
    void (*release)(void* bound) = nullptr;
};
void AnimationResource_SetBindingOps(const AnimationBindingOps& ops);
// The binding table: 256 buckets by the animation key's sum, under its own lock. Acquire finds the
// record of the pair (count + 1) or makes one (count 1); Release drops one count, the record at 0.
AnimationBindingRecord* AnimationBinding_Acquire(void* animationData, const NameKey& animationKey,
                                                 const ModelResource* model);
void AnimationBinding_Release(AnimationBindingRecord* record);
std::int32_t AnimationBinding_LiveRecords();
// Resets the table's lock (the registry's initialisation does it too).
void AnimationBinding_ResetLock();

// The model table's side: its lookup by key (one more reference; `built` tells whether the model is
// ready for drawing), its counting, and its two releases.
struct ModelResourceRenderOps
{
    void* (*findByKeyAddRef)(const NameKey& key, bool* built) = nullptr;
    void (*addRef)(void* model) = nullptr;
    void (*releaseImmediate)(void* model) = nullptr;
    void (*releaseDeferred)(void* model) = nullptr;
};
void ModelResource_SetRenderOps(const ModelResourceRenderOps& ops);

// Binds: 1 ready at once, 0 a completion poll runs, E_FAIL no request could be made. The texture's
// key comes from `name`, else the path's base name; `group` is the texture table's name group.
HRESULT TextureResource_Bind(const char* name, TextureResource* object, const char* path, std::int32_t group,
                             const ResourceReadyCallback* callback);
HRESULT ModelResource_Bind(ModelResource* object, const char* path, const char* textureFolder,
                           const char* commonTextureFolder, std::uint32_t flags, const ResourceReadyCallback* callback);

// The model object (a ModelResource) is held by the animation object; 0 (a poll waits, or ready when the
// binding existed or could be made at once), E_FAIL for a model of another kind or no request.
HRESULT AnimationResource_Bind(ResourceObject* modelObject, AnimationResource* object, const char* path,
                               std::uint32_t flags, const ResourceReadyCallback* callback);

// The factories: heap RESOURCE current, construct, bind, register; the new object with one reference
// for the caller, or null (no memory, or no request).
TextureResource* ModelResource_RequestTexture(ModelResourceManager* manager, const char* path,
                                              const ResourceReadyCallback* callback = nullptr);
TextureResource* ModelResource_RequestNamedTexture(ModelResourceManager* manager, const char* path,
                                                   const char* resourceName,
                                                   const ResourceReadyCallback* callback = nullptr);
ModelResource* ModelResource_RequestModel(ModelResourceManager* manager, const char* path, const char* textureFolder,
                                          const char* commonTextureFolder, std::uint32_t flags,
                                          const ResourceReadyCallback* callback = nullptr);

AnimationResource* ModelResource_RequestAnimation(ModelResourceManager* manager, ResourceObject* modelObject,
                                                  const char* path, std::uint32_t flags,
                                                  const ResourceReadyCallback* callback = nullptr);

// A texture object's sampler settings: clamp addressing, and linear magnification and minification
// with point mip selection (stored for later when the texture is not there yet).
void TextureResource_SetClampAddress(TextureResource* object);
void TextureResource_SetLinearFilter(TextureResource* object);
// Clears the ready callback when it is `function`.
void ResourceObject_ClearReadyCallback(ResourceObject* object, ResourceReadyFn function);
