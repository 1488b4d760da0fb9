#include "render/texture_table.h"

#include "core/diagnostics.h"
#include "host/d3d9/d3d9.h"
#include "render/device/depth_stencil.h"
#include "render/device/device.h"
#include "render/device/graphics_lock.h"
#include "render/device/render_target_set.h"
#include "render/texture_desc.h"
#include "render/texture_format.h"

#include <bit>
#include <cstring>
#include <vector>

std::int32_t TextureTable_NextFreeHint = 0;

namespace
{

TextureRecord* g_slots[kTextureSlotCount];
std::uint8_t g_slotUsed[kTextureSlotCount];
std::uint32_t g_groupFlags[kTextureNameGroups];
TextureRecord* g_nameBuckets[kTextureNameGroups][kTextureNameBuckets];

constexpr FilterPreset kFilterPresetTable[kFilterPresets] = {
    {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE},    {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE},
    {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT}, {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
    {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT},   {D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTEXF_POINT},
};

constexpr std::uint32_t kAddressTable[3] = {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, D3DTADDRESS_BORDER};

bool SlotInRange(std::int32_t slot)
{
    return slot >= 0 && slot <= kTextureSlotMax;
}

std::uint32_t BucketOf(const NameKey& key)
{
    return key.sum & (kTextureNameBuckets - 1);
}

} // namespace

std::int32_t TextureTable_ReserveSlot()
{
    GraphicsLockScope lock;
    for (std::int32_t slot = kTextureSlotMax; slot >= 0; --slot)
        if (g_slotUsed[slot] == 0)
        {
            g_slotUsed[slot] = 1;
            return slot;
        }
    Diag_Print("texture table: every slot is in use\n");
    return -1;
}

bool TextureTable_MarkSlot(std::int32_t slot)
{
    if (!SlotInRange(slot))
        return false;
    GraphicsLockScope lock;
    g_slotUsed[slot] = 1;
    return true;
}

void TextureTable_FreeSlot(std::int32_t slot)
{
    if (!SlotInRange(slot))
        return;
    GraphicsLockScope lock;
    g_slotUsed[slot] = 0;
}

bool TextureTable_SlotUsed(std::int32_t slot)
{
    return SlotInRange(slot) && g_slotUsed[slot] != 0;
}

TextureRecord* TextureSlot_Record(std::int32_t slot)
{
    return SlotInRange(slot) ? g_slots[slot] : nullptr;
}

void TextureTable_Store(std::int32_t slot, TextureRecord* record)
{
    if (!SlotInRange(slot))
        return;
    GraphicsLockScope lock;
    g_slots[slot] = record;
    g_slotUsed[slot] = record != nullptr ? 1 : g_slotUsed[slot];
}

const TextureObject* TextureSlot_Object(std::int32_t slot)
{
    TextureRecord* record = TextureSlot_Record(slot);
    return record != nullptr ? record->textureInUse : nullptr;
}

std::uint32_t TextureGroup_CreationFlags(std::uint32_t group)
{
    return group < kTextureNameGroups ? g_groupFlags[group] : 0;
}

void TextureGroup_SetCreationFlags(std::uint32_t group, std::uint32_t flags)
{
    if (group < kTextureNameGroups)
        g_groupFlags[group] = flags;
}

void TextureGroup_SetFlag25()
{
    g_groupFlags[0] |= 0x2000000u;
}

std::int32_t TextureRecord_AddRef(TextureRecord* record)
{
    if (record == nullptr)
        return 0;
    GraphicsLockScope lock;
    if ((record->flags & kTextureRecordDepthTarget) && record->depthStencil != nullptr)
        ++record->depthStencil->refCount;
    return ++record->refCount;
}

std::int32_t TextureSlot_AddRef(std::int32_t slot)
{
    GraphicsLockScope lock;
    return TextureRecord_AddRef(TextureSlot_Record(slot));
}

bool TextureSlot_IsValid(std::int32_t slot)
{
    return TextureSlot_Record(slot) != nullptr;
}

std::uint32_t TextureSlot_Width(std::int32_t slot)
{
    TextureRecord* record = TextureSlot_Record(slot);
    return record != nullptr ? record->width : 0;
}

std::uint32_t TextureSlot_Height(std::int32_t slot)
{
    TextureRecord* record = TextureSlot_Record(slot);
    return record != nullptr ? record->height : 0;
}

bool TextureNameRegistry_Link(TextureRecord* record, const NameKey& key, std::uint32_t group)
{
    if (record == nullptr || group >= kTextureNameGroups || record->name.linked != 0)
        return false;
    GraphicsLockScope lock;
    TextureRecord*& head = g_nameBuckets[group][BucketOf(key)];
    record->name.key = key;
    record->name.group = group;
    record->name.linked = 1;
    record->name.previous = nullptr;
    record->name.next = head;
    if (head != nullptr)
        head->name.previous = record;
    head = record;
    return true;
}

void TextureNameRegistry_Unlink(TextureRecord* record)
{
    if (record == nullptr || record->name.linked == 0)
        return;
    GraphicsLockScope lock;
    TextureRecord*& head = g_nameBuckets[record->name.group][BucketOf(record->name.key)];
    if (record->name.previous != nullptr)
        record->name.previous->name.next = record->name.next;
    else if (head == record)
        head = record->name.next;
    if (record->name.next != nullptr)
        record->name.next->name.previous = record->name.previous;
    std::memset(&record->name, 0, sizeof(record->name));
}

TextureRecord* TextureNameRegistry_Find(const NameKey& key, std::uint32_t group)
{
    if (group >= kTextureNameGroups)
        return nullptr;
    GraphicsLockScope lock;
    for (TextureRecord* r = g_nameBuckets[group][BucketOf(key)]; r != nullptr; r = r->name.next)
        if (NameKey_Equal(r->name.key, key))
            return r;
    return nullptr;
}

HRESULT TextureSlot_SetName(std::int32_t slot, const char* text)
{
    GraphicsLockScope lock;
    TextureRecord* record = TextureSlot_Record(slot);
    if (record == nullptr || text == nullptr || record->name.linked != 0)
        return E_FAIL;
    NameKey key;
    NameKey_FromString(text, &key);
    return TextureNameRegistry_Link(record, key, 0) ? S_OK : E_FAIL;
}

std::int32_t Texture_FindByName(const NameKey& key, std::uint32_t group)
{
    GraphicsLockScope lock;
    TextureRecord* record = TextureNameRegistry_Find(key, group);
    if (record == nullptr || record->stageBindingId == kNoStageBindingId)
        return -1;
    return record->stageBindingId;
}

std::int32_t Texture_FindByNameAddRef(const NameKey& key, std::uint32_t group)
{
    GraphicsLockScope lock;
    const std::int32_t slot = Texture_FindByName(key, group);
    if (slot >= 0)
        TextureSlot_AddRef(slot);
    return slot;
}

const FilterPreset& FilterPreset_Get(int preset)
{
    return kFilterPresetTable[preset >= 0 && preset < kFilterPresets ? preset : 1];
}

std::uint32_t AddressTable_Mode(std::int32_t index)
{
    return kAddressTable[index >= 0 && index < 3 ? index : 1];
}

void RenderState_SetTriple(std::int32_t u, TextureRecord* record, std::int32_t v, std::int32_t w)
{
    if (record == nullptr)
        return;
    if (v == -1)
        v = u;
    if (w == -1)
        w = u;
    SamplerDesc_SetAddress(&record->texture.sampler, AddressTable_Mode(u), AddressTable_Mode(v), AddressTable_Mode(w));
}

void TextureSlot_SetAddressModes(std::int32_t slot, std::int32_t u, std::int32_t v, std::int32_t w)
{
    RenderState_SetTriple(u, TextureSlot_Record(slot), v, w);
}

void TextureRecord_SetFilterPreset(int preset, TextureRecord* record)
{
    if (record == nullptr)
        return;
    const FilterPreset& p = FilterPreset_Get(preset);
    SamplerDesc_SetFilters(&record->texture.sampler, p.magnification, p.minification, p.mip);
}

void TextureSlot_SetFilterPreset(int preset, std::int32_t slot)
{
    TextureRecord_SetFilterPreset(preset, TextureSlot_Record(slot));
}

void Sampler_SetBorderColorRgba(std::uint32_t rgba, std::uint32_t stage)
{
    if (stage >= kSamplerStages)
        return;
    // Bytes R, G, B, A in memory: byte-swap to A, B, G, R and rotate to A, R, G, B.
    const std::uint32_t swapped = __builtin_bswap32(rgba);
    const std::uint32_t argb = (swapped >> 8) | (swapped << 24);
    SamplerCache_SetBorderColor(argb, stage);
}

float Sampler_SetMipLodBias(std::uint32_t stage, float bias)
{
    if (stage >= kSamplerStages)
        return 0.0f;
    SamplerShadow& shadow = SamplerShadow_Get(stage);
    const float previous = shadow.lodBias;
    shadow.lodBias = bias;
    const auto bits = std::bit_cast<std::uint32_t>(bias);
    const auto high = static_cast<std::uint16_t>(bits >> 16);
    if (high != shadow.lodBiasHigh)
    {
        shadow.lodBiasHigh = high;
        SamplerState_Set(D3DSAMP_MIPMAPLODBIAS, stage, bits & 0xFFFF0000u);
    }
    return previous;
}

void VertexTexture_Bind(std::int32_t slot, std::uint32_t vertexStage)
{
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr || vertexStage >= kVertexStages || slot == VertexStageSlot[vertexStage])
        return;
    TextureRecord* record = TextureSlot_Record(slot);
    if (record == nullptr)
        return;
    const std::uint32_t sampler = D3DVERTEXTEXTURESAMPLER0 + vertexStage;
    if (slot == 0)
    {
        if (VertexStageSlot[vertexStage] != -1)
            device->SetTexture(sampler, nullptr);
        VertexStageSlot[vertexStage] = -1;
        VertexStageBoundId[vertexStage] = -1;
        return;
    }
    const SamplerDesc& d = record->texture.sampler;
    device->SetSamplerState(sampler, D3DSAMP_MIPMAPLODBIAS,
                            static_cast<std::uint32_t>(static_cast<std::uint16_t>(d.lodBias)) << 16);
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, d.addressU);
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSV, d.addressV);
    device->SetTexture(sampler, record->texture.texture);
    VertexStageSlot[vertexStage] = slot;
    VertexStageBoundId[vertexStage] = record->stageBindingId;
}

void Device_BindSamplerTexture(int filterPreset, std::int32_t slot, std::uint32_t stage, std::int32_t u, std::int32_t v,
                               std::int32_t w)
{
    if (stage >= kSamplerStages)
        return;
    TextureRecord* record = TextureSlot_Record(slot);
    if (record == nullptr || record->textureInUse == nullptr)
    {
        if (IDirect3DDevice9* device = Device_Get())
            device->SetTexture(stage, nullptr);
        PixelStageBoundId[stage] = -1;
        return;
    }
    TextureRecord_SetFilterPreset(filterPreset, record);
    RenderState_SetTriple(u, record, v, w);
    RenderState_SetIndexed(record->textureInUse, stage, kPixelSamplerCode);
    PixelStageBoundId[stage] = record->stageBindingId;
}

HRESULT TextureSlot_Lock(std::int32_t slot, TextureLockInfo* info)
{
    TextureRecord* record = TextureSlot_Record(slot);
    if (record == nullptr || info == nullptr || record->textureInUse == nullptr)
        return E_FAIL;
    info->bits = Texture_LockLevel0(record->textureInUse, 0, &info->width, &info->height, &info->pitch);
    return info->bits != nullptr ? S_OK : E_FAIL;
}

void TextureSlot_Unlock(std::int32_t slot)
{
    TextureRecord* record = TextureSlot_Record(slot);
    if (record != nullptr && record->textureInUse != nullptr)
        Texture_UnlockLevel0(record->textureInUse);
}

HRESULT TextureSlot_FillFromDesc(std::int32_t slot, const TextureDesc* desc)
{
    TextureRecord* record = TextureSlot_Record(slot);
    if (record == nullptr)
        return E_FAIL;
    return Texture_CreateFromDesc(desc, record);
}

namespace
{
// The usage a blank texture is created with: depth and render targets in the default pool, every
// other texture managed.
std::uint32_t BlankUsage(std::uint32_t format, std::uint32_t flags)
{
    if (format == kFormatCodeD24X8 || format == kFormatCodeD24S8 || (flags & kTextureUsageRenderTarget))
        return flags & ~0x3000000u;
    return flags | 0x3000000u;
}
} // namespace

HRESULT TextureRecord_CreateBlank(TextureRecord* record, std::int32_t id, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t format, std::uint32_t levels, const void* pixels, std::uint32_t flags)
{
    if (format == kFormatCodeD24X8)
        format = kFormatCodeD24S8;
    HRESULT hr = Texture_Create2D(&record->texture, pixels, width, height, levels, format, BlankUsage(format, flags));
    if (FAILED(hr))
    {
        Texture_Destroy(&record->texture);
        return hr;
    }
    if (flags & kTextureUsageRenderTarget)
        record->flags |= kTextureRecordRenderTexture;
    record->width = static_cast<std::uint16_t>(width);
    record->height = static_cast<std::uint16_t>(height);
    record->depth = 0;
    record->kind = kTextureKind2D;
    record->usage = flags;
    record->textureInUse = &record->texture;
    record->format = format;
    record->mipCount = static_cast<std::uint8_t>(record->texture.levelCount);
    record->stageBindingId = static_cast<std::uint16_t>(id);
    if (record->texture.levelCount <= 1)
        SamplerDesc_SetFilters(&record->texture.sampler, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE);
    else
        SamplerDesc_SetFilters(&record->texture.sampler, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
    TextureRecord_ComputeSize(record);
    return hr;
}

int TextureRecord_ReleaseForReset(TextureRecord* record, SavedSurfaceDesc* saved)
{
    if (record == nullptr || (record->flags & (kTextureRecordDepthTarget | kTextureRecordRenderTexture)) == 0)
        return 0;
    if (saved != nullptr)
        *saved = {};
    if (record->flags & kTextureRecordRenderTexture)
    {
        if (record->targetSet != nullptr)
            RenderTargetSet_ReleaseSurfaces(record->targetSet);
        if (record->renderSurface != nullptr && record->renderSurface->surface != nullptr)
        {
            if (saved != nullptr)
                *saved = {record->renderSurface->surface, record->renderSurface->width, record->renderSurface->height,
                          record->renderSurface->format, (record->renderSurface->flags >> 20) & 7};
            Surface_Release(record->renderSurface);
        }
    }
    // A depth target's depth-stencil object holds views of the texture and a colour target of its
    // own; they must go too before the device can be reset.
    if ((record->flags & kTextureRecordDepthTarget) && record->depthStencil != nullptr)
        DepthStencil_ReleaseDeviceObjects(record->depthStencil);
    // The sampler settings stay with the record for the re-creation.
    const SamplerDesc sampler = record->texture.sampler;
    Texture_Destroy(&record->texture);
    record->texture.sampler = sampler;
    record->textureInUse = nullptr;
    return 1;
}

HRESULT TextureRecord_Recreate(TextureRecord* record, const SavedSurfaceDesc* saved)
{
    if (record == nullptr)
        return E_INVALIDARG;
    const SamplerDesc sampler = record->texture.sampler;
    HRESULT hr = S_OK;
    if (record->kind == kTextureKind2D)
    {
        std::uint32_t width = record->width;
        std::uint32_t height = record->height;
        if (record->flags & (kTextureRecordDoubleWidth | kTextureRecordDoubleBoth))
            width *= 2;
        if (record->flags & kTextureRecordDoubleBoth)
            height *= 2;
        hr = Texture_Create2D(&record->texture, nullptr, width, height, record->mipCount, record->format,
                              BlankUsage(record->format, record->usage));
        if (SUCCEEDED(hr) && (record->flags & kTextureRecordRenderTexture) && saved != nullptr &&
            saved->surface != nullptr && record->renderSurface != nullptr)
            hr = ColorSurface_Create(
                {saved->width, saved->height, saved->format, SurfaceFlags_Multisample(saved->multisample)},
                record->renderSurface);
    }
    else if (record->kind == kTextureKindCube)
        hr = Texture_CreateCube(&record->texture, record->width, record->width, record->mipCount, record->format,
                                record->usage);
    else
        return S_OK; // volumes are left as they are
    if (record->texture.texture == nullptr)
    {
        Diag_Print("texture table: slot %u could not be re-created after the reset (0x%08X)\n", record->stageBindingId,
                   static_cast<unsigned>(hr));
        return FAILED(hr) ? hr : E_FAIL;
    }
    record->texture.sampler = sampler;
    record->textureInUse = &record->texture;
    if (record->targetSet != nullptr)
    {
        const HRESULT rebuilt = RenderTargetSet_Rebuild(record->targetSet, record);
        if (FAILED(rebuilt))
            hr = rebuilt;
    }
    if ((record->flags & kTextureRecordDepthTarget) && record->depthStencil != nullptr)
    {
        const HRESULT made = DepthStencil_RecreateDeviceObjects(record->depthStencil);
        if (FAILED(made))
            hr = made;
    }
    return hr;
}

namespace
{
struct ResetEntry
{
    TextureRecord* record;
    SavedSurfaceDesc saved;
};
std::vector<ResetEntry> g_resetEntries;
} // namespace

void TextureTable_ReleaseForReset()
{
    GraphicsLockScope lock;
    g_resetEntries.clear();
    for (std::int32_t slot = 0; slot < kTextureSlotCount; ++slot)
    {
        TextureRecord* record = g_slots[slot];
        if (record == nullptr)
            continue;
        ResetEntry entry{record, {}};
        if (TextureRecord_ReleaseForReset(record, &entry.saved) != 0)
            g_resetEntries.push_back(entry);
    }
}

void TextureTable_RecreateAfterReset()
{
    GraphicsLockScope lock;
    for (ResetEntry& entry : g_resetEntries)
        TextureRecord_Recreate(entry.record, &entry.saved);
    g_resetEntries.clear();
    g_resetEntries.shrink_to_fit();
}
