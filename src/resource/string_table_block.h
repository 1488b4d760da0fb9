// The string table block ("STRB"): every shown or spoken text of one language, found by message id.
//
//   FileRequest* r = StringTableRequest_Create("string_tbl/string_tbl_en.stb");   // GLOBAL heap
//   ... once parsed, the string table service holds the block (ResourceServiceHooks::stringTableStore)
//   const char* text = Strb_Text(block, 1200);          // null when the id is absent
//   StrbMessage full;
//   if (Strb_Message(block, 1200, &full)) ... full.voice, full.extra, full.sizeCode
//
// The ids are grouped in 256 buckets, bucket b = (id + (id >> 9) + (id >> 5)) AND 0xFF, each bucket
// a run {first, count} of the id array in increasing id order; message i has the 64-bit entry i
// (bits 4 and 5 flags, 6..11 a size code, 12..31 the text's offset in the text area, 32..47 the
// extra record in u16 units, 48..63 the voice table index). The fix-up checks every table against
// the block and every bucket against the id count; lookups check each message's text, voice and
// extra record against the block before handing them out.
// Thread contract: the fix-up runs on the loader's thread; lookups only read and may run anywhere.
#pragma once

#include "core/rel_ptr.h"
#include "resource/bin_header.h"
#include "resource/file_request.h"

#include <cstdint>

struct StrbBucket
{
    std::uint16_t first;
    std::uint16_t count;
};

// One 64-bit message entry, kept as two 4-byte-aligned words (low word first once fixed up).
struct StrbEntry
{
    std::uint32_t words[2];
};

struct StrbBlock
{
    BinHeader header;
    std::uint32_t unused16;
    RelPtr<StrbBucket> buckets; // 256
    RelPtr<std::uint32_t> ids;
    std::uint32_t messageCount;
    RelPtr<StrbEntry> entries;
    std::uint32_t unused36;
    RelPtr<std::uint32_t> voices;
    std::uint32_t voiceCount;
    RelPtr<char> text;
    std::uint32_t unused52;
    RelPtr<std::uint16_t> extra;
    std::uint32_t extraSize; // bytes
};
static_assert(sizeof(StrbBlock) == 64, "the STRB header is 64 bytes");

inline constexpr std::uint32_t kStrbMagic = Bin_Magic("STRB");
inline constexpr std::uint32_t kStrbMinVersion = 0x10004;
inline constexpr int kStrbBuckets = 256;

struct StrbMessage
{
    const char* text;
    std::uint32_t voice;
    const std::uint16_t* extra; // null when none
    std::uint32_t sizeCode;     // size code + 9, or 0
    std::uint32_t flag5;
    std::uint32_t flag4;
};

// 0 fixed up, 1 already fixed up, E_FAIL wrong magic, version below 0x10004, or a table outside the block.
HRESULT Strb_Fixup(void* block, std::uint32_t size);
constexpr std::uint32_t Strb_Bucket(std::uint32_t id)
{
    return (id + (id >> 9) + (id >> 5)) & 0xFFu;
}
// Position of the id in the id array, or -1.
std::int32_t IdIndex_Find(const StrbBlock* block, std::uint32_t id);
// Lookups on a fixed-up block: text (null when absent), voice reference (0), extra record (null),
// and the full record (false when absent).
const char* Strb_Text(const StrbBlock* block, std::uint32_t id);
std::uint32_t Strb_Voice(const StrbBlock* block, std::uint32_t id);
const std::uint16_t* Strb_Extra(const StrbBlock* block, std::uint32_t id);
bool Strb_Message(const StrbBlock* block, std::uint32_t id, StrbMessage* out);

class StringTableRequest : public FileRequest
{
public:
    explicit StringTableRequest(const char* path);
    // Strb_Fixup; a block that is not refused is handed to the string table service when it exists.
    HRESULT Parse(void* image, std::uint32_t size) override;
};

// A plain request with its image in GLOBAL, enqueued; null when the allocation fails.
StringTableRequest* StringTableRequest_Create(const char* path);
