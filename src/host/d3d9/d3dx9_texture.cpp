// Textures from DDS files in memory: image information and the 2D, cube and volume creations.
#include "host/d3d9/d3d9_host.h"
#include "host/d3d9/d3dx9_internal.h"
#include "host/d3d9/device_private.h"
#include "host/d3d9/format_info.h"

#include <algorithm>
#include <cstring>

namespace
{

std::uint32_t NextPow2(std::uint32_t v)
{
    std::uint32_t p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

std::uint32_t ResolveSize(std::uint32_t requested, std::uint32_t fromFile, bool pow2Required)
{
    if (requested == 0 || requested == D3DX_DEFAULT)
        return pow2Required ? NextPow2(fromFile) : fromFile;
    if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE)
        return fromFile;
    return requested;
}

std::uint32_t ResolveLevels(std::uint32_t requested, std::uint32_t fromFile, std::uint32_t largest)
{
    const std::uint32_t full = D3D9_FullMipCount(largest);
    if (requested == D3DX_FROM_FILE)
        return fromFile < full ? fromFile : full;
    if (requested == 0 || requested == D3DX_DEFAULT)
        return full;
    return requested < full ? requested : full;
}

// The format to create: the wanted one when the device holds it, else the nearest it does.
D3DFORMAT PickFormat(IDirect3DDevice9* device, D3DFORMAT wanted, std::uint32_t usage, D3DRESOURCETYPE type,
                     D3DPOOL pool, bool strict)
{
    const std::uint32_t checked = usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL);
    auto holds = [&](D3DFORMAT f)
    {
        if (pool == D3DPOOL_SCRATCH)
            return D3D9Format_Info(f) != nullptr;
        return SUCCEEDED(device->CheckResourceFormat(checked, type, f));
    };
    if (holds(wanted))
        return wanted;
    if (strict)
        return D3DFMT_UNKNOWN;
    D3DFORMAT candidates[3] = {D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN, D3DFMT_UNKNOWN};
    switch (wanted)
    {
    case D3DFMT_R8G8B8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_R5G6B5:
        candidates[0] = D3DFMT_X8R8G8B8;
        candidates[1] = D3DFMT_A8R8G8B8;
        break;
    case D3DFMT_R16F:
        candidates[0] = D3DFMT_R32F;
        candidates[1] = D3DFMT_A16B16G16R16F;
        break;
    case D3DFMT_G16R16F:
        candidates[0] = D3DFMT_G32R32F;
        candidates[1] = D3DFMT_A16B16G16R16F;
        break;
    case D3DFMT_R32F:
    case D3DFMT_G32R32F:
    case D3DFMT_A16B16G16R16F:
        candidates[0] = D3DFMT_A32B32G32R32F;
        break;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A2B10G10R10:
        candidates[0] = D3DFMT_A16B16G16R16F;
        candidates[1] = D3DFMT_A8R8G8B8;
        break;
    default:
        break;
    }
    for (D3DFORMAT f : candidates)
        if (f != D3DFMT_UNKNOWN && holds(f))
            return f;
    return D3DFMT_UNKNOWN;
}

// One level of the file into a store: the bytes as they are when nothing changes, else decoded,
// scaled and encoded.
HRESULT LoadFileLevel(D3D9PixelStore& store, const D3D9DdsLevel& level, D3DFORMAT format, std::uint32_t kind,
                      D3DCOLOR colorKey)
{
    if (store.Format() == format && store.Width() == level.width && store.Height() == level.height &&
        store.Depth() == level.depth && colorKey == 0)
    {
        const std::uint32_t rows = store.RowCount();
        std::uint8_t* bits = store.BitsToOverwrite(); // every row of every slice is written below
        for (std::uint32_t z = 0; z < level.depth; ++z)
        {
            std::uint8_t* slice = bits + std::size_t{z} * store.SlicePitch();
            const std::uint8_t* from = level.data + std::size_t{z} * level.slicePitch;
            // Rows packed as in the file: the slice is one run of bytes.
            if (store.RowPitch() == level.rowPitch)
            {
                std::memcpy(slice, from, std::size_t{level.rowPitch} * rows);
                continue;
            }
            for (std::uint32_t r = 0; r < rows; ++r)
                std::memcpy(slice + std::size_t{r} * store.RowPitch(), from + std::size_t{r} * level.rowPitch,
                            level.rowPitch);
        }
        return S_OK;
    }
    D3D9Image image;
    if (!D3D9Image_FromMemory(format, level.data, level.rowPitch, level.slicePitch, level.width, level.height,
                              level.depth, &image))
        return D3DXERR_INVALIDDATA;
    const D3DBOX all{0, 0, store.Width(), store.Height(), 0, store.Depth()};
    return D3DX9_LoadImage(store, all, image, kind, colorKey);
}

// Fills a chain of levels of one face: file levels while the sizes follow the file's, the rest made
// from the level above with the mip filter.
HRESULT FillChain(const D3D9DdsImage& image, std::uint32_t fileFace, D3D9PixelStore* const* chain, std::uint32_t levels,
                  std::uint32_t kind, std::uint32_t mipKind, D3DCOLOR colorKey)
{
    const bool sameSize =
        chain[0]->Width() == image.width && chain[0]->Height() == image.height && chain[0]->Depth() == image.depth;
    for (std::uint32_t i = 0; i < levels; ++i)
    {
        HRESULT hr;
        if (i == 0 || (sameSize && i < image.levels))
            hr = LoadFileLevel(*chain[i], image.Level(fileFace, i), image.format, kind, colorKey);
        else
            hr = D3DX9_MakeLevel(*chain[i], *chain[i - 1], mipKind);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

void FillInfo(const D3D9DdsImage& image, D3DXIMAGE_INFO* info)
{
    if (info)
        *info = {image.width, image.height, image.depth, image.levels, image.format, image.type, D3DXIFF_DDS};
}

D3DCAPS9 Caps(IDirect3DDevice9* device)
{
    D3DCAPS9 caps{};
    device->GetDeviceCaps(&caps);
    return caps;
}

struct LoadRequest
{
    IDirect3DDevice9* device;
    const void* data;
    std::uint32_t size;
    std::uint32_t usage;
    D3DFORMAT format;
    D3DPOOL pool;
    std::uint32_t filter;
    std::uint32_t mipFilter;
    D3DCOLOR colorKey;
    D3DXIMAGE_INFO* info;
};

// The steps the three creations share: arguments and the scripted failure, the file, the filter
// words, the format, the creation itself (`create`: the file's image, the caps and the chosen
// format), and every face's chain of levels (`store`: face, level), released again on failure.
// `accept` refuses a file of the wrong kind or adapts it (a 2D texture reads a volume's first slice).
template <typename T, typename Accept, typename Create, typename Store>
HRESULT LoadTexture(const LoadRequest& r, D3DRESOURCETYPE type, T** out, Accept accept, Create create, Store store)
{
    if (out)
        *out = nullptr;
    if (!r.device)
        return D3DERR_INVALIDCALL;
    IDirect3DDevice9::CallGuard guard(r.device, D3D9Call_D3DXLoad);
    if (!r.data || !out || r.size == 0)
        return D3DERR_INVALIDCALL;
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_D3DXLoad); FAILED(fault))
        return fault;
    std::uint32_t kind = 0;
    std::uint32_t mipKind = 0;
    if (FAILED(D3DX9_FilterKind(r.filter, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, &kind)) ||
        FAILED(D3DX9_FilterKind(r.mipFilter, D3DX_FILTER_BOX, &mipKind)))
        return D3DERR_INVALIDCALL;
    D3D9DdsImage image;
    HRESULT hr = D3D9Dds_Parse(r.data, r.size, &image);
    if (FAILED(hr))
        return hr;
    FillInfo(image, r.info);
    hr = accept(image);
    if (FAILED(hr))
        return hr;
    const bool strict = r.format == D3DFMT_FROM_FILE;
    const D3DFORMAT wanted = (r.format == D3DFMT_UNKNOWN || strict) ? image.format : r.format;
    const D3DFORMAT chosen = PickFormat(r.device, wanted, r.usage, type, r.pool, strict);
    if (chosen == D3DFMT_UNKNOWN)
        return D3DERR_NOTAVAILABLE;
    T* created = nullptr;
    hr = create(image, Caps(r.device), chosen, &created);
    if (FAILED(hr))
        return hr;
    const std::uint32_t made = std::min(created->GetLevelCount(), kDdsMaxLevels);
    for (std::uint32_t face = 0; face < created->FaceCount() && SUCCEEDED(hr); ++face)
    {
        D3D9PixelStore* chain[kDdsMaxLevels] = {};
        for (std::uint32_t i = 0; i < made; ++i)
            chain[i] = store(created, face, i);
        hr = FillChain(image, face, chain, made, kind, mipKind, r.colorKey);
    }
    if (FAILED(hr))
    {
        created->Release();
        return hr;
    }
    *out = created;
    return S_OK;
}

} // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, std::uint32_t size, D3DXIMAGE_INFO* info)
{
    if (!data || !info || size == 0)
        return D3DERR_INVALIDCALL;
    D3D9DdsImage image;
    HRESULT hr = D3D9Dds_Parse(data, size, &image);
    if (FAILED(hr))
        return hr;
    FillInfo(image, info);
    return S_OK;
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, std::uint32_t size,
                                            std::uint32_t width, std::uint32_t height, std::uint32_t mipLevels,
                                            std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, std::uint32_t filter,
                                            std::uint32_t mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
                                            PALETTEENTRY* /*palette*/, IDirect3DTexture9** texture)
{
    const LoadRequest r{device, data, size, usage, format, pool, filter, mipFilter, colorKey, sourceInfo};
    auto accept = [](D3D9DdsImage& image)
    {
        // A volume gives its first slice (a cube map its first face, as the faces come first).
        image.depth = 1;
        for (std::uint32_t i = 0; i < image.levels; ++i)
            image.level[0][i].depth = 1;
        return S_OK;
    };
    auto create = [&](const D3D9DdsImage& image, const D3DCAPS9& caps, D3DFORMAT chosen, IDirect3DTexture9** out)
    {
        const bool pow2 =
            (caps.TextureCaps & D3DPTEXTURECAPS_POW2) && !(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
        const std::uint32_t w = ResolveSize(width, image.width, pow2);
        const std::uint32_t h = ResolveSize(height, image.height, pow2);
        const std::uint32_t levels = ResolveLevels(mipLevels, image.levels, w > h ? w : h);
        return device->CreateTexture(w, h, (usage & D3DUSAGE_AUTOGENMIPMAP) ? 0 : levels, usage, chosen, pool, out,
                                     nullptr);
    };
    auto store = [](IDirect3DTexture9* t, std::uint32_t, std::uint32_t level)
    { return &t->LevelSurface(0, level)->Store(); };
    return LoadTexture(r, D3DRTYPE_TEXTURE, texture, accept, create, store);
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, std::uint32_t size,
                                                std::uint32_t edge, std::uint32_t mipLevels, std::uint32_t usage,
                                                D3DFORMAT format, D3DPOOL pool, std::uint32_t filter,
                                                std::uint32_t mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
                                                PALETTEENTRY* /*palette*/, IDirect3DCubeTexture9** texture)
{
    const LoadRequest r{device, data, size, usage, format, pool, filter, mipFilter, colorKey, sourceInfo};
    auto accept = [](D3D9DdsImage& image) { return image.type == D3DRTYPE_CUBETEXTURE ? S_OK : D3DXERR_INVALIDDATA; };
    auto create = [&](const D3D9DdsImage& image, const D3DCAPS9& caps, D3DFORMAT chosen, IDirect3DCubeTexture9** out)
    {
        const std::uint32_t e = ResolveSize(edge, image.width, (caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2) != 0);
        const std::uint32_t levels = ResolveLevels(mipLevels, image.levels, e);
        return device->CreateCubeTexture(e, (usage & D3DUSAGE_AUTOGENMIPMAP) ? 0 : levels, usage, chosen, pool, out,
                                         nullptr);
    };
    auto store = [](IDirect3DCubeTexture9* t, std::uint32_t face, std::uint32_t level)
    { return &t->LevelSurface(face, level)->Store(); };
    return LoadTexture(r, D3DRTYPE_CUBETEXTURE, texture, accept, create, store);
}

HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, std::uint32_t size,
                                                  std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                                  std::uint32_t mipLevels, std::uint32_t usage, D3DFORMAT format,
                                                  D3DPOOL pool, std::uint32_t filter, std::uint32_t mipFilter,
                                                  D3DCOLOR colorKey, D3DXIMAGE_INFO* sourceInfo,
                                                  PALETTEENTRY* /*palette*/, IDirect3DVolumeTexture9** texture)
{
    const LoadRequest r{device, data, size, usage, format, pool, filter, mipFilter, colorKey, sourceInfo};
    // A cube map is not a volume; a plain 2D image is a volume one slice deep.
    auto accept = [](D3D9DdsImage& image) { return image.type == D3DRTYPE_CUBETEXTURE ? D3DXERR_INVALIDDATA : S_OK; };
    auto create = [&](const D3D9DdsImage& image, const D3DCAPS9& caps, D3DFORMAT chosen, IDirect3DVolumeTexture9** out)
    {
        const bool pow2 = (caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP_POW2) != 0;
        const std::uint32_t w = ResolveSize(width, image.width, pow2);
        const std::uint32_t h = ResolveSize(height, image.height, pow2);
        const std::uint32_t d = ResolveSize(depth, image.depth, pow2);
        const std::uint32_t largest = std::max({w, h, d});
        const std::uint32_t levels = ResolveLevels(mipLevels, image.levels, largest);
        return device->CreateVolumeTexture(w, h, d, levels, usage, chosen, pool, out, nullptr);
    };
    auto store = [](IDirect3DVolumeTexture9* t, std::uint32_t, std::uint32_t level)
    { return &t->LevelVolume(level)->Store(); };
    return LoadTexture(r, D3DRTYPE_VOLUMETEXTURE, texture, accept, create, store);
}
