#include "host/d3d9/dds.h"

#include "host/d3d9/format_info.h"

#include <cstring>

namespace
{

struct MaskFormat
{
    std::uint32_t bits;
    std::uint32_t r, g, b, a;
    D3DFORMAT format;
};

constexpr MaskFormat kMaskFormats[] = {
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8},
    {32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
    {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, D3DFMT_A8B8G8R8},
    {32, 0xFF, 0xFF00, 0xFF0000, 0, D3DFMT_X8B8G8R8},
    {32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, D3DFMT_A2R10G10B10},
    {32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000, D3DFMT_A2B10G10R10},
    {32, 0xFFFF, 0xFFFF0000, 0, 0, D3DFMT_G16R16},
    {24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8},
    {16, 0xF800, 0x7E0, 0x1F, 0, D3DFMT_R5G6B5},
    {16, 0x7C00, 0x3E0, 0x1F, 0x8000, D3DFMT_A1R5G5B5},
    {16, 0x7C00, 0x3E0, 0x1F, 0, D3DFMT_X1R5G5B5},
    {16, 0xF00, 0xF0, 0xF, 0xF000, D3DFMT_A4R4G4B4},
    {16, 0xF00, 0xF0, 0xF, 0, D3DFMT_X4R4G4B4},
    {16, 0xFF, 0, 0, 0xFF00, D3DFMT_A8L8},
    {16, 0xFFFF, 0, 0, 0, D3DFMT_L16},
};

// Formats a DDS file names by their format number in the FourCC field.
bool NumericFourCC(std::uint32_t fourCC)
{
    switch (fourCC)
    {
    case D3DFMT_A16B16G16R16:
    case D3DFMT_R16F:
    case D3DFMT_G16R16F:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_R32F:
    case D3DFMT_G32R32F:
    case D3DFMT_A32B32G32R32F:
        return true;
    default:
        return false;
    }
}

} // namespace

D3DFORMAT D3D9Dds_Format(const DdsPixelFormat& pf)
{
    if (pf.flags & DDPF_FOURCC)
    {
        switch (pf.fourCC)
        {
        case D3DFMT_DXT1:
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            return static_cast<D3DFORMAT>(pf.fourCC);
        default:
            return NumericFourCC(pf.fourCC) ? static_cast<D3DFORMAT>(pf.fourCC) : D3DFMT_UNKNOWN;
        }
    }
    if (pf.flags & DDPF_BUMPDUDV)
    {
        if (pf.rgbBitCount == 32 && pf.rBitMask == 0xFFFF && pf.gBitMask == 0xFFFF0000)
            return D3DFMT_V16U16;
        if (pf.rgbBitCount == 16 && pf.rBitMask == 0xFF && pf.gBitMask == 0xFF00)
            return D3DFMT_V8U8;
        return D3DFMT_UNKNOWN;
    }
    if (pf.rgbBitCount == 8)
    {
        if ((pf.flags & DDPF_ALPHA) || (pf.rBitMask == 0 && pf.aBitMask == 0xFF))
            return D3DFMT_A8;
        return pf.rBitMask == 0xFF ? D3DFMT_L8 : D3DFMT_UNKNOWN;
    }
    for (const MaskFormat& m : kMaskFormats)
        if (m.bits == pf.rgbBitCount && m.r == pf.rBitMask && m.g == pf.gBitMask && m.b == pf.bBitMask &&
            m.a == pf.aBitMask)
            return m.format;
    return D3DFMT_UNKNOWN;
}

HRESULT D3D9Dds_Parse(const void* data, std::size_t size, D3D9DdsImage* image)
{
    if (!data || !image || size <= kDdsDataOffset)
        return D3DXERR_INVALIDDATA;
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t magic;
    std::memcpy(&magic, bytes, 4);
    DdsHeader& h = image->header;
    std::memcpy(&h, bytes + 4, sizeof(DdsHeader));
    if (magic != kDdsMagic || h.size != kDdsHeaderSize)
        return D3DXERR_INVALIDDATA;
    image->format = D3D9Dds_Format(h.pixelFormat);
    const D3D9FormatInfo* info = D3D9Format_Info(image->format);
    if (!info || info->kind == D3D9FormatKind::Depth)
        return D3DXERR_INVALIDDATA;
    const bool block = info->kind == D3D9FormatKind::Block;
    image->width = h.width;
    image->height = h.height;
    image->depth = 1;
    image->faces = 1;
    image->type = D3DRTYPE_TEXTURE;
    if (h.caps2 & DDSCAPS2_CUBEMAP)
    {
        if ((h.caps2 & DDSCAPS2_CUBEMAP_ALLFACES) != DDSCAPS2_CUBEMAP_ALLFACES || h.width != h.height)
            return D3DXERR_INVALIDDATA;
        image->type = D3DRTYPE_CUBETEXTURE;
        image->faces = 6;
    }
    else if (h.caps2 & DDSCAPS2_VOLUME)
    {
        if (block)
            return D3DXERR_INVALIDDATA;
        image->type = D3DRTYPE_VOLUMETEXTURE;
        image->depth = h.depth;
    }
    if (image->width == 0 || image->height == 0 || image->depth == 0 || image->width > kDdsMaxSide ||
        image->height > kDdsMaxSide || image->depth > kDdsMaxDepth)
        return D3DXERR_INVALIDDATA;
    std::uint32_t largest = image->width > image->height ? image->width : image->height;
    largest = largest > image->depth ? largest : image->depth;
    image->levels = h.mipMapCount == 0 ? 1 : h.mipMapCount;
    if (image->levels > D3D9_FullMipCount(largest))
        return D3DXERR_INVALIDDATA;
    const std::uint64_t available = size - kDdsDataOffset;
    std::uint64_t offset = 0;
    for (std::uint32_t face = 0; face < image->faces; ++face)
        for (std::uint32_t i = 0; i < image->levels; ++i)
        {
            D3D9DdsLevel& level = image->level[face][i];
            level.width = D3D9_LevelSize(image->width, i);
            level.height = D3D9_LevelSize(image->height, i);
            level.depth = D3D9_LevelSize(image->depth, i);
            level.rowPitch = D3D9Format_RowBytes(image->format, level.width);
            const std::uint64_t slice =
                std::uint64_t{level.rowPitch} * D3D9Format_RowCount(image->format, level.height);
            level.size = slice * level.depth;
            if (slice > 0xFFFFFFFFu || level.size > available - offset)
                return D3DXERR_INVALIDDATA;
            level.slicePitch = static_cast<std::uint32_t>(slice);
            level.data = bytes + kDdsDataOffset + offset;
            offset += level.size;
        }
    return S_OK;
}
