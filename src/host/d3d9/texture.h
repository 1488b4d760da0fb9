// Textures of the software graphics device: 2D, cube and volume textures in every pool, with one
// surface (or volume) per level and face holding real pixels.
//
//   IDirect3DTexture9* texture = nullptr;
//   device->CreateTexture(256, 64, 0, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &texture, nullptr);  // 9 levels
//   D3DLOCKED_RECT lr{};
//   texture->LockRect(2, &lr, nullptr, 0);      // level 2: 64 x 16, rows of 4 x 4 blocks
//   ...
//   texture->UnlockRect(2);
//   texture->Release();
//
// A texture created with D3DUSAGE_AUTOGENMIPMAP shows one level, as the real interface does; its
// lower levels exist only on the graphics card, so nothing here stores them, and
// GenerateMipSubLevels has nothing a caller could observe.
// Thread contract: calls take the owning device's lock.
#pragma once

#include "host/d3d9/d3d9_states.h"
#include "host/d3d9/surface.h"

#include <cstdint>
#include <vector>

class IDirect3DBaseTexture9 : public IDirect3DResource9
{
public:
    // Managed textures only: the most detailed level used for drawing; returns the previous value.
    std::uint32_t SetLOD(std::uint32_t lod);
    std::uint32_t GetLOD() const { return lod_; }
    std::uint32_t GetLevelCount() const { return levels_; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter);
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() const { return autoGenFilter_; }
    void GenerateMipSubLevels();

    D3DFORMAT Format() const { return format_; }
    std::uint32_t FaceCount() const { return faces_; }
    bool AutoGenMipMap() const { return (Usage() & D3DUSAGE_AUTOGENMIPMAP) != 0; }
    // Level `level` of face `face` (2D and cube textures), without a reference; null when absent.
    IDirect3DSurface9* LevelSurface(std::uint32_t face, std::uint32_t level) const;
    // Level `level` of a volume texture, without a reference; null when absent.
    IDirect3DVolume9* LevelVolume(std::uint32_t level) const;

protected:
    IDirect3DBaseTexture9(IDirect3DDevice9* device, D3DRESOURCETYPE type, D3DPOOL pool, std::uint32_t usage,
                          D3DFORMAT format, std::uint32_t levels, std::uint32_t faces);
    ~IDirect3DBaseTexture9() override;
    // Creates the surfaces of every face and level (2D and cube textures).
    HRESULT CreateSurfaces(std::uint32_t width, std::uint32_t height);
    HRESULT CreateVolumes(std::uint32_t width, std::uint32_t height, std::uint32_t depth);
    // Shared argument checks of the level calls: D3DERR_INVALIDCALL for a bad level or face or an
    // orphaned texture.
    HRESULT CheckLevel(std::uint32_t face, std::uint32_t level) const;

    std::vector<IDirect3DSurface9*> surfaces_; // face * levels + level
    std::vector<IDirect3DVolume9*> volumes_;

private:
    D3DFORMAT format_;
    std::uint32_t levels_;
    std::uint32_t faces_;
    std::uint32_t lod_ = 0;
    D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9
{
public:
    HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc);
    HRESULT GetSurfaceLevel(std::uint32_t level, IDirect3DSurface9** surface);
    HRESULT LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags);
    HRESULT UnlockRect(std::uint32_t level);
    HRESULT AddDirtyRect(const RECT* rect);

    // Arguments are validated by the device; `levels` is the final level count.
    static HRESULT Create(IDirect3DDevice9* device, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                          std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out);

private:
    using IDirect3DBaseTexture9::IDirect3DBaseTexture9;
};

class IDirect3DCubeTexture9 : public IDirect3DBaseTexture9
{
public:
    HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc);
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, std::uint32_t level, IDirect3DSurface9** surface);
    HRESULT LockRect(D3DCUBEMAP_FACES face, std::uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                     std::uint32_t flags);
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, std::uint32_t level);
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* rect);

    static HRESULT Create(IDirect3DDevice9* device, std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** out);

private:
    using IDirect3DBaseTexture9::IDirect3DBaseTexture9;
};

class IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9
{
public:
    HRESULT GetLevelDesc(std::uint32_t level, D3DVOLUME_DESC* desc);
    HRESULT GetVolumeLevel(std::uint32_t level, IDirect3DVolume9** volume);
    HRESULT LockBox(std::uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box, std::uint32_t flags);
    HRESULT UnlockBox(std::uint32_t level);
    HRESULT AddDirtyBox(const D3DBOX* box);

    static HRESULT Create(IDirect3DDevice9* device, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                          std::uint32_t levels, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DVolumeTexture9** out);

private:
    using IDirect3DBaseTexture9::IDirect3DBaseTexture9;
};
