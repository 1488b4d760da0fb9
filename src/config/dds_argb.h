// Uncompressed 32-bit ARGB DDS images, the form of every button icon: a 128-byte header (magic
// "DDS ", header size 124, flags 0x81007, height, width, linear size, pixel format 0x41 with 32
// bits and the masks 0x00FF0000 / 0x0000FF00 / 0x000000FF / 0xFF000000), then the pixels from the
// top row down, 4 bytes each in the order blue, green, red, alpha.
//
//   std::vector<std::uint8_t> image = Dds_BuildArgb(22, 22);     // transparent black pixels
//   DdsArgbView view;
//   if (Dds_ReadArgbHeader(image.data(), image.size(), &view)) ... view.pixels, view.pitch
//
// Thread contract: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::size_t kDdsHeaderSize = 128;

struct DdsArgbView
{
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t pitch;  // bytes from one row to the next
    std::uint8_t* pixels; // at byte 128 of the image
};

// A zeroed image of that size with its header.
std::vector<std::uint8_t> Dds_BuildArgb(std::uint32_t width, std::uint32_t height);

// Accepts the header above, or the same with flags 0x100F (a pitch instead of the linear size);
// the pitch is the linear size divided by the height when flag 0x80000 is set. Refuses any other
// header, and one whose rows would not fit in `size` bytes or are narrower than the width.
bool Dds_ReadArgbHeader(std::uint8_t* image, std::size_t size, DdsArgbView* view);
