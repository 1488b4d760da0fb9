// The composite, "2d" and "display" passes, the screen-pass helpers and the busy indicators' drawing.
#include "game/game_options.h"
#include "platform/draw/draw_buckets.h"
#include "platform/draw/frame_packets.h"
#include "platform/draw/view_records.h"
#include "platform/frame/mode_word.h"
#include "render/bucket_passes.h"
#include "render/builtin_shaders.h"
#include "render/lifecycle_test_support.h"
#include "render/occlusion_buffer.h"
#include "render/render_targets.h"
#include "render/screen_passes.h"
#include "render/shader_module.h"
#include "render/sprite_queue.h"
#include "render/vertex_decl.h"

#include <cmath>
#include <vector>

namespace rendertest
{
namespace
{

struct BusyCall
{
    float left, top, width, height;
};
std::vector<BusyCall> g_busyCalls;
std::int32_t g_scene = 5;

void RecordBusy(float left, float top, float width, float height)
{
    g_busyCalls.push_back({left, top, width, height});
}

std::int32_t Scene()
{
    return g_scene;
}

bool StageJobs()
{
    return true;
}

class PassesTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        ASSERT_EQ(RenderTargets_CreateWith({1280, 512, 0}), S_OK);
        ASSERT_EQ(PacketBuffer_Create(), S_OK);
        module_ = ShaderModule_Load(HALVANE_SHADER_MODULE);
        ASSERT_NE(module_, nullptr);
        ShaderModule_Release(module_);
        RenderPassHooks hooks;
        hooks.busyIndicatorsDraw = &RecordBusy;
        hooks.currentSceneId = &Scene;
        RenderPasses_Install(hooks);
        g_busyCalls.clear();
        g_scene = 5;
        GameOptions_Get().displayAdjustA = 4;
        GameOptions_Get().displayAdjustB = 4;
        GameOptions_Get().displayScalePercent = 100;
        ModeWord_Store(0);
        D3D9Host_ResetCounters(device);
    }
    void TearDown() override
    {
        RenderPasses_Install({});
        PacketBuffer_Release();
        RenderTargets_Release();
        LifecycleTest::TearDown();
    }
    Vec4 PixelRegister(std::uint32_t reg) { return PixelRegisterOf(device, reg); }

    ShaderModule* module_ = nullptr;
};

TEST(DisplayConstantsTest, GammaAndLevelGiveTheDisplayConstant)
{
    struct Case
    {
        std::uint32_t gamma, level;
        float a, c, k;
    };
    const Case cases[] = {{4, 4, 1.0f, 0.0f, 1.0f},
                          {0, 0, 0.5f, 0.0f, 1.2f * 1.0752689f},
                          {3, 2, 0.75f, 0.0f, (1.2f - 0.2025f) * 1.0752689f},
                          {8, 8, 0.8f, 0.2f, (0.93f - 0.13f) * 1.0752689f},
                          {5, 6, 0.9f, 0.1f, (0.93f - 0.0325f) * 1.0752689f}};
    for (const Case& c : cases)
    {
        float out[4];
        Display_Constants(c.gamma, c.level, out);
        EXPECT_NEAR(out[0], c.a, 1e-5f) << c.gamma << "," << c.level;
        EXPECT_NEAR(out[1], c.c, 1e-5f) << c.gamma << "," << c.level;
        EXPECT_NEAR(out[2], c.k, 1e-4f) << c.gamma << "," << c.level;
        EXPECT_EQ(out[3], 0.0f);
    }
}

TEST(GaussWeightsTest, WeightsSumToOneAcrossBothSidesAndSigmaHasAFloor)
{
    for (float sigma : {-1.0f, 0.0f, 0.8f, 2.5f})
    {
        float w[8];
        Gauss_Weights(sigma, w);
        float sum = w[0];
        for (int i = 1; i < 8; ++i)
            sum += 2.0f * w[i];
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << sigma;
        for (int i = 1; i < 8; ++i)
            EXPECT_LT(w[i], w[i - 1]) << sigma;
    }
    float low[8], floor[8];
    Gauss_Weights(0.0f, low);
    Gauss_Weights(0.8f, floor);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(low[i], floor[i]);
}

TEST_F(PassesTest, DisplayFillsTheBackBufferAtFullSizeAndClearsBordersWhenSmaller)
{
    DisplayBucket_Begin(0);
    const Vec4 constant = PixelRegister(192);
    EXPECT_FLOAT_EQ(constant.x, 1.0f);
    EXPECT_FLOAT_EQ(constant.y, 0.0f);
    EXPECT_NEAR(constant.z, 1.0f, 1e-6f);
    EXPECT_EQ(Calls(D3D9Call_Clear), 0u) << "full size: nothing to clear";
    EXPECT_EQ(Calls(D3D9Call_DrawIndexedPrimitiveUP), 1u);
    EXPECT_EQ(PixelStageBoundId[0], kTargetFinal);
    ASSERT_EQ(g_busyCalls.size(), 1u);
    EXPECT_FLOAT_EQ(g_busyCalls[0].width, 1280.0f);
    EXPECT_FLOAT_EQ(g_busyCalls[0].left, 0.0f);

    GameOptions_Get().displayScalePercent = 90;
    DisplayBucket_Begin(0);
    EXPECT_EQ(Calls(D3D9Call_Clear), 1u) << "the borders are cleared to black";
    ASSERT_EQ(g_busyCalls.size(), 2u);
    EXPECT_FLOAT_EQ(g_busyCalls[1].width, 1152.0f);
    EXPECT_FLOAT_EQ(g_busyCalls[1].left, 64.0f);
    EXPECT_FLOAT_EQ(g_busyCalls[1].top, 36.0f);

    g_scene = 3; // "boot": the picture stays whole, the indicators follow the setting
    DisplayBucket_Begin(0);
    EXPECT_EQ(Calls(D3D9Call_Clear), 1u);
    ASSERT_EQ(g_busyCalls.size(), 3u);
    EXPECT_FLOAT_EQ(g_busyCalls[2].width, 1152.0f);
}

TEST_F(PassesTest, TwoDPassCopiesTheImageDrawsTheFadeAndFlushesTheSprites)
{
    SpriteTexture tex{0, 16, 16, {0, 0, 1, 1}};
    const SpritePoint at{10, 10, 0xFFFFFFFFu};
    Sprite_Add(&tex, &at, 0, 0);
    ScreenFade_SetColour({0, 0, 0, 0.001f});
    TwoDBucket_Begin(0);
    EXPECT_EQ(TargetBinding_State().cachedId, kTargetFinal);
    EXPECT_EQ(Calls(D3D9Call_DrawIndexedPrimitiveUP), 2u) << "the copy and one sprite batch; the faint fade is skipped";
    EXPECT_FLOAT_EQ(Constants_2DProjection().x, 2.0f / 1152.0f);
    TwoDBucket_End();

    D3D9Host_ResetCounters(device);
    ScreenFade_SetColour({0, 0, 0, 0.5f});
    TwoDBucket_Begin(0);
    EXPECT_EQ(Calls(D3D9Call_DrawIndexedPrimitiveUP), 3u) << "the fade is drawn from alpha 1/255";
    ScreenFade_SetColour({0, 0, 0, 0});
}

CompositeServices Services()
{
    CompositeServices s;
    s.stageJobsExist = &StageJobs;
    return s;
}

TEST_F(PassesTest, CompositeSkipsAntiAliasingOnABusyFrame)
{
    LauncherConfig_Get()->config.aa = 2;
    RenderPassHooks hooks = RenderPasses_Hooks();
    hooks.composite = Services();
    RenderPasses_Install(hooks);
    CompositeBucket_Begin(0);
    EXPECT_EQ(Composite_AaMode(), 2);
    ModeWord_Set(kModeBusyFrame);
    CompositeBucket_Begin(0);
    EXPECT_EQ(Composite_AaMode(), 0) << "mode bit 28 set: no anti-aliasing this frame";
    ModeWord_Clear(kModeBusyFrame);
    LauncherConfig_Get()->config.aa = 1;
    CompositeBucket_Begin(0);
    EXPECT_EQ(Composite_AaMode(), 1);
    CompositeBucket_End();
    EXPECT_EQ(TargetBinding_State().cachedId, 67);
    LauncherConfig_Get()->config.aa = 7;
    CompositeBucket_Begin(0);
    EXPECT_EQ(Composite_AaMode(), 0) << "other values count as off";
    // Without stage render jobs the particle pass and anti-aliasing never run.
    LauncherConfig_Get()->config.aa = 2;
    RenderPasses_Install(RenderPassHooks{});
    D3D9Host_ResetCounters(device);
    CompositeBucket_Begin(0);
    EXPECT_EQ(Composite_AaMode(), 0);
    EXPECT_EQ(Calls(D3D9Call_Clear), 1u) << "65 cleared to opaque black, target only";
    LauncherConfig_Get()->config.aa = 0;
}

TEST_F(PassesTest, TexturedQuadPassUploadsTheTexelSizesOfSourceAndTarget)
{
    ASSERT_EQ(TextureSlot_CreateRenderTarget(200, 0x200015, 96, 60, nullptr, 0), 200);
    ASSERT_EQ(TextureSlot_CreateRenderTarget(201, 0x200015, 48, 30, nullptr, 0), 201);
    Device_SetVertexFormat(VertexDecl_Shared(kVertexFormatScreen));
    Device_BeginTexturedQuadPass(201, 0, 200);
    const Vec4 sizes = PixelRegister(221);
    EXPECT_FLOAT_EQ(sizes.x, 1.0f / 96.0f);
    EXPECT_FLOAT_EQ(sizes.y, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(sizes.z, 1.0f / 48.0f);
    EXPECT_FLOAT_EQ(sizes.w, 1.0f / 30.0f);
    EXPECT_EQ(Calls(D3D9Call_DrawIndexedPrimitiveUP), 1u);
    EXPECT_EQ(PixelStageBoundId[0], 0) << "stage 0 back to the default texture";
    ScreenQuad q;
    ScreenQuad_FromTarget(200, &q);
    EXPECT_FLOAT_EQ(q.tu0, 0.5f / 96.0f);
    EXPECT_FLOAT_EQ(q.tv1, 1.0f + 0.5f / 60.0f);
    RenderResource_Release(200);
    RenderResource_Release(201);
}

TEST_F(PassesTest, ScreenTrianglesAndPostEffectsDrawOneTriangle)
{
    Device_SetRenderTarget(0, 0);
    ScreenTriangle_Alpha();
    EXPECT_EQ(RenderState_Requested(D3DRS_CULLMODE), static_cast<std::uint32_t>(D3DCULL_NONE));
    EXPECT_TRUE(PostEffect_DrawPass(28));
    EXPECT_FALSE(PostEffect_DrawPass(5)) << "no such program";
    EXPECT_EQ(Calls(D3D9Call_DrawPrimitiveUP), 2u);
    RenderFrame_InvertStencil();
    EXPECT_EQ(RenderState_Requested(D3DRS_COLORWRITEENABLE), 0xFu);
    EXPECT_EQ(Calls(D3D9Call_DrawPrimitiveUP), 3u);
}

TEST_F(PassesTest, BusyIndicatorQuadsAreRecordedAndDrawnWithTheDisplayBucket)
{
    ASSERT_EQ(FramePackets_Init(), S_OK);
    ASSERT_EQ(DrawBuckets_InitStorage(), S_OK);
    DrawBuckets_QueueSorts();
    Device_SetRenderTarget(0, 0);
    Busy2D_Begin();
    const float quad[4][6] = {};
    Busy2D_DrawQuad(1, quad);
    Busy2D_DrawQuad(1, quad);
    EXPECT_EQ(Calls(D3D9Call_DrawIndexedPrimitiveUP), 0u) << "recorded, not drawn";
    Busy2D_Post();
    Busy2D_Post(); // nothing more to post
    DrawBucketState* display = DrawBucket_State(kBucketDisplay);
    ASSERT_EQ(display->count.load(), 1);
    StartCallLog(device);
    DrawBucket_Submit(display->entries, display->count.load());
    EXPECT_EQ(PixelStageBoundId[0], 1);
    EXPECT_EQ(Calls(D3D9Call_DrawIndexedPrimitiveUP), 2u);
    EXPECT_EQ(Device_CurrentVertexStride(), 24u);
    bool blended = false;
    for (const D3D9LoggedCall& c : LoggedCalls(device, D3D9Call_SetRenderState))
        blended = blended || (c.a == D3DRS_ALPHABLENDENABLE && c.b == 1);
    EXPECT_TRUE(blended) << "alpha blending for the quads";
    EXPECT_EQ(RenderState_Requested(D3DRS_ALPHABLENDENABLE), 0u) << "the display bucket's states restored after";
    DrawBuckets_QueueSorts();
}

TEST_F(PassesTest, CameraViewJobDerivesTheViewAndEnablesTheOcclusionBuffer)
{
    ViewRecords_Init();
    ASSERT_EQ(OcclusionBuffers_Create(1), S_OK);
    ViewRecord* view = View_Record(0);
    Mat44_SetIdentity(&view->view);
    view->view.r[3] = {1, 2, 3, 1};
    CameraView_Job(reinterpret_cast<void*>(std::intptr_t{0}), 0, 0);
    EXPECT_FLOAT_EQ(view->inverseView.r[3].x, -1.0f);
    EXPECT_FLOAT_EQ(view->inverseView.r[3].z, -3.0f);
    EXPECT_EQ(OcclusionBuffer_Global()->enabled, 1);
    EXPECT_FLOAT_EQ(OcclusionBuffer_Global()->nearVector.z, -kViewDefaultNear);
    CameraView_Job(reinterpret_cast<void*>(std::intptr_t{9}), 0, 0); // no such view: nothing
    OcclusionBuffers_Release();
    EXPECT_EQ(OcclusionRaster_TestBox({0, 0, -10, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}), 0);
}

TEST_F(PassesTest, BucketStatesAreAppliedOnlyWhenTheyChange)
{
    Device_SetRenderTarget(0, 0);
    BucketStateApply(20, DrawBucketTable[kBucket2d].stateWord);
    Device_FlushStates();
    D3D9Host_ResetCounters(device);
    BucketStateApply(20, DrawBucketTable[kBucket2d].stateWord);
    Device_FlushStates();
    EXPECT_EQ(Calls(D3D9Call_SetRenderState), 0u) << "a repeated bucket state sends nothing";
    EXPECT_EQ(BucketStateApply_Rows().blend, 1);
    EXPECT_EQ(BucketStateApply_Rows().alphaTest, 1);
}

} // namespace
} // namespace rendertest
