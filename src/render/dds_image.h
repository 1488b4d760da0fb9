// CPU-side operations on 32-bit DDS images that the button-icon texture patches are built from:
// the layout test of a 32-bit A8R8G8B8 DDS, DXT5 decoding into such an image, pasting one image into
// another and copying a rectangle inside one image.
//
//   if (DdsImage_DecodeDxt5IfFits(source, sourceSize, buffer, sizeof(buffer))) {
//       DdsImage_Paste(buffer, sizeof(buffer), icon, iconSize, 327, 70);
//       DdsPatch_CopyRect(buffer, sizeof(buffer), 11, 33, 1, 181, 10, 33);
//   }
//
// Every image comes with its byte size: nothing reads or writes outside it. An image that is not a
// 32-bit DDS, or a rectangle that does not fit, makes the operation do nothing.
// Thread contract: pure functions over caller-owned memory.
#pragma once

#include <cstddef>
#include <cstdint>

struct DdsArgbLayout
{
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t pitch;
};

// A "DDS " image with header flags 0x100F or 0x81007, pixel flags 0x41, 32 bits and the A8R8G8B8
// masks, whose rows fit in `size` bytes.
bool DdsImage_GetArgbLayout(const std::uint8_t* image, std::size_t size, DdsArgbLayout* layout);

// Decodes one 16-byte DXT5 block into four rows of four texels (bytes B, G, R, A). End points widen
// by shifting (no bit replication); the colour palette always has four entries.
void Dxt5_DecodeBlock(const std::uint8_t* block, std::uint8_t* const rows[4]);

// The decoded image's header (magic, size 124, flags 0x100F, sizes, pitch, caps, pixel format).
void DdsImage_WriteArgbHeader(std::uint8_t* destination, std::uint32_t width, std::uint32_t height);
// Decodes a DXT5 DDS whose sides are multiples of 4 into `destination` (header and width x height
// texels). False, writing nothing, when it is not such an image, its blocks run past `sourceSize`
// or the result does not fit `capacity`.
bool DdsImage_DecodeDxt5(std::uint8_t* destination, std::size_t capacity, const std::uint8_t* source,
                         std::size_t sourceSize);
// As DdsImage_DecodeDxt5, for a DDS with header flag 0x1000 (pixel format), pixel flag 0x4 and FourCC
// "DXT5" only.
bool DdsImage_DecodeDxt5IfFits(const std::uint8_t* source, std::size_t sourceSize, std::uint8_t* destination,
                               std::size_t capacity);
// Copies the icon into the destination with its top-left texel at (x, y); nothing when either is not
// a 32-bit DDS or the icon would cross an edge (no clipping).
bool DdsImage_Paste(std::uint8_t* destination, std::size_t destinationSize, const std::uint8_t* icon,
                    std::size_t iconSize, std::int32_t x, std::int32_t y);
// Inside one image: rows top to bottom, texels left to right, 4 bytes each, so an overlapping copy
// repeats texels. Nothing unless both rectangles fit.
bool DdsPatch_CopyRect(std::uint8_t* image, std::size_t size, std::int32_t sourceX, std::int32_t sourceY,
                       std::int32_t width, std::int32_t height, std::int32_t destX, std::int32_t destY);
