// Writers of the sound and voice data files: the writer side of resource/sound_data_files.h.
//
//   std::vector<std::uint8_t> defs = SoundDefWriter_Build(3, {{10, 5, "se_step", {{1, 0xFFFF, 3, 4}}}});
//   std::vector<std::uint8_t> dao = DaoDataWriter_Build(records, /*bigEndian=*/true);
//
// Sound definitions are always big-endian; the other files follow the flag at +5 of their header.
// Thread contract: pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SoundDefSpec
{
    std::uint32_t id = 0;
    std::uint32_t value = 0;
    std::string name;
    std::vector<std::array<std::uint16_t, 4>> subRecords; // current layout only
    std::uint16_t last = 0xFFFF;                          // current layout only
};

// Version 1 {id, name}, version 2 {id, value, name}, any other version the 20-byte entries.
std::vector<std::uint8_t> SoundDefWriter_Build(std::uint32_t version, const std::vector<SoundDefSpec>& entries);

struct DaoRecordSpec
{
    std::uint32_t key = 0; // group x 100 + index; records must be given in ascending key order
    std::uint32_t wordB = 0;
    std::array<std::uint32_t, 4> record = {0, 0, 0, 0};
    std::uint32_t wordC = 0;
    std::uint8_t byteA = 0;
    std::array<std::uint8_t, 4> quad = {0, 0, 0, 0};
    std::uint8_t byteB = 0;
    std::array<std::vector<std::pair<std::uint8_t, std::uint8_t>>, 5> lists;
};

std::vector<std::uint8_t> DaoDataWriter_Build(const std::vector<DaoRecordSpec>& records, bool bigEndian);

// Reaction table: 16 header values and per entry {u32, u16, byte, byte}, then `rest`.
struct ReactionEntrySpec
{
    std::uint32_t word = 0;
    std::uint16_t half = 0;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
};
std::vector<std::uint8_t> ReactionWriter_Build(const std::array<std::uint32_t, 16>& header,
                                               const std::vector<ReactionEntrySpec>& entries,
                                               const std::vector<std::uint8_t>& rest, bool bigEndian);

// Voice-command words: three u32 per word, then `rest` (the word texts).
std::vector<std::uint8_t> VoiceWordWriter_Build(const std::vector<std::array<std::uint32_t, 3>>& words,
                                                const std::vector<std::uint8_t>& rest, bool bigEndian);
