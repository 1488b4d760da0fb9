// The constraint and pose arrays of the per-bone tables, and the point-in-radius test.
#include "animation/constraint_record.h"
#include "animation/local_pose.h"
#include "animation/radius_record.h"

#include <gtest/gtest.h>

namespace
{

TEST(ConstraintArray, NewBlocksStartAsEmptyRecords)
{
    Array<ConstraintRecord> a{};
    ASSERT_TRUE(ConstraintArray_Resize(&a, 1));
    a.data[0] = ConstraintRecord{5, 1, 2, 3, 4, 5, 0};
    ASSERT_TRUE(ConstraintArray_Resize(&a, 3)); // a new block of 4
    EXPECT_EQ(a.capacity, 4u);
    EXPECT_EQ(a.data[0].type, 5);
    EXPECT_EQ(a.data[0].bone4, 5);
    for (std::uint32_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ(a.data[i].type, 0) << i;
        EXPECT_EQ(a.data[i].bone0, -1) << i;
        EXPECT_EQ(a.data[i].bone4, -1) << i;
        EXPECT_EQ(a.data[i].reserved, 0) << i;
    }
    ConstraintArray_Release(&a);
    EXPECT_EQ(a.capacity, 0u);
}

TEST(PoseArray, BlocksAreAlignedAndFillStoresEveryPose)
{
    Array<LocalPose> a{};
    ASSERT_TRUE(PoseArray_Resize(&a, 5));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data) % 16, 0u);
    EXPECT_EQ(a.capacity, 8u);
    EXPECT_EQ(PoseArray_Fill(&a, &kLocalPoseIdentity), 0);
    for (std::uint32_t i = 0; i < a.count; ++i)
        EXPECT_EQ(a.data[i].rotation.w, 1.0f);
    PoseArray_Release(&a);
}

TEST(PointIsWithinRadius, NeedsWeightAndStrictlyInside)
{
    RadiusRecord r{{1, 2, 3, 0}, {0, 0, 0, 0}, 1.0f};
    EXPECT_TRUE(Point_IsWithinRadius(&r, Vec4{1, 2, 4.9f, 99}, 2.0f));
    EXPECT_FALSE(Point_IsWithinRadius(&r, Vec4{1, 2, 5.0f, 0}, 2.0f)); // on the circle: outside
    EXPECT_FALSE(Point_IsWithinRadius(nullptr, Vec4{1, 2, 3, 0}, 2.0f));
    r.weight = 1e-6f;
    EXPECT_FALSE(Point_IsWithinRadius(&r, Vec4{1, 2, 3, 0}, 2.0f));
}

} // namespace
