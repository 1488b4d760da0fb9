// Vibration pattern writer ("vib_param.vp", "VIBP"): the writer side of resource/vibration_block.h.
//
//   VibpPatternSpec pulse{"pulse", {{1, 2, 3, 4}}, {{5, 6, 7, 8}, {9, 10, 11, 12}}, 0x30};
//   std::vector<std::uint8_t> block = VibpWriter_Build({pulse}, /*bigEndian=*/true, 0x10002);
//
// Names are stored as NameKeys; their 16-bit sum is written in the order the reader expects for the
// version (current big-endian and old little-endian files keep it swapped).
// Thread contract: pure function.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct VibpPatternSpec
{
    std::string name;
    std::vector<std::array<std::uint32_t, 4>> stepsA;
    std::vector<std::array<std::uint32_t, 4>> stepsB;
    std::uint32_t channelWord = 0;
    std::array<std::uint32_t, 3> more = {0, 0, 0};
};

std::vector<std::uint8_t> VibpWriter_Build(const std::vector<VibpPatternSpec>& patterns, bool bigEndian,
                                           std::uint32_t version);
