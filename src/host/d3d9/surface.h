// Resources of the software graphics device that hold pixels: the resource base, surfaces (texture
// levels, cube faces, back buffers, render targets, depth-stencil and plain surfaces) and volumes
// (levels of volume textures).
//
//   IDirect3DSurface9* level = nullptr;
//   texture->GetSurfaceLevel(0, &level);            // adds a reference
//   D3DLOCKED_RECT lr{};
//   if (SUCCEEDED(level->LockRect(&lr, nullptr, 0))) { ... rows lr.Pitch bytes apart ...; level->UnlockRect(); }
//   level->Release();                               // the texture keeps the level alive
//
// Lock rules: render targets, depth formats and non-dynamic default-pool texture levels do not
// lock; a lock on a locked surface fails; rectangles of block formats must sit on block edges.
// D3DLOCK_DISCARD of the whole surface, on any surface that locks, promises that the caller writes
// every row before it reads any: a new store is then not zeroed first (only the bytes between rows).
// Thread contract: calls take the owning device's lock.
#pragma once

#include "host/d3d9/d3d9_types.h"
#include "host/d3d9/pixel_store.h"
#include "host/d3d9/unknown.h"

#include <cstdint>

class IDirect3DBaseTexture9;

class IDirect3DResource9 : public D3D9DeviceChild
{
public:
    D3DRESOURCETYPE GetType() const { return type_; }
    std::uint32_t SetPriority(std::uint32_t priority);
    std::uint32_t GetPriority() const { return priority_; }
    void PreLoad() {}

    D3DPOOL Pool() const { return pool_; }
    std::uint32_t Usage() const { return usage_; }

protected:
    IDirect3DResource9(IDirect3DDevice9* device, D3DRESOURCETYPE type, D3DPOOL pool, std::uint32_t usage,
                       std::uint32_t initialCount);
    ~IDirect3DResource9() override;
    // Charges default-pool memory against the adapter's budget; D3DERR_OUTOFVIDEOMEMORY past it.
    HRESULT ChargeMemory(std::uint64_t bytes);

private:
    D3DRESOURCETYPE type_;
    D3DPOOL pool_;
    std::uint32_t usage_;
    std::uint32_t priority_ = 0;
    std::uint64_t charged_ = 0;
};

enum class D3D9SurfaceKind : std::uint8_t
{
    TextureLevel, // a level of a 2D texture or a face level of a cube texture
    BackBuffer,
    AutoDepth, // the device's automatic depth-stencil surface
    RenderTarget,
    DepthStencil,
    OffscreenPlain,
};

struct D3D9SurfaceParams
{
    D3D9SurfaceKind kind;
    std::uint32_t width;
    std::uint32_t height;
    D3DFORMAT format;
    std::uint32_t usage;
    D3DPOOL pool;
    D3DMULTISAMPLE_TYPE multiSample;
    std::uint32_t quality;
    bool lockable;
    IDirect3DBaseTexture9* container; // texture of a level, else null
    std::uint32_t level;
    std::uint32_t face;
};

class IDirect3DSurface9 : public IDirect3DResource9
{
public:
    HRESULT GetDesc(D3DSURFACE_DESC* desc);
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags);
    HRESULT UnlockRect();
    // The texture a level belongs to, with a reference added; D3DERR_INVALIDCALL for other surfaces.
    HRESULT GetContainer(IDirect3DBaseTexture9** container);

    // Creates a surface; contained kinds (texture levels, back buffers, the automatic depth
    // surface) start with no reference, the others with one.
    static HRESULT Create(IDirect3DDevice9* device, const D3D9SurfaceParams& params, IDirect3DSurface9** out);

    D3D9PixelStore& Store() { return store_; }
    const D3D9SurfaceParams& Params() const { return params_; }
    bool IsRenderTarget() const { return (params_.usage & D3DUSAGE_RENDERTARGET) != 0; }
    bool IsDepth() const { return store_.IsDepth(); }
    bool Locked() const { return locked_; }
    // Whether the surface belongs to a live device (an orphaned surface fails its device calls).
    bool Usable() const { return Device() != nullptr; }
    // Detaches a contained surface from its container or swap chain; destroys it when unreferenced.
    void DetachFromContainer();

private:
    explicit IDirect3DSurface9(IDirect3DDevice9* device, const D3D9SurfaceParams& params);

    D3D9SurfaceParams params_;
    D3D9PixelStore store_;
    bool locked_ = false;
};

class IDirect3DVolume9 : public IDirect3DResource9
{
public:
    HRESULT GetDesc(D3DVOLUME_DESC* desc);
    HRESULT LockBox(D3DLOCKED_BOX* locked, const D3DBOX* box, std::uint32_t flags);
    HRESULT UnlockBox();
    // The volume texture of the level, with a reference added.
    HRESULT GetContainer(IDirect3DBaseTexture9** container);

    // A level of a volume texture: contained, starts with no reference.
    static HRESULT Create(IDirect3DDevice9* device, IDirect3DBaseTexture9* container, std::uint32_t width,
                          std::uint32_t height, std::uint32_t depth, D3DFORMAT format, std::uint32_t usage,
                          D3DPOOL pool, IDirect3DVolume9** out);

    D3D9PixelStore& Store() { return store_; }
    bool Usable() const { return Device() != nullptr; }
    bool Locked() const { return locked_; }
    void DetachFromContainer();

private:
    IDirect3DVolume9(IDirect3DDevice9* device, IDirect3DBaseTexture9* container, D3DPOOL pool, std::uint32_t usage);

    IDirect3DBaseTexture9* container_;
    D3D9PixelStore store_;
    bool locked_ = false;
};
