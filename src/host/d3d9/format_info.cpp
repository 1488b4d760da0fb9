#include "host/d3d9/format_info.h"

#include <array>
#include <cstddef>

namespace
{

constexpr D3D9FormatInfo kFormats[] = {
    {D3DFMT_R8G8B8, D3D9FormatKind::Colour, 3, 0, 0, 0},
    {D3DFMT_A8R8G8B8, D3D9FormatKind::Colour, 4, 0, 0, 1},
    {D3DFMT_X8R8G8B8, D3D9FormatKind::Colour, 4, 0, 0, 0},
    {D3DFMT_R5G6B5, D3D9FormatKind::Colour, 2, 0, 0, 0},
    {D3DFMT_X1R5G5B5, D3D9FormatKind::Colour, 2, 0, 0, 0},
    {D3DFMT_A1R5G5B5, D3D9FormatKind::Colour, 2, 0, 0, 1},
    {D3DFMT_A4R4G4B4, D3D9FormatKind::Colour, 2, 0, 0, 1},
    {D3DFMT_X4R4G4B4, D3D9FormatKind::Colour, 2, 0, 0, 0},
    {D3DFMT_A8, D3D9FormatKind::Colour, 1, 0, 0, 1},
    {D3DFMT_A2B10G10R10, D3D9FormatKind::Colour, 4, 0, 0, 1},
    {D3DFMT_A8B8G8R8, D3D9FormatKind::Colour, 4, 0, 0, 1},
    {D3DFMT_X8B8G8R8, D3D9FormatKind::Colour, 4, 0, 0, 0},
    {D3DFMT_G16R16, D3D9FormatKind::Colour, 4, 0, 0, 0},
    {D3DFMT_A2R10G10B10, D3D9FormatKind::Colour, 4, 0, 0, 1},
    {D3DFMT_A16B16G16R16, D3D9FormatKind::Colour, 8, 0, 0, 1},
    {D3DFMT_L8, D3D9FormatKind::Colour, 1, 0, 0, 0},
    {D3DFMT_A8L8, D3D9FormatKind::Colour, 2, 0, 0, 1},
    {D3DFMT_L16, D3D9FormatKind::Colour, 2, 0, 0, 0},
    {D3DFMT_V8U8, D3D9FormatKind::Colour, 2, 0, 0, 0},
    {D3DFMT_V16U16, D3D9FormatKind::Colour, 4, 0, 0, 0},
    {D3DFMT_R16F, D3D9FormatKind::Colour, 2, 0, 0, 0},
    {D3DFMT_G16R16F, D3D9FormatKind::Colour, 4, 0, 0, 0},
    {D3DFMT_A16B16G16R16F, D3D9FormatKind::Colour, 8, 0, 0, 1},
    {D3DFMT_R32F, D3D9FormatKind::Colour, 4, 0, 0, 0},
    {D3DFMT_G32R32F, D3D9FormatKind::Colour, 8, 0, 0, 0},
    {D3DFMT_A32B32G32R32F, D3D9FormatKind::Colour, 16, 0, 0, 1},
    {D3DFMT_DXT1, D3D9FormatKind::Block, 8, 0, 0, 1},
    {D3DFMT_DXT2, D3D9FormatKind::Block, 16, 0, 0, 1},
    {D3DFMT_DXT3, D3D9FormatKind::Block, 16, 0, 0, 1},
    {D3DFMT_DXT4, D3D9FormatKind::Block, 16, 0, 0, 1},
    {D3DFMT_DXT5, D3D9FormatKind::Block, 16, 0, 0, 1},
    {D3DFMT_D16_LOCKABLE, D3D9FormatKind::Depth, 2, 16, 0, 0},
    {D3DFMT_D32, D3D9FormatKind::Depth, 4, 32, 0, 0},
    {D3DFMT_D15S1, D3D9FormatKind::Depth, 2, 15, 1, 0},
    {D3DFMT_D24S8, D3D9FormatKind::Depth, 4, 24, 8, 0},
    {D3DFMT_D24X8, D3D9FormatKind::Depth, 4, 24, 0, 0},
    {D3DFMT_D16, D3D9FormatKind::Depth, 2, 16, 0, 0},
    {D3DFMT_INTZ, D3D9FormatKind::Depth, 4, 24, 8, 0},
    {D3DFMT_DF24, D3D9FormatKind::Depth, 4, 24, 0, 0},
    {D3DFMT_DF16, D3D9FormatKind::Depth, 2, 16, 0, 0},
};

// Formats below 128 are found by index (the lookup runs for every lock and copy); the FourCC formats
// (blocks and the vendor depth formats) by a search of their own short list, which a texture load
// asks for at every level of a block-compressed file.
constexpr std::uint32_t kIndexedFormats = 128;
constexpr std::array<std::int8_t, kIndexedFormats> kFormatIndex = []
{
    std::array<std::int8_t, kIndexedFormats> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < std::size(kFormats); ++i)
        if (static_cast<std::uint32_t>(kFormats[i].format) < kIndexedFormats)
            index[static_cast<std::uint32_t>(kFormats[i].format)] = static_cast<std::int8_t>(i);
    return index;
}();

constexpr std::size_t kFourCcCount = []
{
    std::size_t n = 0;
    for (const D3D9FormatInfo& info : kFormats)
        n += static_cast<std::uint32_t>(info.format) >= kIndexedFormats ? 1 : 0;
    return n;
}();
constexpr std::array<const D3D9FormatInfo*, kFourCcCount> kFourCcFormats = []
{
    std::array<const D3D9FormatInfo*, kFourCcCount> list{};
    std::size_t n = 0;
    for (const D3D9FormatInfo& info : kFormats)
        if (static_cast<std::uint32_t>(info.format) >= kIndexedFormats)
            list[n++] = &info;
    return list;
}();

} // namespace

const D3D9FormatInfo* D3D9Format_Info(D3DFORMAT format)
{
    const auto value = static_cast<std::uint32_t>(format);
    if (value < kIndexedFormats)
        return kFormatIndex[value] < 0 ? nullptr : &kFormats[kFormatIndex[value]];
    for (const D3D9FormatInfo* info : kFourCcFormats)
        if (info->format == format)
            return info;
    return nullptr;
}

bool D3D9Format_IsBlock(D3DFORMAT format)
{
    const D3D9FormatInfo* info = D3D9Format_Info(format);
    return info && info->kind == D3D9FormatKind::Block;
}

bool D3D9Format_IsDepth(D3DFORMAT format)
{
    const D3D9FormatInfo* info = D3D9Format_Info(format);
    return info && info->kind == D3D9FormatKind::Depth;
}

std::uint32_t D3D9Format_StencilBits(D3DFORMAT format)
{
    const D3D9FormatInfo* info = D3D9Format_Info(format);
    return info ? info->stencilBits : 0;
}

bool D3D9Format_IsDisplay(D3DFORMAT format)
{
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5 ||
           format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A2R10G10B10;
}

std::uint32_t D3D9Format_RowBytes(D3DFORMAT format, std::uint32_t width)
{
    const D3D9FormatInfo* info = D3D9Format_Info(format);
    if (!info)
        return 0;
    if (info->kind == D3D9FormatKind::Block)
        return ((width + 3) / 4) * info->bytes;
    return width * info->bytes;
}

std::uint32_t D3D9Format_RowCount(D3DFORMAT format, std::uint32_t height)
{
    return D3D9Format_IsBlock(format) ? (height + 3) / 4 : height;
}
