// The two debug fonts the graphics layer carries: white glyphs whose shape is in the alpha channel,
// stored as DXT3 DDS images (4-bit alpha). Font 0 ("debugfont0") is 128 x 64 pixels of 8 x 8 cells,
// 16 per row, character c (0x20..0x7F) in row (c - 0x20) / 16 and column (c - 0x20) % 16; 0x7F is a
// solid block. Font 1 ("debugfont1") is 128 x 128 pixels with the same layout on 8 x 16 cells (the
// glyphs drawn twice as tall).
//
//   std::vector<std::vector<std::uint8_t>> fonts = DebugFontArt_BuildAll();   // two DDS files
//
// Thread contract: pure functions.
#pragma once

#include <cstdint>
#include <vector>

// The 5 x 7 rows of a character (bit 4 the leftmost column); null outside 0x20..0x7E.
const std::uint8_t* DebugFontArt_Glyph(int c);
// The alpha (0 or 255) of font `index` (0 or 1), top row first.
std::vector<std::uint8_t> DebugFontArt_Paint(int index, std::uint32_t* width, std::uint32_t* height);
// A DXT3 DDS file of one mip level from an alpha image (white colour); sizes multiples of 4.
std::vector<std::uint8_t> DebugFontArt_ToDxt3(const std::vector<std::uint8_t>& alpha, std::uint32_t width,
                                              std::uint32_t height);
std::vector<std::vector<std::uint8_t>> DebugFontArt_BuildAll();
