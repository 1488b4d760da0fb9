// The scene buckets' passes: the sampler set-ups, the shadow maps' restore, the render texture's
// empty frame and the screen-space lighting's constants.
#include "platform/draw/draw_buckets.h"
#include "platform/draw/frame_packets.h"
#include "platform/draw/view_records.h"
#include "platform/frame/mode_word.h"
#include "render/bucket_passes.h"
#include "render/device/render_state_cache.h"
#include "render/device/render_target_set.h"
#include "render/lifecycle_test_support.h"
#include "render/render_targets.h"
#include "render/scene_passes.h"
#include "render/sprite_queue.h"

#include <bit>

namespace rendertest
{
namespace
{

bool g_haveLight = false;

bool LightDown(Vec4* direction)
{
    *direction = {0.0f, -1.0f, 0.0f, 0.0f};
    return g_haveLight;
}

class ScenePassesTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        ASSERT_EQ(RenderTargets_CreateWith({1280, 512, 0}), S_OK);
        ASSERT_EQ(PacketBuffer_Create(), S_OK);
        RenderPassHooks hooks;
        hooks.scene.mainLightDirection = &LightDown;
        RenderPasses_Install(hooks);
        ASSERT_EQ(DrawBuckets_InitStorage(), S_OK);
        DrawBuckets_QueueSorts(); // every bucket empty
        ModeWord_Store(0);
        g_haveLight = false;
    }
    void TearDown() override
    {
        RenderPasses_Install({});
        PacketBuffer_Release();
        RenderTargets_Release();
        LifecycleTest::TearDown();
    }
    Vec4 VertexRegister(std::uint32_t reg)
    {
        Vec4 v{};
        device->GetVertexShaderConstantF(reg, &v.x, 1);
        return v;
    }
};

std::uint32_t LodBiasRequested(std::uint32_t stage)
{
    return SamplerState_Requested(D3DSAMP_MIPMAPLODBIAS, stage);
}

TEST_F(ScenePassesTest, SceneSamplersTakeAnisotropyAndBiasAndScreenSamplersGiveThemBack)
{
    Stage_BindSlot(3, kTargetFinal);
    Samplers_SetForScene();
    EXPECT_EQ(PixelStageBoundId[3], 0) << "stages 0-7 are unbound";
    for (std::uint32_t stage = 0; stage < 6; ++stage)
    {
        EXPECT_EQ(SamplerState_Requested(D3DSAMP_MAXANISOTROPY, stage), 2u) << stage;
        EXPECT_EQ(StageAnisotropyLevel[stage], 2u) << stage;
        EXPECT_EQ(LodBiasRequested(stage), 0u) << stage;
    }
    EXPECT_EQ(StageAnisotropyLevel[6], 1u) << "stages 6-15 keep theirs";
    EXPECT_EQ(LodBiasRequested(6), std::bit_cast<std::uint32_t>(0.5f));
    EXPECT_EQ(LodBiasRequested(7), std::bit_cast<std::uint32_t>(0.5f));
    EXPECT_EQ(LodBiasRequested(8), 0u);

    Samplers_ResetForScreen();
    for (std::uint32_t stage = 0; stage < kSamplerStages; ++stage)
    {
        EXPECT_EQ(SamplerState_Requested(D3DSAMP_MAXANISOTROPY, stage), 1u) << stage;
        EXPECT_EQ(LodBiasRequested(stage), 0u) << stage;
    }
}

TEST_F(ScenePassesTest, ShadowPassesRestoreColourWritesAndDepthBiasEvenWhenEmpty)
{
    struct Pass
    {
        void (*begin)(std::uint8_t);
        void (*end)();
        std::int32_t target;
    };
    for (const Pass& pass : {Pass{&ShadowMap0_Begin, &ShadowMap0_End, kTargetShadowColour0},
                             Pass{&ShadowMap1_Begin, &ShadowMap1_End, kTargetShadowColour1}})
    {
        pass.begin(0);
        EXPECT_EQ(TargetBinding_State().cachedId, pass.target);
        EXPECT_EQ(RenderState_Requested(D3DRS_COLORWRITEENABLE), 0u) << "depth only";
        EXPECT_EQ(RenderState_Requested(D3DRS_DEPTHBIAS), 0x37800001u);
        EXPECT_EQ(RenderState_Requested(D3DRS_SLOPESCALEDEPTHBIAS), std::bit_cast<std::uint32_t>(1.2f));
        pass.end();
        EXPECT_EQ(RenderState_Requested(D3DRS_COLORWRITEENABLE), 15u);
        EXPECT_EQ(RenderState_Requested(D3DRS_DEPTHBIAS), 0u);
        EXPECT_EQ(RenderState_Requested(D3DRS_SLOPESCALEDEPTHBIAS), 0u);
    }
    Velocity_Begin(0);
    EXPECT_EQ(RenderState_Requested(D3DRS_DEPTHBIAS), 0xB7800001u);
    Velocity_End();
    EXPECT_EQ(RenderState_Requested(D3DRS_DEPTHBIAS), 0u);
}

TEST_F(ScenePassesTest, AnEmptyRenderTextureFrameLeavesTheRenderTextureAlone)
{
    Device_SetRenderTarget(kTargetFinal, 0);
    RenderTextureOpaque_Begin(0);
    RenderTextureOpaque_End();
    RenderTextureBlend_Begin(0);
    RenderTextureBlend_End();
    RenderTextureAdditive_Begin(0);
    RenderTextureAdditive_End();
    EXPECT_NE(TargetBinding_State().cachedId, kTargetRenderTexture);
    EXPECT_EQ(ModelDraw_Flags() & kModelDrawRenderTexture, 0u);

    // With blend entries only: the opaque begin clears the texture, the flag lasts to the blend's end.
    ASSERT_TRUE(DrawBucket_Push(7, 0, 0));
    RenderTextureOpaque_Begin(0);
    EXPECT_EQ(TargetBinding_State().cachedId, kTargetRenderTexture);
    EXPECT_NE(ModelDraw_Flags() & kModelDrawRenderTexture, 0u);
    RenderTextureOpaque_End();
    EXPECT_NE(ModelDraw_Flags() & kModelDrawRenderTexture, 0u) << "the opaque bucket drew nothing";
    RenderTextureBlend_Begin(0);
    RenderTextureBlend_End();
    EXPECT_EQ(ModelDraw_Flags() & kModelDrawRenderTexture, 0u);
    DrawBuckets_QueueSorts();
}

TEST_F(ScenePassesTest, TheLightingPassUploadsTheViewAndLightConstants)
{
    ViewRecords_Init();
    ViewRecord* view = View_Record(0);
    Mat44_SetIdentity(&view->projection);
    view->projection.r[0].x = 0.5f;
    view->projection.r[1].y = 2.0f;
    view->nearZ = 1.0f;
    view->farZ = 101.0f;
    // The view turns world -y into view -z: the light straight down shines away from the camera.
    Mat44_SetIdentity(&view->view);
    view->view.r[1] = {0.0f, 0.0f, 1.0f, 0.0f};
    view->view.r[2] = {0.0f, -1.0f, 0.0f, 0.0f};

    for (bool light : {false, true})
    {
        g_haveLight = light;
        ScreenLighting_Pass();
        EXPECT_EQ(TargetBinding_State().cachedId, kTargetHighRange);
        EXPECT_EQ(PixelStageBoundId[0], kTargetOpaque);
        EXPECT_EQ(PixelStageBoundId[1], kTargetSceneDepth);
        EXPECT_FLOAT_EQ(PixelRegisterOf(device, 192).x, 2.0f) << "the inverse projection";
        EXPECT_FLOAT_EQ(PixelRegisterOf(device, 193).y, 0.5f);
        const Vec4 range = PixelRegisterOf(device, 195);
        EXPECT_FLOAT_EQ(range.x, 1.0f);
        EXPECT_FLOAT_EQ(range.y, 101.0f);
        const Vec4 direction = PixelRegisterOf(device, 196);
        EXPECT_FLOAT_EQ(direction.z, light ? 1.0f : -1.0f) << light;
        const Vec4 v = VertexRegister(224);
        EXPECT_FLOAT_EQ(v.x, 1.7777778f / 2.0f);
        EXPECT_FLOAT_EQ(v.y, 0.5f);
        EXPECT_FLOAT_EQ(v.z, -1.0f);
    }
}

} // namespace
} // namespace rendertest
