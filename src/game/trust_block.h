// The squad's trust record as the play record keeps it (the ".TRS" block): a 64-byte tagged header,
// then the trust row of persons 0..7. The squad context loads its trust table from it when a stage
// starts and stores the table back every frame, so a checkpoint carries the current trust.
//
//   TrustBlock_Reset(nullptr);                 // the play record's block: header and default rows
//   const TrustRow* rows = TrustBlock_Rows(block);
//
// Thread contract: main thread (the play record's block is written by the main thread only).
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kTrustBlockTag = 0x5352542Eu; // ".TRS"
inline constexpr std::uint32_t kTrustBlockVersion = 1;
inline constexpr std::uint32_t kTrustBlockUsedSize = 448;
inline constexpr std::uint32_t kTrustBlockHeaderSize = 64;
inline constexpr int kTrustBlockRows = 8;
inline constexpr std::int32_t kTrustMax = 40000;

struct TrustRow
{
    std::int32_t trust; // 0..40000
    std::int32_t counterA;
    std::int32_t counterB;
    std::int32_t counterC;
    std::int32_t counterD; // 0..10000
    std::uint32_t reserved[4];
    float gainFactor;
    float lossFactor;
    std::uint32_t reserved2;
};
static_assert(sizeof(TrustRow) == 48, "a trust row is the block's 48-byte record");
static_assert(kTrustBlockHeaderSize + kTrustBlockRows * sizeof(TrustRow) == kTrustBlockUsedSize,
              "the header and eight rows fill the block's used size");

// The default row of a person (0..7; any other person: an all-zero row).
TrustRow TrustRow_Default(std::int32_t person);
// Writes the header (version 1, size 448) and the default rows 0..7 into `block` (at least 448 bytes),
// or into the play record's block when `block` is null and the record exists.
void TrustBlock_Reset(std::uint8_t* block);
