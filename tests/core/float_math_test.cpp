#include "core/float_math.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{

TEST(FloatMath, RoundingHelpers)
{
    struct
    {
        float x;
        float floor;
        float trunc;
        int round;
    } cases[] = {{-0.5f, -1.0f, 0.0f, 0}, {2.0f, 2.0f, 2.0f, 2},    {-1.7f, -2.0f, -1.0f, -2},
                 {2.5f, 2.0f, 2.0f, 2},   {3.5f, 3.0f, 3.0f, 4},    {-2.5f, -3.0f, -2.0f, -2},
                 {0.25f, 0.0f, 0.0f, 0},  {-3.0f, -3.0f, -3.0f, -3}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Float_Floor(c.x), c.floor) << c.x;
        EXPECT_EQ(Float_Trunc(c.x), c.trunc) << c.x;
        EXPECT_EQ(Float_RoundToInt(c.x), c.round) << c.x;
    }
    // Out of range converts to the hardware's indefinite value instead of undefined behaviour.
    EXPECT_EQ(Float_TruncToInt(3e9f), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Float_TruncToInt(std::numeric_limits<float>::quiet_NaN()), std::numeric_limits<int32_t>::min());
}

TEST(FloatMath, MinMaxAbsWithNaN)
{
    float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Float_Min(1.0f, 2.0f), 1.0f);
    EXPECT_EQ(Float_Max(1.0f, 2.0f), 2.0f);
    EXPECT_EQ(Float_Min(nan, 2.0f), 2.0f);
    EXPECT_TRUE(std::isnan(Float_Min(2.0f, nan)));
    EXPECT_EQ(Float_Max(nan, 2.0f), 2.0f);
    EXPECT_TRUE(std::isnan(Float_Max(2.0f, nan)));
    EXPECT_FALSE(std::signbit(Float_Abs(-0.0f)));
    EXPECT_EQ(Float_Abs(-3.5f), 3.5f);
    EXPECT_EQ(Float_Sqrt(9.0f), 3.0f);
}

TEST(FloatMath, TrigonometryInRadians)
{
    float s, c;
    Float_SinCos(1.0f, &s, &c);
    EXPECT_FLOAT_EQ(s, std::sin(1.0f));
    EXPECT_FLOAT_EQ(c, std::cos(1.0f));
    EXPECT_FLOAT_EQ(Float_Sin(0.5f), std::sin(0.5f));
    EXPECT_FLOAT_EQ(Float_Cos(0.5f), std::cos(0.5f));
    EXPECT_FLOAT_EQ(Float_Tan(0.5f), std::tan(0.5f));
}

struct RangeCase
{
    float lo, hi, period, v;
    bool expected;
};

class InRangeWrapped : public testing::TestWithParam<RangeCase>
{
};

TEST_P(InRangeWrapped, FollowsTheWrappedInterval)
{
    const RangeCase& c = GetParam();
    EXPECT_EQ(Float_InRangeWrapped(c.lo, c.hi, c.period, c.v, kFloatEpsilon), c.expected)
        << c.lo << ".." << c.hi << " period " << c.period << " v " << c.v;
}

INSTANTIATE_TEST_SUITE_P(Cases, InRangeWrapped,
                         testing::Values(
                             // Plain ranges, inclusive at both ends.
                             RangeCase{10, 20, 100, 10, true}, RangeCase{10, 20, 100, 20, true},
                             RangeCase{10, 20, 100, 20.5f, false}, RangeCase{10, 20, 100, 9.5f, false},
                             // Wrapped: from lo through the end of the period, then from 0 to hi.
                             RangeCase{90, 10, 100, 95, true}, RangeCase{90, 10, 100, 90, true},
                             RangeCase{90, 10, 100, 0, true}, RangeCase{90, 10, 100, 5, true},
                             RangeCase{90, 10, 100, 10, true}, RangeCase{90, 10, 100, 50, false},
                             RangeCase{90, 10, 100, 10.5f, false}, RangeCase{90, 10, 100, 89.5f, false},
                             // Values outside one period are reduced first.
                             RangeCase{90, 10, 100, 195, true}, RangeCase{90, 10, 100, 305, true},
                             RangeCase{90, 10, 100, -5, true}, RangeCase{90, 10, 100, 150, false},
                             // No reduction for a zero period.
                             RangeCase{5, 3, 0, 4, false}, RangeCase{5, 3, 0, 5, false}));

} // namespace
