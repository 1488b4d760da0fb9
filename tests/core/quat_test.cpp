#include "core/mat44.h"
#include "core/math_expect.h"
#include "core/quat.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

constexpr float kPi = 3.14159265358979f;

// Same rotation up to the sign of q.
void ExpectSameRotation(Quat a, Quat b, float tol = 1e-5f)
{
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, tol)
        << a.x << " " << a.y << " " << a.z << " " << a.w << " vs " << b.x << " " << b.y << " " << b.z << " " << b.w;
}

Quat AxisAngle(Vec4 axis, float angle)
{
    float s = std::sin(angle * 0.5f);
    return Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

const Vec4 kX{1, 0, 0, 0};
const Vec4 kY{0, 1, 0, 0};
const Vec4 kZ{0, 0, 1, 0};

TEST(Quat, RotateVectorFollowsTheHamiltonSandwich)
{
    // A quarter turn about +Y takes +Z to +X (yaw is measured from +Z toward +X).
    Quat q = AxisAngle(kY, kPi / 2);
    ExpectNear(Quat_RotateVector(Vec4{0, 0, 1, 5}, q), Vec4{1, 0, 0, 0});
    ExpectNear(Quat_RotateVector(Vec4{1, 0, 0, 0}, AxisAngle(kZ, kPi / 2)), Vec4{0, 1, 0, 0});

    // The inverse undoes it, and w never reaches the output.
    Quat r = Quat_Normalize(Quat{0.3f, -0.5f, 0.2f, 0.7f});
    Vec4 v{1.5f, -2.0f, 0.25f, 9.0f};
    Vec4 turned = Quat_RotateVector(v, r);
    EXPECT_EQ(turned.w, 0.0f);
    ExpectNear(Quat_InverseRotateVector(turned, r), Vec4{1.5f, -2.0f, 0.25f, 0.0f});

    // A non-unit quaternion also scales by its squared length.
    Quat twice{0, 0, 0, 2};
    ExpectNear(Quat_RotateVector(Vec4{1, 2, 3, 0}, twice), Vec4{4, 8, 12, 0});
}

TEST(Quat, RotateAndInverseRotateAboutY)
{
    const Quat q = AxisAngle(kY, 0.7f);
    const Vec4 v{1, 2, 3, 5};
    ExpectNear(Quat_RotateVector(v, q), Vec4{2.6975f, 2.0f, 1.65031f, 0.0f}, 1e-4f);
    ExpectNear(Quat_InverseRotateVector(v, q), Vec4{-1.16781f, 2.0f, 2.93874f, 0.0f}, 1e-4f);
}

TEST(Quat, MulAppliesTheRightOperandFirst)
{
    Quat a = AxisAngle(kY, 0.7f);
    Quat b = AxisAngle(kX, -0.4f);
    Vec4 v{0.2f, 1.0f, -3.0f, 0};
    ExpectNear(Quat_RotateVector(v, Quat_Mul(a, b)), Quat_RotateVector(Quat_RotateVector(v, b), a));
    ExpectNear(Quat_Mul(Quat_Identity(), a), a, 0);
    ExpectNear(Quat_Normalize(Quat{0, 0, 3, 4}), Quat{0, 0, 0.6f, 0.8f});
}

TEST(Quat, EulerOrderIsRollPitchYaw)
{
    const float angles[][3] = {{0.3f, -0.8f, 1.9f}, {kPi, 0.1f, -2.5f}, {-1.0f, 1.2f, 0.0f}};
    for (const auto& a : angles)
    {
        Quat expected = Quat_Mul(AxisAngle(kY, a[2]), Quat_Mul(AxisAngle(kX, a[1]), AxisAngle(kZ, a[0])));
        ExpectNear(Quat_FromEuler(a[0], a[1], a[2]), expected);
    }
}

TEST(Quat, EulerFromAngle16HalvesByShifting)
{
    Quat q = Quat_FromEulerAngle16(1, 0, 0);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    // -1 shifts to -1 (toward minus infinity): a real, tiny roll.
    Quat tiny = Quat_FromEulerAngle16(-1, 0, 0);
    EXPECT_LT(tiny.z, 0.0f);
    ExpectNear(Quat_FromEulerAngle16(16384, -8192, 32768), Quat_FromEuler(kPi / 2, -kPi / 4, kPi));
}

TEST(Quat, FromAnglesTakesEveryBranchOfTheMatrixConversion)
{
    Quat q;
    Mat44_FromAngles(&q, nullptr);
    ExpectNear(q, Quat_Identity(), 0);

    // Angles chosen so the trace is positive, then largest on the X, Y and Z diagonal.
    const RotationAngles cases[] = {{0.3f, -0.2f, 0.5f}, {kPi, 0.0f, 0.0f},   {0.0f, kPi, 0.0f},
                                    {0.0f, 0.0f, kPi},   {2.9f, 0.4f, -2.8f}, {-1.3f, 2.2f, 0.9f}};
    for (const RotationAngles& a : cases)
    {
        Mat44_FromAngles(&q, &a);
        Quat expected = Quat_Mul(AxisAngle(kZ, a.z), Quat_Mul(AxisAngle(kY, a.y), AxisAngle(kX, a.x)));
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        ExpectSameRotation(q, expected);
    }
}

TEST(Quat, SlerpTakesTheShortArcWithoutRenormalising)
{
    Quat a = Quat_Identity();
    Quat b = AxisAngle(kY, kPi / 2);
    ExpectNear(Quat_Slerp(a, b, 0.5f), AxisAngle(kY, kPi / 4));
    ExpectNear(Quat_Slerp(a, b, 0.0f), a);
    ExpectNear(Quat_Slerp(a, b, 1.0f), b);

    // q and -q: a multiple of q at the midpoint, never the zero quaternion.
    Quat q = Quat_Normalize(Quat{0.1f, 0.2f, 0.3f, 0.9f});
    Quat m = Quat_Slerp(q, Quat{-q.x, -q.y, -q.z, -q.w}, 0.5f);
    ExpectNear(m, q);

    // Nearly parallel keys blend linearly and keep the blend's length.
    Quat n{0, 0, 0, 2};
    ExpectNear(Quat_Slerp(Quat{0, 0, 0, 1}, n, 0.5f), Quat{0, 0, 0, 1.5f});
}

// The slerp as written with the runtime's trigonometry, to check the fast evaluation against.
Quat ReferenceSlerp(Quat a, Quat b, float t)
{
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float abs = std::fabs(dot);
    float w0 = 1.0f - t, w1 = t;
    if (abs < 0.9999847412109375f)
    {
        double s = std::sqrt(1.0 - double(abs) * abs);
        double theta = std::atan2(s, double(abs));
        w0 = float(std::sin((1.0 - t) * theta) / s);
        w1 = float(std::sin(t * theta) / s);
    }
    if (dot < 0.0f)
        w1 = -w1;
    return Quat{w0 * a.x + w1 * b.x, w0 * a.y + w1 * b.y, w0 * a.z + w1 * b.z, w0 * a.w + w1 * b.w};
}

TEST(Quat, SlerpMatchesTheTrigonometricFormula)
{
    uint32_t seed = 1;
    auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24) * 2.0f - 1.0f;
    };
    for (int i = 0; i < 2000; ++i)
    {
        Quat a = Quat_Normalize(Quat{next(), next(), next(), next()});
        Quat b = Quat_Normalize(Quat{next(), next(), next(), next()});
        if (i % 4 == 0) // nearly parallel pairs, just above and below the linear threshold
            b = Quat_Normalize(Quat{a.x + next() * 0.004f, a.y, a.z, a.w});
        float t = next() * 0.5f + 0.5f;
        if (i % 50 == 0)
            t = next() * 3.0f; // extrapolation takes the runtime path
        ExpectNear(Quat_Slerp(a, b, t), ReferenceSlerp(a, b, t), 2e-6f);
    }
}

} // namespace
