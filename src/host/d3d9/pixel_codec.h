// Conversion between the stored texels of every colour format of the software graphics device and
// four-float texels, used by clears, copies between formats, D3DX loads and mip generation.
//
//   D3D9Texel row[64];
//   D3D9Pixels_DecodeRow(D3DFMT_R5G6B5, bits, 64, row);
//   D3D9Pixels_EncodeRow(D3DFMT_A8R8G8B8, row, 64, out);
//
// Decoding fills what a format lacks the way sampling does: alpha 1 for formats without alpha,
// blue 1 (and green 1) for the two- and one-channel formats, 0 colour for D3DFMT_A8; luminance
// formats decode to grey. Encoding into a luminance format takes the green channel, where the
// content tools keep luminance (grey images have it in all three). Unsigned normalised channels
// round to nearest; signed ones (V8U8, V16U16) map -1..1.
//
// Thread contract: pure functions.
#pragma once

#include "host/d3d9/d3d9_types.h"

#include <cstdint>

struct D3D9Texel
{
    float r, g, b, a;
};

// One row of a colour (not block, not depth) format. False for formats without a codec.
bool D3D9Pixels_DecodeRow(D3DFORMAT format, const std::uint8_t* source, std::uint32_t count, D3D9Texel* out);
bool D3D9Pixels_EncodeRow(D3DFORMAT format, const D3D9Texel* texels, std::uint32_t count, std::uint8_t* dest);
// Whether the row codec knows the format.
bool D3D9Pixels_HasCodec(D3DFORMAT format);

// A width x height region of a block format: `source` points at its first block, block rows are
// `blockPitch` bytes apart; `out` receives width x height texels row by row. Encoding writes whole
// blocks, padding partial edge blocks with their last row and column.
bool D3D9Blocks_Decode(D3DFORMAT format, const std::uint8_t* source, std::uint32_t blockPitch, std::uint32_t width,
                       std::uint32_t height, D3D9Texel* out);
bool D3D9Blocks_Encode(D3DFORMAT format, const D3D9Texel* texels, std::uint32_t width, std::uint32_t height,
                       std::uint8_t* dest, std::uint32_t blockPitch);

D3D9Texel D3D9Texel_FromColor(D3DCOLOR colour);
D3DCOLOR D3D9Texel_ToColor(const D3D9Texel& texel);
