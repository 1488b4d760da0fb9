// Debug primitives: the sphere and cylinder tessellations (segment limits, every vertex on the shape,
// one winding throughout) and their draw on the device.
#include "render/debug_primitives.h"
#include "render/lifecycle_test_support.h"
#include "render/user_draw.h"

#include <cmath>
#include <vector>

namespace rendertest
{
namespace
{

struct P3
{
    float x, y, z;
};

P3 Sub(P3 a, P3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Dot(P3 a, P3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

P3 Cross(P3 a, P3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

P3 At(const DebugShapeVertex& v)
{
    return {v.x, v.y, v.z};
}

// +1 or -1 when every triangle faces the same way seen from `inside` (none degenerate), else 0: -1
// when all run counter-clockwise seen from outside, the faces the default culling (clockwise) keeps.
int Winding(const std::vector<DebugShapeVertex>& v, P3 inside)
{
    int sign = 0;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3)
    {
        const P3 a = At(v[i]), b = At(v[i + 1]), c = At(v[i + 2]);
        const P3 normal = Cross(Sub(b, a), Sub(c, a));
        const P3 centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        const float facing = Dot(normal, Sub(centroid, inside));
        if (std::fabs(facing) < 1e-6f)
            return 0;
        const int s = facing > 0 ? 1 : -1;
        if (sign != 0 && s != sign)
            return 0;
        sign = s;
    }
    return sign;
}

TEST(DebugPrimitivesTest, SpheresLieOnTheirSurfaceWithOneWindingAndAtMostSixteenSegments)
{
    struct Case
    {
        std::uint32_t segments;
        std::uint32_t around; // segments drawn
        std::uint32_t bands;
    };
    const Case cases[] = {{0, 3, 2}, {3, 3, 2}, {8, 8, 4}, {9, 9, 4}, {16, 16, 8}, {40, 16, 8}};
    const DebugSphere sphere{1.0f, -2.0f, 3.0f, 0.75f};
    for (const Case& c : cases)
    {
        const std::uint32_t expected = c.around * 6 * (c.bands - 1);
        ASSERT_EQ(DebugDraw_SphereVertexCount(c.segments), expected) << c.segments;
        std::vector<DebugShapeVertex> v(expected + 1);
        ASSERT_EQ(DebugDraw_TessellateSphere(&sphere, c.segments, 0xFF00FF00u, v.data()), expected) << c.segments;
        v.resize(expected);
        for (const DebugShapeVertex& vertex : v)
        {
            const P3 d = Sub(At(vertex), {1.0f, -2.0f, 3.0f});
            EXPECT_NEAR(std::sqrt(Dot(d, d)), 0.75f, 1e-5f);
            EXPECT_EQ(vertex.colour, 0xFF00FF00u);
        }
        EXPECT_EQ(Winding(v, {1.0f, -2.0f, 3.0f}), -1) << c.segments << " segments";
    }
}

TEST(DebugPrimitivesTest, CylindersStayWithinTheirEndsAndRadius)
{
    const DebugCylinder cylinder{{0, 1, 0, 1}, {3, 1, 4, 1}, 0.5f, {}}; // axis length 5
    for (const std::uint32_t segments : {2u, 8u, 40u})
    {
        const std::uint32_t drawn = segments < 3 ? 3 : (segments > 16 ? 16 : segments);
        ASSERT_EQ(DebugDraw_CylinderVertexCount(segments), drawn * 12);
        std::vector<DebugShapeVertex> v(drawn * 12);
        ASSERT_EQ(DebugDraw_TessellateCylinder(&cylinder, segments, 1, v.data()), drawn * 12);
        const P3 axis{0.6f, 0.0f, 0.8f};
        int onRim = 0;
        for (const DebugShapeVertex& vertex : v)
        {
            const P3 d = Sub(At(vertex), {0, 1, 0});
            const float along = Dot(d, axis);
            const P3 across = Sub(d, {axis.x * along, axis.y * along, axis.z * along});
            const float distance = std::sqrt(Dot(across, across));
            EXPECT_TRUE(std::fabs(along) < 1e-5f || std::fabs(along - 5.0f) < 1e-5f) << along;
            EXPECT_TRUE(distance < 1e-5f || std::fabs(distance - 0.5f) < 1e-5f) << distance;
            onRim += distance > 0.25f ? 1 : 0;
        }
        EXPECT_EQ(onRim, static_cast<int>(drawn * 10)) << "two side triangles and two rim points per end";
        EXPECT_EQ(Winding(v, {1.5f, 1.0f, 2.0f}), -1) << segments << " segments";
    }
}

TEST(DebugPrimitivesTest, SettingAColourAnswersThePreviousOne)
{
    const std::uint32_t before = DebugDraw_Colour();
    EXPECT_EQ(DebugDraw_SetColour(0x80112233u, 0), before);
    EXPECT_EQ(DebugDraw_SetColour(before, 0), 0x80112233u);
}

class DebugPrimitivesDeviceTest : public LifecycleTest
{
};

TEST_F(DebugPrimitivesDeviceTest, ASphereAskedForFortySegmentsDrawsWithSixteen)
{
    Mat44 world;
    Mat44_SetIdentity(&world);
    world.r[3] = {4, 5, 6, 1};
    const DebugSphere sphere{0, 0, 0, 1};
    DebugDraw_SetColour(0xFFFF8000u, 1);
    StartCallLog(device);
    DebugDraw_Sphere(&world, &sphere, 40);
    const std::vector<D3D9LoggedCall> draws = LoggedCalls(device, D3D9Call_DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, static_cast<std::uint32_t>(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draws[0].b, 16u * 2 * 7) << "16 around, 8 bands";
    EXPECT_EQ(draws[0].c, sizeof(DebugShapeVertex));
    Vec4 row{};
    device->GetVertexShaderConstantF(104, &row.x, 1);
    EXPECT_EQ(row.w, 4.0f) << "the world transform, transposed into VS 104..107";
    EXPECT_EQ(Device_SelectedShaderEntry(), static_cast<std::uint32_t>(kDebugShapeVertexShader));
    EXPECT_EQ(Device_SelectedResource(), static_cast<std::uint32_t>(kDebugShapeShadedPixelShader));
    DebugDraw_SetColour(0xFFFFFFFFu, 0);
}

} // namespace
} // namespace rendertest
