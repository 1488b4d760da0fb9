// Writers of the font blocks: the font description table "font/font.fpf" ("FPRF", 176-byte records)
// and the proportional metrics "font/<name>/<name>_ascii_p.fpd" ("FNTP"), in either byte order. The
// writer side of resource/font_blocks.h, used by tests and the demo builder.
//
//   FontDescSpec kelmar;
//   kelmar.name = "kelmar";
//   kelmar.pageMask = 0x8000000000000000ull;     // page 00 only
//   kelmar.blockWords = {0x8283};                 // "kelmar_8283": lead bytes 0x82 and 0x83
//   std::vector<std::uint8_t> fpf = FontWriter_Descriptions({kelmar}, /*bigEndian=*/true);
//
// Thread contract: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FontDescSpec
{
    std::string name;                      // looked up as a NameKey (case-folded)
    std::vector<std::uint32_t> blockWords; // at most 32; their count is the wide set's block count
    std::uint64_t pageMask = 0;            // bit 63 - i: page i
    bool fixedAscii = false;               // "<name>_ascii.dds"
    bool proportionalAscii = false;        // "<name>_ascii_p.dds"
    bool metrics = false;                  // "<name>_ascii_p.fpd"
};

std::vector<std::uint8_t> FontWriter_Descriptions(const std::vector<FontDescSpec>& fonts, bool bigEndian);
// An "FNTP" block of version 1 with 256 advance bytes (the proportional widths of the single-byte set).
std::vector<std::uint8_t> FontWriter_Metrics(const std::vector<std::uint8_t>& advances, bool bigEndian);
