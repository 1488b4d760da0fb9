// Rotation rows and quaternions: the identity and the half turns take their branches, every rotation
// comes back up to sign, and the shortest arc handles equal and opposite vectors.
#include "animation/quat_rows.h"
#include "motion_player_test_support.h"

#include <gtest/gtest.h>

namespace
{

using motiontest::RotationDistance;

TEST(QuatRows, IdentityAndHalfTurnsTakeTheirBranches)
{
    struct Case
    {
        const char* what;
        Quat q;
    };
    const Case cases[] = {{"identity", {0, 0, 0, 1}},
                          {"half turn about X", {1, 0, 0, 0}},
                          {"half turn about Y", {0, 1, 0, 0}},
                          {"half turn about Z", {0, 0, 1, 0}}};
    for (const Case& c : cases)
    {
        Mat44 m;
        Mat44_SetIdentity(&m);
        Quat_ToRotationRows(c.q, &m);
        const Quat back = Quat_Normalize(Quat_FromRotationRows(&m));
        EXPECT_LT(RotationDistance(back, c.q), 1e-6f) << c.what;
    }
    Mat44 halfX = {{{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}};
    const Quat q = Quat_Normalize(Quat_FromRotationRows(&halfX));
    EXPECT_NEAR(std::fabs(q.x), 1.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);
}

TEST(QuatRows, EveryRotationComesBackUpToSignAndDegenerateRowsGiveZero)
{
    for (int i = 0; i < 200; ++i)
    {
        const float a = 0.37f * static_cast<float>(i), b = 0.11f * static_cast<float>(i) - 2.0f;
        const Quat q = Quat_Normalize(Quat{std::sin(a), std::cos(b), std::sin(a + b), std::cos(2.0f * a)});
        Mat44 m;
        Mat44_SetIdentity(&m);
        m.r[3] = Vec4{5, 6, 7, 1};
        Quat_ToRotationRows(q, &m);
        EXPECT_EQ(m.r[3].x, 5.0f) << "row 3 is not written";
        EXPECT_EQ(m.r[0].w + m.r[1].w + m.r[2].w, 0.0f);
        EXPECT_LT(RotationDistance(Quat_Normalize(Quat_FromRotationRows(&m)), q), 2e-6f) << i;
    }
    const float nan = std::nanf("");
    Mat44 broken = {{{nan, nan, nan, 0}, {nan, nan, nan, 0}, {nan, nan, nan, 0}, {0, 0, 0, 1}}};
    const Quat z = Quat_FromRotationRows(&broken);
    EXPECT_EQ(z.x + z.y + z.z + z.w, 0.0f) << "a pivot that is not a number gives the zero quaternion";
}

TEST(QuatRows, ShortestArcTurnsAOntoB)
{
    const Vec4 x{1, 0, 0, 0}, y{0, 1, 0, 0}, z{0, 0, 1, 0};
    const Quat same = Quat_ShortestArc(x, x, z);
    EXPECT_LT(RotationDistance(same, Quat{0, 0, 0, 1}), 1e-6f);
    const Quat quarter = Quat_ShortestArc(x, y, z);
    const Vec4 turned = Quat_RotateVector(x, quarter);
    EXPECT_LT(motiontest::Distance3(turned, y), 1e-5f);
    // Opposite vectors: a half turn about an axis perpendicular to a, built from the helper axis.
    const Quat half = Quat_ShortestArc(x, Vec4{-1, 0, 0, 0}, y);
    EXPECT_NEAR(half.w, 0.0f, 1e-6f);
    EXPECT_NEAR(half.x, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(half.y), 1.0f, 1e-6f) << "the helper axis is perpendicular to a";
    const Quat fallback = Quat_ShortestArc(x, Vec4{-1, 0, 0, 0}, x);
    EXPECT_NEAR(fallback.x * fallback.x + fallback.y * fallback.y + fallback.z * fallback.z, 1.0f, 1e-6f);
    EXPECT_NEAR(fallback.x, 0.0f, 1e-6f) << "a helper along a falls back to an axis perpendicular to it";
}

} // namespace
