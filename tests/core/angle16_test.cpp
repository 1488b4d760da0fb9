#include "core/angle16.h"

#include <gtest/gtest.h>

namespace
{

TEST(Angle16, ConversionConstantsAreTheExactFloats)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(kAngle16ToRadians), 0x38C90FDBu);
    EXPECT_EQ(std::bit_cast<uint32_t>(kRadiansToAngle16), 0x4622F983u);
    float s, c;
    Float_SinCosAngle16(&s, &c, kAngle16Quarter);
    EXPECT_NEAR(s, 1.0f, 1e-6f);
    EXPECT_NEAR(c, 0.0f, 1e-6f);
}

TEST(Angle16, YawAndPitchOfDirections)
{
    struct
    {
        Vec4 v;
        int yaw;
        int pitch;
    } cases[] = {{{0, 0, 1, 0}, 0, 0},       {{1, 0, 0, 0}, 16384, 0}, {{0, 0, -1, 0}, 32768, 0},
                 {{-1, 0, 0, 0}, -16384, 0}, {{0, 1, 0, 0}, 0, 16384}, {{0, -1, 0, 0}, 0, -16384},
                 {{1, 0, 1, 0}, 8192, 0},    {{0, 1, 1, 0}, 0, 8192}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Vec_YawAngle16(c.v), c.yaw) << c.v.x << "," << c.v.y << "," << c.v.z;
        EXPECT_EQ(Vec_PitchAngle16(c.v), c.pitch) << c.v.x << "," << c.v.y << "," << c.v.z;
    }
}

TEST(Angle16, RotateYByAQuarterTurn)
{
    Vec4 r = Vec4_RotateYAngle16(Vec4{1, 2, 3, 7}, 16384);
    EXPECT_NEAR(r.x, 3.0f, 1e-5f);
    EXPECT_NEAR(r.y, 2.0f, 1e-5f);
    EXPECT_NEAR(r.z, -1.0f, 1e-5f);
    EXPECT_EQ(r.w, 0.0f);
}

} // namespace
