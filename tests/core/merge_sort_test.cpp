#include "core/merge_sort.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{

// Sizes around the insertion runs, the stack buffer and the in-place path.
class MergeSortSizes : public testing::TestWithParam<int>
{
};

TEST_P(MergeSortSizes, FloatPairsAreStableBothWays)
{
    int n = GetParam();
    std::mt19937 random(n);
    std::vector<IntFloatPair> pairs(n);
    for (int i = 0; i < n; ++i)
        pairs[i] = {i, static_cast<float>(random() % 7) * 0.5f}; // many equal keys

    std::vector<IntFloatPair> asc = pairs;
    PairArray_SortByFloatAsc(asc.data(), n);
    std::vector<IntFloatPair> expected = pairs;
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.key < b.key; });
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(asc[i].value, expected[i].value) << i;

    std::vector<IntFloatPair> desc = pairs;
    PairArray_SortByFloatDesc(desc.data(), n);
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.key > b.key; });
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(desc[i].value, expected[i].value) << i;
}

TEST_P(MergeSortSizes, ScratchSortsMatchStdStableSort)
{
    int n = GetParam();
    std::mt19937 random(n + 1);
    std::vector<WordUIntPair> words(n);
    for (int i = 0; i < n; ++i)
        words[i] = {static_cast<uint32_t>(i), static_cast<uint32_t>(random() % 50) + (random() % 2 ? 0x80000000u : 0)};
    std::vector<WordUIntPair> scratch(n);
    std::vector<WordUIntPair> sorted = words;
    PairArray_SortByUIntAsc(sorted.data(), n, scratch.data());
    std::stable_sort(words.begin(), words.end(), [](auto& a, auto& b) { return a.key < b.key; });
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(sorted[i].word, words[i].word) << i;

    std::vector<SortKey64> records(n);
    std::vector<const SortKey64*> pointers(n);
    for (int i = 0; i < n; ++i)
    {
        records[i] = {static_cast<uint32_t>(random() % 4) * 0x40000000u, static_cast<uint32_t>(random() % 3)};
        pointers[i] = &records[i];
    }
    std::vector<const SortKey64*> pointerScratch(n);
    std::vector<const SortKey64*> expected = pointers;
    PtrArray_SortByKeyDesc(pointers.data(), n, pointerScratch.data());
    std::stable_sort(expected.begin(), expected.end(),
                     [](const SortKey64* a, const SortKey64* b)
                     {
                         uint64_t ka = (uint64_t{a->high} << 32) | a->low;
                         uint64_t kb = (uint64_t{b->high} << 32) | b->low;
                         return ka > kb;
                     });
    EXPECT_EQ(pointers, expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MergeSortSizes, testing::Values(0, 1, 2, 15, 16, 17, 100, 1024, 1025, 5000));

TEST(MergeSort, KeysCompareUnsignedAndByHighWordFirst)
{
    SortKey64 a{0xFFFFFFFFu, 0}, b{0, 1}, c{1, 1};
    const SortKey64* pointers[3] = {&a, &b, &c};
    const SortKey64* scratch[3];
    PtrArray_SortByKeyDesc(pointers, 3, scratch);
    EXPECT_EQ(pointers[0], &c);
    EXPECT_EQ(pointers[1], &b);
    EXPECT_EQ(pointers[2], &a);
}

TEST(MergeSort, Table16Find)
{
    const Table16Entry table[] = {{2, 20}, {5, 50}, {9, 90}, {0xFFFF, 1}};
    EXPECT_EQ(Table16_Find(4, table, 5), &table[1]);
    EXPECT_EQ(Table16_Find(4, table, 0xFFFF), &table[3]);
    EXPECT_EQ(Table16_Find(4, table, 2), &table[0]);
    EXPECT_EQ(Table16_Find(4, table, 3), nullptr);
    EXPECT_EQ(Table16_Find(4, table, 10), nullptr);
    EXPECT_EQ(Table16_Find(0, table, 2), nullptr);
}

} // namespace
