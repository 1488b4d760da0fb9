#include "core/ring65.h"

#include <deque>
#include <gtest/gtest.h>
#include <vector>

namespace
{

using Ring = Ring65<std::uint64_t>;

std::vector<std::uint64_t> Contents(Ring* ring)
{
    std::vector<std::uint64_t> items;
    auto it = Ring65_Begin(ring);
    for (std::uint32_t i = 0; i < ring->count; ++i, it = Ring65_Next(it))
        items.push_back(*it.slot);
    return items;
}

// A ring whose elements start at slot `start`.
void Fill(Ring* ring, std::uint32_t start, std::uint32_t count)
{
    *ring = Ring{};
    ring->first = ring->end = start;
    for (std::uint32_t i = 0; i < count; ++i)
        ASSERT_TRUE(Ring65_PushBack(ring, 100 + i));
}

TEST(Ring65, StepsWrapAtTheEdges)
{
    Ring ring{};
    auto last = Ring65_At(&ring, 64);
    auto next = Ring65_Next(last);
    EXPECT_EQ(next.index, 0u);
    EXPECT_EQ(next.slot, &ring.slots[0]);
    auto prev = Ring65_Prev(next);
    EXPECT_EQ(prev.index, 64u);
    EXPECT_EQ(prev.slot, &ring.slots[64]);

    Fill(&ring, 60, 65);
    EXPECT_EQ(ring.count, 65u);
    EXPECT_EQ(ring.first, ring.end);
    EXPECT_FALSE(Ring65_PushBack(&ring, 1));
}

struct EraseCase
{
    std::uint32_t start; // slot of the first element
    std::uint32_t count;
    std::uint32_t from; // erased range as element offsets
    std::uint32_t to;
};

class Ring65Erase : public testing::TestWithParam<EraseCase>
{
};

TEST_P(Ring65Erase, MatchesADequeAndMovesTheShorterSide)
{
    const EraseCase& c = GetParam();
    Ring ring;
    Fill(&ring, c.start, c.count);
    std::deque<std::uint64_t> model(c.count);
    for (std::uint32_t i = 0; i < c.count; ++i)
        model[i] = 100 + i;

    auto first = Ring65_At(&ring, (c.start + c.from) % 65);
    auto last = Ring65_At(&ring, (c.start + c.to) % 65);
    std::uint32_t before = c.from;
    std::uint32_t after = c.count - c.to;
    std::uint32_t oldFirst = ring.first;
    std::uint32_t oldEnd = ring.end;
    auto result = Ring65_EraseRange(&ring, first, last);
    model.erase(model.begin() + c.from, model.begin() + c.to);

    EXPECT_EQ(Contents(&ring), std::vector<std::uint64_t>(model.begin(), model.end()));
    EXPECT_EQ(ring.count, model.size());
    std::uint32_t n = c.to - c.from;
    if (n == 0)
        EXPECT_EQ(result.index, ring.end);
    else if (model.empty())
        EXPECT_EQ(ring.first + ring.end, 0u);
    else
    {
        // The result designates the element that followed the range (or the end).
        if (c.to < c.count)
            EXPECT_EQ(*result.slot, 100 + c.to);
        else
            EXPECT_EQ(result.index, ring.end);
        if (c.from == 0)
            EXPECT_EQ(ring.end, oldEnd);
        else if (c.to == c.count)
            EXPECT_EQ(ring.first, oldFirst);
        else if (after <= before)
            EXPECT_EQ(ring.first, oldFirst);
        else
            EXPECT_EQ(ring.end, oldEnd);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Ring65Erase,
                         testing::Values(EraseCase{0, 10, 3, 3}, EraseCase{0, 10, 0, 10}, EraseCase{5, 10, 0, 4},
                                         EraseCase{5, 10, 6, 10}, EraseCase{60, 20, 2, 5}, EraseCase{60, 20, 12, 15},
                                         EraseCase{50, 30, 10, 20}, EraseCase{64, 2, 0, 1}, EraseCase{40, 65, 30, 31},
                                         EraseCase{40, 65, 1, 64}, EraseCase{40, 65, 7, 65}));

TEST(Ring65, RangesOutsideTheElementsChangeNothing)
{
    Ring ring;
    Fill(&ring, 10, 5);
    auto result = Ring65_EraseRange(&ring, Ring65_At(&ring, 12), Ring65_At(&ring, 40));
    EXPECT_EQ(result.index, ring.end);
    EXPECT_EQ(ring.count, 5u);
    Ring65_EraseRange(&ring, Ring65_At(&ring, 13), Ring65_At(&ring, 11));
    EXPECT_EQ(ring.count, 5u);
}

TEST(Ring65, CopiesRunAcrossTheWrap)
{
    Ring ring{};
    for (std::uint32_t i = 0; i < 65; ++i)
        ring.slots[i] = i;
    auto to = Ring65_Copy(3, Ring65_At(&ring, 63), Ring65_At(&ring, 10));
    EXPECT_EQ(to.index, 13u);
    EXPECT_EQ(ring.slots[10], 63u);
    EXPECT_EQ(ring.slots[12], 0u);
    auto start = Ring65_CopyBackward(3, Ring65_At(&ring, 1), Ring65_At(&ring, 30));
    EXPECT_EQ(start.index, 27u);
    EXPECT_EQ(ring.slots[27], 63u);
    EXPECT_EQ(ring.slots[29], 0u);
}

} // namespace
