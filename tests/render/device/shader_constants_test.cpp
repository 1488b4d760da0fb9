// Shader constant registers: uploads only on change, the derived camera matrices, the viewport and
// 2D projection, and the frame re-upload.
#include "render/render_test_support.h"

#include <cfloat>
#include <cmath>

using namespace rendertest;

namespace
{

class ConstantsTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        Constants_ResetAll();
        ScreenMetrics_Set(1280, 720);
    }
    Vec4 VS(std::uint32_t reg)
    {
        Vec4 v{};
        device->GetVertexShaderConstantF(reg, &v.x, 1);
        return v;
    }
    Vec4 PS(std::uint32_t reg)
    {
        Vec4 v{};
        device->GetPixelShaderConstantF(reg, &v.x, 1);
        return v;
    }
    std::uint32_t VsUploads() { return Calls(D3D9Call_SetVertexShaderConstantF); }
};

Mat44 Translation(float x, float y, float z)
{
    Mat44 m;
    Mat44_SetIdentity(&m);
    m.r[3] = {x, y, z, 1.0f};
    return m;
}

TEST_F(ConstantsTest, TheSameViewUploadsOnceUntilTheMatricesAreInvalidated)
{
    const Mat44 view = Translation(-1.0f, -2.0f, -3.0f);
    const std::uint32_t before = VsUploads();
    Camera_SetView(&view);
    const std::uint32_t once = VsUploads();
    EXPECT_GT(once, before);
    Camera_SetView(&view);
    EXPECT_EQ(VsUploads(), once);
    Constants_InvalidateMatrices();
    Camera_SetView(&view);
    EXPECT_GT(VsUploads(), once);
    // The eye point of a view translated by -(1, 2, 3) is (1, 2, 3).
    const Vec4 eye = VS(64);
    EXPECT_FLOAT_EQ(eye.x, 1.0f);
    EXPECT_FLOAT_EQ(eye.y, 2.0f);
    EXPECT_FLOAT_EQ(eye.z, 3.0f);
    EXPECT_FLOAT_EQ(PS(64).z, 3.0f);
    // VS 76-79 hold the transpose: the translation sits in the fourth column.
    EXPECT_FLOAT_EQ(VS(76).w, -1.0f);
    EXPECT_FLOAT_EQ(VS(78).w, -3.0f);
    EXPECT_FLOAT_EQ(PS(67).w, -3.0f); // the view's third column
}

TEST_F(ConstantsTest, PerspectiveUsesTheFixedNearFarAndAspect)
{
    Camera_SetPerspective(3.14159265f / 3.0f);
    const Mat44& p = Constants_Matrices().projection;
    EXPECT_NEAR(p.r[1].y, 1.7320508f, 1e-5f);
    EXPECT_NEAR(p.r[0].x, 0.9742786f, 1e-5f);
    EXPECT_NEAR(VS(85).y, 1.7320508f, 1e-5f); // transposed into 84-87
    // View-projection of an identity view is the projection, transposed into 80-83.
    EXPECT_NEAR(VS(80).x, 0.9742786f, 1e-5f);
    EXPECT_FLOAT_EQ(VS(82).w, p.r[3].z);
}

TEST_F(ConstantsTest, TwoDimensionalProjectionOfTheViewport)
{
    Device_SetScreenViewport();
    Device_Set2DProjection(FLT_MAX, FLT_MAX);
    const Vec4 v = VS(66);
    EXPECT_NEAR(v.x, 0.0015625f, 1e-7f);
    EXPECT_NEAR(v.y, -0.0027778f, 1e-7f);
    EXPECT_FLOAT_EQ(v.z, -1.0f);
    EXPECT_FLOAT_EQ(v.w, 1.0f);
    Device_Set2DProjection(640.0f, 360.0f);
    const Vec4 companion = Constants_2DCompanion();
    EXPECT_FLOAT_EQ(companion.x, 2.0f);
    EXPECT_FLOAT_EQ(companion.w, 360.0f);
}

TEST_F(ConstantsTest, ShaderTimeWrapsBelowTheLimit)
{
    Constants_AdvanceTime(1048575.5f);
    EXPECT_FLOAT_EQ(VS(65).y, 1048575.5f);
    Constants_AdvanceTime(0.5f);
    EXPECT_FLOAT_EQ(Constants_Time(), 0.0f);
    EXPECT_EQ(Constants_UvAnimationCache()[31], -1);
}

TEST_F(ConstantsTest, WorldSettersCompareBeforeUploading)
{
    const Mat44 world = Translation(5.0f, 0.0f, 0.0f);
    World_SetMatrix(&world);
    const std::uint32_t once = VsUploads();
    World_SetMatrix(&world);
    EXPECT_EQ(VsUploads(), once);
    EXPECT_FLOAT_EQ(VS(104).w, 5.0f);
    const Vec4 rows[3] = {{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}};
    World_SetRows3(rows);
    EXPECT_FLOAT_EQ(VS(105).y, 2.0f);
    EXPECT_FLOAT_EQ(VS(104).w, 5.0f); // the fourth row kept
    World_SetIdentity();
    const std::uint32_t identity = VsUploads();
    World_SetIdentity();
    EXPECT_EQ(VsUploads(), identity);
    Constants_SetBoneMatrix(&world, 2);
    EXPECT_FLOAT_EQ(VS(96).w, 5.0f);
}

TEST_F(ConstantsTest, VectorsUploadTheSmallestChangedRange)
{
    Vec4 v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = {float(i), 0, 0, 0};
    Constants_SetVectors(v);
    D3D9Host_SetCallLog(device, true);
    v[1].y = 7.0f;
    v[2].y = 7.0f;
    Constants_SetVectors(v);
    Constants_SetVectors(v);
    std::vector<D3D9LoggedCall> log = D3D9Host_CallLog(device);
    D3D9Host_SetCallLog(device, false);
    int vsCalls = 0;
    int psCalls = 0;
    for (const D3D9LoggedCall& c : log)
    {
        if (c.call == D3D9Call_SetVertexShaderConstantF)
        {
            ++vsCalls;
            EXPECT_EQ(c.a, 37u);
            EXPECT_EQ(c.b, 2u);
        }
        psCalls += c.call == D3D9Call_SetPixelShaderConstantF;
    }
    EXPECT_EQ(vsCalls, 1);
    EXPECT_EQ(psCalls, 0);
    EXPECT_FLOAT_EQ(PS(39).x, 7.0f);
}

TEST_F(ConstantsTest, MaterialColoursAndColour35)
{
    const MaterialColours m = {0x4400 /* 4.0 */, 0x3C00 /* 1.0 */, 0x005C5C5Cu, 0xFFFFFFFFu, 0xFF000008u};
    EXPECT_EQ(Device_SetMaterialColours(&m), 0);
    EXPECT_EQ(Device_SetMaterialColours(&m), 1);
    EXPECT_FLOAT_EQ(VS(32).x, 1.0f);              // A x colour 2
    EXPECT_NEAR(VS(33).x, 92.0f / 255.0f, 1e-6f); // h1 x colour 1
    EXPECT_FLOAT_EQ(VS(33).w, 4.0f);              // h0
    EXPECT_NEAR(PS(34).x, 8.0f * 8.0f / 255.0f, 1e-5f);
    Constants_SetColourScale(&m, 0.5f, 8.0f);
    EXPECT_FLOAT_EQ(VS(32).w, 0.5f);
    Constants_SetColour35(0x808080);
    EXPECT_NEAR(PS(35).x, 128.0f / 255.0f, 1e-6f);
    const std::uint32_t before = Calls(D3D9Call_SetPixelShaderConstantF);
    Constants_SetColour35(0x808080);
    EXPECT_EQ(Calls(D3D9Call_SetPixelShaderConstantF), before);
}

TEST_F(ConstantsTest, FrameReuploadResendsThePersistentRegisters)
{
    ShaderOptions_SetVertexBits(1u << 3, 0);
    Constants_Lighting().lightColour[2] = {0.5f, 0.25f, 1.0f, 1.0f};
    Constants_Lighting().fogMode = 2;
    Constants_SetVector71(1.0f, 2.0f);
    Constants_Reupload();
    EXPECT_FLOAT_EQ(VS(42).y, 0.25f);
    EXPECT_FLOAT_EQ(PS(71).y, 2.0f);
    std::int32_t b[16] = {};
    device->GetVertexShaderConstantB(0, b, 16);
    EXPECT_EQ(b[3], 1);
    EXPECT_EQ(ShaderOptions().vertexChanged, 0u);
    EXPECT_EQ(Constants_Lighting().fogMode, 2); // re-applied with the previous mode
    EXPECT_EQ(ShaderOptions().pixel & (1u << 2), 0u);
}

TEST_F(ConstantsTest, FogModesSetTheOptionBits)
{
    Fog_SetMode(1);
    EXPECT_NE(ShaderOptions().pixel & 4u, 0u);
    EXPECT_NE(ShaderOptions().vertex & 0x8000u, 0u);
    Fog_SetMode(2);
    EXPECT_EQ(ShaderOptions().pixel & 4u, 0u);
    EXPECT_EQ(ShaderOptions().vertex & 0x8000u, 0u);
    Fog_SetMode(0);
    EXPECT_NE(ShaderOptions().pixel & 4u, 0u);
    EXPECT_EQ(ShaderOptions().vertex & 0x8000u, 0u);
    Light_ClearColour(1);
    Constants_Lighting().lightColour[1] = {1, 1, 1, 1};
    Light_ClearColour(1);
    EXPECT_FLOAT_EQ(PS(41).x, 0.0f);
}

} // namespace
