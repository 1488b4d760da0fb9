// The art of the program's 30 built-in textures: the loading texts in five languages with their glow,
// the loading icon's parts, the six frames of the saving animation, the boot screens, and the
// unused slots. Every image is painted here with integer arithmetic, so the same bytes come out on
// every compiler and machine, and written as a DDS file in the block-compressed format with
// interpolated alpha (white colour, the picture in the alpha channel).
//
//   std::vector<std::vector<std::uint8_t>> images = BuiltinTextureArt_BuildAll();   // 30 DDS files
//
// Thread contract: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kBuiltinArtCount = 30;

// A white image whose alpha channel carries the picture (the draw multiplies the vertex colour in).
struct ArtImage
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> alpha; // width x height, top row first
};

// The 128-byte header and the 4 x 4 blocks, top row first. Width and height are multiples of 4.
std::vector<std::uint8_t> BuiltinTextureArt_ToDds(const ArtImage& image);
// Text in the art's 5 x 7 capitals (A..Z, digits, space, '.'), each pixel drawn as scale x scale,
// centred in an image of the given size.
ArtImage BuiltinTextureArt_Text(const std::string& text, std::uint32_t width, std::uint32_t height, int scale);
// The image of built-in texture `index` (0..29).
ArtImage BuiltinTextureArt_Paint(int index);
std::vector<std::vector<std::uint8_t>> BuiltinTextureArt_BuildAll();
