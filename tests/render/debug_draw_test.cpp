// Debug primitives: the colour record and its previous word, the segment limits, the shaders each
// draw selects, and the shapes as the GL back end draws them (flat and shaded).
#include "host/d3d9/gl_back_end.h"
#include "host/d3d9/png_file.h"
#include "render/debug_draw.h"
#include "render/device/render_state_cache.h"
#include "render/lifecycle_test_support.h"
#include "render/user_draw.h"

#include <vector>

namespace rendertest
{
namespace
{

class DebugDrawTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        Device_SetRenderTarget(0, 0);
        DebugDraw_SetColour(0xFFFFFFFFu, 0);
    }
    std::vector<D3D9LoggedCall> Log(D3D9Call call) { return LoggedCalls(device, call); }
};

TEST_F(DebugDrawTest, SettingAColourReturnsThePreviousWord)
{
    EXPECT_EQ(DebugDraw_SetColour(0x8000FF00u, 1), 0xFFFFFFFFu);
    EXPECT_EQ(DebugDraw_SetColour(0xFF0000FFu, 0), 0x8000FF00u);
    EXPECT_EQ(DebugDraw_Colour(), 0xFF0000FFu);
}

TEST_F(DebugDrawTest, SegmentCountsAreClampedAndTheShapesDrawInOneCall)
{
    struct Case
    {
        bool sphere;
        std::uint32_t requested;
        std::uint32_t triangles;
    };
    const Case cases[] = {
        {true, 40, 16 * 8 * 2},                                            // 16 segments, 8 rings
        {true, 6, 6 * 3 * 2},   {true, 0, 4 * 2 * 2}, {false, 40, 16 * 4}, // side quads and two caps
        {false, 1, 3 * 4},
    };
    Mat44 world;
    Mat44_SetIdentity(&world);
    for (const Case& c : cases)
    {
        StartCallLog(device);
        if (c.sphere)
            DebugDraw_Sphere(&world, Vec4{0.0f, 0.0f, 0.5f, 0.25f}, c.requested);
        else
            DebugDraw_Cylinder(&world, DebugCylinder{{0, -0.2f, 0.5f, 0}, {0, 0.2f, 0.5f, 0}, {0.25f, 0, 0, 0}},
                               c.requested);
        const auto draws = Log(D3D9Call_DrawIndexedPrimitiveUP);
        ASSERT_EQ(draws.size(), 1u) << c.sphere << " " << c.requested;
        EXPECT_EQ(draws[0].a, static_cast<std::uint32_t>(D3DPT_TRIANGLELIST));
        EXPECT_EQ(draws[0].b, c.triangles) << c.sphere << " " << c.requested;
        EXPECT_EQ(draws[0].c, 24u) << "position and normal";
    }
}

TEST_F(DebugDrawTest, TheShadingFlagPicksThePixelShaderAndTheColourGoesToTheMaterialRegisters)
{
    Mat44 world;
    Mat44_SetIdentity(&world);
    DebugDraw_SetColour(0xFF00FF00u, 0);
    StartCallLog(device);
    DebugDraw_Sphere(&world, Vec4{0.0f, 0.0f, 0.5f, 0.25f}, 8);
    EXPECT_EQ(Device_SelectedShaderEntry(), static_cast<std::uint32_t>(kDebugShapeVertexShader));
    EXPECT_EQ(Device_SelectedResource(), static_cast<std::uint32_t>(kDebugShapeFlatPixelShader));
    int colourUploads = 0;
    for (const D3D9LoggedCall& c : Log(D3D9Call_SetVertexShaderConstantF))
        colourUploads += c.a == 32 ? 1 : 0;
    EXPECT_EQ(colourUploads, 1);

    DebugDraw_SetColour(0xFF00FF00u, 1);
    StartCallLog(device);
    DebugDraw_Sphere(&world, Vec4{0.0f, 0.0f, 0.5f, 0.25f}, 8);
    EXPECT_EQ(Device_SelectedResource(), static_cast<std::uint32_t>(kDebugShapeShadedPixelShader));
    colourUploads = 0;
    for (const D3D9LoggedCall& c : Log(D3D9Call_SetVertexShaderConstantF))
        colourUploads += c.a == 32 ? 1 : 0;
    EXPECT_EQ(colourUploads, 0) << "an unchanged colour record is not sent again";
    EXPECT_EQ(Log(D3D9Call_SetVertexShader).size(), 0u) << "the vertex shader stayed current";
}

// ---- through the GL back end ----

class DebugDrawPixelTest : public LifecyclePixelTest
{
protected:
    // One shape over a black frame, with the view, projection and world all identity (clip space).
    D3D9Picture Draw(std::uint32_t shading)
    {
        Device_SetRenderTarget(0, 0);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        BucketStateApply_Cull(2);
        BucketStateApply_Depth(0);
        DebugDraw_SetColour(0xFF00FF00u, shading);
        Mat44 identity;
        Mat44_SetIdentity(&identity);
        Constants_InvalidateMatrices(); // as every frame start does
        Camera_SetViewProjection(&identity, &identity);
        DebugDraw_Sphere(&identity, Vec4{0.0f, 0.0f, 0.5f, 0.4f}, 16);
        Device_EndScene();
        Device_Present();
        D3D9Picture frame;
        EXPECT_TRUE(D3D9Host_ReadLastFrame(device, &frame));
        EXPECT_EQ(D3D9Host_SkippedDraws(device), 0u) << "the GL back end translated both programs";
        return frame;
    }
    static std::uint8_t Channel(const D3D9Picture& frame, std::uint32_t x, std::uint32_t y, int c)
    {
        return frame.rgba[(std::size_t{y} * frame.width + x) * 4 + static_cast<std::size_t>(c)];
    }
};

TEST_F(DebugDrawPixelTest, ASphereCoversTheCentreInItsFlatColourAndShadedDarker)
{
    const D3D9Picture flat = Draw(0);
    ASSERT_EQ(flat.width, 1280u);
    EXPECT_EQ(Channel(flat, 640, 360, 1), 255) << "flat green at the centre";
    EXPECT_EQ(Channel(flat, 640, 360, 0), 0);
    EXPECT_EQ(Channel(flat, 5, 5, 1), 0) << "nothing outside the sphere";
    const D3D9Picture shaded = Draw(1);
    const int centre = Channel(shaded, 640, 360, 1);
    EXPECT_GT(centre, 64) << "lit";
    EXPECT_LT(centre, 255) << "but shaded by the normal";
    EXPECT_EQ(Channel(shaded, 640, 360, 0), 0);
}

} // namespace
} // namespace rendertest
