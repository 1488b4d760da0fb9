// Texture format codes: the 32-bit `TextureFormatCode` (Direct3D format number or the digit of
// "DXTn", log2 of the bytes per texel or 4 x 4 block, block-compressed and depth bits), the table
// that maps DDS pixel formats and Direct3D formats to it, and the size rules of levels and mip
// chains that the texture loaders use.
//
//   std::uint32_t code = TextureFormat_FromD3D(D3DFMT_DXT5);          // 0x1400035
//   D3DFORMAT f = TextureFormat_ToD3D(0x200015);                      // D3DFMT_A8R8G8B8
//   std::uint32_t bytes = Texture_LevelSize(512, 512, code);          // 262144
//   std::uint32_t levels = Texture_MipCount(0, 512, 512, 10, code);   // 4 (down to 64 x 64)
//
// Thread contract: constant tables and pure functions.
#pragma once

#include "host/d3d9/d3d9_types.h"
#include "host/d3d9/dds.h"

#include <cstdint>

inline constexpr std::uint32_t kFormatCodeDxt1 = 0x1300031;
inline constexpr std::uint32_t kFormatCodeDxt5 = 0x1400035;
inline constexpr std::uint32_t kFormatCodeR32F = 0x200072;
inline constexpr std::uint32_t kFormatCodeA16B16G16R16F = 0x300071;
inline constexpr std::uint32_t kFormatCodeA32B32G32R32F = 0x400074;
inline constexpr std::uint32_t kFormatCodeL8 = 0x32;
inline constexpr std::uint32_t kFormatCodeA8R8G8B8 = 0x200015;
inline constexpr std::uint32_t kFormatCodeD24S8 = 0x220004B;
inline constexpr std::uint32_t kFormatCodeD24X8 = 0x220004D;

struct TextureFormatRow
{
    std::uint32_t code;
    D3DFORMAT format;
    std::uint32_t redMask;
    std::uint32_t greenMask;
    std::uint32_t blueMask;
    std::uint32_t alphaMask;
};
inline constexpr int kTextureFormatRows = 24;
const TextureFormatRow& TextureFormatTable_Row(int row);

// First matching row; 0 when the format has no code.
std::uint32_t TextureFormat_FromD3D(D3DFORMAT format);
// First matching row; D3DFMT_UNKNOWN when the code is not in the table.
D3DFORMAT TextureFormat_ToD3D(std::uint32_t code);
// The Direct3D format of a DDS pixel format (the FourCC itself with DDPF_FOURCC, else by masks);
// D3DFMT_UNKNOWN when none.
D3DFORMAT TextureFormat_FromDdsPixelFormat(const DdsPixelFormat& pixelFormat);

std::uint32_t Texture_LevelSize(std::uint32_t width, std::uint32_t height, std::uint32_t code);
std::uint32_t Texture_MipCount(std::uint8_t mipLimit, std::uint32_t width, std::uint32_t height, std::uint32_t count,
                               std::uint32_t code);
// The byte size a record reports: level 0 rounded up (8192 for block formats, 1024 for
// A32B32G32R32F, 4096 otherwise).
std::uint32_t TextureFormat_RoundedLevelSize(std::uint32_t width, std::uint32_t height, std::uint32_t code);
