// The stage render jobs and their screen passes, the two full-target passes and render surfaces, on a
// started device with the renderer's targets.
#include "core/handle_table.h"
#include "core/task_registry.h"
#include "platform/draw/view_records.h"
#include "platform/frame/frame_time.h"
#include "platform/frame/mode_word.h"
#include "render/exposure_bloom_passes.h"
#include "render/focus_sprite_passes.h"
#include "render/lifecycle_test_support.h"
#include "render/render_surface.h"
#include "render/render_targets.h"
#include "render/screen_overlay_passes.h"
#include "render/stage_render_jobs.h"
#include "render/target_passes.h"
#include "render/texture_format.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace rendertest
{
namespace
{

std::vector<std::string>& DrawLog()
{
    static std::vector<std::string> log;
    return log;
}

// A pass that notes each draw with its slot and argument.
class NotingPass : public RenderPass
{
public:
    explicit NotingPass(int slot) : slot_(slot) {}
    HRESULT Draw(int argument) override
    {
        DrawLog().push_back(std::to_string(slot_) + ":" + std::to_string(argument));
        return S_OK;
    }

private:
    int slot_;
};

int g_sequence = -1;
bool g_cut = false;
Vec4 g_exposure = {0.18f, 0.25f, 4.0f, 0.0f};
float g_bloom[3] = {0.0f, 0.0f, 0.0f};
bool g_light = false;

int Sequence()
{
    return g_sequence;
}
bool Cut()
{
    return g_cut;
}
bool Light(Vec4* exposure, float* bloom)
{
    *exposure = g_exposure;
    bloom[0] = g_bloom[0];
    bloom[1] = g_bloom[1];
    bloom[2] = g_bloom[2];
    return g_light;
}

class StagePassTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        LifecycleTest::SetUp();
        HandleTable_Init();
        TaskRegistry_Init();
        ASSERT_EQ(RenderTargets_CreateWith({1280, 512, 0}), S_OK);
        ViewRecords_Init();
        ModeWord_Store(0);
        g_sequence = -1;
        g_cut = false;
        g_light = false;
        StageRenderHooks hooks;
        hooks.sequenceBlocking = &Sequence;
        hooks.cameraCut = &Cut;
        hooks.lightSettings = &Light;
        StageRenderJobs_SetHooks(hooks);
        ASSERT_EQ(BootStep_StageRenderJobs(), 0);
        jobs = StageRenderJobs_Get();
        DrawLog().clear();
        Device_SetRenderTarget(kTargetMainColour, 0);
    }
    void TearDown() override
    {
        StageRenderJobs_Release();
        TargetPasses_Release();
        StageRenderJobs_SetHooks({});
        RenderTargets_Release();
        LifecycleTest::TearDown();
    }
    void StartLog() { StartCallLog(device); }
    std::vector<D3D9LoggedCall> Log(D3D9Call call) { return LoggedCalls(device, call); }
    Vec4 PixelRegister(std::uint32_t reg) { return PixelRegisterOf(device, reg); }
    StageRenderJobs* jobs = nullptr;
};

TEST_F(StagePassTest, BucketPointsRunTheirSlotsInFrameOrder)
{
    // Replace every pass with a noting one; slot 6 stays empty and is skipped.
    for (int i = 0; i < kStagePassCount; ++i)
    {
        if (jobs->passes[i] != nullptr)
            Object_Destroy(jobs->passes[i]);
        jobs->passes[i] = i == 6 ? nullptr : new NotingPass(i);
    }
    StageBuckets_ParticleBlendBegin(0);
    StageBuckets_RunTask(1, 0); // the composite's
    StageBuckets_ParticleAlwaysEnd();
    StageBuckets_TwoDEffectBegin(0);
    StageBuckets_TwoDEffectEnd();
    const std::vector<std::string> expected = {"0:0", "1:0", "12:1", "2:0",  "3:0",  "4:1",  "4:0",  "5:0",
                                               "7:0", "8:0", "9:0",  "10:0", "11:0", "12:0", "13:0", "14:0"};
    EXPECT_EQ(DrawLog(), expected);
    DrawLog().clear();
    StageRenderJobs_RunTasks(2, 5, jobs, 0);
    EXPECT_TRUE(DrawLog().empty()) << "last before first runs nothing";
}

TEST_F(StagePassTest, TheUpdateTaskRunsInPhase36AndTheReleaseFreesIt)
{
    ASSERT_NE(jobs->tasks, nullptr);
    EXPECT_EQ(jobs->tasks->phase, 36u);
    const int freeBefore = TaskRegistry_FreeCount();
    StageRenderJobs_Release();
    EXPECT_EQ(TaskRegistry_FreeCount(), freeBefore + 1);
    EXPECT_EQ(StageRenderJobs_Get(), nullptr);
    EXPECT_EQ(ExposurePass_Published().x, 1.0f) << "without the owner the factor is 1";
}

TEST_F(StagePassTest, ScreenBlendClampsItsAmount)
{
    auto* blend = StageRenderJobs_Pass<ScreenBlendPass>(kPassScreenBlend);
    ASSERT_NE(blend, nullptr);
    struct Case
    {
        float amount;
        float drawn;
    };
    for (const Case& c : {Case{1.7f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.5f, 0.5f}})
    {
        blend->enable = 1;
        blend->amount = c.amount;
        StartLog();
        EXPECT_EQ(blend->Draw(0), S_OK);
        EXPECT_EQ(blend->amount, c.drawn);
        EXPECT_EQ(PixelRegister(192).x, c.drawn) << c.amount;
        EXPECT_EQ(Log(D3D9Call_DrawIndexedPrimitiveUP).size(), 1u);
    }
    blend->enable = 0;
    StartLog();
    blend->Draw(0);
    EXPECT_TRUE(Log(D3D9Call_DrawIndexedPrimitiveUP).empty());
}

TEST_F(StagePassTest, NoiseOverlayWithoutAlphaDrawsNothingButClearsItsEnableWord)
{
    auto* noise = StageRenderJobs_Pass<NoiseOverlayPass>(kPassNoiseOverlay);
    ASSERT_NE(noise, nullptr);
    noise->enable = 1;
    noise->colour = 0x00FFFFFF;
    noise->Draw(0);
    EXPECT_EQ(noise->enable, 0u);
    EXPECT_EQ(noise->drawnQuads, 0u);
    noise->enable = 1;
    noise->colour = 0x80FFFFFF;
    noise->Draw(0);
    EXPECT_EQ(noise->drawnQuads, 1u);
    // The random offsets change every frame, drawn or not.
    const std::uint32_t before[2] = {noise->random[0], noise->random[1]};
    noise->Update();
    noise->Update();
    EXPECT_TRUE(noise->random[0] != before[0] || noise->random[1] != before[1]);
}

TEST_F(StagePassTest, FixedExposurePublishesTheHighestFactorAndDrawsNothing)
{
    auto* exposure = StageRenderJobs_Pass<ExposurePass>(kPassExposure);
    ASSERT_NE(exposure, nullptr);
    g_light = true;
    g_exposure = {0.18f, 2.0f, 2.0f, 0.0f};
    StartLog();
    EXPECT_EQ(exposure->Draw(0), S_OK);
    EXPECT_EQ(exposure->chainsDrawn, 0u);
    EXPECT_TRUE(Log(D3D9Call_DrawIndexedPrimitiveUP).empty());
    EXPECT_EQ(exposure->published.x, 2.0f);
    EXPECT_EQ(exposure->published.y, 0.5f);
    // The bucket point loads it into pixel register 66.
    StageBuckets_ParticleBlendBegin(0);
    EXPECT_EQ(PixelRegister(66).x, 2.0f);
}

TEST_F(StagePassTest, ExposureMeasuresNothingEarlyOrWhileTheSequenceBlocks)
{
    auto* exposure = StageRenderJobs_Pass<ExposurePass>(kPassExposure);
    ASSERT_NE(exposure, nullptr);
    g_sequence = 1; // blocking
    jobs->framesRun = 10;
    exposure->smoothed = 0.5f;
    FrameTime_Publish(1.0f / 60.0f, 50);
    exposure->Draw(0);
    EXPECT_EQ(exposure->chainsDrawn, 1u);
    EXPECT_NEAR(exposure->smoothed, 0.5f - 0.5f * 0.0625f, 1e-6f) << "decays toward a measurement of 0";
    g_sequence = 0;
    jobs->framesRun = 2;
    exposure->Draw(0);
    EXPECT_NEAR(exposure->smoothed, (0.5f - 0.5f * 0.0625f) * 0.9375f, 1e-6f);
    exposure->smoothed = 0.0f;
    exposure->Draw(0);
    EXPECT_EQ(exposure->published.x, kExposureDefaults.z) << "a tiny smoothed value falls back to the highest";
}

TEST_F(StagePassTest, ExposureSmoothingKeepsNaNJumpsOnCutsAndClampsTheFactor)
{
    ExposurePass* pass = StageRenderJobs_Pass<ExposurePass>(kPassExposure);
    ASSERT_NE(pass, nullptr);
    const Vec4 e = {0.18f, 0.25f, 4.0f, 0.0f};
    pass->smoothed = 0.36f;
    ExposurePass_Publish(pass, e, std::numeric_limits<float>::quiet_NaN(), false, false, 50);
    EXPECT_FLOAT_EQ(pass->smoothed, 0.36f);
    EXPECT_FLOAT_EQ(pass->published.x, 0.5f);
    ExposurePass_Publish(pass, e, 0.09f, false, true, 50);
    EXPECT_FLOAT_EQ(pass->smoothed, 0.09f) << "a camera cut jumps";
    EXPECT_FLOAT_EQ(pass->published.x, 2.0f);
    ExposurePass_Publish(pass, e, 10.0f, false, false, 0);
    EXPECT_FLOAT_EQ(pass->published.x, 0.25f) << "no time advanced: the measurement is taken whole, then clamped";
    pass->Reset();
    EXPECT_EQ(pass->smoothed, -1.0f);
    ExposurePass_Publish(pass, e, 0.18f, false, false, 50);
    EXPECT_FLOAT_EQ(pass->smoothed, 0.18f) << "no valid value yet: the first measurement is taken";
}

TEST_F(StagePassTest, ExposureReadsBackThroughTheSurfaceRingWithoutWaiting)
{
    ExposurePass* pass = StageRenderJobs_Pass<ExposurePass>(kPassExposure);
    ASSERT_NE(pass, nullptr);
    for (RenderSurface* s : pass->readback)
        ASSERT_NE(s, nullptr);
    g_sequence = 0;
    jobs->framesRun = 10;
    for (int frame = 0; frame < 5; ++frame)
    {
        StartLog();
        pass->Draw(0);
        EXPECT_EQ(Log(D3D9Call_StretchRect).size(), 1u) << "one copy into the ring each frame";
        EXPECT_EQ(pass->ring, static_cast<std::uint32_t>((frame + 1) & 3));
    }
    EXPECT_TRUE(std::isfinite(pass->published.x));
}

TEST_F(StagePassTest, BloomFallsBackToItsDefaultsAndDrawsTheChain)
{
    auto* bloom = StageRenderJobs_Pass<BloomPass>(kPassBloom);
    ASSERT_NE(bloom, nullptr);
    for (const auto& level : bloom->levels)
        EXPECT_TRUE(level[0] >= 0 && level[1] >= 0);
    EXPECT_EQ(TextureSlot_Width(bloom->bloom), 384u);
    g_light = true;
    g_bloom[0] = 0.5f;
    g_bloom[1] = 0.0f;
    g_bloom[2] = 3.0f;
    StartLog();
    bloom->Draw(0);
    EXPECT_EQ(bloom->lastSettings[0], 0.1f);
    EXPECT_EQ(bloom->lastSettings[1], 1.0f);
    EXPECT_EQ(bloom->lastSettings[2], 1.0f);
    // Per level: the bright pass or a copy, two blurs, the sum; then the bloom target.
    EXPECT_EQ(Log(D3D9Call_DrawIndexedPrimitiveUP).size(), 4u * 4u + 1u);
    g_bloom[1] = 2.0f;
    bloom->Draw(0);
    EXPECT_EQ(bloom->lastSettings[0], 0.5f);
}

TEST_F(StagePassTest, FocusPointIsKeptWithin200UnitsAndFadesOutInOneSecond)
{
    auto* focus = StageRenderJobs_Pass<FocusBlurPass>(kPassFocusBlur);
    ASSERT_NE(focus, nullptr);
    FocusBlur_Request(focus, {0, 0, 0, 1}, {0, 300, 400, 1}, nullptr);
    EXPECT_NEAR(focus->target.y, 120.0f, 1e-4f);
    EXPECT_NEAR(focus->target.z, 160.0f, 1e-4f);
    EXPECT_EQ(focus->enable, kFocusActive | kFocusRunning);
    for (int i = 0; i < 60; ++i)
        FocusBlur_Step(focus, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(focus->fadeTime, 1.0f);
    EXPECT_FLOAT_EQ(focus->strength, 0.4f);
    FocusBlur_Stop(focus);
    EXPECT_EQ(focus->enable, kFocusFadingOut | kFocusRunning);
    int steps = 0;
    while (focus->enable != 0 && steps < 100)
    {
        FocusBlur_Step(focus, 0.1f);
        ++steps;
    }
    EXPECT_NEAR(steps * 0.1f, 1.0f, 0.11f) << "one second of steps";
    EXPECT_EQ(focus->strength, 0.0f);
}

TEST_F(StagePassTest, FocusDrawsWhileActiveAndResetsUnderHalfRatePacing)
{
    auto* focus = StageRenderJobs_Pass<FocusBlurPass>(kPassFocusBlur);
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->Draw(0), S_OK);
    EXPECT_EQ(focus->drawsDone, 0u) << "idle";
    FocusBlur_Request(focus, {0, 0, 0, 1}, {0, 0, -50, 1}, nullptr);
    EXPECT_EQ(focus->Draw(0), S_OK);
    EXPECT_EQ(focus->drawsDone, 1u);
    ModeWord_Store(kModeHalfRate);
    EXPECT_EQ(focus->Draw(0), E_FAIL);
    EXPECT_EQ(focus->enable, 0u);
    ModeWord_Store(0);
}

TEST_F(StagePassTest, ScreenSpritesDrawAtTheirPointOnce)
{
    auto* sprites = StageRenderJobs_Pass<ScreenSpritePass>(kPassScreenSprite);
    ASSERT_NE(sprites, nullptr);
    EXPECT_EQ(sprites->Draw(0), E_FAIL) << "off";
    ScreenSpriteEntry early{};
    early.kind = 0;
    early.drawPoint = 1;
    early.sprite.colour = 0xFF808080;
    early.sprite.size = 600.0f;
    ScreenSpriteEntry frame{};
    frame.kind = 1;
    frame.frame.layers[0].colour = 0xFF000000;
    frame.frame.layers[0].radiusX = frame.frame.layers[0].radiusY = 0.8f;
    ScreenSprite_Set(sprites, 0, early);
    ScreenSprite_Set(sprites, 1, frame);
    EXPECT_EQ(sprites->Draw(1), S_OK); // end of "particle_always"
    EXPECT_EQ(sprites->spritesDrawn, 1u) << "only the sprite with the draw point";
    EXPECT_EQ(sprites->entries[0].active, 0u);
    EXPECT_EQ(sprites->entries[1].active, 1u);
    StartLog();
    EXPECT_EQ(sprites->Draw(0), S_OK); // end of "2d_effect"
    EXPECT_EQ(sprites->spritesDrawn, 2u) << "the frame overlay, and the sprite not again";
    EXPECT_EQ(Log(D3D9Call_DrawIndexedPrimitiveUP).size(), 13u) << "twelve strips and the outer ring";
    EXPECT_EQ(sprites->enable & 0x80000000u, 0u);
    EXPECT_EQ(sprites->Draw(0), E_FAIL);
}

TEST_F(StagePassTest, SpriteSheetsPickTheirCellAndLevel)
{
    std::uint32_t column = 0, row = 0;
    ScreenSprite_SheetCell(6, 2, &column, &row);
    EXPECT_EQ(column, 2u);
    EXPECT_EQ(row, 1u);
    EXPECT_EQ(ScreenSprite_Level(512, 2), 2u) << "a 512-wide 4 x 4 sheet: 128 x 128 cells";
    EXPECT_EQ(ScreenSprite_Level(100, 0), 0u);
    EXPECT_EQ(ScreenSprite_Level(4, 3), 9u);
}

TEST_F(StagePassTest, ScrollOverlayDrawsOnceWhenEnabledAndScrollsEveryFrame)
{
    auto* scroll = StageRenderJobs_Pass<ScrollOverlayPass>(kPassScrollOverlay);
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->Draw(0), E_FAIL);
    ScrollOverlay_Enable(scroll, {{-1, -1, -1}, {2.0f, 1.0f}, {0.1f, 0.2f, 0.3f}});
    scroll->Update();
    EXPECT_FLOAT_EQ(scroll->scroll[0], -0.02f);
    EXPECT_FLOAT_EQ(scroll->scroll[1], -0.01f);
    StartLog();
    EXPECT_EQ(scroll->Draw(0), S_OK);
    EXPECT_EQ(Log(D3D9Call_DrawIndexedPrimitiveUP).size(), 1u);
    EXPECT_EQ(PixelStageBoundId[1], kTargetMainColour == 0 ? 0 : -1) << "stage 1 unbound afterwards";
    EXPECT_EQ(scroll->Draw(0), E_FAIL) << "one frame only";
    OverlayVertex quad[4];
    ScrollOverlay_BuildQuad(scroll, quad);
    EXPECT_NEAR(quad[2].uv[2][1] - quad[0].uv[2][1], 0.7f, 1e-5f) << "0.7 of the texture's height";
}

// ---- full-target passes and surfaces ----

TEST_F(StagePassTest, RenderTargetSetChecksModeSizesAndItsOwnTexture)
{
    // Current target 71 is a quarter of the screen; 67 is the full screen (4x), 70 half (2x).
    Device_SetRenderTarget(kTargetQuarterParticles, 0);
    StartLog();
    EXPECT_EQ(RenderTarget_Set(2, kTargetMainColour), E_FAIL) << "not three times the size";
    EXPECT_EQ(RenderTarget_Set(12, kTargetMainColour), E_FAIL);
    EXPECT_EQ(RenderTarget_Set(3, 0x4000), E_FAIL);
    EXPECT_TRUE(D3D9Host_CallLog(device).empty()) << "nothing reaches the device";
    EXPECT_EQ(RenderTarget_Set(3, kTargetMainColour), S_OK);
    EXPECT_EQ(Log(D3D9Call_DrawIndexedPrimitiveUP).size(), 1u);
    EXPECT_EQ(RenderTarget_Set(5, kTargetQuarterParticles), 1) << "its own texture";
    EXPECT_EQ(RenderTarget_ModeShaderWord(2), 0x20110000u);
    EXPECT_EQ(RenderTarget_ModeShaderWord(9), 0x200D0000u);
}

TEST_F(StagePassTest, ResolvesCopyColourTargetsAndRebuildDepthInTwentyFourPassPairs)
{
    // Target 67 draws with the scene depth (84): its resolve rebuilds the depth values.
    const std::int32_t w = static_cast<std::int32_t>(TextureSlot_Width(kTargetMainColour));
    const std::int32_t h = static_cast<std::int32_t>(TextureSlot_Height(kTargetMainColour));
    const std::int32_t colour = TextureSlot_CreateRenderTarget(-1, kFormatCodeA8R8G8B8, static_cast<std::uint32_t>(w),
                                                               static_cast<std::uint32_t>(h), nullptr, 0);
    ASSERT_GE(colour, 0);
    Device_SetRenderTarget(kTargetMainColour, 0);
    StartLog();
    EXPECT_EQ(RenderTarget_Resolve(colour), S_OK);
    std::vector<float> weights;
    for (const D3D9LoggedCall& c : Log(D3D9Call_SetPixelShaderConstantF))
        if (c.a == 192)
            weights.push_back(0.0f);
    EXPECT_EQ(Log(D3D9Call_DrawIndexedPrimitiveUP).size(), 2u * kDepthResolvePasses + 1u);
    EXPECT_EQ(weights.size(), 2u * kDepthResolvePasses);
    EXPECT_EQ(RenderTarget_Resolve(kTargetMainColour), 1) << "its own texture";

    // A target without its own depth is copied by one quad.
    const std::int32_t plain = TextureSlot_CreateRenderTarget(-1, kFormatCodeA8R8G8B8, static_cast<std::uint32_t>(w),
                                                              static_cast<std::uint32_t>(h), nullptr, 0);
    ASSERT_GE(plain, 0);
    Device_SetRenderTarget(plain, 0);
    StartLog();
    EXPECT_EQ(RenderTarget_Resolve(colour), S_OK);
    EXPECT_EQ(Log(D3D9Call_DrawIndexedPrimitiveUP).size(), 1u);
    EXPECT_EQ(RenderTarget_Resolve(kTargetQuarterParticles), E_FAIL) << "another size";
    Device_SetRenderTarget(kTargetMainColour, 0);
    TextureSlot_ReleaseFull(plain);
    TextureSlot_ReleaseFull(colour);
}

TEST_F(StagePassTest, SurfacesCountNestedLocksAndSurviveAReset)
{
    RenderSurface* s = RenderSurface_CreateTarget(4, 4, 0xFFFFFFFFu);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format, kPixelFormatDefault);
    StartLog();
    void* first = RenderSurface_Lock(s);
    void* second = RenderSurface_Lock(s);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Log(D3D9Call_LockRect).size(), 1u) << "a second lock only counts";
    RenderSurface_Unlock(s);
    EXPECT_EQ(Calls(D3D9Call_UnlockRect), 0u);
    RenderSurface_Unlock(s);
    RenderSurface_Unlock(s); // without a lock: nothing
    EXPECT_EQ(Calls(D3D9Call_UnlockRect), 1u);
    RenderSurface_ReleaseAll();
    EXPECT_EQ(s->wrapper.surface, nullptr);
    RenderSurface_RecreateAll();
    EXPECT_NE(s->wrapper.surface, nullptr);
    ASSERT_FALSE(TextureTable_SlotUsed(5000));
    EXPECT_EQ(RenderSurface_CreateTargetLike(5000), nullptr) << "an empty slot";
    const std::uint32_t live = RenderSurface_LiveCount();
    RenderSurface_Release(s);
    EXPECT_EQ(RenderSurface_LiveCount(), live - 1);
}

} // namespace
} // namespace rendertest
