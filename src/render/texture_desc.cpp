#include "render/texture_desc.h"

#include "core/diagnostics.h"
#include "core/unaligned.h"
#include "host/d3d9/d3dx9.h"
#include "host/d3d9/dds.h"
#include "host/d3d9/format_info.h"
#include "platform/file_api.h"
#include "platform/platform_allocator.h"
#include "render/device/device.h"
#include "render/device/device_object_list.h"
#include "render/texture_format.h"
#include "render/texture_table.h"

#include <bit>
#include <cstring>

namespace
{

constexpr std::uint32_t kXGXR = D3DMakeFourCC('x', 'G', 'x', 'R');
constexpr std::uint32_t kXLXX = D3DMakeFourCC('x', 'L', 'x', 'x');

DdsPixelFormat PixelFormatOf(const std::uint8_t* file)
{
    DdsPixelFormat pf;
    std::memcpy(&pf, file + 76, sizeof(pf));
    return pf;
}

// The three encodings converted at load time (2D textures only).
enum class Special
{
    None,
    SwizzledNormal, // DXT5 "xGxR": created A8R8G8B8 with R = alpha, G = green, B = A = 255
    Luminance,      // DXT1 "xLxx": created L8 from the green channel
    LuminanceAlpha, // 8-bit with all four masks: loaded as A8L8 with alpha = luminance
};

Special SpecialOf(const std::uint8_t* file)
{
    const DdsPixelFormat pf = PixelFormatOf(file);
    if (pf.flags & DDPF_FOURCC)
    {
        if (pf.fourCC == static_cast<std::uint32_t>(D3DFMT_DXT5) && pf.rgbBitCount == kXGXR)
            return Special::SwizzledNormal;
        if (pf.fourCC == static_cast<std::uint32_t>(D3DFMT_DXT1) && pf.rgbBitCount == kXLXX)
            return Special::Luminance;
        return Special::None;
    }
    if (pf.rgbBitCount == 8 && pf.rBitMask == 0xFF && pf.gBitMask == 0xFF00 && pf.bBitMask == 0xFF0000 &&
        pf.aBitMask == 0xFF000000u)
        return Special::LuminanceAlpha;
    return Special::None;
}

bool FileIsCube(const std::uint8_t* file)
{
    return (Unaligned_Load32(file + 112) & DDSCAPS2_CUBEMAP) != 0;
}

bool FileIsVolume(const std::uint8_t* file)
{
    return (Unaligned_Load32(file + 112) & DDSCAPS2_VOLUME) != 0;
}

// `levelsPresent` false: only the header is at `data` (size is the whole file's); the level addresses
// stay null.
TextureDesc* ParseDesc(const std::uint8_t* data, std::uint32_t size, bool levelsPresent = true)
{
    if (data == nullptr || size <= 128)
    {
        Diag_Print("texture: DDS data of %u bytes is too short\n", size);
        return nullptr;
    }
    if (Unaligned_Load32(data) != kDdsMagic || Unaligned_Load32(data + 4) != kDdsHeaderSize)
    {
        Diag_Print("texture: not a DDS file (magic or header size)\n");
        return nullptr;
    }
    auto* desc = static_cast<TextureDesc*>(PlatformAllocator_Get()->AllocAligned(sizeof(TextureDesc), 128));
    if (desc == nullptr)
        return nullptr;
    std::memset(desc, 0, sizeof(*desc));
    desc->kind = kTextureDescUnparsed;
    desc->header = data;
    desc->size = size;
    desc->format = TextureFormat_FromDdsPixelFormat(PixelFormatOf(data));
    desc->code = TextureFormat_FromD3D(desc->format);
    desc->height = Unaligned_Load32(data + 12);
    desc->width = Unaligned_Load32(data + 16);
    const std::uint32_t fileMips = Unaligned_Load32(data + 28);
    desc->mipCount = fileMips > 1 ? fileMips : 1;
    if (desc->code == 0)
        return desc; // no code: the caller loads it through D3DX

    const bool compressed = (desc->code & (1u << 24)) != 0;
    desc->kind = kTextureDesc2D;
    desc->faceCount = 1;
    desc->depth = 1;
    if (FileIsCube(data))
    {
        desc->kind = kTextureDescCube;
        desc->faceCount = 6;
    }
    else if (FileIsVolume(data))
    {
        desc->kind = kTextureDescVolume;
        desc->depth = Unaligned_Load32(data + 24);
        if (compressed)
        {
            Diag_Print("texture: block-compressed volume textures are not supported\n");
            PlatformAllocator_Get()->FreeAligned(desc);
            return nullptr;
        }
    }
    if (desc->width == 0 || desc->height == 0 || desc->depth == 0 || desc->mipCount > kTextureDescLevels)
    {
        Diag_Print("texture: DDS size %u x %u x %u with %u levels refused\n", desc->width, desc->height, desc->depth,
                   desc->mipCount);
        PlatformAllocator_Get()->FreeAligned(desc);
        return nullptr;
    }

    const std::uint64_t room = size - 128;
    const std::uint32_t minSide = compressed ? 4 : 1;
    const std::uint32_t shift = (desc->code >> 20) & 0xF;
    std::uint64_t offset = 0;
    for (std::uint32_t face = 0; face < desc->faceCount; ++face)
    {
        std::uint64_t w = desc->width;
        std::uint64_t h = desc->height;
        std::uint64_t d = desc->depth;
        for (std::uint32_t level = 0; level < desc->mipCount; ++level)
        {
            desc->levels[face][level] = levelsPresent ? data + 128 + offset : nullptr;
            // Texture_LevelSize in 64 bits: whole blocks for compressed codes.
            const std::uint64_t bw = compressed ? (w / 4 > 0 ? w / 4 : 1) : w;
            const std::uint64_t bh = compressed ? (h / 4 > 0 ? h / 4 : 1) : h;
            offset += (bw << shift) * bh * d;
            if (offset > room)
            {
                Diag_Print("texture: DDS levels run past the end of the data (%u bytes)\n", size);
                PlatformAllocator_Get()->FreeAligned(desc);
                return nullptr;
            }
            w = w / 2 > minSide ? w / 2 : minSide;
            h = h / 2 > minSide ? h / 2 : minSide;
            d = d / 2 > 1 ? d / 2 : 1;
        }
    }
    return desc;
}

// The system-memory copy of a 2D texture, with the special encodings converted.
HRESULT LoadSystemCopy2D(const std::uint8_t* data, std::uint32_t size, Special special, IDirect3DTexture9** out)
{
    IDirect3DDevice9* device = Device_Get();
    *out = nullptr;
    D3DFORMAT loadAs = D3DFMT_UNKNOWN;
    if (special == Special::SwizzledNormal || special == Special::Luminance)
        loadAs = D3DFMT_A8R8G8B8;
    else if (special == Special::LuminanceAlpha)
        loadAs = D3DFMT_A8L8;
    IDirect3DTexture9* loaded = nullptr;
    HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE, 0,
                                                     loadAs, D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                     nullptr, &loaded);
    if (FAILED(hr))
        return hr;
    const std::uint32_t levels = loaded->GetLevelCount();
    if (special == Special::SwizzledNormal || special == Special::LuminanceAlpha)
    {
        for (std::uint32_t level = 0; level < levels; ++level)
        {
            D3DSURFACE_DESC sd{};
            loaded->GetLevelDesc(level, &sd);
            D3DLOCKED_RECT lr{};
            if (FAILED(loaded->LockRect(level, &lr, nullptr, D3DLOCK_NOSYSLOCK)))
                continue;
            for (std::uint32_t y = 0; y < sd.Height; ++y)
            {
                std::uint8_t* row = static_cast<std::uint8_t*>(lr.pBits) + static_cast<std::size_t>(y) * lr.Pitch;
                for (std::uint32_t x = 0; x < sd.Width; ++x)
                {
                    if (special == Special::SwizzledNormal)
                    {
                        std::uint8_t* t = row + x * 4; // B, G, R, A
                        t[2] = t[3];
                        t[0] = 255;
                        t[3] = 255;
                    }
                    else
                    {
                        std::uint8_t* t = row + x * 2; // L, A
                        t[1] = t[0];
                    }
                }
            }
            loaded->UnlockRect(level);
        }
        *out = loaded;
        return S_OK;
    }
    if (special == Special::Luminance)
    {
        D3DSURFACE_DESC top{};
        loaded->GetLevelDesc(0, &top);
        IDirect3DTexture9* lum = nullptr;
        hr = device->CreateTexture(top.Width, top.Height, levels, 0, D3DFMT_L8, D3DPOOL_SYSTEMMEM, &lum, nullptr);
        if (FAILED(hr))
        {
            loaded->Release();
            return hr;
        }
        for (std::uint32_t level = 0; level < levels; ++level)
        {
            D3DSURFACE_DESC sd{};
            loaded->GetLevelDesc(level, &sd);
            D3DLOCKED_RECT src{};
            D3DLOCKED_RECT dst{};
            if (FAILED(loaded->LockRect(level, &src, nullptr, D3DLOCK_NOSYSLOCK)))
                continue;
            if (SUCCEEDED(lum->LockRect(level, &dst, nullptr, D3DLOCK_NOSYSLOCK)))
            {
                for (std::uint32_t y = 0; y < sd.Height; ++y)
                {
                    const std::uint8_t* s =
                        static_cast<const std::uint8_t*>(src.pBits) + static_cast<std::size_t>(y) * src.Pitch;
                    std::uint8_t* d = static_cast<std::uint8_t*>(dst.pBits) + static_cast<std::size_t>(y) * dst.Pitch;
                    for (std::uint32_t x = 0; x < sd.Width; ++x)
                        d[x] = s[x * 4 + 1];
                }
                lum->UnlockRect(level);
            }
            loaded->UnlockRect(level);
        }
        loaded->Release();
        *out = lum;
        return S_OK;
    }
    *out = loaded;
    return S_OK;
}

// A level surface of a 2D or cube texture, without a reference of its own (the texture keeps it).
IDirect3DSurface9* LevelSurfaceOf(IDirect3DBaseTexture9* texture, bool cube, std::uint32_t face, std::uint32_t level)
{
    IDirect3DSurface9* surface = nullptr;
    HRESULT hr = cube ? static_cast<IDirect3DCubeTexture9*>(texture)->GetCubeMapSurface(
                            static_cast<D3DCUBEMAP_FACES>(face), level, &surface)
                      : static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(level, &surface);
    if (FAILED(hr))
        return nullptr;
    surface->Release();
    return surface;
}

IDirect3DVolume9* LevelVolumeOf(IDirect3DBaseTexture9* texture, std::uint32_t level)
{
    IDirect3DVolume9* volume = nullptr;
    if (FAILED(static_cast<IDirect3DVolumeTexture9*>(texture)->GetVolumeLevel(level, &volume)))
        return nullptr;
    volume->Release();
    return volume;
}

// The description's levels straight into the record's texture: one copy of the bytes, no
// system-memory texture. It stands in for the system-copy path only where that path gives the same
// bytes: a plain encoding, power-of-two sides (nothing is rescaled), and device levels of the file's
// format and sizes. S_FALSE, having written nothing, where it does not apply.
HRESULT FillLevelsDirect(const TextureDesc* desc, TextureObject* dest)
{
    const bool cube = desc->kind == kTextureDescCube;
    if ((desc->kind != kTextureDesc2D && !cube) || (dest->usage & kTextureUsageVolume) != 0 ||
        cube != ((dest->usage & kTextureUsageCube) != 0) || SpecialOf(desc->header) != Special::None ||
        !std::has_single_bit(desc->width) || !std::has_single_bit(desc->height))
        return S_FALSE;
    D3DXIMAGE_INFO image{};
    if (FAILED(D3DXGetImageInfoFromFileInMemory(desc->header, desc->size, &image)) ||
        image.ResourceType != (cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE) || image.Format != desc->format ||
        image.Width != desc->width || image.Height != desc->height || image.MipLevels != desc->mipCount)
        return S_FALSE;
    const std::uint32_t levels = desc->mipCount < dest->levelCount ? desc->mipCount : dest->levelCount;
    for (std::uint32_t face = 0; face < desc->faceCount; ++face)
        for (std::uint32_t level = 0; level < levels; ++level)
        {
            IDirect3DSurface9* surface = LevelSurfaceOf(dest->texture, cube, face, level);
            D3DSURFACE_DESC sd{};
            const std::uint32_t width = desc->width >> level > 0 ? desc->width >> level : 1;
            const std::uint32_t height = desc->height >> level > 0 ? desc->height >> level : 1;
            if (surface == nullptr || FAILED(surface->GetDesc(&sd)) || sd.Format != image.Format || sd.Width != width ||
                sd.Height != height)
                return S_FALSE;
        }
    HRESULT result = S_OK;
    for (std::uint32_t face = 0; face < desc->faceCount; ++face)
        for (std::uint32_t level = 0; level < levels; ++level)
        {
            const std::uint32_t width = desc->width >> level > 0 ? desc->width >> level : 1;
            const std::uint32_t height = desc->height >> level > 0 ? desc->height >> level : 1;
            const RECT all{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
            const HRESULT hr = D3DXLoadSurfaceFromMemory(
                LevelSurfaceOf(dest->texture, cube, face, level), nullptr, nullptr, desc->levels[face][level],
                image.Format, Texture_RowBytes(desc->code, width), nullptr, &all, D3DX_FILTER_NONE, 0);
            if (FAILED(hr))
                result = hr;
        }
    return result;
}

// Copies the levels of a system-memory texture into the record's texture without filtering.
HRESULT CopyLevels(IDirect3DBaseTexture9* source, TextureObject* dest, std::uint32_t faces)
{
    const std::uint32_t sourceLevels = source->GetLevelCount();
    const std::uint32_t levels = sourceLevels < dest->levelCount ? sourceLevels : dest->levelCount;
    HRESULT result = S_OK;
    if (dest->usage & kTextureUsageVolume)
    {
        for (std::uint32_t level = 0; level < levels; ++level)
        {
            HRESULT hr = D3DXLoadVolumeFromVolume(LevelVolumeOf(dest->texture, level), nullptr, nullptr,
                                                  LevelVolumeOf(source, level), nullptr, nullptr, D3DX_FILTER_NONE, 0);
            if (FAILED(hr))
                result = hr;
        }
        return result;
    }
    const bool cube = (dest->usage & kTextureUsageCube) != 0;
    for (std::uint32_t face = 0; face < faces; ++face)
        for (std::uint32_t level = 0; level < levels; ++level)
        {
            HRESULT hr = D3DXLoadSurfaceFromSurface(LevelSurfaceOf(dest->texture, cube, face, level), nullptr, nullptr,
                                                    LevelSurfaceOf(source, cube, face, level), nullptr, nullptr,
                                                    D3DX_FILTER_NONE, 0);
            if (FAILED(hr))
                result = hr;
        }
    return result;
}

// Loads a whole file into a system-memory texture of its kind.
HRESULT LoadSystemCopy(const std::uint8_t* data, std::uint32_t size, IDirect3DBaseTexture9** out)
{
    IDirect3DDevice9* device = Device_Get();
    *out = nullptr;
    if (FileIsCube(data))
    {
        IDirect3DCubeTexture9* cube = nullptr;
        HRESULT hr = D3DXCreateCubeTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_FROM_FILE, 0,
                                                             D3DFMT_UNKNOWN, D3DPOOL_SYSTEMMEM, D3DX_DEFAULT,
                                                             D3DX_DEFAULT, 0, nullptr, nullptr, &cube);
        *out = cube;
        return hr;
    }
    if (FileIsVolume(data))
    {
        IDirect3DVolumeTexture9* volume = nullptr;
        HRESULT hr = D3DXCreateVolumeTextureFromFileInMemoryEx(
            device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN,
            D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &volume);
        *out = volume;
        return hr;
    }
    IDirect3DTexture9* plain = nullptr;
    HRESULT hr = LoadSystemCopy2D(data, size, SpecialOf(data), &plain);
    *out = plain;
    return hr;
}

void FillPlatformOutputs(const std::uint8_t* file, bool cube, TextureCreateInfo* info)
{
    const DdsPlatformInfo platform = DdsPlatform_Read(file);
    info->filterPreset = DdsPlatform_FilterPreset(platform);
    DdsPlatform_Addressing(platform, cube, &info->addressU, &info->addressV, &info->addressW);
}

enum class CreateForm
{
    Description,
    Data,
    File,
};

// The one routine behind the three record creations.
HRESULT CreateRecordTexture(CreateForm form, TextureRecord* record, std::int32_t id, const TextureDesc* desc,
                            const std::uint8_t* data, std::uint32_t size, const char* path, const NameKey* key,
                            std::uint32_t group)
{
    if (group >= kTextureNameGroups)
    {
        Diag_Print("texture: name group %u out of range\n", group);
        return E_FAIL;
    }
    TextureCreateInfo info{};
    info.filterPreset = 1;
    info.addressU = info.addressV = info.addressW = 1;
    const std::uint32_t flags = TextureGroup_CreationFlags(group) | 0x40000000u;
    TextureObject* object = nullptr;
    switch (form)
    {
    case CreateForm::Description:
        // Only the texture object: its levels are filled afterwards by Texture_CreateFromDesc, which the
        // mesh loader runs on its own thread.
        object = TextureRecord_CreateFromPlatformDesc(record, desc, flags, &info);
        break;
    case CreateForm::Data:
        object = TextureRecord_CreateFromDdsData(record, data, size, flags, &info);
        break;
    case CreateForm::File:
        object = Texture_LoadFile(path, record, flags, &info);
        break;
    }
    if (object == nullptr)
        return E_FAIL;
    record->kind = static_cast<std::uint8_t>(info.kind);
    record->mipCount = static_cast<std::uint8_t>(info.levels);
    record->width = static_cast<std::uint16_t>(info.width);
    record->height = static_cast<std::uint16_t>(info.height);
    record->depth = static_cast<std::uint16_t>(info.kind == kTextureDescVolume ? info.depth : 0);
    record->format = info.code;

    // Sides that are not powers of two: a 1 x 1 opaque blue texture, except the two float formats.
    if ((!std::has_single_bit(info.width) || !std::has_single_bit(info.height)) &&
        info.code != kFormatCodeA32B32G32R32F && info.code != kFormatCodeR32F)
    {
        Texture_Destroy(&record->texture);
        const std::uint32_t texel = kNonPow2Texel;
        if (FAILED(Texture_Create2D(&record->texture, &texel, 1, 1, 1, kFormatCodeA8R8G8B8, 0x3000000u)))
            return E_FAIL;
        Diag_Print("texture: %u x %u is not a power of two; replaced\n", info.width, info.height);
    }

    record->textureInUse = &record->texture;
    record->stageBindingId = static_cast<std::uint16_t>(id);
    if (key != nullptr)
        TextureNameRegistry_Link(record, *key, group);
    int preset = info.filterPreset;
    if (preset == 1 && info.levels > 1)
        preset = 3;
    TextureRecord_SetFilterPreset(preset, record);
    RenderState_SetTriple(info.addressU, record, info.addressV, form == CreateForm::Data ? -1 : info.addressW);
    TextureRecord_ComputeSize(record);
    return S_OK;
}

} // namespace

DdsPlatformInfo DdsPlatform_Read(const std::uint8_t* file)
{
    DdsPlatformInfo info{};
    info.present = Unaligned_Load32(file + 36) == kPlatformMagic;
    info.filterByte = file[41];
    info.addressByte = file[42];
    info.mipLimit = file[43];
    return info;
}

int DdsPlatform_FilterPreset(const DdsPlatformInfo& info)
{
    if (!info.present)
        return 1;
    const int c = info.filterByte & 7;
    const int d = (info.filterByte >> 3) & 7;
    if (d == 1)
        return c == 1 ? 5 : 3;
    if (d == 2)
        return 2;
    if (c == 1)
        return 0;
    return 1;
}

void DdsPlatform_Addressing(const DdsPlatformInfo& info, bool cube, std::int32_t* u, std::int32_t* v, std::int32_t* w)
{
    const std::int32_t fallback = cube ? 0 : 1; // address-table indexes: 0 clamp, 1 wrap
    std::int32_t modes[3] = {fallback, fallback, fallback};
    if (info.present)
        for (int i = 0; i < 3; ++i)
            if (((info.addressByte >> (2 * i)) & 3) == 1)
                modes[i] = 0;
    *u = modes[0];
    *v = modes[1];
    *w = modes[2];
}

TextureDesc* TextureDesc_FromBytes(const std::uint8_t* data, std::uint32_t size)
{
    return ParseDesc(data, size);
}

TextureDesc* TextureDesc_FromHeader(const std::uint8_t* header, std::uint32_t fileSize)
{
    TextureDesc* desc = ParseDesc(header, fileSize, false);
    if (desc != nullptr && desc->kind == kTextureDescUnparsed)
    {
        // Loaded through D3DX from the whole file, which a header alone cannot stand for.
        PlatformAllocator_Get()->FreeAligned(desc);
        return nullptr;
    }
    return desc;
}

TextureDesc* TextureDesc_FromDds(FileImage* file)
{
    if (file == nullptr || file->dataSize > 0xFFFFFFFFu)
        return nullptr;
    TextureDesc* desc = ParseDesc(file->data, static_cast<std::uint32_t>(file->dataSize));
    if (desc != nullptr)
    {
        FileImage_AddRef(file);
        desc->file = file;
    }
    return desc;
}

void TextureDesc_Release(TextureDesc* desc)
{
    if (desc == nullptr)
        return;
    FileImage_Release(desc->file);
    PlatformAllocator_Get()->FreeAligned(desc);
}

HRESULT Texture_CreateFromDesc(const TextureDesc* desc, TextureRecord* record)
{
    if (desc == nullptr || record == nullptr || record->texture.texture == nullptr || desc->header == nullptr)
        return E_INVALIDARG;
    if (desc->levels[0][0] == nullptr)
        return E_INVALIDARG; // made from a header alone: the levels were never read
    if (Device_Get() == nullptr)
        return E_UNEXPECTED;
    if (const HRESULT direct = FillLevelsDirect(desc, &record->texture); direct != S_FALSE)
        return direct;
    IDirect3DBaseTexture9* system = nullptr;
    HRESULT hr = LoadSystemCopy(desc->header, desc->size, &system);
    if (FAILED(hr))
        return hr;
    hr = CopyLevels(system, &record->texture, desc->kind == kTextureDescCube ? 6 : 1);
    D3DObject_ReleaseFully(system);
    return hr;
}

void Texture_UnlockForFile(TextureObject* object, TextureFileTarget* target)
{
    if (target == nullptr)
        return;
    auto* texture = object != nullptr ? static_cast<IDirect3DTexture9*>(object->texture) : nullptr;
    for (std::uint32_t level = 0; texture != nullptr && level < target->lockedLevels; ++level)
        texture->UnlockRect(level);
    target->lockedLevels = 0;
    target->pieceCount = 0;
    target->bytes = 0;
}

HRESULT Texture_LockForFile(const TextureDesc* desc, TextureObject* object, TextureFileTarget* target)
{
    if (desc == nullptr || object == nullptr || object->texture == nullptr || target == nullptr ||
        desc->header == nullptr)
        return E_INVALIDARG;
    target->pieceCount = 0;
    target->lockedLevels = 0;
    target->bytes = 0;
    // What FillLevelsDirect asks of a description, from the header: the file's bytes are then the
    // texture's as they are.
    if (desc->kind != kTextureDesc2D || (object->usage & (kTextureUsageVolume | kTextureUsageCube)) != 0 ||
        SpecialOf(desc->header) != Special::None || !std::has_single_bit(desc->width) ||
        !std::has_single_bit(desc->height))
        return S_FALSE;
    // The parse reads the 128 header bytes only; the size places the levels.
    D3D9DdsImage image;
    if (FAILED(D3D9Dds_Parse(desc->header, desc->size, &image)) || image.type != D3DRTYPE_TEXTURE ||
        image.format != desc->format || image.width != desc->width || image.height != desc->height ||
        image.levels != desc->mipCount)
        return S_FALSE;
    auto* texture = static_cast<IDirect3DTexture9*>(object->texture);
    const std::uint32_t levels = desc->mipCount < object->levelCount ? desc->mipCount : object->levelCount;
    std::uint64_t bytes = 0;
    for (std::uint32_t level = 0; level < levels; ++level)
    {
        const D3D9DdsLevel& from = image.Level(0, level);
        IDirect3DSurface9* surface = LevelSurfaceOf(texture, false, 0, level);
        D3DSURFACE_DESC sd{};
        D3DLOCKED_RECT locked{};
        const std::uint32_t rows = D3D9Format_RowCount(image.format, from.height);
        // Pieces follow each other in the file: level data is packed after the header.
        const bool fits = surface != nullptr && SUCCEEDED(surface->GetDesc(&sd)) && sd.Format == image.format &&
                          sd.Width == from.width && sd.Height == from.height &&
                          static_cast<std::uint64_t>(from.data - image.Level(0, 0).data) == bytes;
        if (!fits || FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_DISCARD)))
        {
            Texture_UnlockForFile(object, target);
            return S_FALSE;
        }
        target->lockedLevels = level + 1;
        const auto pitch = static_cast<std::uint32_t>(locked.Pitch);
        const std::uint32_t pieces = pitch == from.rowPitch ? 1 : rows;
        if (pitch < from.rowPitch || target->pieceCount + pieces > kTextureFilePieces)
        {
            Texture_UnlockForFile(object, target);
            return S_FALSE;
        }
        auto* bits = static_cast<std::uint8_t*>(locked.pBits);
        if (pieces == 1)
            target->pieces[target->pieceCount++] = FileReadPiece{bits, static_cast<std::uint32_t>(from.size)};
        else
            for (std::uint32_t row = 0; row < rows; ++row)
                target->pieces[target->pieceCount++] = FileReadPiece{bits + std::size_t{row} * pitch, from.rowPitch};
        bytes += from.size;
    }
    if (bytes == 0 || bytes > 0xFFFFFFFFu)
    {
        Texture_UnlockForFile(object, target);
        return S_FALSE;
    }
    target->bytes = static_cast<std::uint32_t>(bytes);
    return S_OK;
}

TextureObject* TextureRecord_CreateFromPlatformDesc(TextureRecord* record, const TextureDesc* desc,
                                                    std::uint32_t creationFlags, TextureCreateInfo* info)
{
    if (desc == nullptr || desc->kind == kTextureDescUnparsed)
        return nullptr;
    const bool cube = desc->kind == kTextureDescCube;
    FillPlatformOutputs(desc->header, cube, info);
    const std::uint32_t usage = creationFlags | 0x3000000u;
    HRESULT hr;
    TextureObject* object = &record->texture;
    info->width = desc->width;
    info->height = desc->height;
    info->kind = desc->kind;
    info->code = desc->code;
    if (cube)
    {
        hr = Texture_CreateCube(object, desc->width, desc->width, desc->mipCount, desc->code, usage);
        info->depth = 0;
    }
    else if (desc->kind == kTextureDescVolume)
    {
        hr = Texture_CreateVolume(object, desc->width, desc->height, desc->depth, desc->mipCount, desc->code, usage);
        info->depth = desc->depth;
    }
    else
    {
        const DdsPlatformInfo platform = DdsPlatform_Read(desc->header);
        const std::uint32_t levels =
            Texture_MipCount(platform.mipLimit, desc->width, desc->height, desc->mipCount, desc->code);
        std::uint32_t createCode = desc->code;
        const Special special = SpecialOf(desc->header);
        if (special == Special::SwizzledNormal)
            createCode = kFormatCodeA8R8G8B8;
        else if (special == Special::Luminance)
            createCode = kFormatCodeL8;
        hr = Texture_Create2D(object, nullptr, desc->width, desc->height, levels, createCode, usage);
        info->depth = 0;
    }
    if (FAILED(hr))
    {
        Texture_Destroy(object);
        return nullptr;
    }
    info->levels = object->levelCount; // what the device made, whatever was asked
    return object;
}

TextureObject* TextureRecord_CreateFromDdsData(TextureRecord* record, const std::uint8_t* data, std::uint32_t size,
                                               std::uint32_t creationFlags, TextureCreateInfo* info)
{
    if (data == nullptr || size <= 128 || Device_Get() == nullptr)
        return nullptr;
    D3DXIMAGE_INFO image{};
    if (FAILED(D3DXGetImageInfoFromFileInMemory(data, size, &image)))
    {
        Diag_Print("texture: DDS data refused by the image reader\n");
        return nullptr;
    }
    const bool cube = image.ResourceType == D3DRTYPE_CUBETEXTURE;
    const bool volume = image.ResourceType == D3DRTYPE_VOLUMETEXTURE;
    FillPlatformOutputs(data, cube, info);
    IDirect3DBaseTexture9* system = nullptr;
    if (FAILED(LoadSystemCopy(data, size, &system)))
        return nullptr;

    TextureObject* object = &record->texture;
    const std::uint32_t usage = creationFlags | 0x3000000u;
    const Special special = volume || cube ? Special::None : SpecialOf(data);
    D3DFORMAT loadedFormat = system->Format();
    const std::uint32_t loadedCode = TextureFormat_FromD3D(loadedFormat);
    const std::uint32_t fileCode = TextureFormat_FromD3D(image.Format);
    HRESULT hr = E_FAIL;
    info->width = image.Width;
    info->height = image.Height;
    info->depth = volume ? image.Depth : 0;
    info->kind = cube ? kTextureDescCube : (volume ? kTextureDescVolume : kTextureDesc2D);
    if (loadedCode == 0)
        Diag_Print("texture: loaded format %u has no format code\n", static_cast<unsigned>(loadedFormat));
    else if (cube)
        hr = Texture_CreateCube(object, image.Width, image.Width, image.MipLevels, loadedCode, usage);
    else if (volume)
        hr = Texture_CreateVolume(object, image.Width, image.Height, image.Depth, image.MipLevels, loadedCode, usage);
    else
    {
        const std::uint32_t levels =
            Texture_MipCount(DdsPlatform_Read(data).mipLimit, image.Width, image.Height, image.MipLevels, fileCode);
        hr = Texture_Create2D(object, nullptr, image.Width, image.Height, levels, loadedCode, usage);
    }
    if (SUCCEEDED(hr))
        hr = CopyLevels(system, object, cube ? 6 : 1);
    D3DObject_ReleaseFully(system);
    if (FAILED(hr))
    {
        Texture_Destroy(object);
        return nullptr;
    }
    info->levels = object->levelCount;
    switch (special)
    {
    case Special::SwizzledNormal:
        info->code = kFormatCodeDxt5;
        break;
    case Special::Luminance:
        info->code = kFormatCodeDxt1;
        break;
    case Special::LuminanceAlpha:
        info->code = kFormatCodeL8;
        break;
    case Special::None:
        info->code = fileCode != 0 ? fileCode : loadedCode;
        break;
    }
    return object;
}

TextureObject* Texture_LoadFile(const char* path, TextureRecord* record, std::uint32_t creationFlags,
                                TextureCreateInfo* info)
{
    FileImage* file = File_Load(path, 0);
    if (file == nullptr)
    {
        Diag_Print("texture: cannot read \"%s\"\n", path != nullptr ? path : "");
        return nullptr;
    }
    TextureObject* object = nullptr;
    if (file->dataSize <= 0xFFFFFFFFu)
        object = TextureRecord_CreateFromDdsData(record, file->data, static_cast<std::uint32_t>(file->dataSize),
                                                 creationFlags, info);
    FileImage_Release(file);
    return object;
}

HRESULT TextureRecord_CreateFromPlatform(TextureRecord* record, std::int32_t id, const TextureDesc* desc,
                                         const NameKey* key, std::uint32_t group)
{
    if (desc == nullptr)
        return E_FAIL;
    if (desc->kind == kTextureDescUnparsed)
        return CreateRecordTexture(CreateForm::Data, record, id, nullptr, desc->header, desc->size, nullptr, key,
                                   group);
    return CreateRecordTexture(CreateForm::Description, record, id, desc, nullptr, 0, nullptr, key, group);
}

HRESULT TextureRecord_CreateFromDds(TextureRecord* record, std::int32_t id, std::uint8_t* data, std::uint32_t size,
                                    const NameKey* key, std::uint32_t group)
{
    const HRESULT hr = CreateRecordTexture(CreateForm::Data, record, id, nullptr, data, size, nullptr, key, group);
    if (SUCCEEDED(hr))
        std::memcpy(data, "DDSX", 4);
    return hr;
}

HRESULT TextureRecord_CreateFromFile(TextureRecord* record, std::int32_t id, const char* path, const NameKey* key,
                                     std::uint32_t group)
{
    return CreateRecordTexture(CreateForm::File, record, id, nullptr, nullptr, 0, path, key, group);
}

void TextureRecord_ComputeSize(TextureRecord* record)
{
    record->byteSize = TextureFormat_RoundedLevelSize(record->width, record->height, record->format);
}
