#include "physics/engine/convex_hull.h"
#include "physics/engine/mass_properties.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// A unit cube around the origin as 12 outward-wound triangles.
const float kCubeVertices[8][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                   {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                   {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
const std::uint16_t kCubeTriangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                          2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};

TEST(ConvexHullTest, CubeTrianglesBecomeSixQuadsWithTwelveEdges)
{
    ConvexHullData hull;
    Vec4 centre;
    std::int32_t groups = ConvexHull_Build(kCubeTriangles, 36, Vec4{}, &hull, &centre, kCubeVertices, 8, 12, 1, false);
    EXPECT_EQ(groups, 0);
    EXPECT_EQ(hull.faceCount, 6);
    EXPECT_EQ(hull.edgeCount, 12);
    EXPECT_EQ(hull.flags & kHullHasCoplanarGroups, 0);
    EXPECT_NEAR(hull.minEdgeLength, 1.0f, 1e-6f);
    EXPECT_NEAR(hull.bounds.w, std::sqrt(0.75f), 1e-6f);
    for (int f = 0; f < 6; ++f)
    {
        EXPECT_NE(hull.faces[f].index[3], kHullNoIndex) << f;
        EXPECT_TRUE(hull.faceFlags[f][0] & kHullAllEdgesListed) << f;
        for (int k = 0; k < 4; ++k)
            EXPECT_NE(hull.faceFlags[f][k] & kHullFaceMask, kHullNoFace) << f << " edge " << k;
    }
    EXPECT_NEAR(ConvexHull_Volume(&hull).x, 1.0f, 1e-5f);
    Vec4 tensor[3];
    ConvexHull_InertiaTensor(&hull, tensor, 6.0f);
    EXPECT_NEAR(tensor[0].x, 1.0f, 1e-4f); // M a^2 / 6
    EXPECT_NEAR(tensor[1].y, 1.0f, 1e-4f);
    EXPECT_NEAR(tensor[2].z, 1.0f, 1e-4f);
    EXPECT_NEAR(tensor[0].y, 0.0f, 1e-5f);
    EXPECT_NEAR(tensor[1].z, 0.0f, 1e-5f);
}

TEST(ConvexHullTest, CubeAxesComeOutInOrder)
{
    ConvexHullData hull;
    ASSERT_GE(ConvexHull_Build(kCubeTriangles, 36, Vec4{}, &hull, nullptr, kCubeVertices, 8, 12, 1, false), 0);
    Vec4 axes[3];
    ConvexHull_PrincipalAxes(&hull, axes);
    EXPECT_FLOAT_EQ(axes[0].x, 1.0f);
    EXPECT_FLOAT_EQ(axes[1].y, 1.0f);
    EXPECT_FLOAT_EQ(axes[2].z, 1.0f);
    EXPECT_NEAR(ConvexHull_ThinnestHalfExtentOfHull(&hull).x, 0.5f, 1e-6f);
}

TEST(ConvexHullTest, KeepOriginMovesByTheOffsetOnly)
{
    ConvexHullData hull;
    Vec4 centre;
    ASSERT_GE(ConvexHull_Build(kCubeTriangles, 36, Vec4{1.0f, 0.0f, 0.0f, 0.0f}, &hull, &centre, kCubeVertices, 8, 12,
                               1, true),
              0);
    EXPECT_FLOAT_EQ(centre.x, 1.0f);
    EXPECT_FLOAT_EQ(hull.vertices[0].x, -1.5f);
    EXPECT_FLOAT_EQ(hull.sourceVertices[0].w, 1.0f);
    EXPECT_EQ(hull.flags & kHullKeepOrigin, kHullKeepOrigin);
}

TEST(ConvexHullTest, NearlyCoplanarQuadsAreGrouped)
{
    // Two quads that meet at a hair's angle, given as quads so they cannot merge.
    const float w[6][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0.0005f, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0.0005f, 1}};
    const std::uint8_t quads[] = {0, 1, 4, 3, 1, 2, 5, 4};
    ConvexHullData hull;
    ASSERT_GE(ConvexHull_Build(quads, 8, Vec4{}, &hull, nullptr, w, 6, 12, 0, true), 0);
    EXPECT_EQ(hull.flags & kHullHasCoplanarGroups, kHullHasCoplanarGroups);
    EXPECT_EQ(hull.faceFlags[1][1] & kHullContinuesGroup, kHullContinuesGroup);
}

struct BadHull
{
    const char* name;
    std::int32_t indexCount;
    std::int32_t vertexCount;
    std::int32_t stride;
    std::uint16_t badIndex; // replaces index 0 when not 0
};

class ConvexHullBadInput : public testing::TestWithParam<BadHull>
{
};

TEST_P(ConvexHullBadInput, IsRefusedAndLeavesTheHullAlone)
{
    const BadHull& c = GetParam();
    std::vector<float> vertices(64 * 4, 0.0f);
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k)
            vertices[static_cast<std::size_t>(i) * (c.stride >= 12 ? c.stride / 4 : 3) + k] = kCubeVertices[i][k];
    std::vector<std::uint16_t> indices(200, 1);
    for (int i = 0; i < 36; ++i)
        indices[i] = kCubeTriangles[i];
    if (c.badIndex != 0)
        indices[0] = c.badIndex;
    ConvexHullData hull;
    hull.faceCount = 77;
    EXPECT_EQ(ConvexHull_Build(indices.data(), c.indexCount, Vec4{}, &hull, nullptr, vertices.data(), c.vertexCount,
                               c.stride, 1, false),
              E_INVALIDARG);
    EXPECT_EQ(hull.faceCount, 77);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvexHullBadInput,
                         testing::Values(BadHull{"more than 32 vertices", 36, 33, 12, 0},
                                         BadHull{"stride not a multiple of 4", 36, 8, 14, 0},
                                         BadHull{"index past the vertex count", 36, 8, 12, 8},
                                         BadHull{"more than 60 faces", 61 * 3, 8, 12, 0},
                                         BadHull{"no face", 0, 8, 12, 0}, BadHull{"degenerate face", 36, 8, 12, 2}),
                         [](const testing::TestParamInfo<BadHull>& i)
                         {
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

TEST(CylinderTest, SegmentCountsRoundAndClamp)
{
    struct Case
    {
        int asked, built;
    } cases[] = {{7, 6}, {20, 16}, {3, 6}, {10, 10}, {14, 14}, {12, 12}};
    for (const Case& c : cases)
    {
        float v[32 * 3];
        std::uint8_t f[30 * 4];
        std::int32_t nv = 0, nf = 0;
        ASSERT_EQ(Cylinder_Tessellate(c.asked, 0.5f, 2.0f, v, &nv, f, &nf), S_OK);
        EXPECT_EQ(nv, 2 * c.built) << c.asked;
        EXPECT_EQ(nf, 2 * c.built - 2) << c.asked;
        for (int i = 0; i < nf * 4; ++i)
            EXPECT_LT(f[i], nv);
        // Every vertex lies on the ring.
        for (int i = 0; i < nv; ++i)
            EXPECT_NEAR(std::hypot(v[3 * i], v[3 * i + 2]), 0.5f, 1e-4f);
        EXPECT_FLOAT_EQ(v[2], -0.5f); // vertex 0 at (0, -r)
    }
}

TEST(CylinderTest, PrismBuildsAClosedHull)
{
    float v[32 * 3];
    std::uint8_t f[30 * 4];
    std::int32_t nv = 0, nf = 0;
    ASSERT_EQ(Cylinder_Tessellate(8, 1.0f, 2.0f, v, &nv, f, &nf), S_OK);
    ConvexHullData hull;
    ASSERT_GE(ConvexHull_Build(f, nf * 4, Vec4{}, &hull, nullptr, v, nv, 12, 0, false), 0);
    // Closed: every listed edge has a face on the other side.
    for (int face = 0; face < hull.faceCount; ++face)
    {
        for (int k = 0; k < 4; ++k)
        {
            if (hull.faceFlags[face][k] & kHullEdgeListed)
            {
                EXPECT_NE(hull.faceFlags[face][k] & kHullFaceMask, kHullNoFace);
            }
        }
    }
    ConvexHull_SetCylinderParameters(&hull, Vec4{}, 1.0f, 2.0f);
    ConvexHullCylinderParameters p = ConvexHull_GetCylinderParameters(&hull);
    EXPECT_NEAR(p.radius, 1.0f, 1e-5f);
    EXPECT_NEAR(p.height, 2.0f, 1e-5f);
    EXPECT_NEAR(p.halfHeight, 1.0f, 1e-5f);
}

TEST(CylinderTest, SmallOrNanSizesAreRefused)
{
    float v[3] = {7.0f, 7.0f, 7.0f};
    std::uint8_t f[4] = {};
    std::int32_t nv = -1, nf = -1;
    EXPECT_EQ(Cylinder_Tessellate(8, 0.005f, 1.0f, v, &nv, f, &nf), E_INVALIDARG);
    EXPECT_EQ(Cylinder_Tessellate(8, 1.0f, NAN, v, &nv, f, &nf), E_INVALIDARG);
    EXPECT_EQ(nv, -1);
    EXPECT_EQ(v[0], 7.0f);
}

TEST(MassPropertiesTest, CapsuleOfNoLengthIsASphere)
{
    Vec4 i = Capsule_InertiaDiagonal(0.0f, 2.0f, 3.0f);
    float sphere = 0.4f * 3.0f * 4.0f;
    EXPECT_NEAR(i.x, sphere, 1e-5f);
    EXPECT_NEAR(i.y, sphere, 1e-5f);
    EXPECT_NEAR(i.z, sphere, 1e-5f);
}

TEST(MassPropertiesTest, EqualVolumeRadiusOfTheUnitSphere)
{
    EXPECT_NEAR(Sphere_RadiusFromVolume(4.18879f), 1.0f, 1e-5f);
    EXPECT_EQ(Sphere_RadiusFromVolume(0.0f), 0.0f);
}

TEST(MassPropertiesTest, PowerIterationEndsOnHostileMatrices)
{
    // A rotation-like (not symmetric) matrix never converges; NaN never compares; both must end.
    Vec4 spin[3] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}};
    Vec4 out[3];
    Mat3_EigenPowerIteration(out, spin);
    Vec4 bad[3] = {{NAN, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    Mat3_EigenPowerIteration(out, bad);
    SUCCEED();
}

TEST(MassPropertiesTest, FlatHullHasAZeroThinnestExtent)
{
    const float v[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const std::uint8_t quads[] = {0, 1, 2, 3, 3, 2, 1, 0};
    ConvexHullData hull;
    ASSERT_GE(ConvexHull_Build(quads, 8, Vec4{}, &hull, nullptr, v, 4, 12, 0, false), 0);
    Vec4 axes[3];
    ConvexHull_PrincipalAxes(&hull, axes);
    EXPECT_EQ(std::fmin(axes[0].w, std::fmin(axes[1].w, axes[2].w)), 0.0f);
    EXPECT_NEAR(ConvexHull_ThinnestHalfExtent(axes, &hull).x, 0.0f, 1e-6f);
}

} // namespace
