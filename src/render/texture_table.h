// The texture table: 16384 slots of texture records with their in-use bytes, the name registry
// through which records are shared by name and group, the per-texture sampler settings (filter
// preset, address modes, level-of-detail bias, border colour), the vertex texture stages, and the
// release and re-creation of device textures around a device reset.
//
//   std::int32_t slot = TextureTable_ReserveSlot();        // the highest free slot, or -1
//   ... create a record in it (texture_record.h) ...
//   TextureSlot_SetFilterPreset(3, slot);                  // trilinear
//   TextureSlot_SetAddressModes(slot, 0, 0, 0);            // clamp
//   NameKey key;  NameKey_FromString("gauge", &key);
//   std::int32_t same = Texture_FindByNameAddRef(key, 0);  // slot with one more reference, or -1
//
// Address-table indexes: 0 clamp, 1 wrap, 2 border. Name groups: 0 to kTextureNameGroups - 1.
// Thread contract: slots, counts and names change under the graphics lock; the sampler setters and
// the vertex texture binding run on the drawing thread.
#pragma once

#include "core/name_key.h"
#include "core/result.h"
#include "render/texture_record.h"

#include <cstdint>

inline constexpr std::uint32_t kTextureNameGroups = 8;
inline constexpr std::uint32_t kTextureNameBuckets = 4096;

// ---- slots ----

// The highest slot whose in-use byte is 0, marked in use; -1 when all are used.
std::int32_t TextureTable_ReserveSlot();
// Marks a given slot in use (false outside 0..0x3FFF).
bool TextureTable_MarkSlot(std::int32_t slot);
void TextureTable_FreeSlot(std::int32_t slot);
bool TextureTable_SlotUsed(std::int32_t slot);
// The record of a slot (null when empty or out of range); no reference added.
TextureRecord* TextureSlot_Record(std::int32_t slot);
void TextureTable_Store(std::int32_t slot, TextureRecord* record);
// The texture object of a slot's record, or null.
const TextureObject* TextureSlot_Object(std::int32_t slot);
// The next-free-slot hint of start-up (26 once the default textures exist).
extern std::int32_t TextureTable_NextFreeHint;
// Creation flags of each name group (passed with 0x40000000 added).
std::uint32_t TextureGroup_CreationFlags(std::uint32_t group);
void TextureGroup_SetCreationFlags(std::uint32_t group, std::uint32_t flags);
void TextureGroup_SetFlag25();

std::int32_t TextureRecord_AddRef(TextureRecord* record);
std::int32_t TextureSlot_AddRef(std::int32_t slot);
bool TextureSlot_IsValid(std::int32_t slot);
std::uint32_t TextureSlot_Width(std::int32_t slot);
std::uint32_t TextureSlot_Height(std::int32_t slot);

// ---- names ----

// 0, or E_FAIL for an invalid slot or a record already named. Links under group 0.
HRESULT TextureSlot_SetName(std::int32_t slot, const char* text);
std::int32_t Texture_FindByName(const NameKey& key, std::uint32_t group);
std::int32_t Texture_FindByNameAddRef(const NameKey& key, std::uint32_t group);
// The name registry: records by key within a group (false for a group out of range).
bool TextureNameRegistry_Link(TextureRecord* record, const NameKey& key, std::uint32_t group);
void TextureNameRegistry_Unlink(TextureRecord* record);
TextureRecord* TextureNameRegistry_Find(const NameKey& key, std::uint32_t group);

// ---- sampler settings ----

// Filter presets: rows {magnification, minification, mip}.
inline constexpr int kFilterPresets = 6;
struct FilterPreset
{
    std::uint8_t magnification;
    std::uint8_t minification;
    std::uint8_t mip;
};
const FilterPreset& FilterPreset_Get(int preset);
// D3DTADDRESS_* of an address-table index (0 clamp, 1 wrap, 2 border).
std::uint32_t AddressTable_Mode(std::int32_t index);

// -1 for V or W takes the U index.
void RenderState_SetTriple(std::int32_t u, TextureRecord* record, std::int32_t v, std::int32_t w);
void TextureSlot_SetAddressModes(std::int32_t slot, std::int32_t u, std::int32_t v, std::int32_t w);
void TextureRecord_SetFilterPreset(int preset, TextureRecord* record);
void TextureSlot_SetFilterPreset(int preset, std::int32_t slot);
// The colour's bytes in memory are R, G, B, A.
void Sampler_SetBorderColorRgba(std::uint32_t rgba, std::uint32_t stage);
// Returns the previous bias of the stage.
float Sampler_SetMipLodBias(std::uint32_t stage, float bias);
void VertexTexture_Bind(std::int32_t slot, std::uint32_t vertexStage);
// Binds a slot's texture to a pixel stage with a filter preset and address modes (slot -1: unbinds).
void Device_BindSamplerTexture(int filterPreset, std::int32_t slot, std::uint32_t stage, std::int32_t u, std::int32_t v,
                               std::int32_t w);

struct TextureLockInfo
{
    void* bits;
    std::int32_t width;
    std::int32_t height;
    std::int32_t pitch;
};
HRESULT TextureSlot_Lock(std::int32_t slot, TextureLockInfo* info);
void TextureSlot_Unlock(std::int32_t slot);
HRESULT TextureSlot_FillFromDesc(std::int32_t slot, const TextureDesc* desc);

HRESULT TextureRecord_CreateBlank(TextureRecord* record, std::int32_t id, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t format, std::uint32_t levels, const void* pixels, std::uint32_t flags);

// ---- device reset ----

// What a render texture's surface was, kept across a reset.
struct SavedSurfaceDesc
{
    IDirect3DSurface9* surface;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t format;
    std::uint32_t multisample;
};
// 1 when the record's device objects were released (flag bit 0 or 1), else 0.
int TextureRecord_ReleaseForReset(TextureRecord* record, SavedSurfaceDesc* saved);
HRESULT TextureRecord_Recreate(TextureRecord* record, const SavedSurfaceDesc* saved);
// Steps b and d of the lost-device reset over the whole table: every record whose device objects
// must go before a reset (render and depth targets), and their re-creation afterwards.
void TextureTable_ReleaseForReset();
void TextureTable_RecreateAfterReset();
