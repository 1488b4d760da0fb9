// String table writer ("STRB"): the writer side of resource/string_table_block.h.
//
//   std::vector<StrbMessageSpec> messages = {{1200, "Move out!"}, {1201, "Cover me", true, 0x00420007}};
//   std::vector<std::uint8_t> block = StrbWriter_Build(messages, {/*bigEndian=*/true});
//
// Messages are ordered by bucket and id; the voice table starts with a 0 element that messages
// without a voice share; the extra area starts with one 0 so that index 0 means "none".
// Thread contract: pure function.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct StrbMessageSpec
{
    std::uint32_t id = 0;
    std::string text;
    bool hasVoice = false;
    std::uint32_t voice = 0;
    std::vector<std::uint16_t> extra; // empty: no extra record
    std::uint8_t sizeCode = 0;        // 0..63
    bool flag4 = false;
    bool flag5 = false;
};

// A message with text only.
inline StrbMessageSpec StrbText(std::uint32_t id, std::string text)
{
    StrbMessageSpec m;
    m.id = id;
    m.text = std::move(text);
    return m;
}

struct StrbOptions
{
    bool bigEndian = false;
    std::uint32_t version = 0x10004;
};

std::vector<std::uint8_t> StrbWriter_Build(const std::vector<StrbMessageSpec>& messages, const StrbOptions& options);
std::uint32_t StrbWriter_Bucket(std::uint32_t id);
