// "global_flags.gfl" ("GFLB"): the names, ids and list order of the game flags. A flag id is a
// GameFlagId: category in bits 24..31, index 0..255 in bits 0..7; 0x7FFFFFFF means no flag.
//
//   GflbRequest* r = Gflb_RequestLoad("global_flags.gfl");      // queued on the resource loader
//   ... once r->Succeeded():
//   GameFlagId id = Gflb_FindName(r->block, "flag_name");       // kNoGameFlag when absent
//   Gflb_ApplyRange(r->block, words, wordCount, first, last, true);   // under the flag lock
//
// The block is fixed up in place: a big-endian file is swapped, every table offset is checked against
// the block (offsets, N and M before anything is swapped; a table must lie past the 64-byte header)
// and becomes a self-relative pointer; byte 7 becomes 0xFF. FlagNames are 32-byte records of at most
// 31 characters, NUL-padded, in unsigned byte order; FlagIds is parallel to them. Tables B, D and G
// are kept in the format and unused. Blocks below version 0x10001 carry no order tables: their range
// operation changes nothing.
//
// Thread contract: the fix-up runs on the loader's thread before the request reports success;
// afterwards the tables are read-only and any thread may search them. The flag words passed to
// Gflb_ApplyRange and Gflb_ClearCategory are the caller's, locked by the caller.
#pragma once

#include "core/rel_ptr.h"
#include "core/result.h"
#include "resource/bin_header.h"
#include "resource/file_request.h"

#include <cstdint>

using GameFlagId = std::uint32_t;
inline constexpr GameFlagId kNoGameFlag = 0x7FFFFFFF;

inline constexpr std::uint32_t kGflbMagic = Bin_Magic("GFLB");
// From this version on the block carries ListOrder and ListPosition.
inline constexpr std::uint32_t kGflbOrderTablesVersion = 0x10001;
inline constexpr std::uint32_t kGflbHeaderSize = 64;
inline constexpr std::uint32_t kGflbNameSize = 32;
inline constexpr std::uint16_t kGflbNoPosition = 0xFFFF;

struct GflbName
{
    char text[kGflbNameSize];
};

struct GflbBlock
{
    BinHeader header;
    std::uint32_t flagCount; // N
    RelPtr<std::uint32_t> flagIds;
    RelPtr<std::uint32_t> tableB;
    RelPtr<std::uint32_t> sortedIds;
    std::uint32_t countD; // M
    RelPtr<std::uint32_t> tableD;
    RelPtr<std::uint16_t> sortedToName;
    RelPtr<GflbName> flagNames;
    RelPtr<std::uint8_t> tableG;
    RelPtr<std::uint16_t> listOrder;    // version 0x10001 and above
    RelPtr<std::uint16_t> listPosition; // version 0x10001 and above
    std::uint32_t reserved;
};
static_assert(sizeof(GflbBlock) == kGflbHeaderSize, "the GFLB header is 64 bytes");

// 0 converted; 1 already converted (nothing touched); E_FAIL for a wrong magic or a header or table
// that does not fit the `size` bytes of the block (nothing changed).
HRESULT Gflb_Fixup(void* block, std::uint32_t size);
// The request class's parse: E_FAIL for 64 bytes or less, else Gflb_Fixup.
HRESULT Gflb_Parse(void* block, std::uint32_t size);

// -1 when the record orders before the key, 1 after it, 0 when all 32 bytes are equal (the bytes
// compared as unsigned values, as eight big-endian words).
int Gflb_CompareName(const GflbName& key, const GflbName& record);
// Binary search of a 32-byte key in `count` sorted records: the record or null.
const GflbName* Gflb_SearchName(std::uint32_t count, const GflbName* records, const GflbName& key);
// The id of the flag named `name` (its first 31 characters count), or kNoGameFlag; a null or
// unconverted block answers kNoGameFlag.
GameFlagId Gflb_FindName(const GflbBlock* block, const char* name);

// Sets (or clears) every flag standing from flag `first` to flag `last` in the list order, in the
// caller's flag words: bit 31 - (id & 31) of word (id >> 24) * 8 + (id & 0xFF) / 32. Nothing
// happens when either flag is unknown, not in the list, out of order, or the block has no order
// tables; a word past `wordCount` is left alone. Returns the number of flags changed.
std::uint32_t Gflb_ApplyRange(const GflbBlock* block, std::uint32_t* words, std::uint32_t wordCount, GameFlagId first,
                              GameFlagId last, bool set);
// Clears every flag of a category (the top byte of its id) in the caller's flag words.
std::uint32_t Gflb_ClearCategory(const GflbBlock* block, std::uint32_t* words, std::uint32_t wordCount,
                                 std::uint32_t category);

class GflbRequest : public FileRequest
{
public:
    explicit GflbRequest(const char* path);
    HRESULT Parse(void* image, std::uint32_t size) override;

    GflbBlock* block = nullptr; // set once a parse accepted the block
};

// Allocates the request for `path`, gives it the GFLB class and queues it on the resource loader;
// null (nothing queued) when the allocation failed.
GflbRequest* Gflb_RequestLoad(const char* path);
