#include "render/texture_format.h"

#include <bit>

namespace
{

constexpr TextureFormatRow kRows[kTextureFormatRows] = {
    {0x1300031, D3DFMT_DXT1, 0, 0, 0, 0},
    {0x1400033, D3DFMT_DXT3, 0, 0, 0, 0},
    {0x1400032, D3DFMT_DXT2, 0, 0, 0, 0},
    {0x1400035, D3DFMT_DXT5, 0, 0, 0, 0},
    {0x1400034, D3DFMT_DXT4, 0, 0, 0, 0},
    {0x200072, D3DFMT_R32F, 0, 0, 0, 0},
    {0x300071, D3DFMT_A16B16G16R16F, 0, 0, 0, 0},
    {0x400074, D3DFMT_A32B32G32R32F, 0, 0, 0, 0},
    {0x200070, D3DFMT_G16R16F, 0, 0, 0, 0},
    {0x220004D, D3DFMT_D24X8, 0, 0, 0, 0},
    {0x220004B, D3DFMT_D24S8, 0, 0, 0, 0},
    {0x200016, D3DFMT_X8R8G8B8, 0xFF0000, 0xFF00, 0xFF, 0},
    {0x200015, D3DFMT_A8R8G8B8, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
    {0x100017, D3DFMT_R5G6B5, 0xF800, 0x7E0, 0x1F, 0},
    {0x100019, D3DFMT_A1R5G5B5, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {0x100018, D3DFMT_X1R5G5B5, 0x7C00, 0x3E0, 0x1F, 0},
    {0x10001A, D3DFMT_A4R4G4B4, 0xF00, 0xF0, 0xF, 0xF000},
    {0x1C, D3DFMT_A8, 0, 0, 0, 0xFF},
    {0x32, D3DFMT_L8, 0xFF, 0, 0, 0},
    {0x100033, D3DFMT_A8L8, 0xFF, 0, 0, 0xFF00},
    {0x200022, D3DFMT_G16R16, 0xFFFF, 0xFFFF0000u, 0, 0},
    {0x200040, D3DFMT_V16U16, 0xFFFF, 0xFFFF0000u, 0, 0},
    {0x2100050, D3DFMT_D16, 0, 0xFFFF, 0, 0},
    {0x32, D3DFMT_L8, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u},
};

std::uint32_t RoundUp(std::uint32_t value, std::uint32_t unit)
{
    return (value + unit - 1) / unit * unit;
}

} // namespace

const TextureFormatRow& TextureFormatTable_Row(int row)
{
    return kRows[row >= 0 && row < kTextureFormatRows ? row : 0];
}

std::uint32_t TextureFormat_FromD3D(D3DFORMAT format)
{
    for (const TextureFormatRow& row : kRows)
        if (row.format == format)
            return row.code;
    return 0;
}

D3DFORMAT TextureFormat_ToD3D(std::uint32_t code)
{
    for (const TextureFormatRow& row : kRows)
        if (row.code == code)
            return row.format;
    return D3DFMT_UNKNOWN;
}

D3DFORMAT TextureFormat_FromDdsPixelFormat(const DdsPixelFormat& pf)
{
    if (pf.flags & DDPF_FOURCC)
        return static_cast<D3DFORMAT>(pf.fourCC);
    if (!std::has_single_bit(pf.rgbBitCount))
        return D3DFMT_UNKNOWN;
    for (const TextureFormatRow& row : kRows)
    {
        if (row.redMask != pf.rBitMask || row.greenMask != pf.gBitMask || row.blueMask != pf.bBitMask ||
            row.alphaMask != pf.aBitMask)
            continue;
        if (row.format == D3DFMT_G16R16)
            return (pf.flags & DDPF_RGB) ? D3DFMT_G16R16 : D3DFMT_V16U16;
        return row.format;
    }
    return D3DFMT_UNKNOWN;
}

std::uint32_t Texture_LevelSize(std::uint32_t width, std::uint32_t height, std::uint32_t code)
{
    std::uint32_t w = width;
    std::uint32_t h = height;
    if (code & (1u << 24))
    {
        w = width / 4 > 0 ? width / 4 : 1;
        h = height / 4 > 0 ? height / 4 : 1;
    }
    return (w << ((code >> 20) & 0xF)) * h;
}

std::uint32_t Texture_MipCount(std::uint8_t mipLimit, std::uint32_t width, std::uint32_t height, std::uint32_t count,
                               std::uint32_t code)
{
    if (count < 2)
        return count;
    const std::uint32_t largest = width > height ? width : height;
    std::uint32_t n = 1;
    while (n < largest && n < 0x80000000u)
        n <<= 1;
    const std::uint32_t high = mipLimit >> 4;
    const std::uint32_t low = mipLimit & 0xF;
    std::uint32_t shift = high > low ? high : low;
    if (mipLimit == 0)
        shift = (code & (1u << 24)) ? 7 : 6;
    n >>= shift;
    std::uint32_t bits = 0;
    while (n != 0)
    {
        ++bits;
        n >>= 1;
    }
    const std::uint32_t levels = 1 + bits;
    return levels < count ? levels : count;
}

std::uint32_t TextureFormat_RoundedLevelSize(std::uint32_t width, std::uint32_t height, std::uint32_t code)
{
    const std::uint32_t size = Texture_LevelSize(width, height, code);
    if (code & (1u << 24))
        return RoundUp(size, 8192);
    if (code == kFormatCodeA32B32G32R32F)
        return RoundUp(size, 1024);
    return RoundUp(size, 4096);
}
