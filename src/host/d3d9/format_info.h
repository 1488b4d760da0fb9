// Properties of the pixel formats the software graphics device stores: bytes per texel or block,
// block compression, depth and stencil bits, and the size of a row or level in memory.
//
//   const D3D9FormatInfo* info = D3D9Format_Info(D3DFMT_DXT5);   // 16-byte 4 x 4 blocks
//   std::uint32_t row = D3D9Format_RowBytes(D3DFMT_DXT5, 8);      // 32: two blocks
//   std::uint32_t rows = D3D9Format_RowCount(D3DFMT_DXT5, 8);     // 2 block rows
//
// Thread contract: constant tables; any thread.
#pragma once

#include "host/d3d9/d3d9_types.h"

#include <cstdint>

enum class D3D9FormatKind : std::uint8_t
{
    Colour, // colour channels the pixel codec reads and writes
    Block,  // 4 x 4 block-compressed colour
    Depth,  // depth (and stencil) formats: never locked, stored as depth and stencil values
};

struct D3D9FormatInfo
{
    D3DFORMAT format;
    D3D9FormatKind kind;
    std::uint8_t bytes; // per texel, or per 4 x 4 block for block formats
    std::uint8_t depthBits;
    std::uint8_t stencilBits;
    std::uint8_t hasAlpha; // 1 when the format stores alpha
};

// Null for a format the device does not know.
const D3D9FormatInfo* D3D9Format_Info(D3DFORMAT format);

bool D3D9Format_IsBlock(D3DFORMAT format);
bool D3D9Format_IsDepth(D3DFORMAT format);
std::uint32_t D3D9Format_StencilBits(D3DFORMAT format);
// Formats a display or back buffer may use.
bool D3D9Format_IsDisplay(D3DFORMAT format);

// Bytes of one row of `width` texels (whole blocks for block formats); 0 for unknown formats.
std::uint32_t D3D9Format_RowBytes(D3DFORMAT format, std::uint32_t width);
// Rows of texels, or of blocks for block formats, that `height` texels take.
std::uint32_t D3D9Format_RowCount(D3DFORMAT format, std::uint32_t height);

// Size of mip level `level` of a dimension: halved per level, never below 1.
constexpr std::uint32_t D3D9_LevelSize(std::uint32_t size, std::uint32_t level)
{
    std::uint32_t s = level >= 32 ? 0 : size >> level;
    return s == 0 ? 1 : s;
}
// Levels of a full chain for the largest dimension (1 x 1 has one level).
constexpr std::uint32_t D3D9_FullMipCount(std::uint32_t largest)
{
    std::uint32_t levels = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++levels;
    }
    return levels;
}
constexpr bool D3D9_IsPow2(std::uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}
