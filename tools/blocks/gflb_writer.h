// Global flag table writer ("global_flags.gfl", "GFLB"): the writer side of game/global_flag_file.h.
//
//   std::vector<GflbFlagSpec> flags = {{"story_intro", 0x01000003}, {"door_open", 0x02000010}};
//   GflbSpec spec{flags, /*listOrder=*/{"door_open", "", "story_intro"}};   // "" = unused position
//   std::vector<std::uint8_t> block = GflbWriter_Build(spec, /*bigEndian=*/true, 0x10001);
//
// Names are sorted in unsigned byte order (FlagIds follows them), SortedIds ascends as signed
// values, SortedToName gives each sorted id's name index. Versions from 0x10001 on carry ListOrder
// (name indices, 0xFFFF unused) and ListPosition (0xFFFF for names not in the list); older versions
// leave both offsets 0. Tables B and D are written as zero words, table G as a few zero bytes.
// Thread contract: pure function.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GflbFlagSpec
{
    std::string name; // at most 31 characters are stored
    std::uint32_t id;
};

struct GflbSpec
{
    std::vector<GflbFlagSpec> flags;
    std::vector<std::string> listOrder; // names; "" marks an unused position
    std::uint32_t tableDCount = 0;
};

std::vector<std::uint8_t> GflbWriter_Build(const GflbSpec& spec, bool bigEndian, std::uint32_t version);
