// Shadow view fitting: the uniform and the warped fit, their choice, the collection's arena use and
// the arena's capacity.
#include "core/quat.h"
#include "render/shadow_view.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

class ShadowViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(VolumeArena_Init(), S_OK);
        view = ShadowView_Create();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        ShadowView_Destroy(view);
        VolumeArena_Free();
    }

    // A camera at (0, 10, 20) looking at the origin from the side (its view axis mostly along -z).
    void SideCamera()
    {
        Mat44_LookAt(&view->cameraView, {0.0f, 10.0f, 20.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    }
    // Every corner of the world box through the light view-projection lands inside the map.
    void ExpectInsideMap(Vec4 centre, Vec4 half)
    {
        for (int i = 0; i < 8; ++i)
        {
            const Vec4 p{centre.x + ((i & 1) != 0 ? half.x : -half.x), centre.y + ((i & 2) != 0 ? half.y : -half.y),
                         centre.z + ((i & 4) != 0 ? half.z : -half.z), 1.0f};
            const Vec4 h = Vec4_Transform(p, &view->lightViewProjection);
            ASSERT_NE(h.w, 0.0f);
            EXPECT_LE(std::fabs(h.x / h.w), 1.0001f) << i;
            EXPECT_LE(std::fabs(h.y / h.w), 1.0001f) << i;
        }
    }

    ShadowView* view = nullptr;
};

bool SameMatrix(const Mat44& a, const Mat44& b)
{
    for (int r = 0; r < 4; ++r)
        if (a.r[r].x != b.r[r].x || a.r[r].y != b.r[r].y || a.r[r].z != b.r[r].z || a.r[r].w != b.r[r].w)
            return false;
    return true;
}

bool IsIdentity(const Mat44& m)
{
    Mat44 identity;
    Mat44_SetIdentity(&identity);
    return SameMatrix(m, identity);
}

TEST_F(ShadowViewTest, ALightAlongTheViewAxisTakesTheUniformFit)
{
    // Looking straight down with the light straight down: |cos| = 1.
    Mat44_LookAt(&view->cameraView, {0.0f, 30.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f, 0.0f});
    ShadowView_SetLightDirection(view, {0.0f, -1.0f, 0.0f, 0.0f});
    const Vec4 centre{2.0f, 1.0f, -3.0f, 1.0f};
    const Vec4 half{4.0f, 1.0f, 2.0f, 0.0f};
    ASSERT_NE(VolumeArena_PushBox(centre, half), nullptr);
    ASSERT_EQ(ShadowView_Fit(view), 1);
    EXPECT_FALSE(IsIdentity(view->lightView));
    EXPECT_FALSE(SameMatrix(view->lightProjection, view->lightViewProjection));
    ExpectInsideMap(centre, half);
    EXPECT_EQ(view->casters.count, 1u);
    EXPECT_EQ(view->receivers.count, 1u);
}

TEST_F(ShadowViewTest, ASlantedLightWarpsAndStretchesTheReceiversOverTheMap)
{
    // A camera without rotation, so that the camera-space box is the world box itself.
    Mat44_LookAt(&view->cameraView, {0.0f, 0.0f, 20.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    ShadowView_SetLightDirection(view, {0.3f, -1.0f, 0.2f, 0.0f});
    const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 half{5.0f, 1.0f, 5.0f, 0.0f};
    ASSERT_NE(VolumeArena_PushBox(centre, half), nullptr);
    ASSERT_EQ(ShadowView_Fit(view), 1);
    EXPECT_TRUE(IsIdentity(view->lightView));
    EXPECT_TRUE(SameMatrix(view->lightProjection, view->lightViewProjection));
    ExpectInsideMap(centre, half);
    // The stretch makes the receivers span the map: some corner reaches each edge.
    float minX = 2.0f, maxX = -2.0f;
    for (int i = 0; i < 8; ++i)
    {
        const Vec4 p{(i & 1) != 0 ? 5.0f : -5.0f, (i & 2) != 0 ? 1.0f : -1.0f, (i & 4) != 0 ? 5.0f : -5.0f, 1.0f};
        const Vec4 h = Vec4_Transform(p, &view->lightViewProjection);
        minX = std::min(minX, h.x / h.w);
        maxX = std::max(maxX, h.x / h.w);
    }
    EXPECT_NEAR(minX, -1.0f, 1e-3f);
    EXPECT_NEAR(maxX, 1.0f, 1e-3f);
}

TEST_F(ShadowViewTest, WithoutVolumesInTheFitNeitherPathWritesTheOutputs)
{
    SideCamera();
    view->lightViewProjection.r[0].x = 7.0f;
    // A volume without the fit bit is collected by nobody.
    VolumeEntry* silent = VolumeArena_PushBox({0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f});
    ASSERT_NE(silent, nullptr);
    silent->extents.w = 0.0f;
    for (Vec4 light : {Vec4{0.0f, -1.0f, 0.0f, 0.0f}, Vec4{0.0f, -0.447f, -0.894f, 0.0f}})
    {
        ShadowView_SetLightDirection(view, light);
        EXPECT_TRUE(ShadowView_Collect(view)) << "the limits alone are a valid range";
        EXPECT_EQ(ShadowView_Fit(view), 0);
        EXPECT_EQ(view->lightViewProjection.r[0].x, 7.0f);
    }
    ShadowView_SetDepthLimits(view, 10.0f, 5.0f);
    EXPECT_FALSE(ShadowView_Collect(view));
}

TEST_F(ShadowViewTest, AnOrientedBoxTakesTwoEntriesAndKeepsItsRotationInCameraSpace)
{
    SideCamera();
    const Quat turn = Quat_FromEuler(0.0f, 0.0f, 0.7f);
    ASSERT_NE(VolumeArena_PushOrientedBox({1.0f, 2.0f, 3.0f, 1.0f}, {2.0f, 1.0f, 0.5f, 0.0f}, turn), nullptr);
    ASSERT_NE(VolumeArena_PushBox({-4.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}), nullptr);
    EXPECT_EQ(VolumeArena_Get().front.load(), 3u);
    ASSERT_TRUE(ShadowView_Collect(view));
    ASSERT_EQ(view->casters.count, 2u) << "the rotation entry is stepped over";
    EXPECT_EQ(VolumeArena_Get().back.load(), 3u);
    // A corner of the camera-space copy equals the world corner seen by the camera.
    const VolumeEntry* copy = view->casters.items[0];
    EXPECT_EQ(VolumeEntry_Flags(*copy), kVolumeOriented);
    const Vec4 local{2.0f, 1.0f, 0.5f, 0.0f};
    const Vec4 world = Quat_RotateVector(local, turn);
    const Vec4 expected = Vec4_Transform({1.0f + world.x, 2.0f + world.y, 3.0f + world.z, 1.0f}, &view->cameraView);
    const Vec4 rotated = Quat_RotateVector(local, copy[1].centre);
    EXPECT_NEAR(copy->centre.x + rotated.x, expected.x, 1e-4f);
    EXPECT_NEAR(copy->centre.y + rotated.y, expected.y, 1e-4f);
    EXPECT_NEAR(copy->centre.z + rotated.z, expected.z, 1e-4f);
}

TEST_F(ShadowViewTest, PushesBeyondTheArenasCapacityAreDropped)
{
    SideCamera();
    for (std::uint32_t i = 0; i < kVolumeArenaCapacity - 1; ++i)
        ASSERT_NE(VolumeArena_PushBox({0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}), nullptr) << i;
    EXPECT_EQ(VolumeArena_PushOrientedBox({0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, Quat_Identity()), nullptr)
        << "two entries do not fit in the last one";
    VolumeArena_Reset();
    for (std::uint32_t i = 0; i < kVolumeArenaCapacity / 2; ++i)
        ASSERT_NE(VolumeArena_PushBox({0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}), nullptr);
    // The collection's camera-space copies fill the back half exactly; a further front push is refused
    // rather than written over them.
    ASSERT_TRUE(ShadowView_Collect(view));
    EXPECT_EQ(view->casters.count, kVolumeArenaCapacity / 2);
    EXPECT_EQ(VolumeArena_PushBox({0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}), nullptr);
    EXPECT_EQ(view->casters.items[0]->centre.x, VolumeArena_Get().entries[kVolumeArenaCapacity - 1].centre.x);
}

TEST(ShadowViewRotationQuatTest, TheQuaternionRotatesAsTheMatrixDoes)
{
    for (Vec4 angles : {Vec4{0.1f, 0.2f, 0.3f, 0.0f}, Vec4{3.0f, 0.1f, -2.9f, 0.0f}, Vec4{0.0f, 3.1f, 0.0f, 0.0f},
                        Vec4{1.5f, -1.5f, 3.0f, 0.0f}})
    {
        const Quat source = Quat_FromEuler(angles.x, angles.y, angles.z);
        Mat44 m;
        Mat44_SetIdentity(&m);
        m.r[0] = Quat_RotateVector({1.0f, 0.0f, 0.0f, 0.0f}, source);
        m.r[1] = Quat_RotateVector({0.0f, 1.0f, 0.0f, 0.0f}, source);
        m.r[2] = Quat_RotateVector({0.0f, 0.0f, 1.0f, 0.0f}, source);
        const Quat q = ShadowView_RotationQuat(&m);
        const Vec4 v{0.3f, -1.2f, 2.0f, 0.0f};
        const Vec4 byMatrix = Vec4_Transform({v.x, v.y, v.z, 0.0f}, &m);
        const Vec4 byQuat = Quat_RotateVector(v, q);
        EXPECT_NEAR(byMatrix.x, byQuat.x, 1e-4f);
        EXPECT_NEAR(byMatrix.y, byQuat.y, 1e-4f);
        EXPECT_NEAR(byMatrix.z, byQuat.z, 1e-4f);
    }
}

} // namespace
