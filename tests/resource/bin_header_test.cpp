// The common block header and the swap and relocation helpers.
#include "block_test_support.h"
#include "block_writer.h"
#include "resource/bin_header.h"

#include <gtest/gtest.h>

using btest::AlignedImage;

namespace
{

TEST(BinHeader, CheckTellsWrongMagicFixedUpAndToDo)
{
    struct Case
    {
        const char* name;
        const char* magic;
        std::uint8_t marker;
        std::uint32_t size;
        HRESULT expected;
    };
    const Case cases[] = {
        {"to do", "STRB", 0, 16, S_OK},
        {"fixed up", "STRB", 0xFF, 16, S_FALSE},
        {"other marker", "STRB", 1, 16, S_OK},
        {"wrong magic", "STRC", 0, 16, E_FAIL},
        {"shorter than a header", "STRB", 0, 15, E_FAIL},
    };
    for (const Case& c : cases)
    {
        BlockWriter w(false);
        w.Header(c.magic, 1);
        w.PatchByte(7, c.marker);
        AlignedImage image(w.Data());
        EXPECT_EQ(Bin_CheckHeader(image.data(), c.size, Bin_Magic("STRB")), c.expected) << c.name;
    }
    EXPECT_EQ(Bin_CheckHeader(nullptr, 100, Bin_Magic("STRB")), E_FAIL);
}

TEST(BinHeader, SwapsReverseEveryElementOfAnyCountAndNothingBeyond)
{
    // Counts around the vector widths (16, 32 and 128 bytes) exercise the groups and the tail.
    for (std::uint32_t count : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 100u})
    {
        std::vector<std::uint8_t> bytes(count * 8 + 8);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i);
        for (int width : {2, 4, 8})
        {
            std::vector<std::uint8_t> swapped = bytes;
            if (width == 2)
                Bin_Swap16(swapped.data(), count);
            else if (width == 4)
                Bin_Swap32(swapped.data(), count);
            else
                Bin_Swap64(swapped.data(), count);
            for (std::size_t i = 0; i < bytes.size(); ++i)
            {
                const std::size_t element = i / static_cast<std::size_t>(width);
                const std::size_t expectedFrom = element < count ? element * width + (width - 1 - i % width) : i;
                EXPECT_EQ(swapped[i], bytes[expectedFrom]) << "width " << width << " count " << count << " byte " << i;
            }
        }
    }
}

struct OffsetBlock
{
    BinHeader header;
    RelPtr<std::uint32_t> table;
    std::uint32_t count;
};

TEST(BinHeader, RelocationChecksTheRangeAndKeepsZeroNull)
{
    struct Case
    {
        const char* name;
        std::uint32_t offset;
        std::uint32_t count;
        RelPtrNull null;
        HRESULT expected;
        std::int64_t target; // byte offset the field points at, -1 null
    };
    const Case cases[] = {
        {"in range", 24, 2, RelPtrNull::Zero, S_OK, 24},
        {"zero is none", 0, 2, RelPtrNull::Zero, S_OK, -1},
        {"zero is the block start", 0, 1, RelPtrNull::Never, S_OK, 0},
        {"past the end", 28, 2, RelPtrNull::Zero, E_FAIL, -2},
        {"count overflows", 24, 0x40000001u, RelPtrNull::Zero, E_FAIL, -2},
        {"count of zero at the end", 32, 0, RelPtrNull::Zero, S_OK, 32},
    };
    for (const Case& c : cases)
    {
        BlockWriter w(false);
        w.Header("TEST", 1);
        w.U32(c.offset);
        w.U32(c.count);
        w.U32(7);
        w.U32(9);
        AlignedImage image(w.Data());
        auto* block = image.As<OffsetBlock>();
        const HRESULT result = Bin_Relocate(Bin_Image(image.data(), image.size()), block->table, c.count, c.null);
        EXPECT_EQ(result, c.expected) << c.name;
        if (c.target == -1)
        {
            EXPECT_EQ(block->table.Get(), nullptr) << c.name;
        }
        else if (c.target >= 0)
        {
            EXPECT_EQ(reinterpret_cast<std::uint8_t*>(block->table.Get()), image.data() + c.target) << c.name;
        }
    }
}

TEST(BinHeader, MarkFixedClearsTheFlagAndSetsTheMarker)
{
    for (bool clearAux : {false, true})
    {
        BlockWriter w(true);
        w.Header("TEST", 1);
        w.PatchByte(4, 0x5A);
        AlignedImage image(w.Data());
        Bin_MarkFixed(image.data(), clearAux);
        const auto* header = image.As<BinHeader>();
        EXPECT_EQ(header->bigEndian, 0);
        EXPECT_EQ(header->fixedUp, 0xFF);
        EXPECT_EQ(header->auxiliary, clearAux ? 0 : 0x5A);
    }
}

} // namespace
