// Texture resource records and their slots: every texture the game uses by handle lives in a
// record that occupies one slot of the texture slot table (16384 slots); the slot number (0 to
// 0x3FFF) is the texture handle. Records are made as render textures, as blank or pixel-filled
// textures, from a parsed DDS description, from DDS data in memory or from a texture file, shared by
// name, counted and torn down here.
//
//   int white = TextureSlot_CreateWithPixels(-1, 0, 1, 1, kFormatA8R8G8B8, &pixel);   // a new slot
//   int icon = TextureSlot_CreateFromDdsPatched("2d/2d_pause_top.dds", image, size, 0);
//   int again = TextureSlot_CreateFromDdsPatched("2D_PAUSE_TOP", image, size, 0);    // same slot, count 2
//   RenderResource_Release(icon);
//   RenderResource_Release(again);                                                  // torn down
//
// Slots 0 to 25 are the default textures of device start-up; slot 0 is the white texture bound where
// no texture is meant. Handles above 0x3FFF (and -1) are ignored by the release functions.
// Thread contract: slot operations take the graphics lock (graphics_lock.h), so the mesh loader
// thread may create records while the main thread draws; texture patches run before the lock.
#pragma once

#include "core/name_key.h"
#include "core/result.h"
#include "render/device/texture_object.h"
#include "render/surface_wrapper.h"

#include <cstdint>

struct RenderTargetSet;
struct DepthStencil;
struct TextureRecord;
struct TextureDesc;

// Record kinds.
inline constexpr std::uint8_t kTextureKindNone = 255;
inline constexpr std::uint8_t kTextureKind2D = 0;
inline constexpr std::uint8_t kTextureKindCube = 1;
inline constexpr std::uint8_t kTextureKindVolume = 2;

// Record flags.
inline constexpr std::uint32_t kTextureRecordDepthTarget = 1u << 0;   // carries its depth-stencil object
inline constexpr std::uint32_t kTextureRecordRenderTexture = 1u << 1; // owns a render-target set
inline constexpr std::uint32_t kTextureRecordDoubleWidth = 1u << 8;   // 2-sample render texture
inline constexpr std::uint32_t kTextureRecordDoubleBoth = 1u << 9;    // 4-sample render texture

// Render-texture creation flags.
inline constexpr std::uint32_t kRenderTextureTwoSamples = 0x100;
inline constexpr std::uint32_t kRenderTextureFourSamples = 0x200;

inline constexpr std::int32_t kTextureSlotCount = 16384;
inline constexpr std::int32_t kTextureSlotMax = 0x3FFF;
inline constexpr std::uint16_t kNoStageBindingId = 0xFFFF;

// Link of a record in the texture name registry.
struct TextureNameNode
{
    TextureRecord* previous;
    TextureRecord* next;
    std::uint32_t linked; // nonzero while linked
    std::uint32_t group;
    NameKey key;
};

struct TextureRecord
{
    std::int32_t refCount;
    std::uint8_t kind;
    std::uint8_t mipCount;
    std::uint16_t reserved;
    std::uint32_t flags;
    std::uint32_t format; // TextureFormatCode
    std::uint16_t width;  // as asked
    std::uint16_t height;
    std::uint16_t depth;
    std::uint16_t stageBindingId; // the record's slot, kNoStageBindingId when none
    TextureObject* textureInUse;  // &texture once a texture exists
    RenderTargetSet* targetSet;   // flag bit 1
    DepthStencil* depthStencil;   // flag bit 0
    SurfaceWrapper* renderSurface;
    std::uint32_t usage;
    TextureObject texture;
    TextureNameNode name;
    std::uint32_t byteSize;
};

// Live records (constructed and not yet torn down).
std::int32_t TextureRecord_LiveCount();

void TextureRecord_Construct(TextureRecord* record);
HRESULT TextureRecord_InitRenderTexture(std::uint32_t format, TextureRecord* record, std::int32_t slot,
                                        std::uint32_t width, std::uint32_t height, std::uint32_t flags);
// Drops one reference (and one of a depth target's depth-stencil object); at zero tears the record
// down and frees it. Returns the remaining count.
std::int32_t TextureRecord_Release(TextureRecord* record);
void TextureRecord_Teardown(TextureRecord* record);

// Record creation in the five forms: allocated, constructed and initialised; null on failure (the
// half-made record released).
TextureRecord* TextureRecord_NewRenderTexture(std::int32_t slot, std::uint32_t width, std::uint32_t height,
                                              std::uint32_t format, std::uint32_t flags);
TextureRecord* TextureRecord_NewBlank(std::int32_t slot, std::uint32_t width, std::uint32_t height,
                                      std::uint32_t format, std::uint32_t levels, const void* pixels,
                                      std::uint32_t usage);
TextureRecord* TextureRecord_NewFromDesc(std::int32_t slot, TextureDesc* desc, const NameKey* key, std::uint32_t group);
TextureRecord* TextureRecord_NewFromDds(std::int32_t slot, std::uint8_t* data, std::uint32_t size, const NameKey* key,
                                        std::uint32_t group);
TextureRecord* TextureRecord_NewFromFile(std::int32_t slot, const char* path, const NameKey* key, std::uint32_t group);

// ---- slot operations (the creations return the slot, or -1) ----

// Slot -1 reserves one; format -1 means 0x200015.
std::int32_t TextureSlot_CreateRenderTarget(std::int32_t slot, std::uint32_t format, std::uint32_t width,
                                            std::uint32_t height, DepthStencil* depthStencil, std::uint32_t flags);
std::int32_t TextureSlot_CreateTexture(std::int32_t slot, std::uint32_t levels, std::uint32_t width,
                                       std::uint32_t height, DepthStencil* depthStencil, std::uint32_t format,
                                       std::uint32_t flags);
// `pixels` must hold one level (width x height texels of the format), or be null.
std::int32_t TextureSlot_CreateWithPixels(std::int32_t slot, std::uint32_t usage, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t format, const void* pixels);
// A D24S8 depth texture with its depth-stencil object in the given slot.
std::int32_t TextureSlot_CreateDepthTarget(std::uint32_t width, std::uint32_t height, std::int32_t slot);
// Find-or-create by the base name of `path` in `group`. A record made from a description holds an
// empty texture of its size and format until Texture_CreateFromDesc fills it.
std::int32_t TextureSlot_CreateFromDescByName(const char* path, TextureDesc* desc, std::uint32_t group);
std::int32_t TextureSlot_CreateFromFileByName(const char* path, std::uint32_t group);
// The image may be replaced by a button-icon patch first (texture_patch.h); the data must be
// writable (the DDS magic is rewritten).
std::int32_t TextureSlot_CreateFromDdsPatched(const char* name, std::uint8_t* image, std::uint32_t size,
                                              std::uint32_t group);

void RenderResource_Release(std::int32_t handle);
// Also unbinds the record's stage id everywhere and releases its texture at the last reference.
std::int32_t TextureSlot_ReleaseFull(std::int32_t handle);

// Shutdown: tears down every record still in a slot, whatever its count.
void TextureTable_DestroyAll();

// The option byte that makes depth targets readable (usage word 1 while set); its user sets it
// around TextureSlot_CreateDepthTarget.
extern std::uint8_t DepthTargetOptionByte;

// ---- sampler description helpers ----

void SamplerDesc_SetFilters(SamplerDesc* desc, std::uint32_t magnification, std::uint32_t minification,
                            std::uint32_t mip);
void SamplerDesc_SetAddress(SamplerDesc* desc, std::uint32_t u, std::uint32_t v, std::uint32_t w);
// Requests for stage 0 the states that differ from the cached ones.
void SamplerDesc_Apply(const SamplerDesc* desc);
void SamplerDesc_ApplyPointFilters();
void SamplerCache_SetBorderColor(std::uint32_t argb, std::uint32_t stage);
void SamplerCache_SetMaxAnisotropy(std::uint32_t value, std::uint32_t stage);
