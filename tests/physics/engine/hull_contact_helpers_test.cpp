#include "core/quat.h"
#include "physics/engine/body_math.h"
#include "physics/engine/contact_helpers.h"
#include "physics/engine/hull_body.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

const float kCubeVertices[8 * 3] = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1};
const std::uint16_t kCubeTriangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                          2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};

class HullContactHelpersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::memset(static_cast<void*>(&hull), 0, sizeof(hull));
        ASSERT_GE(ConvexHull_Build(kCubeTriangles, 36, Vec4{}, &hull, nullptr, kCubeVertices, 8, 12, 1, false), 0);
        ConvexHull_PlaceAt(&hull, Vec4{0, 0, 0, 0}, Quat{0, 0, 0, 1});
    }
    ConvexHullData hull;
};

TEST_F(HullContactHelpersTest, PointsInsideTheHull)
{
    const Vec4 points[4] = {Vec4{0, 0, 0, 0}, Vec4{1, 1, 1, 0}, Vec4{1.1f, 0, 0, 0}, Vec4{0, -0.9f, 0.5f, 0}};
    std::uint8_t marks[4];
    EXPECT_EQ(Hull_CornersInside(points, 4, &hull, marks, false), 3);
    EXPECT_EQ(marks[2], 0);
    EXPECT_EQ(marks[1], 255); // on a corner: touching counts
    EXPECT_EQ(Hull_CornersInside(points, 4, &hull, marks, true), 1);
    Vec4 box[7];
    ShapeBlock_InitAxisAligned(box, Vec4{0.5f, 0, 0, 0}, Vec4{0.5f, 0.5f, 0.5f, 0});
    std::uint8_t boxMarks[8];
    EXPECT_EQ(Box_CornersInHull(box, &hull, boxMarks, false), 8);
}

TEST_F(HullContactHelpersTest, FaceAxesFindTheLeastOverlapOrASeparation)
{
    // A box of points resting 0.25 deep on the hull's top face.
    Vec4 box[7], corners[8];
    ShapeBlock_InitAxisAligned(box, Vec4{0, 1.25f, 0, 0}, Vec4{0.5f, 0.5f, 0.5f, 0});
    Box_Corners(corners, box);
    Vec4 best{};
    float least = 3.4028235e38f;
    std::uint8_t candidates[60];
    std::int32_t count = 0;
    EXPECT_EQ(Hull_FaceAxes(&hull, corners, 8, 0.0f, Vec4{0, 1, 0, 0}, &best, &least, candidates, &count), 0);
    EXPECT_NEAR(least, 0.25f, 1e-5f);
    EXPECT_NEAR(best.y, 1.0f, 1e-5f);
    EXPECT_GE(count, 1);
    // Lifted clear of it: separated.
    ShapeBlock_InitAxisAligned(box, Vec4{0, 2.5f, 0, 0}, Vec4{0.5f, 0.5f, 0.5f, 0});
    Box_Corners(corners, box);
    least = 3.4028235e38f;
    count = 0;
    EXPECT_EQ(Hull_FaceAxes(&hull, corners, 8, 0.0f, Vec4{0, 1, 0, 0}, &best, &least, candidates, &count), 1);
    // A sphere's centre with its radius.
    const Vec4 centre{0, 1.5f, 0, 0};
    least = 3.4028235e38f;
    count = 0;
    EXPECT_EQ(Hull_FaceAxes(&hull, &centre, 1, 0.75f, Vec4{0, 1, 0, 0}, &best, &least, nullptr, &count), 0);
    EXPECT_NEAR(least, 0.25f, 1e-5f);
}

TEST_F(HullContactHelpersTest, HullEdgesClippedAgainstAnEnclosingBoxOnlyMarkCorners)
{
    Vec4 box[7], corners[8], normals[6];
    ShapeBlock_InitAxisAligned(box, Vec4{0, 0, 0, 0}, Vec4{3, 3, 3, 0});
    Box_Corners(corners, box);
    Box_FaceNormals(normals, box);
    std::uint8_t marks[kHullMaxVertices] = {};
    std::int32_t markCount = 0;
    ContactClipRecord records[kHullMaxEdges];
    EXPECT_EQ(Hull_ClipEdgesAgainstBox(records, marks, &markCount, &hull, normals, corners, false), 0);
    EXPECT_EQ(markCount, 8);
    // A hull poking through a thin slab: its edges cross with entry and exit faces.
    ShapeBlock_InitAxisAligned(box, Vec4{0, 0, 0, 0}, Vec4{3, 0.25f, 3, 0});
    Box_Corners(corners, box);
    std::memset(marks, 0, sizeof(marks));
    markCount = 0;
    EXPECT_EQ(Hull_ClipEdgesAgainstBox(records, marks, &markCount, &hull, normals, corners, false), 4);
    EXPECT_EQ(markCount, 0);
    // Against a copy of itself shrunk inside: every corner of the small one is inside.
    ConvexHullData inner = hull;
    ConvexHull_PlaceAt(&inner, Vec4{0, 0, 0, 0}, Quat{0, 0, 0, 1});
    for (int i = 0; i < inner.vertexCount; ++i)
        inner.vertices[i] = Vec4_Scale(inner.vertices[i], 0.5f);
    std::memset(marks, 0, sizeof(marks));
    markCount = 0;
    EXPECT_EQ(Hull_ClipEdgesAgainstHull(records, marks, &markCount, &inner, &hull, false), 0);
    EXPECT_EQ(markCount, 8);
}

TEST_F(HullContactHelpersTest, CapsuleAndBoxAxes)
{
    Vec4 box[7], capsule[5];
    ShapeBlock_InitAxisAligned(box, Vec4{0, 0, 0, 0}, Vec4{1, 1, 1, 0});
    CapsuleShape_SetUpright(capsule, Vec4{0, 2.4f, 0, 0}, 0.5f, 2.0f); // reaches down to y = 0.9
    Vec4 d{0, 2.4f, 0, 0};
    EXPECT_FALSE(BoxCapsule_SeparatedAlongCapsuleAxis(box, capsule, d));
    EXPECT_EQ(BoxCapsule_FaceAxesMask(box, capsule, d), 0u);
    d = Vec4{3, 2.4f, 0, 0};
    EXPECT_EQ(BoxCapsule_FaceAxesMask(box, capsule, d), 1u);
    EXPECT_TRUE(BoxCapsule_SeparatedAlong(box, capsule, d, Vec4{1, 0, 0, 0}));
    EXPECT_EQ(Capsule_HullAxisSeparated(capsule, &hull, Vec4{0, 2.4f, 0, 0}), 0);
    CapsuleShape_SetUpright(capsule, Vec4{0, 3.6f, 0, 0}, 0.5f, 2.0f);
    EXPECT_EQ(Capsule_HullAxisSeparated(capsule, &hull, Vec4{0, 3.6f, 0, 0}), 1);
    EXPECT_TRUE(Shapes_AxisBoundsCheck(Vec4{0, 0, 0, 0}, Vec4{2, 0, 0, 0}, Vec4{1, 1, 1, 0}, Vec4{1, 1, 1, 0},
                                       Vec4{0, 0, 0, 0}, Vec4{0, 0, 1, 0}, Vec4{0, 0, 1, 0}, 1.0f));
    EXPECT_FALSE(Shapes_AxisBoundsCheck(Vec4{0, 0, 0, 0}, Vec4{2.01f, 0, 0, 0}, Vec4{1, 1, 1, 0}, Vec4{1, 1, 1, 0},
                                        Vec4{0, 0, 0, 0}, Vec4{0, 0, 1, 0}, Vec4{0, 0, 1, 0}, 1.0f));
}

TEST_F(HullContactHelpersTest, FaceRunsAndFaceCopies)
{
    ConvexHullFace face;
    Hull_CopyFace(&face, 0, &hull);
    EXPECT_EQ(std::memcmp(&face, &hull.faces[0], sizeof(face)), 0);
    std::int32_t first = -1, end = -1;
    for (int f = 0; f < hull.faceCount; ++f)
    {
        if (Hull_FaceGroupRange(f, &hull, &first, &end))
        {
            EXPECT_LE(first, f);
            EXPECT_GT(end, f);
        }
    }
    EXPECT_EQ(Hull_FaceGroupRange(99, &hull, &first, &end), 0);
    EXPECT_NEAR(Hull_SupportRadius(&hull, Vec4{0, 0, 0, 0}, Vec4{0, 1, 0, 0}), 1.0f, 1e-6f);
}

} // namespace
