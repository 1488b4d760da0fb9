// The plain request kinds of the render and 2D layers: textures addressed by a key, and 2D layouts.
//
//   FileRequest* t = FileRequest_CreateWithKeyAndEnqueue("ui/tex/logo.dds", 2, kHeapCurrentAtCreation, nullptr);
//   ... once done: static_cast<TextureRequest*>(t)->textureHandle (-1 when no slot was made)
//   LayoutRequest* l = LayoutRequest_Create("ui/layout/title.srb", menu);
//
// The texture slot is made by the render layer's texture table, the layout by the 2D layout system,
// both reached through ResourceServiceHooks.
// Thread contract: parses run on the loader's thread without its lock.
#pragma once

#include "resource/file_request.h"

#include <cstdint>

inline constexpr int kTextureNameMaxChars = 30;

class TextureRequest : public KeyedFileRequest
{
public:
    std::int32_t ShareParam() const override { return param; }
    // TextureSlot from the DDS image under the key's name (param as the name group); always 0.
    HRESULT Parse(void* image, std::uint32_t size) override;
    // Releases the texture slot, then the common destruction.
    void Destroy(std::uint32_t deleteFlag) override;

    std::int32_t textureHandle = -1;
    std::int32_t textureHeapId = 0;
    std::int32_t param = 0;
};

// Image heap TEMP with AllocHigh, flag Texture; the key copied from `key`, or built from the file's
// base name (A-Z folded, two-byte characters kept, 30 characters at most).
void TextureRequest_Init(const NameKey* key, TextureRequest* request, const char* path, std::int32_t param,
                         std::int32_t heapId);
TextureRequest* FileRequest_CreateWithKeyAndEnqueue(const char* path, std::int32_t param, std::int32_t heapId,
                                                    const NameKey* key);

class LayoutRequest : public FileRequest
{
public:
    LayoutRequest(const char* path, void* user);
    // The image, the path without its extension and the user go to the 2D layout system.
    HRESULT Parse(void* image, std::uint32_t size) override;

    void* user = nullptr;
};

// Image heap 2D with AllocHigh, priority 0x3FFF, enqueued.
LayoutRequest* LayoutRequest_Create(const char* path, void* user);
