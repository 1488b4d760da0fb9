// The shareable request kinds the loader itself relies on: the plain keyed request (filed by
// (kind, name) once finished), the relocatable base of collision meshes (image in the RELOCATABLE
// heap, moved by the loader's compaction) and the model request of the mesh-loader pipeline.
//
//   auto* r = Request_New<KeyedRequest>();
//   KeyedRequest_Construct(kHeapGlobal, r, 1, "stage/a01/misc/a01.szi");   // kind 1, NameKey "a01"
//   ResourceLoader_EnqueueGlobal(r);
//   ... FileRequest* same = ResourceLoader_FindByKey(&r->key, loader, 1);  // the same request
//
//   ModelRequest* m = ModelRequest_Create("chara/pl.gmd", nullptr, nullptr, 0x700);
//
// Thread contract: as every request (file_request.h).
#pragma once

#include "resource/file_request.h"

#include <cstdint>

class KeyedRequest : public KeyedFileRequest
{
};

// The keyed part of a request its creator allocated: common record (no creation flags), kindWord,
// flag Keyed, NameKey of the base name.
void KeyedRequest_Construct(std::int32_t heapId, KeyedFileRequest* request, std::int32_t kind, const char* path);

// Base of the collision mesh request: flag Relocatable, image heap RELOCATABLE (1).
class RelocatableRequest : public KeyedFileRequest
{
public:
    explicit RelocatableRequest(const char* path);
    std::int32_t CollisionHandle() const override { return collisionHandle; }

    std::int32_t collisionHandle = -1;
};

class ModelRequest : public KeyedFileRequest
{
public:
    // Creation flag AllocHigh, image heap TEMP, entry state 20, flag Model, model heap RESOURCE.
    ModelRequest(const char* path, const char* textureFolder, const char* commonTextureFolder,
                 std::uint32_t modelFlags);
    ModelRequest* AsModel() override { return this; }
    std::int32_t ShareParam() const override { return modelGroup; }
    // Releases the built model and its render model, then the common destruction.
    void Destroy(std::uint32_t deleteFlag) override;

    std::int32_t modelIndex = -1;
    std::int32_t modelHeapId = 7;
    std::int32_t modelGroup = 0;
    void* renderModel = nullptr;
    const char* textureFolder = nullptr;
    const char* commonTextureFolder = nullptr;
    std::uint32_t modelFlags = 0;
};

// Allocates, constructs and enqueues a model request; null when the allocation fails.
ModelRequest* ModelRequest_Create(const char* path, const char* textureFolder, const char* commonTextureFolder,
                                  std::uint32_t modelFlags);
