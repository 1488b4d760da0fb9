#include "core/float_math.h"
#include "core/grow_array.h"
#include "core/runtime_fixture.h"

#include <gtest/gtest.h>
#include <numeric>

namespace
{

class GrowArrayTest : public HeapsTest
{
};

TEST_F(GrowArrayTest, SetAtGrowsByStepOrIndex)
{
    Array<std::int16_t> shorts{};
    ASSERT_TRUE(ShortArray_SetAt(&shorts, 3, 33));
    EXPECT_EQ(shorts.capacity, 16u); // max(index + 1, capacity + 16)
    EXPECT_EQ(shorts.count, 0u);     // the caller raises the count
    EXPECT_EQ(shorts.data[3], 33);
    EXPECT_EQ(shorts.data[0], 0);
    shorts.count = 4;
    ASSERT_TRUE(ShortArray_SetAt(&shorts, 40, 44));
    EXPECT_EQ(shorts.capacity, 41u);
    EXPECT_EQ(shorts.data[3], 33); // kept across the move
    EXPECT_EQ(shorts.data[39], 0);
    ASSERT_TRUE(ShortArray_SetAt(&shorts, 2, 22)); // in place
    EXPECT_EQ(shorts.capacity, 41u);
    Array_Release(&shorts);

    Array<Record20> records{};
    ASSERT_TRUE(Array20_SetAt(&records, 0, Record20{{1}}));
    EXPECT_EQ(records.capacity, 128u);
    Array_Release(&records);

    Array<void*> pointers{};
    ASSERT_TRUE(PtrArray_SetAt(&pointers, 5, &pointers));
    EXPECT_EQ(pointers.capacity, 16u);
    EXPECT_EQ(pointers.data[4], nullptr);
    Array_Release(&pointers);
}

TEST_F(GrowArrayTest, NewRecordsStartWithTheirInitialValue)
{
    Array<Record20b> records{};
    Record20b element{{7, 8, 9}, 2.5f, {1, 2, 3}, 0};
    ASSERT_TRUE(Array20b_SetAt(&records, 1, element));
    EXPECT_EQ(records.capacity, 16u);
    EXPECT_EQ(records.data[0].scale, 1.0f);
    EXPECT_EQ(records.data[0].words[2], 0u);
    EXPECT_EQ(records.data[15].scale, 1.0f);
    EXPECT_EQ(records.data[1].scale, 2.5f);
    Array_Release(&records);
}

TEST_F(GrowArrayTest, ImpossibleSizesFailAndChangeNothing)
{
    Array<Record20> records{};
    EXPECT_FALSE(Array20_SetAt(&records, 0x10000000u, Record20{})); // 20 * 2^28 > 2^32
    EXPECT_EQ(records.data, nullptr);
    EXPECT_EQ(records.capacity, 0u);

    Array<std::int32_t> ints{};
    EXPECT_FALSE(IntArray_Init(&ints, 1u << 30));
    EXPECT_EQ(ints.data, nullptr);
    ASSERT_TRUE(IntArray_Init(&ints, 10));
    EXPECT_EQ(ints.capacity, 10u);
    Array_Release(&ints);
}

TEST_F(GrowArrayTest, EraseRangeMovesTheTailDown)
{
    Array<std::int32_t> ints{};
    ASSERT_TRUE(IntArray_Init(&ints, 8));
    std::iota(ints.data, ints.data + 8, 0);
    ints.count = 8;
    std::int32_t* result = IntArray_EraseRange(&ints, ints.data + 2, ints.data + 5);
    EXPECT_EQ(result, ints.data + 2);
    EXPECT_EQ(ints.count, 5u);
    EXPECT_EQ(std::vector<int>(ints.data, ints.data + 5), (std::vector<int>{0, 1, 5, 6, 7}));

    // first == last returns the end position, not first.
    EXPECT_EQ(IntArray_EraseRange(&ints, ints.data + 1, ints.data + 1), ints.data + 5);
    EXPECT_EQ(ints.count, 5u);
    // A range outside the elements changes nothing.
    EXPECT_EQ(IntArray_EraseRange(&ints, ints.data + 3, ints.data + 7), ints.data + 5);
    EXPECT_EQ(ints.count, 5u);
    Array_Release(&ints);

    Record12 twelve[4] = {{{1}}, {{2}}, {{3}}, {{4}}};
    Array<Record12> a12{twelve, 4, 4};
    EXPECT_EQ(Array12_EraseRange(&a12, twelve, twelve + 3), twelve);
    EXPECT_EQ(a12.count, 1u);
    EXPECT_EQ(twelve[0].words[0], 4u);

    Record8 eight[3] = {{{1}}, {{2}}, {{3}}};
    Array<Record8> a8{eight, 3, 3};
    EXPECT_EQ(PairArray_EraseRange(&a8, eight + 2, eight + 3), eight + 2);
    EXPECT_EQ(a8.count, 2u);

    Record32 big[2] = {{{1}}, {{2}}};
    Array<Record32> a32{big, 2, 2};
    EXPECT_EQ(Array32_EraseRange(&a32, big, big + 1), big);
    EXPECT_EQ(big[0].words[0], 2u);
}

TEST(GrowArray, RemoveFirstAndInitialisers)
{
    Record20 records[3] = {{{1}}, {{2}}, {{3}}};
    Array<Record20> array{records, 3, 3};
    Array20_RemoveFirst(&array);
    EXPECT_EQ(array.count, 2u);
    EXPECT_EQ(records[0].bytes[0], 2);
    EXPECT_EQ(records[1].bytes[0], 3);
    array.count = 1;
    Array20_RemoveFirst(&array);
    EXPECT_EQ(array.count, 0u);
    Array20_RemoveFirst(&array); // an empty array stays empty
    EXPECT_EQ(array.count, 0u);

    std::int32_t word = 5;
    Init_SetMinusOne(&word);
    EXPECT_EQ(word, -1);
    std::int16_t s = 9;
    Init_ZeroShort(&s);
    EXPECT_EQ(s, 0);
    std::uint8_t bytes[33];
    std::memset(bytes, 0xEE, sizeof bytes);
    Init_Zero32(bytes);
    EXPECT_EQ(bytes[31], 0);
    EXPECT_EQ(bytes[32], 0xEE);
}

} // namespace

namespace
{

class GrowArrayResizeTest : public HeapsTest
{
};

TEST_F(GrowArrayResizeTest, ResizeDoublesFromOneAndNeverShrinks)
{
    Array<std::int32_t> a{};
    ASSERT_TRUE(IntArray_Resize(&a, 5));
    EXPECT_EQ(a.capacity, 8u);
    EXPECT_EQ(a.count, 5u);
    std::int32_t* block = a.data;
    ASSERT_TRUE(IntArray_Resize(&a, 3));
    EXPECT_EQ(a.count, 5u);
    ASSERT_TRUE(IntArray_Resize(&a, 7));
    EXPECT_EQ(a.data, block); // room enough: nothing allocated
    EXPECT_EQ(a.count, 7u);
    ASSERT_TRUE(IntArray_Resize(&a, 9));
    EXPECT_EQ(a.capacity, 16u);
    IntArray_Release(&a);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.capacity, 0u);
    EXPECT_EQ(a.count, 0u);
}

TEST_F(GrowArrayResizeTest, ResizeFillWritesOnlyTheElementsGained)
{
    Array<std::int32_t> a{};
    const std::int32_t first = 11;
    ASSERT_EQ(IntArray_ResizeFill(2, &a, &first), 1);
    a.data[0] = 1;
    a.data[1] = 2;
    const std::int32_t fill = -5;
    ASSERT_EQ(IntArray_ResizeFill(4, &a, &fill), 1);
    EXPECT_EQ(a.data[0], 1);
    EXPECT_EQ(a.data[1], 2);
    EXPECT_EQ(a.data[2], -5);
    EXPECT_EQ(a.data[3], -5);
    IntArray_Release(&a);

    Array<std::int16_t> s{};
    const std::int16_t minusOne = -1;
    ASSERT_EQ(Int16Array_ResizeFill(3, &s, &minusOne), 1);
    EXPECT_EQ(s.data[2], -1);
    Int16Array_Release(&s);
}

TEST_F(GrowArrayResizeTest, ImpossibleResizeChangesNothing)
{
    Array<std::int32_t> a{};
    ASSERT_TRUE(IntArray_Resize(&a, 2));
    EXPECT_FALSE(IntArray_Resize(&a, 0x7FFFFFFFu));
    EXPECT_EQ(a.count, 2u);
    EXPECT_EQ(a.capacity, 2u);
    IntArray_Release(&a);
}

TEST(FloatRound, TiesGoToEven)
{
    EXPECT_EQ(Float_Round(2.5f), 2.0f);
    EXPECT_EQ(Float_Round(3.5f), 4.0f);
    EXPECT_EQ(Float_Round(-2.5f), -2.0f);
    EXPECT_EQ(Float_Round(2.4f), 2.0f);
    EXPECT_EQ(Float_Round(1e20f), 1e20f);
}

} // namespace
