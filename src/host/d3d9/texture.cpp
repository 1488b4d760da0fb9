#include "host/d3d9/texture.h"

#include "host/d3d9/d3d9_host.h"
#include "host/d3d9/device.h"
#include "host/d3d9/device_private.h"
#include "host/d3d9/format_info.h"

#include <new>

// ---- IDirect3DBaseTexture9 ----

IDirect3DBaseTexture9::IDirect3DBaseTexture9(IDirect3DDevice9* device, D3DRESOURCETYPE type, D3DPOOL pool,
                                             std::uint32_t usage, D3DFORMAT format, std::uint32_t levels,
                                             std::uint32_t faces)
    : IDirect3DResource9(device, type, pool, usage, 1), format_(format), levels_(levels), faces_(faces)
{
}

IDirect3DBaseTexture9::~IDirect3DBaseTexture9()
{
    // Levels still referenced from outside stay alive on their own.
    for (IDirect3DSurface9* s : surfaces_)
        if (s)
            s->DetachFromContainer();
    for (IDirect3DVolume9* v : volumes_)
        if (v)
            v->DetachFromContainer();
}

std::uint32_t IDirect3DBaseTexture9::SetLOD(std::uint32_t lod)
{
    const std::uint32_t previous = lod_;
    if (Pool() == D3DPOOL_MANAGED)
        lod_ = lod < levels_ ? lod : levels_ - 1;
    return previous;
}

HRESULT IDirect3DBaseTexture9::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter)
{
    if (!AutoGenMipMap() || filter == D3DTEXF_NONE || filter > D3DTEXF_ANISOTROPIC)
        return D3DERR_INVALIDCALL;
    autoGenFilter_ = filter;
    return S_OK;
}

void IDirect3DBaseTexture9::GenerateMipSubLevels()
{
    if (Device())
    {
        IDirect3DDevice9::CallGuard guard(Device(), D3D9Call_GenerateMipSubLevels);
    }
}

IDirect3DSurface9* IDirect3DBaseTexture9::LevelSurface(std::uint32_t face, std::uint32_t level) const
{
    if (face >= faces_ || level >= levels_ || surfaces_.empty())
        return nullptr;
    return surfaces_[face * levels_ + level];
}

IDirect3DVolume9* IDirect3DBaseTexture9::LevelVolume(std::uint32_t level) const
{
    return level < volumes_.size() ? volumes_[level] : nullptr;
}

HRESULT IDirect3DBaseTexture9::CreateSurfaces(std::uint32_t width, std::uint32_t height)
{
    surfaces_.assign(std::size_t{faces_} * levels_, nullptr);
    for (std::uint32_t face = 0; face < faces_; ++face)
        for (std::uint32_t level = 0; level < levels_; ++level)
        {
            D3D9SurfaceParams p{};
            p.kind = D3D9SurfaceKind::TextureLevel;
            p.width = D3D9_LevelSize(width, level);
            p.height = D3D9_LevelSize(height, level);
            p.format = format_;
            p.usage = Usage();
            p.pool = Pool();
            p.multiSample = D3DMULTISAMPLE_NONE;
            p.container = this;
            p.level = level;
            p.face = face;
            HRESULT hr = IDirect3DSurface9::Create(Device(), p, &surfaces_[face * levels_ + level]);
            if (FAILED(hr))
                return hr;
        }
    return S_OK;
}

HRESULT IDirect3DBaseTexture9::CreateVolumes(std::uint32_t width, std::uint32_t height, std::uint32_t depth)
{
    volumes_.assign(levels_, nullptr);
    for (std::uint32_t level = 0; level < levels_; ++level)
    {
        HRESULT hr =
            IDirect3DVolume9::Create(Device(), this, D3D9_LevelSize(width, level), D3D9_LevelSize(height, level),
                                     D3D9_LevelSize(depth, level), format_, Usage(), Pool(), &volumes_[level]);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT IDirect3DBaseTexture9::CheckLevel(std::uint32_t face, std::uint32_t level) const
{
    if (!Device() || face >= faces_ || level >= levels_)
        return D3DERR_INVALIDCALL;
    return S_OK;
}

namespace texture_cpp
{

HRESULT SurfaceDesc(IDirect3DSurface9* surface, D3DSURFACE_DESC* desc)
{
    return surface ? surface->GetDesc(desc) : D3DERR_INVALIDCALL;
}

HRESULT AddRefOut(IDirect3DSurface9* surface, IDirect3DSurface9** out)
{
    *out = surface;
    if (!surface)
        return D3DERR_INVALIDCALL;
    surface->AddRef();
    return S_OK;
}

// Deletes a half-made texture: its count is 1, so one Release destroys it and its levels.
template <typename T>
HRESULT Abandon(T* texture, HRESULT hr)
{
    texture->Release();
    return hr;
}

} // namespace texture_cpp

// ---- IDirect3DTexture9 ----

HRESULT IDirect3DTexture9::Create(IDirect3DDevice9* device, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t levels, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** out)
{
    *out = nullptr;
    IDirect3DTexture9* texture =
        new (std::nothrow) IDirect3DTexture9(device, D3DRTYPE_TEXTURE, pool, usage, format, levels, 1);
    if (!texture)
        return E_OUTOFMEMORY;
    HRESULT hr = texture->CreateSurfaces(width, height);
    if (FAILED(hr))
        return texture_cpp::Abandon(texture, hr);
    *out = texture;
    return S_OK;
}

HRESULT IDirect3DTexture9::GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc)
{
    if (FAILED(CheckLevel(0, level)))
        return D3DERR_INVALIDCALL;
    return texture_cpp::SurfaceDesc(LevelSurface(0, level), desc);
}

HRESULT IDirect3DTexture9::GetSurfaceLevel(std::uint32_t level, IDirect3DSurface9** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (FAILED(CheckLevel(0, level)))
        return D3DERR_INVALIDCALL;
    IDirect3DDevice9::CallGuard guard(Device(), D3D9Call_Getter);
    return texture_cpp::AddRefOut(LevelSurface(0, level), surface);
}

HRESULT IDirect3DTexture9::LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags)
{
    if (FAILED(CheckLevel(0, level)))
        return D3DERR_INVALIDCALL;
    return LevelSurface(0, level)->LockRect(locked, rect, flags);
}

HRESULT IDirect3DTexture9::UnlockRect(std::uint32_t level)
{
    if (FAILED(CheckLevel(0, level)))
        return D3DERR_INVALIDCALL;
    return LevelSurface(0, level)->UnlockRect();
}

HRESULT IDirect3DTexture9::AddDirtyRect(const RECT* rect)
{
    if (!Device())
        return D3DERR_INVALIDCALL;
    const D3DBOX box = D3D9Box_FromRect(rect, LevelSurface(0, 0)->Params().width, LevelSurface(0, 0)->Params().height);
    return D3D9Box_Inside(box, LevelSurface(0, 0)->Params().width, LevelSurface(0, 0)->Params().height, 1)
               ? S_OK
               : D3DERR_INVALIDCALL;
}

// ---- IDirect3DCubeTexture9 ----

HRESULT IDirect3DCubeTexture9::Create(IDirect3DDevice9* device, std::uint32_t edge, std::uint32_t levels,
                                      std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** out)
{
    *out = nullptr;
    IDirect3DCubeTexture9* texture =
        new (std::nothrow) IDirect3DCubeTexture9(device, D3DRTYPE_CUBETEXTURE, pool, usage, format, levels, 6);
    if (!texture)
        return E_OUTOFMEMORY;
    HRESULT hr = texture->CreateSurfaces(edge, edge);
    if (FAILED(hr))
        return texture_cpp::Abandon(texture, hr);
    *out = texture;
    return S_OK;
}

HRESULT IDirect3DCubeTexture9::GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc)
{
    if (FAILED(CheckLevel(0, level)))
        return D3DERR_INVALIDCALL;
    return texture_cpp::SurfaceDesc(LevelSurface(0, level), desc);
}

HRESULT IDirect3DCubeTexture9::GetCubeMapSurface(D3DCUBEMAP_FACES face, std::uint32_t level,
                                                 IDirect3DSurface9** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (FAILED(CheckLevel(face, level)))
        return D3DERR_INVALIDCALL;
    IDirect3DDevice9::CallGuard guard(Device(), D3D9Call_Getter);
    return texture_cpp::AddRefOut(LevelSurface(face, level), surface);
}

HRESULT IDirect3DCubeTexture9::LockRect(D3DCUBEMAP_FACES face, std::uint32_t level, D3DLOCKED_RECT* locked,
                                        const RECT* rect, std::uint32_t flags)
{
    if (FAILED(CheckLevel(face, level)))
        return D3DERR_INVALIDCALL;
    return LevelSurface(face, level)->LockRect(locked, rect, flags);
}

HRESULT IDirect3DCubeTexture9::UnlockRect(D3DCUBEMAP_FACES face, std::uint32_t level)
{
    if (FAILED(CheckLevel(face, level)))
        return D3DERR_INVALIDCALL;
    return LevelSurface(face, level)->UnlockRect();
}

HRESULT IDirect3DCubeTexture9::AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* rect)
{
    if (FAILED(CheckLevel(face, 0)))
        return D3DERR_INVALIDCALL;
    const std::uint32_t edge = LevelSurface(face, 0)->Params().width;
    return D3D9Box_Inside(D3D9Box_FromRect(rect, edge, edge), edge, edge, 1) ? S_OK : D3DERR_INVALIDCALL;
}

// ---- IDirect3DVolumeTexture9 ----

HRESULT IDirect3DVolumeTexture9::Create(IDirect3DDevice9* device, std::uint32_t width, std::uint32_t height,
                                        std::uint32_t depth, std::uint32_t levels, std::uint32_t usage,
                                        D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** out)
{
    *out = nullptr;
    IDirect3DVolumeTexture9* texture =
        new (std::nothrow) IDirect3DVolumeTexture9(device, D3DRTYPE_VOLUMETEXTURE, pool, usage, format, levels, 1);
    if (!texture)
        return E_OUTOFMEMORY;
    HRESULT hr = texture->CreateVolumes(width, height, depth);
    if (FAILED(hr))
        return texture_cpp::Abandon(texture, hr);
    *out = texture;
    return S_OK;
}

HRESULT IDirect3DVolumeTexture9::GetLevelDesc(std::uint32_t level, D3DVOLUME_DESC* desc)
{
    if (FAILED(CheckLevel(0, level)) || !LevelVolume(level))
        return D3DERR_INVALIDCALL;
    return LevelVolume(level)->GetDesc(desc);
}

HRESULT IDirect3DVolumeTexture9::GetVolumeLevel(std::uint32_t level, IDirect3DVolume9** volume)
{
    if (!volume)
        return D3DERR_INVALIDCALL;
    *volume = nullptr;
    if (FAILED(CheckLevel(0, level)) || !LevelVolume(level))
        return D3DERR_INVALIDCALL;
    IDirect3DDevice9::CallGuard guard(Device(), D3D9Call_Getter);
    *volume = LevelVolume(level);
    (*volume)->AddRef();
    return S_OK;
}

HRESULT IDirect3DVolumeTexture9::LockBox(std::uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box,
                                         std::uint32_t flags)
{
    if (FAILED(CheckLevel(0, level)) || !LevelVolume(level))
        return D3DERR_INVALIDCALL;
    return LevelVolume(level)->LockBox(locked, box, flags);
}

HRESULT IDirect3DVolumeTexture9::UnlockBox(std::uint32_t level)
{
    if (FAILED(CheckLevel(0, level)) || !LevelVolume(level))
        return D3DERR_INVALIDCALL;
    return LevelVolume(level)->UnlockBox();
}

HRESULT IDirect3DVolumeTexture9::AddDirtyBox(const D3DBOX* box)
{
    if (!Device() || volumes_.empty())
        return D3DERR_INVALIDCALL;
    if (!box)
        return S_OK;
    D3D9PixelStore& s = volumes_[0]->Store();
    return D3D9Box_Inside(*box, s.Width(), s.Height(), s.Depth()) ? S_OK : D3DERR_INVALIDCALL;
}
