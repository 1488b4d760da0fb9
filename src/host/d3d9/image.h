// Four-float images used where pixels change format or size: StretchRect between formats and sizes,
// D3DX loads with filters, mip levels made from a larger level.
//
//   D3D9Image image;
//   D3D9Image_Read(sourceStore, box, &image);
//   D3D9Image scaled = D3D9Image_Resample(image, 64, 64, 1, D3D9Resample::Linear);
//   D3D9Image_Write(destStore, destBox, scaled);
//
// Thread contract: pure functions over caller-owned data.
#pragma once

#include "host/d3d9/pixel_codec.h"
#include "host/d3d9/pixel_store.h"

#include <cstdint>
#include <vector>

struct D3D9Image
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 0;
    std::vector<D3D9Texel> texels; // x fastest, then y, then z

    D3D9Texel& At(std::uint32_t x, std::uint32_t y, std::uint32_t z)
    {
        return texels[(std::size_t{z} * height + y) * width + x];
    }
    const D3D9Texel& At(std::uint32_t x, std::uint32_t y, std::uint32_t z) const
    {
        return texels[(std::size_t{z} * height + y) * width + x];
    }
};

enum class D3D9Resample : std::uint8_t
{
    Point,  // nearest texel
    Linear, // bilinear (trilinear for volumes) at texel centres; a halving averages 2 x 2 (x 2)
};

// Decodes a box of a colour or block store; false for depth stores or a box outside the store.
bool D3D9Image_Read(const D3D9PixelStore& store, const D3DBOX& box, D3D9Image* image);
// Encodes the image into a box of the same size; false when the store cannot take it.
bool D3D9Image_Write(D3D9PixelStore& store, const D3DBOX& box, const D3D9Image& image);
D3D9Image D3D9Image_Resample(const D3D9Image& source, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                             D3D9Resample mode);
// The next mip level: each dimension halved (not below 1) with a box average.
D3D9Image D3D9Image_HalfSize(const D3D9Image& source);

// Decodes `width` x `height` x `depth` texels of `format` from memory laid out with the given
// pitches (rows of blocks for block formats); false for formats without a codec.
bool D3D9Image_FromMemory(D3DFORMAT format, const std::uint8_t* bits, std::uint32_t rowPitch, std::uint32_t slicePitch,
                          std::uint32_t width, std::uint32_t height, std::uint32_t depth, D3D9Image* image);
