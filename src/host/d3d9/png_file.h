// PNG pictures of frames: the last presented frame the device writes for a person to look at, and
// the golden images the drawing tests compare against. Always 8-bit RGBA, rows top first.
//
//   D3D9Picture picture{width, height, std::vector<std::uint8_t>(width * height * 4)};
//   std::string error;
//   if (!D3D9Png_Write("last_frame.png", picture, &error)) ... error says why
//   D3D9Picture golden;
//   if (!D3D9Png_Read("golden/clear.png", &golden, &error)) ...
//
// Thread contract: pure functions over caller-owned data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct D3D9Picture
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes
};

bool D3D9Png_Write(const std::string& path, const D3D9Picture& picture, std::string* error);
// Any PNG the library reads (palette, grey, 16-bit, interlaced) arrives as 8-bit RGBA. Pictures
// larger than 16384 x 16384 are refused.
bool D3D9Png_Read(const std::string& path, D3D9Picture* picture, std::string* error);
