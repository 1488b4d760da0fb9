// The root-chip table: its sort (the bottom-up merge with its tie rule) and the lookups after it.
#include "ai/rootchip/root_chip_table.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace
{

int g_calls = 0;
std::uint32_t g_lastChip = 0;

void CountingStarter(const ChipArgSource*, Entity*, std::uint32_t chipId, std::uint32_t, std::uint32_t* out,
                     std::int32_t mode)
{
    ++g_calls;
    g_lastChip = chipId;
    if (out != nullptr && mode == 1)
        *out = 0x1234;
}

void OtherStarter(const ChipArgSource*, Entity*, std::uint32_t, std::uint32_t, std::uint32_t*, std::int32_t) {}

TEST(RootChipTable, SortPutsTheRowsInAscendingOrderAndLookupsFindEachOne)
{
    RootChipTable_Sort();
    ASSERT_TRUE(RootChipTable_Sorted());
    const RootChipRow* rows = RootChipTable_Rows();
    for (int i = 1; i < kRootChipRowCount; ++i)
        ASSERT_LT(rows[i - 1].chipId, rows[i].chipId) << i;
    EXPECT_EQ(rows[0].chipId, 23);
    EXPECT_EQ(rows[kRootChipRowCount - 1].chipId, 1041);

    struct Case
    {
        std::int32_t id;
        std::int32_t lowerBound; // -1: the end
    } cases[] = {{23, 23}, {24, 85}, {-5, 23}, {812, 812}, {815, 816}, {1041, 1041}, {1042, -1}, {0x7FFFFFFF, -1}};
    for (const Case& c : cases)
    {
        const RootChipRow* row = RootChipTable_LowerBound(c.id);
        EXPECT_EQ(row != nullptr ? row->chipId : -1, c.lowerBound) << c.id;
    }
}

TEST(RootChipTable, OnlyARowWithAStarterStartsAnything)
{
    RootChipTable_Sort();
    g_calls = 0;
    std::uint32_t out = 0;
    RootChipTable_Start(nullptr, nullptr, 0, &out, 1, 738); // a row without its starter yet
    RootChipTable_Start(nullptr, nullptr, 0, &out, 1, 24);  // no row
    EXPECT_EQ(g_calls, 0);
    ASSERT_TRUE(RootChipTable_SetStarter(738, &CountingStarter));
    EXPECT_FALSE(RootChipTable_SetStarter(24, &CountingStarter));
    EXPECT_EQ(RootChipTable_Find(738), &CountingStarter);
    RootChipTable_Start(nullptr, nullptr, 7, &out, 1, 738);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_lastChip, 738u);
    EXPECT_EQ(out, 0x1234u);
    RootChipTable_SetStarter(738, nullptr);
}

// Any length, including runs cut at the end; equal keys come out right run first (the table has
// none, but the merge must still keep every row).
TEST(RootChipTable, MergeSortKeepsEveryRowForAnyLength)
{
    for (int count : {0, 1, 2, 3, 7, 8, 9, 100, 190, 257})
    {
        std::vector<RootChipRow> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(RootChipRow{(i * 7919) % 263 - 100, nullptr});
        std::vector<RootChipRow> scratch(static_cast<std::size_t>(count) + 1);
        RootChipRows_MergeSort(rows.data(), count, scratch.data());
        std::vector<std::int32_t> got;
        for (const RootChipRow& r : rows)
            got.push_back(r.chipId);
        std::vector<std::int32_t> want;
        for (int i = 0; i < count; ++i)
            want.push_back((i * 7919) % 263 - 100);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << count;
    }
    // Ties: the right run's row comes first.
    RootChipRow pair[2] = {{5, &CountingStarter}, {5, &OtherStarter}};
    RootChipRow scratch[2];
    RootChipRows_MergeSort(pair, 2, scratch);
    EXPECT_EQ(pair[0].starter, &OtherStarter);
}

} // namespace
