// Light, fog and scattering constants: uploads only on change, to both banks, and the option bits.
#include "render/light_constants.h"
#include "render/render_test_support.h"

namespace rendertest
{
namespace
{

class LightConstantsTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        Constants_ResetAll();
        D3D9Host_ResetCounters(device);
    }
    std::uint32_t Uploads()
    {
        return Calls(D3D9Call_SetVertexShaderConstantF) + Calls(D3D9Call_SetPixelShaderConstantF);
    }
};

TEST_F(LightConstantsTest, ADirectionalLightIsUploadedOnceToBothBanks)
{
    DirectionalLightRecord sun{};
    const std::uint32_t colour = 0x00FF8000u; // r 0, g 0x80, b 0xFF in memory order
    std::memcpy(&sun.p.y, &colour, 4);
    sun.p.w = 2.0f;
    sun.direction = {0, -1, 0, 0};
    Light_SetDirectional(&sun, 2);
    EXPECT_EQ(Uploads(), 4u) << "colour and direction, vertex and pixel bank";
    Light_SetDirectional(&sun, 2);
    EXPECT_EQ(Uploads(), 4u) << "unchanged: nothing";
    float c[4];
    device->GetPixelShaderConstantF(42, c, 1);
    EXPECT_FLOAT_EQ(c[0], 0.0f);
    EXPECT_NEAR(c[1], 2.0f * 128.0f / 255.0f, 1e-5f);
    EXPECT_FLOAT_EQ(c[2], 2.0f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
}

TEST_F(LightConstantsTest, LightsSwitchTheOptionBitOfTheirParityAndPointLightsTakeTheirRange)
{
    LightRecord point{0, 0xFFFFFFu, 8.0f, 1.0f, {1, 2, 3, 0}};
    Light_Set(&point, 3);
    EXPECT_NE(ShaderOptions().vertex & (1u << 14), 0u);
    EXPECT_EQ(ShaderOptions().vertex & (1u << 13), 0u);
    EXPECT_FLOAT_EQ(Constants_Lighting().lightVector[3].w, 1.0f) << "64 / range^2";
    EXPECT_FLOAT_EQ(Constants_Lighting().lightColour[3].w, 0.0f);
    Light_Set(&point, 2);
    EXPECT_NE(ShaderOptions().vertex & (1u << 13), 0u);
    // Kind 1 is scaled by the global light scale.
    Light_SetGlobalScale({2, 2, 2, 1});
    LightRecord sun{1, 0xFFFFFFu, 0.0f, 1.0f, {1, 0, 0, 0}};
    Light_Set(&sun, 0);
    EXPECT_FLOAT_EQ(Constants_Lighting().lightVector[0].x, 2.0f);
    Light_SetGlobalScale({1, 1, 1, 1});
}

TEST_F(LightConstantsTest, FogParametersWaitForFogModeTwo)
{
    Fog_SetMode(1);
    D3D9Host_ResetCounters(device);
    const FogParams fog{0xFF0000FFu, 10.0f, 30.0f, 0.5f};
    Fog_SetParams(&fog);
    EXPECT_EQ(Uploads(), 0u);
    EXPECT_FLOAT_EQ(Constants_Lighting().fogColour.x, 0.5f);
    EXPECT_FLOAT_EQ(Constants_Lighting().fogRange.z, 1.0f / 20.0f);
    EXPECT_FLOAT_EQ(Constants_Lighting().fogRange.w, -10.0f / 20.0f);
    Fog_SetMode(2);
    EXPECT_EQ(Calls(D3D9Call_SetPixelShaderConstantF), 1u) << "the mode switch uploads the pixel registers";
    Fog_SetParams(&fog);
    EXPECT_EQ(Uploads(), 3u) << "in mode 2 a parameter call uploads both banks";
}

TEST_F(LightConstantsTest, ScatteringFillsFourRegistersOnce)
{
    const ScatteringRgbParams s{0xA57A5F, 15.0f, 2.0f, 0.08f, 0.5f, 1.0f};
    Scattering_SetRgb(&s);
    EXPECT_EQ(Uploads(), 2u);
    Scattering_SetRgb(&s);
    EXPECT_EQ(Uploads(), 2u);
    const Vec4* r = Constants_Lighting().scattering;
    EXPECT_FLOAT_EQ(r[1].w, 1.25f) << "g^2 + 1";
    EXPECT_FLOAT_EQ(r[2].w, -1.0f) << "-2g";
    EXPECT_FLOAT_EQ(r[3].w, 1.0f);
    EXPECT_LT(r[0].x, 0.0f);
}

} // namespace
} // namespace rendertest
