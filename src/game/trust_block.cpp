#include "game/trust_block.h"

#include "game/play_records_service.h"

#include <cstring>

namespace trust_block_cpp
{

struct TrustDefault
{
    std::int32_t trust;
    float gain;
    float loss;
};

// Person 0 is nobody; persons 1..7 are the squad, each with its own starting trust and temper.
constexpr TrustDefault kDefaults[kTrustBlockRows] = {
    {0, 1.0f, 1.0f},     {18000, 0.9f, 0.8f},  {14000, 0.9f, 1.0f},   {12000, 0.95f, 1.05f},
    {13000, 1.1f, 1.0f}, {15000, 1.1f, 0.95f}, {15000, 1.35f, 1.35f}, {13000, 1.5f, 1.5f},
};

} // namespace trust_block_cpp

TrustRow TrustRow_Default(std::int32_t person)
{
    TrustRow row{};
    if (person < 0 || person >= kTrustBlockRows)
        return row;
    const trust_block_cpp::TrustDefault& d = trust_block_cpp::kDefaults[person];
    row.trust = d.trust;
    row.counterD = 10000;
    row.gainFactor = d.gain;
    row.lossFactor = d.loss;
    return row;
}

void TrustBlock_Reset(std::uint8_t* block)
{
    static_assert(kTrustBlockUsedSize <= kTrustBlockSize, "the rows fit the play record's block");
    if (block == nullptr)
    {
        PlayRecords* record = PlayRecord_Get();
        if (record == nullptr)
            return;
        block = record->trustBlock;
    }
    std::memset(block, 0, kTrustBlockUsedSize);
    const std::uint32_t header[5] = {kTrustBlockTag, 0, kTrustBlockVersion, kTrustBlockUsedSize, kTrustBlockHeaderSize};
    std::memcpy(block, header, sizeof header);
    for (int person = 0; person < kTrustBlockRows; ++person)
    {
        const TrustRow row = TrustRow_Default(person);
        std::memcpy(block + kTrustBlockHeaderSize + person * sizeof(TrustRow), &row, sizeof row);
    }
}
