// Reader of DDS image files for the software graphics device's D3DX part: the 128-byte header
// (magic "DDS " and the 124-byte header), the pixel format, 2D, cube and volume layouts, and the
// place of every face, level and slice in the file.
//
//   D3D9DdsImage image;
//   if (SUCCEEDED(D3D9Dds_Parse(bytes, size, &image)))
//       const D3D9DdsLevel& top = image.Level(0, 0);   // top.data, top.rowPitch, ...
//
// Pixel formats understood: DXT1 to DXT5, the floating-point and 16-bit-channel formats named by a
// numeric FourCC, and masks for 32-bit (A8R8G8B8, X8R8G8B8, A8B8G8R8, X8B8G8R8, A2R10G10B10,
// A2B10G10R10, G16R16, V16U16), 24-bit R8G8B8, 16-bit (R5G6B5, A1R5G5B5, X1R5G5B5, A4R4G4B4,
// X4R4G4B4, A8L8, L16, V8U8) and 8-bit (L8, A8) pixels. An 8-bit format whose red mask is 0xFF is
// luminance whatever its other masks say. Rows of uncompressed levels are packed; block levels are
// whole 4 x 4 blocks. The mip count field is used whatever the header flags say (0 means 1).
//
// Refused, with D3DXERR_INVALIDDATA: fewer than 128 bytes, a wrong magic, a header size other than
// 124, a zero or oversized width, height or depth, more levels than the largest side allows, a cube
// map with missing faces or unequal sides, a volume whose levels are block-compressed, an unknown
// pixel format, and any face or level running past the end of the data.
//
// Thread contract: pure functions over caller-owned memory; the image points into that memory.
#pragma once

#include "host/d3d9/d3d9_types.h"

#include <cstddef>
#include <cstdint>

inline constexpr HRESULT D3DXERR_INVALIDDATA = D3DMakeError(2905);

inline constexpr std::uint32_t kDdsMagic = D3DMakeFourCC('D', 'D', 'S', ' ');
inline constexpr std::uint32_t kDdsHeaderSize = 124;
inline constexpr std::uint32_t kDdsDataOffset = 128;

// Header flags.
inline constexpr std::uint32_t DDSD_CAPS = 0x1;
inline constexpr std::uint32_t DDSD_HEIGHT = 0x2;
inline constexpr std::uint32_t DDSD_WIDTH = 0x4;
inline constexpr std::uint32_t DDSD_PITCH = 0x8;
inline constexpr std::uint32_t DDSD_PIXELFORMAT = 0x1000;
inline constexpr std::uint32_t DDSD_MIPMAPCOUNT = 0x20000;
inline constexpr std::uint32_t DDSD_LINEARSIZE = 0x80000;
inline constexpr std::uint32_t DDSD_DEPTH = 0x800000;
// Pixel format flags.
inline constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x1;
inline constexpr std::uint32_t DDPF_ALPHA = 0x2;
inline constexpr std::uint32_t DDPF_FOURCC = 0x4;
inline constexpr std::uint32_t DDPF_RGB = 0x40;
inline constexpr std::uint32_t DDPF_LUMINANCE = 0x20000;
inline constexpr std::uint32_t DDPF_BUMPDUDV = 0x80000;
// Capability words.
inline constexpr std::uint32_t DDSCAPS_COMPLEX = 0x8;
inline constexpr std::uint32_t DDSCAPS_TEXTURE = 0x1000;
inline constexpr std::uint32_t DDSCAPS_MIPMAP = 0x400000;
inline constexpr std::uint32_t DDSCAPS2_CUBEMAP = 0x200;
inline constexpr std::uint32_t DDSCAPS2_CUBEMAP_ALLFACES = 0xFC00;
inline constexpr std::uint32_t DDSCAPS2_VOLUME = 0x200000;

struct DdsPixelFormat
{
    std::uint32_t size;
    std::uint32_t flags;
    std::uint32_t fourCC;
    std::uint32_t rgbBitCount;
    std::uint32_t rBitMask;
    std::uint32_t gBitMask;
    std::uint32_t bBitMask;
    std::uint32_t aBitMask;
};
static_assert(sizeof(DdsPixelFormat) == 32, "the DDS pixel format is 32 bytes");

struct DdsHeader
{
    std::uint32_t size;
    std::uint32_t flags;
    std::uint32_t height;
    std::uint32_t width;
    std::uint32_t pitchOrLinearSize;
    std::uint32_t depth;
    std::uint32_t mipMapCount;
    std::uint32_t reserved1[11];
    DdsPixelFormat pixelFormat;
    std::uint32_t caps;
    std::uint32_t caps2;
    std::uint32_t caps3;
    std::uint32_t caps4;
    std::uint32_t reserved2;
};
static_assert(sizeof(DdsHeader) == kDdsHeaderSize, "the DDS header is 124 bytes");

// Largest sizes the reader accepts (beyond what any adapter here creates).
inline constexpr std::uint32_t kDdsMaxSide = 16384;
inline constexpr std::uint32_t kDdsMaxDepth = 2048;
inline constexpr std::uint32_t kDdsMaxLevels = 15;

struct D3D9DdsLevel
{
    const std::uint8_t* data;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t depth;
    std::uint32_t rowPitch;   // bytes between rows (of blocks for block formats)
    std::uint32_t slicePitch; // bytes between slices of a volume level
    std::uint64_t size;       // bytes of the whole level
};

struct D3D9DdsImage
{
    DdsHeader header;
    D3DFORMAT format;
    D3DRESOURCETYPE type; // D3DRTYPE_TEXTURE, D3DRTYPE_CUBETEXTURE or D3DRTYPE_VOLUMETEXTURE
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t depth; // 1 unless a volume
    std::uint32_t levels;
    std::uint32_t faces; // 6 for a cube map
    D3D9DdsLevel level[6][kDdsMaxLevels];

    const D3D9DdsLevel& Level(std::uint32_t face, std::uint32_t index) const { return level[face][index]; }
};

HRESULT D3D9Dds_Parse(const void* data, std::size_t size, D3D9DdsImage* image);
// The format of a DDS pixel format record (D3DFMT_UNKNOWN when not understood).
D3DFORMAT D3D9Dds_Format(const DdsPixelFormat& pixelFormat);
