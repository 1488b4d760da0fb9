// Block compression of the software graphics device: decoding and encoding of the 4 x 4 blocks of
// DXT1 to DXT5 (S3TC), written for the stand-in.
//
//   std::uint32_t texels[16];
//   D3D9Dxt_DecodeBlock(D3DFMT_DXT5, block, texels);      // texels as 0xAARRGGBB words
//   D3D9Dxt_DecodeImage(D3DFMT_DXT5, blocks, blockPitch, 256, 256, argb, 256 * 4);
//
// Decoding follows the published block layouts: two R5G6B5 end points widened by repeating their
// top bits, two interpolated colours ((2 c0 + c1) / 3 and (c0 + 2 c1) / 3, or the midpoint and
// transparent black in DXT1's three-colour mode when c0 <= c1); DXT2/DXT3 carry 4-bit alpha per
// texel, DXT4/DXT5 two alpha end points with six (a0 > a1) or four interpolated values plus 0 and
// 255. DXT2 and DXT4 decode as DXT3 and DXT5 (the premultiplied colour is returned as stored).
// Encoding picks end points from the block's colour and alpha range and the nearest palette entry
// for each texel; it serves mip generation and format conversion, not offline compression quality.
//
// Thread contract: pure functions.
#pragma once

#include "host/d3d9/d3d9_types.h"

#include <cstdint>

// 8 for DXT1, 16 for DXT2..DXT5, 0 for any other format.
std::uint32_t D3D9Dxt_BlockBytes(D3DFORMAT format);

// Decodes one block into 16 texels, row by row, as 0xAARRGGBB words (the byte order B, G, R, A in
// memory, as in D3DFMT_A8R8G8B8).
void D3D9Dxt_DecodeBlock(D3DFORMAT format, const std::uint8_t* block, std::uint32_t* texels);
// Encodes 16 texels (0xAARRGGBB, row by row) into one block.
void D3D9Dxt_EncodeBlock(D3DFORMAT format, const std::uint32_t* texels, std::uint8_t* block);

// Decodes a width x height image of blocks (block rows `blockPitch` bytes apart) into A8R8G8B8
// rows `destPitch` bytes apart. False for a format that is not block-compressed.
bool D3D9Dxt_DecodeImage(D3DFORMAT format, const std::uint8_t* blocks, std::uint32_t blockPitch, std::uint32_t width,
                         std::uint32_t height, std::uint8_t* dest, std::uint32_t destPitch);
