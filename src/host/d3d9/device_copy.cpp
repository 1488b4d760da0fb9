// Copies between resources: UpdateSurface and UpdateTexture (system memory to the card),
// GetRenderTargetData (a target back to system memory) and StretchRect (between card surfaces,
// with scaling, filtering and format conversion).
#include "host/d3d9/d3d9_host.h"
#include "host/d3d9/device.h"
#include "host/d3d9/device_private.h"
#include "host/d3d9/format_info.h"
#include "host/d3d9/image.h"
#include "host/d3d9/texture.h"

namespace
{

bool Inside(const D3DBOX& box, const D3D9PixelStore& store)
{
    return D3D9Box_Inside(box, store.Width(), store.Height(), store.Depth());
}

// A plain byte copy of one whole level into another of the same size and format.
bool CopyLevel(D3D9PixelStore& dest, const D3D9PixelStore& source)
{
    if (dest.Width() != source.Width() || dest.Height() != source.Height() || dest.Depth() != source.Depth())
        return false;
    const D3DBOX all{0, 0, source.Width(), source.Height(), 0, source.Depth()};
    return dest.CopyFrom(source, all, 0, 0, 0);
}

// The source level whose size equals the destination's top level, or -1.
int MatchingLevel(const IDirect3DBaseTexture9& source, std::uint32_t width, std::uint32_t height)
{
    for (std::uint32_t level = 0; level < source.GetLevelCount(); ++level)
    {
        const D3D9PixelStore* store = nullptr;
        if (IDirect3DSurface9* s = source.LevelSurface(0, level))
            store = &s->Store();
        else if (IDirect3DVolume9* v = source.LevelVolume(level))
            store = &v->Store();
        if (store && store->Width() == width && store->Height() == height)
            return static_cast<int>(level);
    }
    return -1;
}

} // namespace

HRESULT IDirect3DDevice9::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                        const POINT* destPoint)
{
    CallGuard guard(this, D3D9Call_UpdateSurface);
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_UpdateSurface); FAILED(fault))
        return fault;
    if (!Owns(source) || !Owns(dest) || source->Pool() != D3DPOOL_SYSTEMMEM || dest->Pool() != D3DPOOL_DEFAULT ||
        source->Params().format != dest->Params().format || source->IsDepth() ||
        source->Params().multiSample != D3DMULTISAMPLE_NONE || dest->Params().multiSample != D3DMULTISAMPLE_NONE ||
        source->Locked() || dest->Locked())
        return D3DERR_INVALIDCALL;
    D3D9PixelStore& from = source->Store();
    const D3DBOX box = D3D9Box_FromRect(sourceRect, from.Width(), from.Height());
    if (!Inside(box, from))
        return D3DERR_INVALIDCALL;
    PullToMemory(dest);
    const std::uint32_t x = destPoint ? static_cast<std::uint32_t>(destPoint->x) : 0;
    const std::uint32_t y = destPoint ? static_cast<std::uint32_t>(destPoint->y) : 0;
    if (destPoint && (destPoint->x < 0 || destPoint->y < 0))
        return D3DERR_INVALIDCALL;
    return dest->Store().CopyFrom(from, box, x, y, 0) ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice9::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest)
{
    CallGuard guard(this, D3D9Call_UpdateTexture);
    LogCall(D3D9Call_UpdateTexture, 0, 0, 0);
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_UpdateTexture); FAILED(fault))
        return fault;
    if (!Owns(source) || !Owns(dest) || source->Pool() != D3DPOOL_SYSTEMMEM || dest->Pool() != D3DPOOL_DEFAULT ||
        source->GetType() != dest->GetType() || source->Format() != dest->Format())
        return D3DERR_INVALIDCALL;
    const bool volume = dest->GetType() == D3DRTYPE_VOLUMETEXTURE;
    const D3D9PixelStore& top = volume ? dest->LevelVolume(0)->Store() : dest->LevelSurface(0, 0)->Store();
    const int first = MatchingLevel(*source, top.Width(), top.Height());
    // An automatic-mip texture takes the top level only; the card makes the rest.
    const std::uint32_t levels = dest->AutoGenMipMap() ? 1 : dest->GetLevelCount();
    if (first < 0 || static_cast<std::uint32_t>(first) + levels > source->GetLevelCount())
        return D3DERR_INVALIDCALL;
    for (std::uint32_t face = 0; face < dest->FaceCount(); ++face)
        for (std::uint32_t level = 0; level < levels; ++level)
        {
            const std::uint32_t from = static_cast<std::uint32_t>(first) + level;
            bool ok;
            if (volume)
                ok = CopyLevel(dest->LevelVolume(level)->Store(), source->LevelVolume(from)->Store());
            else
            {
                IDirect3DSurface9* d = dest->LevelSurface(face, level);
                IDirect3DSurface9* s = source->LevelSurface(face, from);
                ok = !d->Locked() && !s->Locked() && CopyLevel(d->Store(), s->Store());
            }
            if (!ok)
                return D3DERR_INVALIDCALL;
        }
    return S_OK;
}

HRESULT IDirect3DDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest)
{
    CallGuard guard(this, D3D9Call_GetRenderTargetData);
    LogCall(D3D9Call_GetRenderTargetData, 0, 0, 0);
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_GetRenderTargetData); FAILED(fault))
        return fault;
    if (!Owns(renderTarget) || !Owns(dest) || !renderTarget->IsRenderTarget() ||
        renderTarget->Params().multiSample != D3DMULTISAMPLE_NONE || dest->Pool() != D3DPOOL_SYSTEMMEM ||
        renderTarget->Params().format != dest->Params().format || dest->Locked())
        return D3DERR_INVALIDCALL;
    PullToMemory(renderTarget);
    return CopyLevel(dest->Store(), renderTarget->Store()) ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice9::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                      const RECT* destRect, D3DTEXTUREFILTERTYPE filter)
{
    CallGuard guard(this, D3D9Call_StretchRect);
    LogCall(D3D9Call_StretchRect, filter, 0, 0);
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_StretchRect); FAILED(fault))
        return fault;
    if (!Owns(source) || !Owns(dest) || source->Pool() != D3DPOOL_DEFAULT || dest->Pool() != D3DPOOL_DEFAULT ||
        source->Locked() || dest->Locked() || filter > D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    if (filter == D3DTEXF_LINEAR && !(adapter_.caps.StretchRectFilterCaps & D3DPTFILTERCAPS_MAGFLINEAR))
        return D3DERR_INVALIDCALL;
    const D3D9SurfaceParams& sp = source->Params();
    const D3D9SurfaceParams& dp = dest->Params();
    // Texture levels take part only as render targets; plain surfaces only as sources or targets of
    // the same kind; block-compressed surfaces never.
    const bool destOk = dest->IsRenderTarget() || dp.kind == D3D9SurfaceKind::OffscreenPlain || dest->IsDepth();
    const bool sourceOk = sp.kind != D3D9SurfaceKind::TextureLevel || source->IsRenderTarget() || source->IsDepth();
    if (!destOk || !sourceOk || D3D9Format_IsBlock(sp.format) || D3D9Format_IsBlock(dp.format))
        return D3DERR_INVALIDCALL;
    // What the GL back end drew reaches memory before the copy reads or partly overwrites it.
    PullToMemory(source);
    PullToMemory(dest);
    D3D9PixelStore& from = source->Store();
    D3D9PixelStore& to = dest->Store();
    const D3DBOX sbox = D3D9Box_FromRect(sourceRect, from.Width(), from.Height());
    const D3DBOX dbox = D3D9Box_FromRect(destRect, to.Width(), to.Height());
    if (!Inside(sbox, from) || !Inside(dbox, to))
        return D3DERR_INVALIDCALL;
    const std::uint32_t sw = sbox.Right - sbox.Left;
    const std::uint32_t sh = sbox.Bottom - sbox.Top;
    const std::uint32_t dw = dbox.Right - dbox.Left;
    const std::uint32_t dh = dbox.Bottom - dbox.Top;
    const bool sameSize = sw == dw && sh == dh;
    if (source == dest)
    {
        const bool overlap =
            sbox.Left < dbox.Right && dbox.Left < sbox.Right && sbox.Top < dbox.Bottom && dbox.Top < sbox.Bottom;
        if (overlap)
            return D3DERR_INVALIDCALL;
    }
    if (source->IsDepth() || dest->IsDepth())
    {
        // Depth copies: whole surfaces of one format and size, outside a scene, without filtering.
        const bool whole = !sourceRect && !destRect && from.Width() == to.Width() && from.Height() == to.Height();
        if (!source->IsDepth() || !dest->IsDepth() || sp.format != dp.format || !whole || inScene_ ||
            filter != D3DTEXF_NONE)
            return D3DERR_INVALIDCALL;
        return to.CopyFrom(from, sbox, 0, 0, 0) ? S_OK : D3DERR_INVALIDCALL;
    }
    // Multisampled surfaces resolve without scaling and never receive a scaled copy.
    if ((sp.multiSample != D3DMULTISAMPLE_NONE || dp.multiSample != D3DMULTISAMPLE_NONE) && !sameSize)
        return D3DERR_INVALIDCALL;
    if (sp.kind == D3D9SurfaceKind::OffscreenPlain && dp.kind == D3D9SurfaceKind::OffscreenPlain &&
        (sp.format != dp.format || !sameSize))
        return D3DERR_INVALIDCALL;
    if (state_ != D3D9CooperativeState::Operational)
        return S_OK;
    if (sp.format == dp.format && sameSize)
        return to.CopyFrom(from, sbox, dbox.Left, dbox.Top, 0) ? S_OK : D3DERR_INVALIDCALL;
    D3D9Image image;
    if (!D3D9Image_Read(from, sbox, &image))
        return D3DERR_INVALIDCALL;
    const D3D9Image scaled =
        D3D9Image_Resample(image, dw, dh, 1, filter == D3DTEXF_LINEAR ? D3D9Resample::Linear : D3D9Resample::Point);
    return D3D9Image_Write(to, dbox, scaled) ? S_OK : D3DERR_INVALIDCALL;
}
