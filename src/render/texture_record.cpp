#include "render/texture_record.h"

#include "core/diagnostics.h"
#include "host/d3d9/d3d9.h"
#include "platform/path_key.h"
#include "platform/platform_allocator.h"
#include "render/device/depth_stencil.h"
#include "render/device/device.h"
#include "render/device/graphics_lock.h"
#include "render/device/render_target_set.h"
#include "render/texture_desc.h"
#include "render/texture_format.h"
#include "render/texture_patch.h"
#include "render/texture_table.h"

#include <atomic>
#include <cstring>

std::uint8_t DepthTargetOptionByte = 0;

namespace
{

std::atomic<std::int32_t> g_liveRecords{0};

TextureRecord* AllocRecord()
{
    auto* record = static_cast<TextureRecord*>(
        PlatformAllocator_Get()->AllocAligned(sizeof(TextureRecord), alignof(TextureRecord)));
    if (record == nullptr)
    {
        Diag_Print("texture record: out of memory\n");
        return nullptr;
    }
    TextureRecord_Construct(record);
    return record;
}

void FreeRecord(TextureRecord* record)
{
    PlatformAllocator_Get()->FreeAligned(record);
}

// Drops a record that failed its initialisation (count 1: torn down and freed).
TextureRecord* Fail(TextureRecord* record)
{
    TextureRecord_Release(record);
    return nullptr;
}

bool UsableGroup(std::uint32_t group)
{
    if (group < kTextureNameGroups)
        return true;
    Diag_Print("texture: name group %u out of range\n", group);
    return false;
}

// Slot -1 reserves one; any other slot in range is marked in use. -1 when none can be had.
std::int32_t TakeSlot(std::int32_t slot)
{
    if (slot == -1)
        return TextureTable_ReserveSlot();
    if (!TextureTable_MarkSlot(slot))
    {
        Diag_Print("texture: slot %d out of range\n", slot);
        return -1;
    }
    return slot;
}

// The base name of a path (after the last '/', '\\' or ':', before the first '.') as a NameKey.
void KeyOfPath(const char* path, NameKey* key)
{
    char base[260];
    Path_GetPart(path != nullptr ? path : "", 0, base);
    NameKey_FromString(base, key);
}

enum class NamedForm
{
    Description,
    Dds,
    File,
};

std::int32_t CreateByName(NamedForm form, const char* text, TextureDesc* desc, std::uint8_t* image, std::uint32_t size,
                          std::uint32_t group)
{
    if (!UsableGroup(group))
        return -1;
    NameKey key;
    KeyOfPath(text, &key);
    GraphicsLockScope lock;
    const std::int32_t found = Texture_FindByName(key, group);
    if (found >= 0)
    {
        TextureSlot_AddRef(found);
        return found;
    }
    const std::int32_t slot = TextureTable_ReserveSlot();
    if (slot < 0)
        return -1;
    TextureRecord* record = nullptr;
    switch (form)
    {
    case NamedForm::Description:
        record = TextureRecord_NewFromDesc(slot, desc, &key, group);
        break;
    case NamedForm::Dds:
        record = TextureRecord_NewFromDds(slot, image, size, &key, group);
        break;
    case NamedForm::File:
        record = TextureRecord_NewFromFile(slot, text, &key, group);
        break;
    }
    if (record == nullptr)
    {
        TextureTable_FreeSlot(slot);
        return -1;
    }
    TextureTable_Store(slot, record);
    return slot;
}

// Render texture when the flags ask for samples, else a blank one-level render target.
TextureRecord* NewTargetRecord(std::int32_t slot, std::uint32_t levels, std::uint32_t width, std::uint32_t height,
                               std::uint32_t format, std::uint32_t flags)
{
    if (flags & (kRenderTextureTwoSamples | kRenderTextureFourSamples))
        return TextureRecord_NewRenderTexture(slot, width, height, format, flags);
    return TextureRecord_NewBlank(slot, width, height, format, levels, nullptr, kTextureUsageRenderTarget);
}

std::int32_t CreateTarget(std::int32_t slot, std::uint32_t levels, std::uint32_t width, std::uint32_t height,
                          DepthStencil* depthStencil, std::uint32_t format, std::uint32_t flags, bool computeSize)
{
    GraphicsLockScope lock;
    slot = TakeSlot(slot);
    if (slot < 0)
        return -1;
    TextureRecord* record = NewTargetRecord(slot, levels, width, height, format, flags);
    if (record == nullptr)
    {
        TextureTable_FreeSlot(slot);
        return -1;
    }
    if (RenderTargetSet_Create(record, depthStencil, flags) == nullptr)
    {
        TextureRecord_Release(record);
        TextureTable_FreeSlot(slot);
        return -1;
    }
    record->byteSize = 0;
    if (computeSize)
        TextureRecord_ComputeSize(record);
    TextureTable_Store(slot, record);
    return slot;
}

} // namespace

std::int32_t TextureRecord_LiveCount()
{
    return g_liveRecords.load();
}

void TextureRecord_Construct(TextureRecord* record)
{
    std::memset(record, 0, sizeof(*record));
    record->refCount = 1;
    record->kind = kTextureKindNone;
    record->stageBindingId = kNoStageBindingId;
    g_liveRecords.fetch_add(1);
}

HRESULT TextureRecord_InitRenderTexture(std::uint32_t format, TextureRecord* record, std::int32_t slot,
                                        std::uint32_t width, std::uint32_t height, std::uint32_t flags)
{
    record->flags = kTextureRecordRenderTexture;
    auto* surface = static_cast<SurfaceWrapper*>(PlatformAllocator_Get()->AllocAligned(sizeof(SurfaceWrapper), 16));
    if (surface == nullptr)
        return E_FAIL;
    std::memset(surface, 0, sizeof(*surface));
    std::uint32_t samples = 0;
    std::uint32_t texWidth = width;
    std::uint32_t texHeight = height;
    if (flags & kRenderTextureTwoSamples)
    {
        record->flags |= kTextureRecordDoubleWidth;
        samples = 2;
        texWidth *= 2;
    }
    else if (flags & kRenderTextureFourSamples)
    {
        record->flags |= kTextureRecordDoubleBoth;
        samples = 4;
        texWidth *= 2;
        texHeight *= 2;
    }
    HRESULT hr = ColorSurface_Create({width, height, format, SurfaceFlags_Multisample(samples)}, surface);
    if (SUCCEEDED(hr))
        hr = Texture_Create2D(&record->texture, nullptr, texWidth, texHeight, 1, format, kTextureUsageRenderTarget);
    if (FAILED(hr))
    {
        Surface_Release(surface);
        PlatformAllocator_Get()->FreeAligned(surface);
        Texture_Destroy(&record->texture);
        return hr;
    }
    record->renderSurface = surface;
    record->format = format;
    record->usage = kTextureUsageRenderTarget;
    record->textureInUse = &record->texture;
    record->width = static_cast<std::uint16_t>(width);
    record->height = static_cast<std::uint16_t>(height);
    record->mipCount = 1;
    record->kind = kTextureKind2D;
    record->stageBindingId = static_cast<std::uint16_t>(slot);
    record->texture.sampler.magFilter = D3DTEXF_LINEAR;
    record->texture.sampler.minMipFilter = D3DTEXF_LINEAR;
    TextureRecord_ComputeSize(record);
    return hr;
}

std::int32_t TextureRecord_Release(TextureRecord* record)
{
    if (record == nullptr)
        return 0;
    GraphicsLockScope lock;
    if ((record->flags & kTextureRecordDepthTarget) && record->depthStencil != nullptr)
        --record->depthStencil->refCount;
    const std::int32_t left = --record->refCount;
    if (left > 0)
        return left;
    TextureRecord_Teardown(record);
    FreeRecord(record);
    return 0;
}

void TextureRecord_Teardown(TextureRecord* record)
{
    GraphicsLockScope lock;
    if (record->flags & kTextureRecordRenderTexture)
    {
        if (record->targetSet != nullptr)
            RenderTargetSet_Drop(record->targetSet);
        if (record->renderSurface != nullptr)
        {
            Surface_Release(record->renderSurface);
            PlatformAllocator_Get()->FreeAligned(record->renderSurface);
        }
    }
    else if ((record->flags & kTextureRecordDepthTarget) && record->depthStencil != nullptr)
    {
        DepthStencil* depthStencil = record->depthStencil;
        record->depthStencil = nullptr;
        DepthStencil_Destroy(depthStencil);
        DepthStencil_Free(depthStencil);
    }
    record->targetSet = nullptr;
    record->depthStencil = nullptr;
    record->renderSurface = nullptr;

    const std::uint16_t id = record->stageBindingId;
    if (record->texture.texture != nullptr)
    {
        // No stage may keep sampling a texture that goes: slot 0's white texture takes its place.
        const TextureObject* white = TextureSlot_Object(0);
        const bool whiteIsThis = white == &record->texture;
        for (std::uint32_t stage = 0; stage < kSamplerStages; ++stage)
            if (PixelStageBoundId[stage] == static_cast<std::int32_t>(id) && id != 0)
            {
                PixelStageBoundId[stage] = 0;
                if (!whiteIsThis && white != nullptr)
                    RenderState_SetIndexed(white, stage, kPixelSamplerCode);
            }
        IDirect3DDevice9* device = Device_Get();
        for (std::uint32_t stage = 0; stage < kVertexStages; ++stage)
            if (VertexStageBoundId[stage] == static_cast<std::int32_t>(id) && id != 0 &&
                TextureSlot_Record(0) != nullptr)
            {
                if (device != nullptr && VertexStageBoundId[stage] != -1)
                    device->SetTexture(D3DVERTEXTEXTURESAMPLER0 + stage, nullptr);
                VertexStageBoundId[stage] = -1;
            }
        Texture_Destroy(&record->texture);
    }
    record->textureInUse = nullptr;
    if (id != kNoStageBindingId && TextureSlot_Record(id) == record)
    {
        TextureTable_Store(id, nullptr);
        TextureTable_FreeSlot(id);
    }
    g_liveRecords.fetch_sub(1);
    TextureNameRegistry_Unlink(record);
}

namespace
{
// Record creation: allocate, construct, run one initialisation; a failed one drops the record.
template <typename Init>
TextureRecord* NewRecord(Init init)
{
    TextureRecord* record = AllocRecord();
    if (record == nullptr)
        return nullptr;
    if (FAILED(init(record)))
        return Fail(record);
    return record;
}
} // namespace

TextureRecord* TextureRecord_NewRenderTexture(std::int32_t slot, std::uint32_t width, std::uint32_t height,
                                              std::uint32_t format, std::uint32_t flags)
{
    return NewRecord([&](TextureRecord* r)
                     { return TextureRecord_InitRenderTexture(format, r, slot, width, height, flags); });
}

TextureRecord* TextureRecord_NewBlank(std::int32_t slot, std::uint32_t width, std::uint32_t height,
                                      std::uint32_t format, std::uint32_t levels, const void* pixels,
                                      std::uint32_t usage)
{
    return NewRecord([&](TextureRecord* r)
                     { return TextureRecord_CreateBlank(r, slot, width, height, format, levels, pixels, usage); });
}

TextureRecord* TextureRecord_NewFromDesc(std::int32_t slot, TextureDesc* desc, const NameKey* key, std::uint32_t group)
{
    return NewRecord([&](TextureRecord* r) { return TextureRecord_CreateFromPlatform(r, slot, desc, key, group); });
}

TextureRecord* TextureRecord_NewFromDds(std::int32_t slot, std::uint8_t* data, std::uint32_t size, const NameKey* key,
                                        std::uint32_t group)
{
    return NewRecord([&](TextureRecord* r) { return TextureRecord_CreateFromDds(r, slot, data, size, key, group); });
}

TextureRecord* TextureRecord_NewFromFile(std::int32_t slot, const char* path, const NameKey* key, std::uint32_t group)
{
    return NewRecord([&](TextureRecord* r) { return TextureRecord_CreateFromFile(r, slot, path, key, group); });
}

std::int32_t TextureSlot_CreateRenderTarget(std::int32_t slot, std::uint32_t format, std::uint32_t width,
                                            std::uint32_t height, DepthStencil* depthStencil, std::uint32_t flags)
{
    if (format == 0xFFFFFFFFu)
        format = kFormatCodeA8R8G8B8;
    return CreateTarget(slot, 1, width, height, depthStencil, format, flags, false);
}

std::int32_t TextureSlot_CreateTexture(std::int32_t slot, std::uint32_t levels, std::uint32_t width,
                                       std::uint32_t height, DepthStencil* depthStencil, std::uint32_t format,
                                       std::uint32_t flags)
{
    return CreateTarget(slot, levels, width, height, depthStencil, format, flags, true);
}

std::int32_t TextureSlot_CreateWithPixels(std::int32_t slot, std::uint32_t usage, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t format, const void* pixels)
{
    GraphicsLockScope lock;
    slot = TakeSlot(slot);
    if (slot < 0)
        return -1;
    TextureRecord* record = TextureRecord_NewBlank(slot, width, height, format, 1, pixels, usage | 0x40000000u);
    if (record == nullptr)
    {
        TextureTable_FreeSlot(slot);
        return -1;
    }
    TextureTable_Store(slot, record);
    return slot;
}

std::int32_t TextureSlot_CreateDepthTarget(std::uint32_t width, std::uint32_t height, std::int32_t slot)
{
    GraphicsLockScope lock;
    if (!TextureTable_MarkSlot(slot))
        return -1;
    TextureRecord* record =
        TextureRecord_NewBlank(slot, width, height, kFormatCodeD24S8, 1, nullptr, DepthTargetOptionByte != 0 ? 1u : 0u);
    if (record == nullptr)
    {
        TextureTable_FreeSlot(slot);
        return -1;
    }
    record->flags |= kTextureRecordDepthTarget;
    record->texture.sampler.magFilter = D3DTEXF_POINT;
    record->texture.sampler.minMipFilter = D3DTEXF_POINT;
    TextureTable_Store(slot, record);
    DepthStencil* depthStencil = DepthStencil_New();
    if (depthStencil == nullptr)
    {
        TextureRecord_Release(record);
        return -1;
    }
    if (FAILED(DepthStencil_CreateFromTexture(depthStencil, slot)))
    {
        DepthStencil_Destroy(depthStencil);
        DepthStencil_Free(depthStencil);
        TextureRecord_Release(record);
        return -1;
    }
    record->depthStencil = depthStencil;
    return slot;
}

std::int32_t TextureSlot_CreateFromDescByName(const char* path, TextureDesc* desc, std::uint32_t group)
{
    return CreateByName(NamedForm::Description, path, desc, nullptr, 0, group);
}

std::int32_t TextureSlot_CreateFromFileByName(const char* path, std::uint32_t group)
{
    return CreateByName(NamedForm::File, path, nullptr, nullptr, 0, group);
}

std::int32_t TextureSlot_CreateFromDdsPatched(const char* name, std::uint8_t* image, std::uint32_t size,
                                              std::uint32_t group)
{
    if (image == nullptr)
        return -1;
    // Before the lock: a patch may decode into its own buffer and hand that on instead.
    TexturePatch_Apply(&image, &size, name, TexturePatch_PatchingFlag());
    return CreateByName(NamedForm::Dds, name, nullptr, image, size, group);
}

void RenderResource_Release(std::int32_t handle)
{
    if (static_cast<std::uint32_t>(handle) >= 0x4000)
        return;
    GraphicsLockScope lock;
    TextureRecord* record = TextureSlot_Record(handle);
    if (record != nullptr)
        TextureRecord_Release(record);
}

std::int32_t TextureSlot_ReleaseFull(std::int32_t handle)
{
    if (static_cast<std::uint32_t>(handle) >= 0x4000)
        return 0;
    GraphicsLockScope lock;
    TextureRecord* record = TextureSlot_Record(handle);
    if (record == nullptr)
        return 0;
    if ((record->flags & kTextureRecordDepthTarget) && record->depthStencil != nullptr)
        --record->depthStencil->refCount;
    const std::int32_t left = --record->refCount;
    if (left > 0)
        return left;
    const auto id = static_cast<std::int32_t>(record->stageBindingId);
    for (std::int32_t& bound : PixelStageBoundId)
        if (bound == id)
            bound = -1;
    for (std::int32_t& bound : VertexStageBoundId)
        if (bound == id)
            bound = -1;
    Texture_Destroy(&record->texture);
    TextureRecord_Teardown(record);
    FreeRecord(record);
    return 0;
}

void TextureTable_DestroyAll()
{
    GraphicsLockScope lock;
    // Depth targets last: render-target sets still hold references of their depth-stencil objects.
    for (int pass = 0; pass < 2; ++pass)
        for (std::int32_t slot = 0; slot < kTextureSlotCount; ++slot)
        {
            TextureRecord* record = TextureSlot_Record(slot);
            if (record == nullptr || ((record->flags & kTextureRecordDepthTarget) != 0) != (pass == 1))
                continue;
            record->refCount = 1;
            if ((record->flags & kTextureRecordDepthTarget) && record->depthStencil != nullptr)
                record->depthStencil->refCount = 1;
            TextureRecord_Release(record);
            TextureTable_FreeSlot(slot);
        }
}

void SamplerDesc_SetFilters(SamplerDesc* desc, std::uint32_t magnification, std::uint32_t minification,
                            std::uint32_t mip)
{
    desc->magFilter = static_cast<std::uint8_t>(magnification);
    desc->minMipFilter = static_cast<std::uint8_t>((minification & 0xF) | (mip << 4));
}

void SamplerDesc_SetAddress(SamplerDesc* desc, std::uint32_t u, std::uint32_t v, std::uint32_t w)
{
    desc->addressU = static_cast<std::uint8_t>(u);
    desc->addressV = static_cast<std::uint8_t>(v);
    desc->addressW = static_cast<std::uint8_t>(w);
    desc->zero = 0;
}

void SamplerDesc_Apply(const SamplerDesc* desc)
{
    const std::uint32_t wanted[][2] = {
        {D3DSAMP_MAGFILTER, desc->magFilter},
        {D3DSAMP_MINFILTER, desc->minMipFilter & 0xFu},
        {D3DSAMP_MIPFILTER, static_cast<std::uint32_t>(desc->minMipFilter) >> 4},
        {D3DSAMP_MIPMAPLODBIAS, static_cast<std::uint32_t>(static_cast<std::uint16_t>(desc->lodBias)) << 16},
        {D3DSAMP_ADDRESSU, desc->addressU},
        {D3DSAMP_ADDRESSV, desc->addressV},
        {D3DSAMP_ADDRESSW, desc->addressW},
    };
    for (const auto& w : wanted)
        if (SamplerState_Requested(w[0], 0) != w[1])
            SamplerState_Set(w[0], 0, w[1]);
    SamplerShadow& shadow = SamplerShadow_Get(0);
    shadow.desc = *desc;
}

void SamplerDesc_ApplyPointFilters()
{
    for (std::uint32_t type : {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER})
        if (SamplerState_Requested(type, 0) != D3DTEXF_POINT)
            SamplerState_Set(type, 0, D3DTEXF_POINT);
    SamplerShadow& shadow = SamplerShadow_Get(0);
    shadow.desc.magFilter = D3DTEXF_POINT;
    shadow.desc.minMipFilter = D3DTEXF_POINT | (D3DTEXF_POINT << 4);
}

void SamplerCache_SetBorderColor(std::uint32_t argb, std::uint32_t stage)
{
    if (stage >= kSamplerStages)
        return;
    SamplerShadow& shadow = SamplerShadow_Get(stage);
    if (shadow.borderColour != argb)
    {
        shadow.borderColour = argb;
        SamplerState_Set(D3DSAMP_BORDERCOLOR, stage, argb);
    }
}

void SamplerCache_SetMaxAnisotropy(std::uint32_t value, std::uint32_t stage)
{
    if (stage >= kSamplerStages)
        return;
    SamplerShadow& shadow = SamplerShadow_Get(stage);
    if (shadow.maxAnisotropy != value)
    {
        shadow.maxAnisotropy = static_cast<std::uint8_t>(value);
        SamplerState_Set(D3DSAMP_MAXANISOTROPY, stage, value);
    }
}
