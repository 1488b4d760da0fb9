#include "core/shared_random.h"

#include <gtest/gtest.h>

namespace
{

TEST(SharedRandom, SequenceFromTheSeed)
{
    uint32_t x = kSharedRandomSeed;
    const uint32_t states[] = {212, 18147, 1542622};
    const int draws[] = {212, 18147, 2526};
    for (int i = 0; i < 3; ++i)
    {
        x = SharedRandom_Step(x);
        EXPECT_EQ(x, states[i]);
        EXPECT_EQ(static_cast<int>(x & 0x7FFF), draws[i]);
    }
}

TEST(SharedRandom, DrawsAdvanceTheProgramState)
{
    uint32_t x = SharedRandom_State();
    EXPECT_EQ(SharedRandom_Int(1000), static_cast<int>((SharedRandom_Step(x) & 0x7FFF) % 1000));
    x = SharedRandom_Step(x);
    EXPECT_EQ(SharedRandom_Float(), static_cast<float>(SharedRandom_Step(x) & 0xFFFF) * kSharedRandomFloatScale);
    x = SharedRandom_Step(x);
    // A non-positive range gives 0 instead of dividing by zero.
    EXPECT_EQ(SharedRandom_Int(0), 0);
    EXPECT_EQ(SharedRandom_State(), SharedRandom_Step(x));
    float r = SharedRandom_Range(2.0f, 4.0f);
    EXPECT_GE(r, 2.0f);
    EXPECT_LE(r, 4.0f);
}

} // namespace
