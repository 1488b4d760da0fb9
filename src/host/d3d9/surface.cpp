#include "host/d3d9/surface.h"

#include "host/d3d9/d3d9_host.h"
#include "host/d3d9/device.h"
#include "host/d3d9/device_private.h"
#include "host/d3d9/format_info.h"
#include "host/d3d9/texture.h"

#include <new>

// ---- IDirect3DResource9 ----

IDirect3DResource9::IDirect3DResource9(IDirect3DDevice9* device, D3DRESOURCETYPE type, D3DPOOL pool,
                                       std::uint32_t usage, std::uint32_t initialCount)
    : D3D9DeviceChild(device, initialCount), type_(type), pool_(pool), usage_(usage)
{
}

IDirect3DResource9::~IDirect3DResource9()
{
    if (charged_ != 0 && Device())
        Device()->ReturnVideoMemory(charged_);
}

std::uint32_t IDirect3DResource9::SetPriority(std::uint32_t priority)
{
    const std::uint32_t previous = priority_;
    if (pool_ == D3DPOOL_MANAGED)
        priority_ = priority;
    return previous;
}

HRESULT IDirect3DResource9::ChargeMemory(std::uint64_t bytes)
{
    if (pool_ != D3DPOOL_DEFAULT || !Device())
        return S_OK;
    if (!Device()->ReserveVideoMemory(bytes))
        return D3DERR_OUTOFVIDEOMEMORY;
    charged_ += bytes;
    return S_OK;
}

// ---- IDirect3DSurface9 ----

namespace
{

bool ContainedKind(D3D9SurfaceKind kind)
{
    return kind == D3D9SurfaceKind::TextureLevel || kind == D3D9SurfaceKind::BackBuffer ||
           kind == D3D9SurfaceKind::AutoDepth;
}

// The byte address and pitch of a locked rectangle; D3DERR_INVALIDCALL for a rectangle outside the
// store or, for block formats, off the block grid. A discarding lock of the whole store skips the
// zeroing of a new store, which the caller overwrites.
HRESULT LockAddress(D3D9PixelStore& store, const RECT* rect, std::uint32_t flags, D3DLOCKED_RECT* locked)
{
    const D3DBOX box = D3D9Box_FromRect(rect, store.Width(), store.Height());
    if (!D3D9Box_Inside(box, store.Width(), store.Height(), 1))
        return D3DERR_INVALIDCALL;
    if (D3D9Format_IsBlock(store.Format()) && !D3D9Box_BlockAligned(box, store.Width(), store.Height()))
        return D3DERR_INVALIDCALL;
    const bool whole = box.Left == 0 && box.Top == 0 && box.Right == store.Width() && box.Bottom == store.Height() &&
                       store.Depth() == 1;
    locked->pBits =
        (flags & D3DLOCK_DISCARD) != 0 && whole ? store.BitsToOverwrite() : store.Address(box.Left, box.Top, 0);
    locked->Pitch = static_cast<std::int32_t>(store.RowPitch());
    return S_OK;
}

} // namespace

IDirect3DSurface9::IDirect3DSurface9(IDirect3DDevice9* device, const D3D9SurfaceParams& params)
    : IDirect3DResource9(device, D3DRTYPE_SURFACE, params.pool, params.usage, ContainedKind(params.kind) ? 0 : 1),
      params_(params)
{
    contained_ = ContainedKind(params.kind);
}

HRESULT IDirect3DSurface9::Create(IDirect3DDevice9* device, const D3D9SurfaceParams& params, IDirect3DSurface9** out)
{
    *out = nullptr;
    IDirect3DSurface9* surface = new (std::nothrow) IDirect3DSurface9(device, params);
    if (!surface)
        return E_OUTOFMEMORY;
    HRESULT hr = surface->store_.Allocate(params.format, params.width, params.height, 1, device->Adapter());
    if (SUCCEEDED(hr))
    {
        // Multisampled surfaces keep one resolved image but cost their samples in memory.
        const std::uint64_t samples = params.multiSample >= 2 ? std::uint64_t{params.multiSample} : 1;
        hr = surface->ChargeMemory(surface->store_.ByteSize() * samples);
    }
    if (FAILED(hr))
    {
        surface->contained_ = false;
        delete surface;
        return hr;
    }
    *out = surface;
    return S_OK;
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {params_.format,      D3DRTYPE_SURFACE, params_.usage, params_.pool,
             params_.multiSample, params_.quality,  params_.width, params_.height};
    return S_OK;
}

HRESULT IDirect3DSurface9::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags)
{
    if (!Usable() || !locked)
        return D3DERR_INVALIDCALL;
    IDirect3DDevice9::CallGuard guard(Device(), D3D9Call_LockRect);
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_LockRect); FAILED(fault))
        return fault;
    Device()->LogCall(D3D9Call_LockRect, params_.level, flags, 0);
    if (IsDepth() || params_.multiSample != D3DMULTISAMPLE_NONE || locked_)
        return D3DERR_INVALIDCALL;
    switch (params_.kind)
    {
    case D3D9SurfaceKind::TextureLevel:
        if (IsRenderTarget() || (params_.pool == D3DPOOL_DEFAULT && !(params_.usage & D3DUSAGE_DYNAMIC)))
            return D3DERR_INVALIDCALL;
        break;
    case D3D9SurfaceKind::BackBuffer:
    case D3D9SurfaceKind::RenderTarget:
        if (!params_.lockable)
            return D3DERR_INVALIDCALL;
        break;
    case D3D9SurfaceKind::OffscreenPlain:
        break;
    case D3D9SurfaceKind::AutoDepth:
    case D3D9SurfaceKind::DepthStencil:
        return D3DERR_INVALIDCALL;
    }
    // What the GL back end drew into a lockable target reaches memory first.
    if (params_.kind != D3D9SurfaceKind::OffscreenPlain)
        Device()->PullToMemory(this);
    HRESULT hr = LockAddress(store_, rect, flags, locked);
    if (FAILED(hr))
        return hr;
    locked_ = true;
    return S_OK;
}

HRESULT IDirect3DSurface9::UnlockRect()
{
    if (!Usable())
        return D3DERR_INVALIDCALL;
    IDirect3DDevice9::CallGuard guard(Device(), D3D9Call_UnlockRect);
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    store_.MarkChanged();
    return S_OK;
}

HRESULT IDirect3DSurface9::GetContainer(IDirect3DBaseTexture9** container)
{
    if (!container)
        return D3DERR_INVALIDCALL;
    *container = params_.container;
    if (!params_.container)
        return D3DERR_INVALIDCALL;
    params_.container->AddRef();
    return S_OK;
}

void IDirect3DSurface9::DetachFromContainer()
{
    params_.container = nullptr;
    detached_ = true;
    if (RefCount() == 0)
        OnLastRelease();
}

// ---- IDirect3DVolume9 ----

IDirect3DVolume9::IDirect3DVolume9(IDirect3DDevice9* device, IDirect3DBaseTexture9* container, D3DPOOL pool,
                                   std::uint32_t usage)
    : IDirect3DResource9(device, D3DRTYPE_VOLUME, pool, usage, 0), container_(container)
{
    contained_ = true;
}

HRESULT IDirect3DVolume9::Create(IDirect3DDevice9* device, IDirect3DBaseTexture9* container, std::uint32_t width,
                                 std::uint32_t height, std::uint32_t depth, D3DFORMAT format, std::uint32_t usage,
                                 D3DPOOL pool, IDirect3DVolume9** out)
{
    *out = nullptr;
    IDirect3DVolume9* volume = new (std::nothrow) IDirect3DVolume9(device, container, pool, usage);
    if (!volume)
        return E_OUTOFMEMORY;
    HRESULT hr = volume->store_.Allocate(format, width, height, depth, device->Adapter());
    if (SUCCEEDED(hr))
        hr = volume->ChargeMemory(volume->store_.ByteSize());
    if (FAILED(hr))
    {
        volume->contained_ = false;
        delete volume;
        return hr;
    }
    *out = volume;
    return S_OK;
}

HRESULT IDirect3DVolume9::GetDesc(D3DVOLUME_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {store_.Format(), D3DRTYPE_VOLUME, Usage(), Pool(), store_.Width(), store_.Height(), store_.Depth()};
    return S_OK;
}

HRESULT IDirect3DVolume9::LockBox(D3DLOCKED_BOX* locked, const D3DBOX* box, std::uint32_t flags)
{
    if (!Usable() || !locked)
        return D3DERR_INVALIDCALL;
    IDirect3DDevice9::CallGuard guard(Device(), D3D9Call_LockBox);
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_LockBox); FAILED(fault))
        return fault;
    Device()->LogCall(D3D9Call_LockBox, flags, 0, 0);
    if (locked_ || (Pool() == D3DPOOL_DEFAULT && !(Usage() & D3DUSAGE_DYNAMIC)))
        return D3DERR_INVALIDCALL;
    const D3DBOX whole{0, 0, store_.Width(), store_.Height(), 0, store_.Depth()};
    const D3DBOX b = box ? *box : whole;
    if (!D3D9Box_Inside(b, store_.Width(), store_.Height(), store_.Depth()))
        return D3DERR_INVALIDCALL;
    if (D3D9Format_IsBlock(store_.Format()) && !D3D9Box_BlockAligned(b, store_.Width(), store_.Height()))
        return D3DERR_INVALIDCALL;
    locked->pBits = store_.Address(b.Left, b.Top, b.Front);
    locked->RowPitch = static_cast<std::int32_t>(store_.RowPitch());
    locked->SlicePitch = static_cast<std::int32_t>(store_.SlicePitch());
    locked_ = true;
    return S_OK;
}

HRESULT IDirect3DVolume9::UnlockBox()
{
    if (!Usable())
        return D3DERR_INVALIDCALL;
    IDirect3DDevice9::CallGuard guard(Device(), D3D9Call_UnlockBox);
    if (!locked_)
        return D3DERR_INVALIDCALL;
    locked_ = false;
    store_.MarkChanged();
    return S_OK;
}

HRESULT IDirect3DVolume9::GetContainer(IDirect3DBaseTexture9** container)
{
    if (!container)
        return D3DERR_INVALIDCALL;
    *container = container_;
    if (!container_)
        return D3DERR_INVALIDCALL;
    container_->AddRef();
    return S_OK;
}

void IDirect3DVolume9::DetachFromContainer()
{
    container_ = nullptr;
    detached_ = true;
    if (RefCount() == 0)
        OnLastRelease();
}
