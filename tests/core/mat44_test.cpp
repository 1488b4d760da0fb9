#include "core/mat44.h"
#include "core/math_expect.h"
#include "core/quat.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

Mat44 Reference(const Mat44& a, const Mat44& b)
{
    Mat44 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += (&a.r[i].x)[k] * (&b.r[k].x)[j];
            (&r.r[i].x)[j] = sum;
        }
    return r;
}

// A rigid transform: rotation from a quaternion, then a translation.
Mat44 Rigid(Quat q, Vec4 t)
{
    Mat44 m;
    Mat44_SetIdentity(&m);
    Mat44_RotateByQuat(&m, &m, q);
    m.r[3] = t;
    return m;
}

Mat44 Identity()
{
    Mat44 m;
    Mat44_SetIdentity(&m);
    return m;
}

const Quat kTurn = Quat_Normalize(Quat{0.2f, -0.4f, 0.1f, 0.8f});

TEST(Mat44, MultiplyAndTransformUseRowVectors)
{
    Mat44 a{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
    Mat44 b{{{-1, 0.5f, 2, 0}, {3, 1, -2, 1}, {0, 4, 1, -1}, {2, 2, 2, 2}}};
    Mat44 out;
    Mat44_Multiply(&out, &a, &b);
    ExpectNear(out, Reference(a, b));
    Mat44_Multiply(&a, &a, &b); // in place
    ExpectNear(a, out);

    // A point moves by rotation then translation.
    Mat44 m = Rigid(kTurn, Vec4{10, 20, 30, 1});
    Vec4 p = Vec4_Transform(Vec4{1, 2, 3, 1}, &m);
    Vec4 expected = Vec4_Add(Quat_RotateVector(Vec4{1, 2, 3, 0}, kTurn), Vec4{10, 20, 30, 1});
    ExpectNear(p, expected);
}

TEST(Mat44, PackedPointsUseTheRowsAndOnlyPointsTheTranslation)
{
    Mat44 m;
    m.r[0] = Vec4{0, 1, 0, 0};
    m.r[1] = Vec4{-2, 0, 0, 0};
    m.r[2] = Vec4{0, 0, 3, 0};
    m.r[3] = Vec4{10, 20, 30, 1};
    // Three packed points and a guard float that must stay untouched.
    float in[10] = {1, 2, 3, 0, 0, 1, -1, 0, 0, 99};
    float out[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 99};
    EXPECT_EQ(Vec3Array_TransformPoints(out, 3, in, &m), out + 9);
    const float expected[10] = {6, 21, 39, 10, 20, 33, 10, 19, 30, 99};
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
    float p[3] = {1, 2, 3};
    Vec3_RotateByMatrix(p, &m);
    EXPECT_FLOAT_EQ(p[0], -4);
    EXPECT_FLOAT_EQ(p[1], 1);
    EXPECT_FLOAT_EQ(p[2], 9);
    float q[3] = {1, 2, 3};
    Vec3_TransformPoint(q, &m);
    EXPECT_FLOAT_EQ(q[0], 6);
    EXPECT_FLOAT_EQ(q[1], 21);
    EXPECT_FLOAT_EQ(q[2], 39);
}

TEST(Mat44, RotateByQuatPrependsInTheLocalFrame)
{
    Mat44 src = Rigid(Quat_Normalize(Quat{0, 0.5f, 0, 1}), Vec4{1, 2, 3, 1});
    Mat44 dst;
    Mat44_RotateByQuat(&dst, &src, kTurn);
    Mat44 expected = Reference(Rigid(kTurn, Vec4{0, 0, 0, 1}), src);
    ExpectNear(dst, expected);
    ExpectNear(dst.r[3], src.r[3], 0);
    // Rows of a rotation match the rotated axes.
    Mat44 r = Rigid(kTurn, Vec4{0, 0, 0, 1});
    ExpectNear(r.r[0], Quat_RotateVector(Vec4{1, 0, 0, 0}, kTurn));
    ExpectNear(r.r[2], Quat_RotateVector(Vec4{0, 0, 1, 0}, kTurn));
}

TEST(Mat44, RotateXMixesRowsOneAndTwo)
{
    Mat44 m{{{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {1, 1, 1, 1}}};
    Mat44 out;
    Mat44_RotateX(&out, &m, 1.0f, 0.0f);
    ExpectNear(out.r[0], m.r[0], 0);
    ExpectNear(out.r[1], m.r[2], 0);
    ExpectNear(out.r[2], Vec4{-4, -5, -6, 0}, 0);
    ExpectNear(out.r[3], m.r[3], 0);
}

TEST(Mat44, InversesWorkInPlace)
{
    Mat44 m = Rigid(kTurn, Vec4{4, -5, 6, 1});
    Mat44 inv = m;
    Mat44_InverseRigid(&inv, &inv);
    ExpectNear(Reference(m, inv), Identity());
    EXPECT_EQ(inv.r[0].w, 0.0f);
    Vec4 eye = Mat44_InverseTranslation(&m);
    ExpectNear(eye, Vec4{inv.r[3].x, inv.r[3].y, inv.r[3].z, 0});

    // A sheared, scaled affine matrix.
    Mat44 a{{{2, 0.5f, 0, 0}, {0, 3, 1, 0}, {1, 0, 4, 0}, {7, 8, 9, 1}}};
    Mat44 ai = a;
    Mat44_InverseAffine(&ai, &ai);
    ExpectNear(Reference(a, ai), Identity());

    // A singular 3x3 leaves the destination untouched.
    Mat44 singular{{{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 1, 0}, {1, 1, 1, 1}}};
    Mat44 untouched;
    Mat44_SetIdentity(&untouched);
    Mat44_InverseAffine(&untouched, &singular);
    ExpectNear(untouched, Identity(), 0);

    Mat44 g{{{2, 1, 0, 1}, {0, 3, 1, 0}, {1, 0, 4, 2}, {1, 2, 0, 5}}};
    Mat44 gi;
    EXPECT_EQ(Mat44_Inverse(&gi, &g), &gi);
    ExpectNear(Reference(g, gi), Identity());
    Mat44 bad;
    Mat44_Inverse(&bad, &singular);
    EXPECT_FALSE(std::isfinite(bad.r[0].x) && std::isfinite(bad.r[1].y) && std::isfinite(bad.r[2].z));
}

TEST(Mat44, LookAtMapsEyeToOriginAndTargetAlongMinusZ)
{
    Mat44 view;
    Vec4 eye{3, 4, 5, 1};
    Vec4 target{-1, 2, 0, 1};
    EXPECT_EQ(Mat44_LookAt(&view, eye, target, Vec4{0, 2, 0, 0}), &view);
    ExpectNear(Vec4_Transform(eye, &view), Vec4{0, 0, 0, 1}, 1e-4f);
    Vec4 t = Vec4_Transform(target, &view);
    float dist = std::sqrt(16.0f + 4.0f + 25.0f);
    ExpectNear(t, Vec4{0, 0, -dist, 1}, 1e-4f);
    // The up vector stays in the upper half.
    EXPECT_GT(Vec4_Transform(Vec4{3, 5, 5, 1}, &view).y, 0.0f);
}

TEST(Mat44, Projections)
{
    Mat44 p;
    EXPECT_EQ(Mat44_PerspectiveFov(&p, 1.5707964f, 1.0f, 100.0f, 2.0f), &p);
    EXPECT_NEAR(p.r[1].y, 1.0f, 1e-6f);
    EXPECT_NEAR(p.r[0].x, 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(p.r[2].z, 100.0f / -99.0f);
    EXPECT_EQ(p.r[2].w, -1.0f);
    EXPECT_FLOAT_EQ(p.r[3].z, 100.0f / -99.0f);
    EXPECT_EQ(p.r[3].w, 0.0f);
    // Depth 0 at the near plane, 1 at the far plane.
    Vec4 nearPoint = Vec4_Transform(Vec4{0, 0, -1, 1}, &p);
    Vec4 farPoint = Vec4_Transform(Vec4{0, 0, -100, 1}, &p);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0f, 1e-6f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-6f);

    // The shadow projection's depth runs from 0 at near to 1/f at far.
    Mat44_Perspective(&p, 2.0f, 4.0f, 8.0f, 50.0f);
    EXPECT_FLOAT_EQ(p.r[0].x, 1.0f);
    EXPECT_FLOAT_EQ(p.r[1].y, 0.5f);
    farPoint = Vec4_Transform(Vec4{0, 0, -50, 1}, &p);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f / 50.0f, 1e-6f);

    Mat44_Ortho(&p, 1.0f, 10.0f, 11.0f, 2.0f);
    ExpectNear(p.r[0], Vec4{0.1f, 0, 0, 0});
    ExpectNear(p.r[1], Vec4{0, 0.2f, 0, 0});
    ExpectNear(p.r[2], Vec4{0, 0, -0.1f, 0});
    ExpectNear(p.r[3], Vec4{0, 0, -0.1f, 1});

    Mat44_OrthoOffCenter(&p, 0.0f, 640.0f, 480.0f, 0.0f, 0.0f, 1.0f);
    ExpectNear(Vec4_Transform(Vec4{0, 0, 0, 1}, &p), Vec4{-1, 1, 0, 1});
    ExpectNear(Vec4_Transform(Vec4{640, 480, -1, 1}, &p), Vec4{1, -1, 1, 1});
}

TEST(Mat44, SmallAccessors)
{
    Mat44 m{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
    Mat44 d = Identity();
    Mat44_Copy3Rows(&d, &m);
    ExpectNear(d.r[2], m.r[2], 0);
    ExpectNear(d.r[3], Vec4{0, 0, 0, 1}, 0);
    EXPECT_EQ(Mat44_GetRow3W(&m), 16.0f);
}

} // namespace
