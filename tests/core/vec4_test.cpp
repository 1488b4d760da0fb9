#include "core/angle16.h"
#include "core/math_expect.h"
#include "core/vec4.h"

#include <gtest/gtest.h>

namespace
{

TEST(Vec4, BuildersAndLanes)
{
    Vec4 v;
    Vec4_Set(&v, 1, 2, 3, 4);
    EXPECT_EQ(Vec4_GetX(v), 1);
    EXPECT_EQ(Vec4_GetY(v), 2);
    EXPECT_EQ(Vec4_GetZ(v), 3);
    EXPECT_EQ(Vec4_GetW(v), 4);
    Vec4 s;
    Vec4_Splat(&s, 7);
    ExpectNear(s, Vec4{7, 7, 7, 7}, 0);
    Vec4_Set2(&s, 5, 6);
    ExpectNear(s, Vec4{5, 6, 0, 0}, 0);
    ExpectNear(Vec4_FromY(3), Vec4{0, 3, 0, 0}, 0);
    ExpectNear(Vec4_SetX(v, 9), Vec4{9, 2, 3, 4}, 0);
    Vec4 stored;
    Vec4_Store(&stored, v);
    ExpectNear(stored, v, 0);

    Vec4 pair[2] = {{1, 1, 1, 1}, {2, 2, 2, 2}};
    Vec4Pair_Construct(pair);
    ExpectNear(pair[0], Vec4{}, 0);
    ExpectNear(pair[1], Vec4{}, 0);
}

TEST(Vec4, AllAbsLessEqualLooksAtEveryLane)
{
    Vec4 bound{1, 2, 3, 4};
    EXPECT_TRUE(Vec4_AllAbsLessEqual(Vec4{-1, 2, -3, 4}, bound));
    EXPECT_FALSE(Vec4_AllAbsLessEqual(Vec4{0, 0, 0, -4.5f}, bound));
    EXPECT_FALSE(Vec4_AllAbsLessEqual(Vec4{-1.5f, 0, 0, 0}, bound));
}

TEST(Vec4, SplitAlongAxis)
{
    Vec4 out{9, 9, 9, 9};
    Vec4 c{1, 2, 3, 1};
    // Degenerate axis: c comes back whole and out is zero.
    Vec4 p = Vec_SplitAlongAxis(&out, Vec4{1, 1, 1, 0}, Vec4{1, 1, 1, 0}, c);
    ExpectNear(p, c, 0);
    ExpectNear(out, Vec4{}, 0);

    // Axis along +X scaled by 2: the part along it is (1, 0, 0); out = d x (c - p) = (2,0,0) x (0,2,3).
    p = Vec_SplitAlongAxis(&out, Vec4{0, 0, 0, 0}, Vec4{2, 0, 0, 0}, c);
    ExpectNear(p, Vec4{1, 0, 0, 0});
    ExpectNear(out, Vec4{0, -6, 4, 0});
}

TEST(Vec4, RotateY)
{
    ExpectNear(Vec4_RotateY(Vec4{1, 2, 3, 7}, 1.5707963f), Vec4{3, 2, -1, 0});
    ExpectNear(Vec4_RotateY(Vec4{0, 0, 1, 0}, 3.14159265f), Vec4{0, 0, -1, 0});
}

// Every axis rotation, by radians and by 16-bit units, drops w even for a point (w = 1).
TEST(Vec4, AxisRotationsAreRightHandedAndDropW)
{
    struct Case
    {
        const char* name;
        Vec4 (*turn)(Vec4);
        Vec4 expected;
    };
    const Vec4 p{1, 2, 3, 1};
    const Case cases[] = {
        {"X quarter", [](Vec4 v) { return Vec4_RotateX(v, 1.5707963f); }, Vec4{1, -3, 2, 0}},
        {"Z quarter", [](Vec4 v) { return Vec4_RotateZ(v, 1.5707963f); }, Vec4{-2, 1, 3, 0}},
        {"X 16-bit", [](Vec4 v) { return Vec4_RotateXAngle16(v, 16384); }, Vec4{1, -3, 2, 0}},
        {"Y 16-bit", [](Vec4 v) { return Vec4_RotateYAngle16(v, 16384); }, Vec4{3, 2, -1, 0}},
        {"Z 16-bit", [](Vec4 v) { return Vec4_RotateZAngle16(v, 16384); }, Vec4{-2, 1, 3, 0}},
        {"axis +Y",
         [](Vec4 v) {
             return Vec4_RotateAxisAngle(v, Vec4{0, 1, 0, 0}, 1.5707963f);
         },
         Vec4{3, 2, -1, 0}},
        {"axis diagonal third turn",
         [](Vec4 v) {
             return Vec4_RotateAxisAngle16(v, Vec4{0.57735027f, 0.57735027f, 0.57735027f, 0}, 21845);
         },
         Vec4{3, 1, 2, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectNear(c.turn(p), c.expected, 5e-4f);
    }
    ExpectNear(Vec4_RotateYAngle16(Vec4{1, 0, 0, 0}, 16384), Vec4{0, 0, -1, 0});
}

} // namespace
