// Texture objects: the graphics layer's owner of one Direct3D texture (2D, volume or cube) with the
// size, format and usage it was created with, the sampler description that goes with it when it is
// bound, and its node in the device-object tracking list.
//
//   TextureObject tex{};                                        // zero means empty
//   Texture_Create2D(&tex, pixels, 256, 64, 0, 0x200015, kTextureUsagePoolManaged);   // 9 levels
//   int w, h, pitch;
//   if (void* bits = Texture_LockLevel0(&tex, 0, &w, &h, &pitch)) { ...; Texture_UnlockLevel0(&tex); }
//   Texture_Destroy(&tex);                                      // unbinds it from every stage first
//
// Format word (TextureFormatCode): bits 0-7 the Direct3D format, or with bit 24 the digit of "DXTn";
// bits 20-23 log2 of the bytes per texel (per 4 x 4 block when compressed); bit 25 depth-stencil.
// Usage word: bit 8 render target, bit 9 automatic mip generation, bits 24-25 the pool (2 system
// memory, 3 managed, else default), bit 15 refused, bits 16 and 17 volume and cube (set by the
// create functions).
// Thread contract: created on the main thread or the mesh loader thread (the device is
// multithreaded then); the object carries no lock, its owner serialises access.
#pragma once

#include "core/result.h"
#include "host/d3d9/d3d9_types.h"
#include "render/device/device_object_list.h"
#include "render/device/render_state_cache.h"

#include <cstdint>

struct TextureObject
{
    IDirect3DBaseTexture9* texture; // null when empty
    std::uint32_t width;            // cube: edge length
    std::uint32_t height;
    std::uint32_t format; // TextureFormatCode
    std::uint32_t usage;
    DeviceObjectNode* trackingNode; // kind 3 (2D), 4 (volume) or 5 (cube)
    SamplerDesc sampler;
    std::uint32_t depth;      // volumes; 0 for 2D and cube
    std::uint32_t levelCount; // levels created
};

// Format word bits.
inline constexpr std::uint32_t kFormatBlockCompressed = 1u << 24;
inline constexpr std::uint32_t kFormatDepth = 1u << 25;
inline constexpr std::uint32_t kFormatBackBuffer = 0xFFFFFFFFu; // -1 in a create call
inline constexpr std::uint32_t kFormatA8R8G8B8 = 0x200015;
inline constexpr std::uint32_t FormatWord_ByteShift(std::uint32_t format)
{
    return (format >> 20) & 0xF;
}

// Usage word bits.
inline constexpr std::uint32_t kTextureUsageRenderTarget = 1u << 8;
inline constexpr std::uint32_t kTextureUsageAutoGenMips = 1u << 9;
inline constexpr std::uint32_t kTextureUsageRefused = 1u << 15;
inline constexpr std::uint32_t kTextureUsageVolume = 1u << 16;
inline constexpr std::uint32_t kTextureUsageCube = 1u << 17;
inline constexpr std::uint32_t kTextureUsagePoolShift = 24;
inline constexpr std::uint32_t kTextureUsagePoolSystem = 2u << 24;
inline constexpr std::uint32_t kTextureUsagePoolManaged = 3u << 24;

// The sampler description of a new object: linear magnification, point minification with linear
// mips, no bias, wrap, wrap, clamp.
inline constexpr SamplerDesc kDefaultSamplerDesc = {2, 0x21, 0, 1, 1, 3, 0};

// The Direct3D format of a format word (FourCC "DXTn" for compressed words).
D3DFORMAT TextureFormat_D3DFormat(std::uint32_t format);
// The level count the create functions use for a requested count.
std::uint32_t Texture_LevelCount(std::uint32_t requested, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t depth);
// Bytes of one row and number of rows of a level (whole blocks when compressed).
std::uint32_t Texture_RowBytes(std::uint32_t format, std::uint32_t width);
std::uint32_t Texture_RowCount(std::uint32_t format, std::uint32_t height);

HRESULT Texture_Create2D(TextureObject* object, const void* pixels, std::uint32_t width, std::uint32_t height,
                         std::uint32_t levels, std::uint32_t format, std::uint32_t usage);
HRESULT Texture_CreateVolume(TextureObject* object, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                             std::uint32_t levels, std::uint32_t format, std::uint32_t usage);
HRESULT Texture_CreateCube(TextureObject* object, std::uint32_t edge, std::uint32_t edgeAgain, std::uint32_t levels,
                           std::uint32_t format, std::uint32_t usage);
// Fills all levels (1 under automatic mip generation) from pixel data laid out level after level;
// the data must hold every level it fills (Texture_UploadSize).
HRESULT Texture_Upload(const void* pixels, TextureObject* object);
// Bytes Texture_Upload reads for the object.
std::uint64_t Texture_UploadSize(const TextureObject* object);

// Level 0 of a 2D texture; outputs at least 1; null outputs are skipped. Null when it cannot lock.
void* Texture_LockLevel0(TextureObject* object, std::uint32_t flags, std::int32_t* width, std::int32_t* height,
                         std::int32_t* pitch);
void Texture_UnlockLevel0(TextureObject* object);

// The surface of a 2D level or of a cube face's top level, without a reference of its own (the
// texture keeps it alive); null when absent.
IDirect3DSurface9* Texture_GetLevelSurface(const TextureObject* object, std::uint32_t level, std::uint32_t* width,
                                           std::uint32_t* height);
IDirect3DSurface9* Texture_GetCubeFaceSurface(const TextureObject* object, std::uint32_t face, std::uint32_t* width,
                                              std::uint32_t* height);

// Clears every pixel stage 0-15 whose bound texture is this one.
void Texture_UnbindFromStages(TextureObject* object);
// Unbinds, unlinks the tracking node, releases the texture until no reference remains, zeroes the
// object. An empty object is harmless.
void Texture_Destroy(TextureObject* object);
void Texture_DestroyVolume(TextureObject* object);
void Texture_DestroyCube(TextureObject* object);
void Texture_ClearLodBias(TextureObject* object);
