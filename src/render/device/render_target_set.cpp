#include "render/device/render_target_set.h"

#include "core/diagnostics.h"
#include "host/d3d9/d3d9.h"
#include "platform/platform_allocator.h"
#include "render/device/depth_stencil.h"
#include "render/device/device.h"
#include "render/device/graphics_lock.h"
#include "render/device/render_state_cache.h"
#include "render/device/shader_constants.h"
#include "render/texture_record.h"
#include "render/texture_table.h"

#include <cmath>
#include <cstring>

namespace render_target_set_cpp
{

TargetBindingState g_state{nullptr, kDepthStencilIdDefault, -1, -1, 0, {0, 0, 0, 0}};

SurfaceWrapper* NewSurfaceRecord()
{
    auto* record = static_cast<SurfaceWrapper*>(PlatformAllocator_Get()->AllocAligned(sizeof(SurfaceWrapper), 16));
    if (record != nullptr)
        std::memset(record, 0, sizeof(*record));
    return record;
}

void FreeSurfaceRecord(SurfaceWrapper*& record)
{
    if (record == nullptr)
        return;
    SurfaceView_Release(record);
    PlatformAllocator_Get()->FreeAligned(record);
    record = nullptr;
}

// Creates (or, with `reuse`, refills) a surface record in place.
HRESULT Ensure(SurfaceWrapper*& slot)
{
    if (slot == nullptr)
        slot = NewSurfaceRecord();
    return slot != nullptr ? S_OK : E_FAIL;
}

// The initialisation and the rebuild after a reset share one layout.
HRESULT BuildSurfaces(RenderTargetSet* set, TextureRecord* record)
{
    if (record->kind == kTextureKind2D && record->renderSurface != nullptr)
    {
        if (FAILED(Ensure(set->surfaces[0][0])))
            return E_FAIL;
        HRESULT hr = SurfaceView_InitFromWrapper(set->surfaces[0][0], record->renderSurface);
        if (FAILED(hr))
            return hr;
        set->colourCount = 1;
        set->faceCount = 1;
        set->levelCount = record->mipCount;
        set->width = record->width;
        set->height = record->height;
        if (set->flags & kTargetSetResolveBits)
        {
            if (FAILED(Ensure(set->resolveSurface)))
                return E_FAIL;
            hr = SurfaceView_InitFromTexture(&record->texture, set->resolveSurface);
            if (FAILED(hr))
                return hr;
        }
        set->flags |= kTargetSetStandAlone;
        return S_OK;
    }
    if (record->kind == kTextureKind2D)
    {
        if (record->mipCount == 0)
            return E_FAIL;
        const std::uint32_t levels = record->mipCount < kTargetSetRows ? record->mipCount : kTargetSetRows;
        HRESULT hr = S_OK;
        for (std::uint32_t level = 0; level < levels; ++level)
        {
            if (FAILED(Ensure(set->surfaces[level][0])))
                return E_FAIL;
            hr = SurfaceView_InitFromTextureLevel(level, set->surfaces[level][0], &record->texture);
        }
        set->colourCount = 1;
        set->faceCount = 1;
        set->levelCount = levels;
        set->width = record->width;
        set->height = record->height;
        return hr;
    }
    if (record->kind == kTextureKindCube)
    {
        for (std::uint32_t face = 0; face < 6; ++face)
        {
            if (FAILED(Ensure(set->surfaces[face][0])))
                return E_FAIL;
            HRESULT hr = SurfaceView_InitFromCubeFace(face, set->surfaces[face][0], &record->texture);
            if (FAILED(hr))
                return hr;
        }
        set->colourCount = 1;
        set->faceCount = 6;
        set->levelCount = 1;
        set->width = record->width;
        set->height = record->width;
        return S_OK;
    }
    return E_FAIL;
}

HRESULT InitSet(RenderTargetSet* set, TextureRecord* record, DepthStencil* depthStencil, std::uint32_t flags)
{
    GraphicsLockScope lock;
    set->flags = flags;
    HRESULT hr = BuildSurfaces(set, record);
    if (FAILED(hr))
        return hr;
    set->depthStencil = depthStencil;
    if (depthStencil != kDepthStencilDefault && depthStencil != nullptr)
    {
        DepthStencil_AddRef(depthStencil);
        if ((depthStencil->flags & kTargetSetResolveBits) != (set->flags & kTargetSetResolveBits))
            return E_FAIL;
    }
    return S_OK;
}

// Pixel stages bound to the texture being drawn into get the white texture of slot 0 instead.
void UnbindFromStages(std::uint16_t bindingId)
{
    if (bindingId == 0)
        return;
    const TextureObject* white = TextureSlot_Object(0);
    for (std::uint32_t stage = 0; stage < kSamplerStages; ++stage)
        if (PixelStageBoundId[stage] == static_cast<std::int32_t>(bindingId))
        {
            PixelStageBoundId[stage] = 0;
            if (white != nullptr)
                RenderState_SetIndexed(white, stage, kPixelSamplerCode);
        }
}

void BindBackBuffer()
{
    if (SUCCEEDED(RenderTargets_SetCount(1)) && SUCCEEDED(RenderTargets_SetColor(kSurfaceBackBuffer, 0)))
    {
        RenderTargets_SetDepth(kSurfaceDefaultDepth);
        RenderTargets_Apply();
        g_state.depthStencilId = kDepthStencilIdDefault;
    }
}

} // namespace render_target_set_cpp

TargetBindingState& TargetBinding_State()
{
    return render_target_set_cpp::g_state;
}

void TargetBinding_Reset()
{
    render_target_set_cpp::g_state = {nullptr, kDepthStencilIdDefault, -1, -1, 0, {0, 0, 0, 0}};
}

void Device_BeginScene()
{
    if (render_target_set_cpp::g_state.inScene == 0)
    {
        if (IDirect3DDevice9* device = Device_Get())
            device->BeginScene();
        render_target_set_cpp::g_state.inScene = 1;
    }
}

void Device_EndScene()
{
    if (render_target_set_cpp::g_state.inScene != 0)
    {
        if (IDirect3DDevice9* device = Device_Get())
            device->EndScene();
        render_target_set_cpp::g_state.inScene = 0;
    }
}

RenderTargetSet* RenderTargetSet_Create(TextureRecord* record, DepthStencil* depthStencil, std::uint32_t flags)
{
    if (record == nullptr)
        return nullptr;
    auto* set = static_cast<RenderTargetSet*>(PlatformAllocator_Get()->AllocAligned(sizeof(RenderTargetSet), 128));
    if (set == nullptr)
    {
        Diag_Print("render-target set: out of memory\n");
        return nullptr;
    }
    std::memset(set, 0, sizeof(*set));
    set->refCount = 1;
    if (FAILED(render_target_set_cpp::InitSet(set, record, depthStencil, flags)))
    {
        RenderTargetSet_Drop(set);
        return nullptr;
    }
    record->targetSet = set;
    return set;
}

void RenderTargetSet_Release(RenderTargetSet* set)
{
    if (set == nullptr)
        return;
    GraphicsLockScope lock;
    if (render_target_set_cpp::g_state.currentSet == set)
        render_target_set_cpp::g_state.currentSet = nullptr;
    for (auto& row : set->surfaces)
        for (SurfaceWrapper*& record : row)
            render_target_set_cpp::FreeSurfaceRecord(record);
    render_target_set_cpp::FreeSurfaceRecord(set->resolveSurface);
    if (set->depthStencil != kDepthStencilDefault && set->depthStencil != nullptr)
        DepthStencil_Release(set->depthStencil);
    set->depthStencil = nullptr;
    PlatformAllocator_Get()->FreeAligned(set);
}

void RenderTargetSet_Drop(RenderTargetSet* set)
{
    if (set == nullptr)
        return;
    GraphicsLockScope lock;
    if (--set->refCount <= 0)
        RenderTargetSet_Release(set);
}

void RenderTargetSet_ReleaseSurfaces(RenderTargetSet* set)
{
    if (set == nullptr)
        return;
    GraphicsLockScope lock;
    for (auto& row : set->surfaces)
        for (SurfaceWrapper* record : row)
            if (record != nullptr)
                SurfaceView_Release(record);
    if (set->resolveSurface != nullptr)
        SurfaceView_Release(set->resolveSurface);
}

HRESULT RenderTargetSet_Rebuild(RenderTargetSet* set, TextureRecord* record)
{
    if (set == nullptr || record == nullptr)
        return E_INVALIDARG;
    GraphicsLockScope lock;
    RenderTargetSet_ReleaseSurfaces(set);
    return render_target_set_cpp::BuildSurfaces(set, record);
}

void RenderTargetSet_Apply(RenderTargetSet* set, std::uint32_t level)
{
    // 1. Leaving the current set.
    if (render_target_set_cpp::g_state.currentSet != nullptr)
    {
        RenderTargetSet* old = render_target_set_cpp::g_state.currentSet;
        render_target_set_cpp::g_state.depthStencilId = kDepthStencilIdNone;
        if (set == nullptr)
            render_target_set_cpp::BindBackBuffer();
        if ((old->flags & kTargetSetResolveBits) && old->resolveSurface != nullptr && old->surfaces[0][0] != nullptr)
            Surface_Copy(old->resolveSurface, old->surfaces[0][0], D3DTEXF_NONE);
        ScreenMetrics().target = ScreenMetrics().backBuffer;
        render_target_set_cpp::g_state.currentSet = nullptr;
    }
    else if (set == nullptr)
        render_target_set_cpp::BindBackBuffer();

    if (set != nullptr)
    {
        // 2. Entering a set.
        render_target_set_cpp::g_state.currentSet = set;
        const std::uint32_t row = level < kTargetSetRows ? level : 0;
        bool bound = SUCCEEDED(RenderTargets_SetCount(set->colourCount));
        for (std::uint32_t i = 0; bound && i < set->colourCount; ++i)
            bound = set->surfaces[row][i] != nullptr && set->surfaces[row][i]->surface != nullptr &&
                    SUCCEEDED(RenderTargets_SetColor(set->surfaces[row][i], i));
        // 3. Depth-stencil: a mip level of a single-face set keeps the current one.
        if (bound)
        {
            DepthStencil* ds = set->depthStencil;
            if (ds == nullptr)
                render_target_set_cpp::g_state.depthStencilId = kDepthStencilIdNone;
            else if (level > 0 && set->faceCount == 1)
            {
            }
            else if (ds == kDepthStencilDefault)
                render_target_set_cpp::g_state.depthStencilId = kDepthStencilIdDefault;
            else
                render_target_set_cpp::g_state.depthStencilId = reinterpret_cast<std::intptr_t>(ds);
            if (render_target_set_cpp::g_state.depthStencilId == kDepthStencilIdDefault)
                RenderTargets_SetDepth(kSurfaceDefaultDepth);
            else if (render_target_set_cpp::g_state.depthStencilId != kDepthStencilIdNone)
            {
                auto* current = reinterpret_cast<DepthStencil*>(render_target_set_cpp::g_state.depthStencilId);
                if (current->depthSurface.surface != nullptr)
                    RenderTargets_SetDepth(&current->depthSurface);
            }
            RenderTargets_Apply();
        }
        // 4. Depth block.
        BucketStateApply_Depth(render_target_set_cpp::g_state.depthStencilId != kDepthStencilIdNone ? 0 : 3);
        // 5. Size.
        std::uint32_t w = set->width;
        std::uint32_t h = set->height;
        if (level > 0 && set->levelCount > 1)
        {
            w = level < 32 ? w >> level : 0;
            h = level < 32 ? h >> level : 0;
        }
        w = w > 0 ? w : 1;
        h = h > 0 ? h : 1;
        ScreenMetrics().target = {static_cast<float>(w), static_cast<float>(h), 1.0f / static_cast<float>(w),
                                  1.0f / static_cast<float>(h)};
    }
    // 6. Cull row, viewport, projection and the full scissor for the new target.
    BucketStateRows& rows = BucketStateApply_Rows();
    if (rows.cull != 0)
    {
        rows.cull = 0;
        RenderState_Set(D3DRS_CULLMODE, RenderState_CullTableEntry(0));
    }
    Device_SetScreenViewport();
    Device_SetScissorRect(nullptr);
}

void Device_SetRenderTarget(std::int32_t id, std::uint16_t level)
{
    if (render_target_set_cpp::g_state.cachedId != id || render_target_set_cpp::g_state.cachedLevel != level)
    {
        Device_EndScene();
        if (id == 0)
            RenderTargetSet_Apply(nullptr, 0);
        else
        {
            TextureRecord* record = TextureSlot_Record(id);
            if (record == nullptr || record->targetSet == nullptr)
            {
                Diag_Print("render target: slot %d has no render-target set\n", id);
                RenderTargetSet_Apply(nullptr, 0);
            }
            else
            {
                render_target_set_cpp::UnbindFromStages(record->stageBindingId);
                RenderTargetSet_Apply(record->targetSet, level);
            }
        }
        render_target_set_cpp::g_state.cachedId = id;
        render_target_set_cpp::g_state.cachedLevel = level;
    }
    Constants_UpdatePixelOffset();
    Device_BeginScene();
}

HRESULT Device_CopyTargetToTexture(std::int32_t id)
{
    RenderTargetSet* current = render_target_set_cpp::g_state.currentSet;
    TextureRecord* record = TextureSlot_Record(id);
    if (current == nullptr || record == nullptr || record->targetSet == nullptr)
        return E_FAIL;
    if (record->targetSet == current)
        return S_FALSE;
    if (current->surfaces[0][0] == nullptr || record->targetSet->surfaces[0][0] == nullptr)
        return E_FAIL;
    return Surface_Copy(record->targetSet->surfaces[0][0], current->surfaces[0][0], D3DTEXF_LINEAR);
}

HRESULT RenderTarget_CopyToSurface(std::int32_t id, const SurfaceWrapper* destination)
{
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr || destination == nullptr || destination->surface == nullptr)
        return E_FAIL;
    IDirect3DSurface9* source = nullptr;
    if (id == 0)
    {
        if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &source)))
            return E_FAIL;
    }
    else
    {
        TextureRecord* record = TextureSlot_Record(id);
        if (record == nullptr || record->targetSet == nullptr || record->texture.texture == nullptr)
            return E_FAIL;
        IDirect3DSurface9* top = record->kind == kTextureKindCube
                                     ? Texture_GetCubeFaceSurface(&record->texture, 0, nullptr, nullptr)
                                     : Texture_GetLevelSurface(&record->texture, 0, nullptr, nullptr);
        if (top == nullptr)
            return E_FAIL;
        top->AddRef();
        source = top;
    }
    IDirect3DSurface9* dest =
        destination->surface == kSurfaceIsBackBuffer ? Device_Globals().backBuffer.surface : destination->surface;
    const HRESULT hr = device->StretchRect(source, nullptr, dest, nullptr, D3DTEXF_NONE);
    source->Release();
    return FAILED(hr) ? E_FAIL : S_OK;
}

void Device_Clear(std::uint32_t colour, std::uint32_t flags)
{
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return;
    DeviceGlobals& g = Device_Globals();
    if (flags & D3DCLEAR_TARGET)
    {
        // Bytes R, G, B, A from the lowest: byte-swap, then rotate right by 8, gives A, R, G, B.
        const std::uint32_t swapped = __builtin_bswap32(colour);
        g.clearColour = (swapped >> 8) | (swapped << 24);
    }
    if (render_target_set_cpp::g_state.depthStencilId == kDepthStencilIdNone)
        flags &= ~(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    if (flags & D3DCLEAR_STENCIL)
        g.clearStencil = 0;
    if (flags != 0)
        device->Clear(0, nullptr, flags, g.clearColour, g.clearDepth, g.clearStencil);
}

void Device_SetScissorRect(const RECT* rect)
{
    IDirect3DDevice9* device = Device_Get();
    const auto w = static_cast<std::int32_t>(std::lround(ScreenMetrics().target.x));
    const auto h = static_cast<std::int32_t>(std::lround(ScreenMetrics().target.y));
    RECT r{0, 0, w, h};
    if (rect != nullptr)
    {
        auto clamp = [](std::int32_t v, std::int32_t lo, std::int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); };
        r.left = clamp(rect->left, 0, w > 0 ? w - 1 : 0);
        r.right = clamp(rect->right, 0, w);
        if (r.right < r.left)
            r.right = r.left;
        r.top = clamp(rect->top, 0, h > 0 ? h - 1 : 0);
        r.bottom = clamp(rect->bottom, 0, h);
        if (r.bottom < r.top)
            r.bottom = r.top;
    }
    render_target_set_cpp::g_state.scissor = r;
    if (device != nullptr)
        device->SetScissorRect(&render_target_set_cpp::g_state.scissor);
}
