#include "core/half_float.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{

TEST(HalfFloat, FloatToHalfTruncatesAndSaturates)
{
    struct
    {
        float x;
        uint16_t half;
    } cases[] = {{1.0f, 0x3C00},
                 {-0.0f, 0x8000},
                 {0.0f, 0x0000},
                 {1e-10f, 0x0000},
                 {-1e-10f, 0x8000},
                 {1e6f, 0x7FFF},
                 {-1e6f, 0xFFFF},
                 {0.5f, 0x3800},
                 {-2.0f, 0xC000},
                 {65504.0f, 0x7BFF},
                 // The mantissa is truncated: just below 1 + 2^-10 stays 0x3C00.
                 {1.00097f, 0x3C00},
                 {1.0009766f, 0x3C01},
                 {std::numeric_limits<float>::infinity(), 0x7FFF},
                 {-std::numeric_limits<float>::infinity(), 0xFFFF},
                 // 2^-14 is the smallest normal half; 2^-15 is below the range.
                 {6.1035156e-5f, 0x0400},
                 {3.0517578e-5f, 0x0000}};
    for (const auto& c : cases)
        EXPECT_EQ(FloatToHalf(c.x), c.half) << c.x;
}

TEST(HalfFloat, FromHalfRebiasesTheExponent)
{
    EXPECT_EQ(Float_FromHalf(0x3C00), 1.0f);
    EXPECT_EQ(Float_FromHalf(0xC000), -2.0f);
    EXPECT_EQ(Float_FromHalf(0x7BFF), 65504.0f);
    EXPECT_EQ(Float_FromHalf(0x0000), 0.0f);
    // Zero magnitude gives a plain 0, whatever the sign bit.
    EXPECT_FALSE(std::signbit(Float_FromHalf(0x8000)));
    for (uint32_t h = 0x0400; h < 0x7C00; h += 0x1F3)
        EXPECT_EQ(FloatToHalf(Float_FromHalf(static_cast<uint16_t>(h))), h);
}

} // namespace
