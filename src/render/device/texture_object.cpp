#include "render/device/texture_object.h"

#include "host/d3d9/d3d9.h"
#include "render/device/device.h"

#include <bit>
#include <cstring>

namespace
{

D3DPOOL PoolOf(std::uint32_t usage)
{
    switch ((usage >> kTextureUsagePoolShift) & 3u)
    {
    case 2:
        return D3DPOOL_SYSTEMMEM;
    case 3:
        return D3DPOOL_MANAGED;
    default:
        return D3DPOOL_DEFAULT;
    }
}

std::uint32_t D3DUsageOf(std::uint32_t usage, std::uint32_t format)
{
    std::uint32_t d3dUsage = 0;
    if (usage & kTextureUsageRenderTarget)
        d3dUsage |= D3DUSAGE_RENDERTARGET;
    if (usage & kTextureUsageAutoGenMips)
        d3dUsage |= D3DUSAGE_AUTOGENMIPMAP;
    if (format & kFormatDepth)
        d3dUsage |= D3DUSAGE_DEPTHSTENCIL;
    return d3dUsage;
}

enum class TextureKind
{
    Plain,
    Volume,
    Cube,
};

// The capability checks made before every creation.
HRESULT Validate(TextureKind kind, std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t format,
                 std::uint32_t usage)
{
    const D3DCAPS9& caps = Device_Globals().caps;
    if (usage & kTextureUsageRefused)
        return E_INVALIDARG;
    if (width == 0 || height == 0)
        return E_INVALIDARG;
    switch (kind)
    {
    case TextureKind::Cube:
        if (width != height || !std::has_single_bit(width))
            return E_INVALIDARG;
        break;
    case TextureKind::Volume:
        if ((usage & (kTextureUsageAutoGenMips | kTextureUsageRenderTarget)) || (format & kFormatBlockCompressed))
            return E_INVALIDARG;
        if (depth == 0 || width > caps.MaxVolumeExtent || height > caps.MaxVolumeExtent || depth > caps.MaxVolumeExtent)
            return E_INVALIDARG;
        if ((caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP_POW2) &&
            (!std::has_single_bit(width) || !std::has_single_bit(height) || !std::has_single_bit(depth)))
            return E_INVALIDARG;
        break;
    case TextureKind::Plain:
        if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) &&
            (!std::has_single_bit(width) || !std::has_single_bit(height)) && (usage & kTextureUsageRenderTarget) == 0 &&
            (format & kFormatDepth) == 0)
            return E_INVALIDARG;
        break;
    }
    if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height)
        return E_INVALIDARG;
    if (width > caps.MaxTextureWidth || height > caps.MaxTextureHeight)
        return E_INVALIDARG;
    return S_OK;
}

HRESULT CheckRenderTarget(std::uint32_t d3dUsage, D3DRESOURCETYPE type, std::uint32_t format)
{
    const DeviceGlobals& g = Device_Globals();
    return g.d3d->CheckDeviceFormat(g.adapter, static_cast<D3DDEVTYPE>(g.deviceType),
                                    TextureFormat_D3DFormat(g.backBufferFormat), d3dUsage, type,
                                    TextureFormat_D3DFormat(format));
}

// Copies the levels of a 2D texture from data laid out level after level.
HRESULT Fill2D(IDirect3DTexture9* texture, const std::uint8_t* source, std::uint32_t width, std::uint32_t height,
               std::uint32_t levels, std::uint32_t format)
{
    std::uint32_t w = width;
    std::uint32_t h = height;
    for (std::uint32_t level = 0; level < levels; ++level)
    {
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->LockRect(level, &locked, nullptr, 0)))
            return E_UNEXPECTED;
        const std::uint32_t rowBytes = Texture_RowBytes(format, w);
        const std::uint32_t rows = Texture_RowCount(format, h);
        auto* dest = static_cast<std::uint8_t*>(locked.pBits);
        if (static_cast<std::uint32_t>(locked.Pitch) == rowBytes)
            std::memcpy(dest, source, static_cast<std::size_t>(rowBytes) * rows);
        else
            for (std::uint32_t row = 0; row < rows; ++row)
                std::memcpy(dest + static_cast<std::size_t>(row) * static_cast<std::uint32_t>(locked.Pitch),
                            source + static_cast<std::size_t>(row) * rowBytes, rowBytes);
        texture->UnlockRect(level);
        source += static_cast<std::size_t>(rowBytes) * rows;
        w = w > 1 ? w >> 1 : 1;
        h = h > 1 ? h >> 1 : 1;
    }
    return S_OK;
}

void Finish(TextureObject* object, std::uint32_t kind)
{
    object->trackingNode = DeviceObjectList_Add(object->texture, kind);
    object->sampler = kDefaultSamplerDesc;
}

void DestroyAny(TextureObject* object)
{
    if (object->texture == nullptr)
    {
        std::memset(object, 0, sizeof(*object));
        return;
    }
    Texture_UnbindFromStages(object);
    DeviceObjectList_Unlink(object->trackingNode);
    D3DObject_ReleaseFully(object->texture);
    std::memset(object, 0, sizeof(*object));
}

} // namespace

D3DFORMAT TextureFormat_D3DFormat(std::uint32_t format)
{
    if (format & kFormatBlockCompressed)
        return static_cast<D3DFORMAT>(D3DMakeFourCC('D', 'X', 'T', static_cast<char>(format & 0xFF)));
    return static_cast<D3DFORMAT>(format & 0xFF);
}

std::uint32_t Texture_LevelCount(std::uint32_t requested, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t depth)
{
    if (requested == 1)
        return 1;
    std::uint32_t largest = width > height ? width : height;
    if (depth > largest)
        largest = depth;
    std::uint32_t n = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++n;
    }
    return (requested == 0 || requested > n) ? n : requested;
}

std::uint32_t Texture_RowBytes(std::uint32_t format, std::uint32_t width)
{
    const std::uint32_t units = (format & kFormatBlockCompressed) ? (width + 3) / 4 : width;
    return units << FormatWord_ByteShift(format);
}

std::uint32_t Texture_RowCount(std::uint32_t format, std::uint32_t height)
{
    return (format & kFormatBlockCompressed) ? (height + 3) / 4 : height;
}

namespace
{

// The three create functions in one: the kinds differ in the capability they need, the kind bit of
// the usage word, the Direct3D call, the resource type of the render-target check, the tracking kind,
// and (2D only) the readable depth formats and the initial upload.
HRESULT CreateTexture(TextureKind kind, TextureObject* object, const void* pixels, std::uint32_t width,
                      std::uint32_t height, std::uint32_t depth, std::uint32_t levels, std::uint32_t format,
                      std::uint32_t usage)
{
    if (object->texture != nullptr)
        return CO_E_ALREADYINITIALIZED;
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return E_UNEXPECTED;
    const std::uint32_t textureCaps = Device_Globals().caps.TextureCaps;
    if ((kind == TextureKind::Volume && (textureCaps & D3DPTEXTURECAPS_VOLUMEMAP) == 0) ||
        (kind == TextureKind::Cube && (textureCaps & D3DPTEXTURECAPS_CUBEMAP) == 0))
        return E_NOTIMPL;
    if (format == kFormatBackBuffer)
        format = Device_Globals().backBufferFormat;
    if (kind == TextureKind::Volume)
        usage = (usage | kTextureUsageVolume) & ~kTextureUsageCube;
    else if (kind == TextureKind::Cube)
        usage = (usage | kTextureUsageCube) & ~kTextureUsageVolume;
    if (HRESULT hr = Validate(kind, width, height, depth, format, usage); FAILED(hr))
        return hr;
    const std::uint32_t levelCount = Texture_LevelCount(levels, width, height, depth);
    const bool autoGen = (usage & kTextureUsageAutoGenMips) != 0;
    const std::uint32_t d3dUsage = D3DUsageOf(usage, format);
    const D3DPOOL pool = PoolOf(usage);
    const D3DFORMAT d3dFormat = TextureFormat_D3DFormat(format);

    HRESULT hr = E_FAIL;
    D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;
    std::uint32_t trackingKind = kDeviceObjectTexture2D;
    switch (kind)
    {
    case TextureKind::Plain:
    {
        IDirect3DTexture9* texture = nullptr;
        const std::uint32_t d3dLevels = autoGen ? 0 : levelCount;
        if (usage == 1 && (format & kFormatDepth) && (d3dFormat == D3DFMT_D24S8 || d3dFormat == D3DFMT_D24X8))
        {
            // Depth textures that shaders can read: the vendor formats, best first; the format word
            // keeps the depth format asked for.
            for (D3DFORMAT readable : {D3DFMT_INTZ, D3DFMT_DF24, D3DFMT_DF16})
            {
                hr = device->CreateTexture(width, height, d3dLevels, d3dUsage, readable, pool, &texture, nullptr);
                if (SUCCEEDED(hr))
                    break;
            }
        }
        else
            hr = device->CreateTexture(width, height, d3dLevels, d3dUsage, d3dFormat, pool, &texture, nullptr);
        object->texture = texture;
        usage &= ~(kTextureUsageVolume | kTextureUsageCube);
        depth = 0;
        break;
    }
    case TextureKind::Volume:
    {
        IDirect3DVolumeTexture9* texture = nullptr;
        hr =
            device->CreateVolumeTexture(width, height, depth, levelCount, d3dUsage, d3dFormat, pool, &texture, nullptr);
        object->texture = texture;
        type = D3DRTYPE_VOLUMETEXTURE;
        trackingKind = kDeviceObjectVolumeTexture;
        break;
    }
    case TextureKind::Cube:
    {
        IDirect3DCubeTexture9* texture = nullptr;
        hr = device->CreateCubeTexture(width, autoGen ? 0 : levelCount, d3dUsage, d3dFormat, pool, &texture, nullptr);
        object->texture = texture;
        type = D3DRTYPE_CUBETEXTURE;
        trackingKind = kDeviceObjectCubeTexture;
        depth = 0;
        break;
    }
    }
    if (FAILED(hr))
    {
        object->texture = nullptr;
        return hr;
    }
    object->width = width;
    object->height = height;
    object->usage = usage;
    object->format = format;
    object->depth = depth;
    object->levelCount = levelCount;
    if (usage & kTextureUsageRenderTarget)
        hr = CheckRenderTarget(d3dUsage, type, format);
    else if (pixels != nullptr && kind == TextureKind::Plain)
        hr = Texture_Upload(pixels, object);
    if (FAILED(hr))
    {
        DestroyAny(object);
        return hr;
    }
    Finish(object, trackingKind);
    return hr;
}

} // namespace

HRESULT Texture_Create2D(TextureObject* object, const void* pixels, std::uint32_t width, std::uint32_t height,
                         std::uint32_t levels, std::uint32_t format, std::uint32_t usage)
{
    return CreateTexture(TextureKind::Plain, object, pixels, width, height, 0, levels, format, usage);
}

HRESULT Texture_CreateVolume(TextureObject* object, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                             std::uint32_t levels, std::uint32_t format, std::uint32_t usage)
{
    return CreateTexture(TextureKind::Volume, object, nullptr, width, height, depth, levels, format, usage);
}

HRESULT Texture_CreateCube(TextureObject* object, std::uint32_t edge, std::uint32_t edgeAgain, std::uint32_t levels,
                           std::uint32_t format, std::uint32_t usage)
{
    return CreateTexture(TextureKind::Cube, object, nullptr, edge, edgeAgain, 0, levels, format, usage);
}

std::uint64_t Texture_UploadSize(const TextureObject* object)
{
    const std::uint32_t levels = (object->usage & kTextureUsageAutoGenMips) ? 1 : object->levelCount;
    std::uint64_t bytes = 0;
    std::uint32_t w = object->width;
    std::uint32_t h = object->height;
    for (std::uint32_t level = 0; level < levels; ++level)
    {
        bytes += static_cast<std::uint64_t>(Texture_RowBytes(object->format, w)) * Texture_RowCount(object->format, h);
        w = w > 1 ? w >> 1 : 1;
        h = h > 1 ? h >> 1 : 1;
    }
    return bytes;
}

HRESULT Texture_Upload(const void* pixels, TextureObject* object)
{
    if (object->texture == nullptr)
        return CO_E_NOTINITIALIZED;
    if (pixels == nullptr)
        return E_INVALIDARG;
    // Volume and cube contents are copied in by their loader.
    if (object->usage & (kTextureUsageVolume | kTextureUsageCube))
        return E_INVALIDARG;
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return E_UNEXPECTED;
    auto* texture = static_cast<IDirect3DTexture9*>(object->texture);
    const std::uint32_t levels = (object->usage & kTextureUsageAutoGenMips) ? 1 : object->levelCount;
    const auto* source = static_cast<const std::uint8_t*>(pixels);
    const D3DPOOL pool = PoolOf(object->usage);
    if (pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_MANAGED)
        return Fill2D(texture, source, object->width, object->height, levels, object->format);

    // Default pool: through a system-memory staging texture.
    IDirect3DTexture9* staging = nullptr;
    HRESULT hr = device->CreateTexture(object->width, object->height, object->levelCount, 0, texture->Format(),
                                       D3DPOOL_SYSTEMMEM, &staging, nullptr);
    if (FAILED(hr))
        return hr;
    hr = Fill2D(staging, source, object->width, object->height, levels, object->format);
    if (SUCCEEDED(hr))
        hr = device->UpdateTexture(staging, texture);
    D3DObject_ReleaseFully(staging);
    return hr;
}

void* Texture_LockLevel0(TextureObject* object, std::uint32_t flags, std::int32_t* width, std::int32_t* height,
                         std::int32_t* pitch)
{
    if (object->texture == nullptr || (object->usage & (kTextureUsageVolume | kTextureUsageCube)))
        return nullptr;
    D3DLOCKED_RECT locked{};
    if (FAILED(static_cast<IDirect3DTexture9*>(object->texture)->LockRect(0, &locked, nullptr, flags)))
        return nullptr;
    if (width != nullptr)
        *width = object->width > 0 ? static_cast<std::int32_t>(object->width) : 1;
    if (height != nullptr)
        *height = object->height > 0 ? static_cast<std::int32_t>(object->height) : 1;
    if (pitch != nullptr)
        *pitch = locked.Pitch;
    return locked.pBits;
}

void Texture_UnlockLevel0(TextureObject* object)
{
    if (object->texture != nullptr && (object->usage & (kTextureUsageVolume | kTextureUsageCube)) == 0)
        static_cast<IDirect3DTexture9*>(object->texture)->UnlockRect(0);
}

IDirect3DSurface9* Texture_GetLevelSurface(const TextureObject* object, std::uint32_t level, std::uint32_t* width,
                                           std::uint32_t* height)
{
    if (object->texture == nullptr || (object->usage & (kTextureUsageVolume | kTextureUsageCube)))
        return nullptr;
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(static_cast<IDirect3DTexture9*>(object->texture)->GetSurfaceLevel(level, &surface)))
        return nullptr;
    surface->Release(); // the texture keeps its levels alive
    if (width != nullptr)
        *width = level < 32 && (object->width >> level) > 0 ? object->width >> level : 1;
    if (height != nullptr)
        *height = level < 32 && (object->height >> level) > 0 ? object->height >> level : 1;
    return surface;
}

IDirect3DSurface9* Texture_GetCubeFaceSurface(const TextureObject* object, std::uint32_t face, std::uint32_t* width,
                                              std::uint32_t* height)
{
    if (object->texture == nullptr || (object->usage & kTextureUsageCube) == 0 || face > 5)
        return nullptr;
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(static_cast<IDirect3DCubeTexture9*>(object->texture)
                   ->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &surface)))
        return nullptr;
    surface->Release();
    if (width != nullptr)
        *width = object->width;
    if (height != nullptr)
        *height = object->height;
    return surface;
}

void Texture_UnbindFromStages(TextureObject* object)
{
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr || object->texture == nullptr)
        return;
    for (std::uint32_t stage = 0; stage < kSamplerStages; ++stage)
    {
        IDirect3DBaseTexture9* bound = nullptr;
        if (FAILED(device->GetTexture(stage, &bound)) || bound == nullptr)
            continue;
        if (bound == object->texture)
            device->SetTexture(stage, nullptr);
        bound->Release();
    }
}

void Texture_Destroy(TextureObject* object)
{
    DestroyAny(object);
}

void Texture_DestroyVolume(TextureObject* object)
{
    DestroyAny(object);
}

void Texture_DestroyCube(TextureObject* object)
{
    DestroyAny(object);
}

void Texture_ClearLodBias(TextureObject* object)
{
    object->sampler.lodBias = 0;
}
