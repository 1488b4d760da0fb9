#include "render/bucket_passes.h"

#include "core/workers.h"
#include "game/game_options.h"
#include "game/launcher_config.h"
#include "platform/draw/draw_buckets.h"
#include "platform/draw/render_frame.h"
#include "platform/draw/view_records.h"
#include "platform/frame/mode_word.h"
#include "render/builtin_shaders.h"
#include "render/cmd_list.h"
#include "render/device/device.h"
#include "render/device/device_lifecycle.h"
#include "render/device/render_state_cache.h"
#include "render/device/render_target_set.h"
#include "render/device/shader_constants.h"
#include "render/light_constants.h"
#include "render/module_effects.h"
#include "render/occlusion_buffer.h"
#include "render/render_targets.h"
#include "render/scene_passes.h"
#include "render/screen_passes.h"
#include "render/shader_effect.h"
#include "render/shader_module.h"
#include "render/sprite_queue.h"
#include "render/stage_render_jobs.h"
#include "render/texture_table.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"

#include <cfloat>
#include <cmath>

namespace
{

constexpr int kFilterPoint = 0;
constexpr int kFilterLinear = 1;
constexpr std::int32_t kSceneBoot = 3;
constexpr std::uint32_t kClearTarget = 1;
constexpr std::uint32_t kClearStencil = 4;
constexpr float kOneOver255 = 0.003921569f;

RenderPassHooks g_hooks;
std::int32_t g_aaMode = 0;
int g_jobsRunning = 0;

void Filter(std::int32_t slot, int preset)
{
    if (TextureSlot_Record(slot) != nullptr)
        TextureSlot_SetFilterPreset(preset, slot);
}

void PixelConstant(std::uint32_t reg, Vec4 value)
{
    ShaderConstant_UploadPixel(reg, &value, 1);
}

void VertexConstant(std::uint32_t reg, Vec4 value)
{
    ShaderConstant_UploadVertex(reg, &value, 1);
}

std::int32_t ModulePixel(int which, std::int32_t fallback)
{
    const std::int32_t effect = ModuleEffects_Get(which);
    return effect != -1 ? ShaderPair_Pixel(effect) : fallback << 16;
}

std::int32_t CurrentScene()
{
    return g_hooks.currentSceneId != nullptr ? g_hooks.currentSceneId() : -1;
}

// ---- composite ----

void KeepStencilWhereMarked()
{
    RenderState_SetStencil(6, 6, 0);
    RenderState_SetStencilOps(1, 1, 1, 1, 1, 1);
}

// Edge anti-aliasing in three passes.
void AntiAliasEdges()
{
    Device_CopyTargetToTexture(94);
    Filter(94, kFilterPoint);
    Filter(65, kFilterPoint);
    Filter(67, kFilterPoint);
    Filter(84, kFilterPoint);
    Filter(64, kFilterLinear);
    if (TextureSlot_Record(64) != nullptr)
        TextureSlot_SetAddressModes(64, 2, 2, -1);
    // Edge pass: the edge pixels get stencil value 64.
    Device_SetRenderTarget(65, 0);
    Stage_BindSlot(0, 84);
    Stage_BindSlot(1, 67);
    ScreenState_Rows(0, 3, 2);
    Device_Clear(0, kClearTarget | kClearStencil);
    Device_SelectShaders(ModulePixel(kModuleEffectAaEdge, kBuiltinPsCopy), kBuiltinVsScreenTriangle);
    RenderState_SetStencil(8, 8, 64);
    RenderState_SetStencilOps(1, 1, 3, 1, 1, 3);
    RenderFrame_DrawScreenTriangle(0.0f);
    // Weight pass.
    Filter(67, kFilterLinear);
    Device_SetRenderTarget(93, 0);
    RenderState_SetDepthBlock(3);
    Device_Clear(0, kClearTarget);
    KeepStencilWhereMarked();
    Stage_BindSlot(0, 65);
    Device_SelectShaders(ModulePixel(kModuleEffectAaWeight, kBuiltinPsCopy), kBuiltinVsScreenTriangle);
    RenderFrame_DrawScreenTriangle(0.0f);
    // Blend pass.
    Device_CopyTargetToTexture(64);
    Device_SetRenderTarget(67, 0);
    RenderState_SetDepthBlock(3);
    KeepStencilWhereMarked();
    Filter(65, kFilterPoint);
    Device_SelectShaders(ModulePixel(kModuleEffectAaBlend, kBuiltinPsCopy), kBuiltinVsScreenTriangle);
    Stage_BindSlot(0, 65);
    Filter(94, kFilterLinear);
    Stage_BindSlot(1, 94);
    Stage_BindSlot(2, 64);
    RenderFrame_DrawScreenTriangle(0.0f);
    RenderFrame_StencilOff();
    if (TextureSlot_Record(64) != nullptr)
        TextureSlot_SetAddressModes(64, 0, 0, 0);
    Filter(67, kFilterLinear);
    Filter(64, kFilterLinear);
}

// Single-pass screen-space anti-aliasing.
void AntiAliasScreen()
{
    Device_CopyTargetToTexture(65);
    Device_SetRenderTarget(67, 0);
    Filter(65, kFilterLinear);
    Stage_BindSlot(0, 65);
    ScreenState_Rows(0, 3, 2);
    Device_SelectShaders(kBuiltinPsAa << 16, kBuiltinVsAa);
    const Vec4& t = ScreenMetrics().target;
    VertexConstant(224, {0.5f, -0.5f, 0.5f * t.z + 0.5f, 0.5f * t.w + 0.5f});
    PixelConstant(192, {t.z, t.w, 0.0f, 0.0f});
    PixelConstant(193, {0.75f, 0.166f, 0.0833f, 0.0f});
    const float v[9] = {-1.0f, 1.0f, 0.0f, -1.0f, -3.0f, 0.0f, 3.0f, 1.0f, 0.0f};
    Device_UseVertexFormat(kVertexFormatPosition);
    Device_DrawTriangleListUP(v, 3, 12);
}

// ---- submission ----

HRESULT OcclusionInit()
{
    return OcclusionBuffers_Create(Workers_ThreadCount());
}

} // namespace

void RenderPasses_Install(const RenderPassHooks& hooks)
{
    g_hooks = hooks;
    // The composite reads the stage render jobs unless the caller gives its own services.
    CompositeServices& composite = g_hooks.composite;
    if (composite.stageJobsExist == nullptr)
    {
        composite.stageJobsExist = &StageRenderJobs_Exists;
        composite.runStageTask = &StageBuckets_RunTask;
        composite.particleTarget = &StageBuckets_ParticleTarget;
        composite.secondaryImage = &StageBuckets_SecondaryImage;
    }
    // Every other bucket's begin and end: the shadow maps, the scene, particles, velocity, 2D effects.
    ScenePasses_Install(g_hooks.scene);
    DrawBuckets_SetPasses(kBucketComposite, &CompositeBucket_Begin, &CompositeBucket_End);
    DrawBuckets_SetPasses(kBucket2d, &TwoDBucket_Begin, &TwoDBucket_End);
    DrawBuckets_SetPasses(kBucketDisplay, &DisplayBucket_Begin, nullptr);
    DrawSubmitHooks submit;
    submit.bindView = &RenderFrame_SetView;
    submit.applyState = &BucketStateApply;
    submit.reset2DBatch = &DynamicBatch_Reset;
    DrawBuckets_SetSubmitHooks(submit);
    RenderFrameHooks frame;
    frame.setJobsRunning = &Device_SetJobsRunning;
    frame.cameraViewJob = &CameraView_Job;
    frame.occlusionInit = &OcclusionInit;
    frame.occlusionShutdown = &OcclusionBuffers_Release;
    frame.occlusionFrameReset = &OcclusionBuffers_FrameReset;
    RenderFrame_SetHooks(frame);
}

const RenderPassHooks& RenderPasses_Hooks()
{
    return g_hooks;
}

std::int32_t Composite_AaMode()
{
    return g_aaMode;
}

void CompositeBucket_Begin(std::uint8_t)
{
    const CompositeServices& s = g_hooks.composite;
    const float d = s.particleDivisor != nullptr ? s.particleDivisor() : 4.0f;
    const bool jobs = s.stageJobsExist != nullptr && s.stageJobsExist();
    if (jobs && s.runStageTask != nullptr)
        s.runStageTask(1, 0);
    const std::int32_t p = jobs && s.particleTarget != nullptr ? s.particleTarget() : -1;
    const std::int32_t secondary = jobs && s.secondaryImage != nullptr ? s.secondaryImage() : -1;
    const bool particles = p != -1;
    // 2. Filters, and sampler stages 0-3 free.
    if (particles)
        Filter(p, kFilterLinear);
    if (secondary != -1)
        Filter(secondary, kFilterLinear);
    for (std::uint32_t stage = 0; stage < 4; ++stage)
        if (PixelStageBoundId[stage] != 0)
            Stage_BindSlot(stage, 0);
    Filter(69, kFilterPoint);
    Filter(71, kFilterLinear);
    Filter(65, kFilterPoint);
    // 3. The quarter-resolution particles to full size.
    if (particles)
    {
        Device_SetRenderTarget(p, 0);
        ScreenState_Rows(0, 3, 2);
        const float q = 32.0f / d;
        PixelConstant(192, {q, q, q, q});
        Stage_BindSlot(0, 71);
        PostEffect_DrawPass(95);
    }
    // 4.-5. Target 65, cleared; with particles the stencil marks where the reduced image is unusable.
    Device_SetRenderTarget(65, 0);
    ScreenState_Rows(0, 1, 2);
    if (particles)
    {
        Device_Clear(0xFF000000u, kClearTarget | kClearStencil);
        RenderState_SetStencil(8, 8, 255);
        RenderState_SetStencilOps(1, 1, 3, 1, 1, 3);
        Stage_BindSlot(0, p);
        PixelConstant(192, {4.0f, 4.0f, 4.0f, 4.0f});
        RenderState_Set(D3DRS_COLORWRITEENABLE, 0);
        PostEffect_DrawPass(96);
        RenderState_Set(D3DRS_COLORWRITEENABLE, 0xF);
        KeepStencilWhereMarked();
    }
    else
    {
        Device_Clear(0xFF000000u, kClearTarget);
    }
    // 6. The particle entries a second time at full resolution, into 65.
    RenderState_SetBlendBlock(9);
    if (DrawBucketState* bucket = DrawBucket_State(kBucketParticleBlend))
    {
        BucketStateApply(kBucketParticleBlend, DrawBucketTable[kBucketParticleBlend].stateWord);
        if (bucket->entries != nullptr && bucket->ready.load() != 0)
            DrawBucket_Submit(bucket->entries, bucket->count.load());
    }
    if (particles)
        RenderFrame_StencilOff();
    // 7.-8. The high-range image and the particle results combined into 67.
    Device_SetRenderTarget(67, 0);
    ScreenState_Rows(0, 1, 2);
    const int n = secondary != -1 ? 29 : 28;
    Stage_BindSlot(0, 69);
    Stage_BindSlot(1, 65);
    if (secondary != -1)
        Stage_BindSlot(2, secondary);
    PixelConstant(192, {1.0f, 1.0f, 1.0f, 1.0f});
    if (particles)
        KeepStencilWhereMarked();
    PostEffect_DrawPass(n);
    if (particles)
        RenderFrame_StencilOff();
    Stage_BindSlot(0, 69);
    Stage_BindSlot(1, 71);
    if (secondary != -1)
        Stage_BindSlot(2, secondary);
    PixelConstant(192, {4.0f, 1.0f, 1.0f, 1.0f});
    if (particles)
    {
        RenderFrame_InvertStencil();
        KeepStencilWhereMarked();
    }
    PostEffect_DrawPass(n);
    if (particles)
        RenderFrame_StencilOff();
    // 9. Anti-aliasing: never on a busy frame.
    g_aaMode = 0;
    const LauncherConfig* config = LauncherConfig_Get();
    const std::int32_t mode = config != nullptr ? LauncherConfig_GetAaMode(config) : 0;
    bool active = false;
    if (jobs)
    {
        const bool veto = s.aaVeto != nullptr && s.aaVeto();
        const bool motionBlurView = s.cameraSpecialView != nullptr && s.cameraSpecialView() && config != nullptr &&
                                    config->config.motionblur != 0;
        active = !veto && !motionBlurView && !ModeWord_Test(kModeBusyFrame);
    }
    if (mode == 0 || !active)
        return;
    g_aaMode = mode;
    if (mode == 1)
        AntiAliasEdges();
    else
        AntiAliasScreen();
}

void CompositeBucket_End()
{
    if (TargetBinding_State().cachedId != kTargetComposite)
        Device_CopyTargetToTexture(kTargetComposite);
}

void Display_Constants(std::uint32_t g, std::uint32_t l, float* out)
{
    float k = 0.93f;
    if (g <= 3)
        k = 1.2f - 0.0675f * static_cast<float>(g);
    else if (g >= 5)
        k = 0.93f - 0.0325f * static_cast<float>(g - 4);
    float a = 1.0f;
    float c = 0.0f;
    if (l <= 3)
    {
        a = 0.5f + 0.125f * static_cast<float>(l);
    }
    else if (l >= 5)
    {
        const float e = 0.05f * static_cast<float>(l - 4);
        a = 1.0f - e;
        c = e;
    }
    out[0] = a;
    out[1] = c;
    out[2] = k * 1.0752689f;
    out[3] = 0.0f;
}

DisplayRect Display_PictureRect(float backWidth, float backHeight, float scale)
{
    const float w = backWidth * scale;
    const float h = backHeight * scale;
    return {(backWidth - w) * 0.5f, (backHeight - h) * 0.5f, w, h};
}

void TwoDBucket_Begin(std::uint8_t)
{
    float b = 0.0f;
    const bool blur = g_hooks.layoutBlur != nullptr && g_hooks.layoutBlur(&b);
    b = std::fmin(std::fmax(b, 0.0f), 1.0f);
    if (b < kOneOver255)
        b = 0.0f;
    Device_SetRenderTarget(kTargetFinal, 0);
    RenderState_SetBlendBlock(0);
    RenderState_SetBlock(0, 0);
    RenderState_SetDepthBlock(3);
    const RenderTargetSizes& sizes = RenderTargets_Sizes();
    const float w = static_cast<float>(sizes.width != 0 ? sizes.width : 1);
    const float h = static_cast<float>(sizes.height != 0 ? sizes.height : 1);
    std::int32_t pixel = kBuiltinPsCopy << 16;
    if (blur && b != 0.0f)
    {
        pixel = ModulePixel(kModuleEffectLayoutBlur, kBuiltinPsBlur);
        Filter(kTargetMainColour, kFilterLinear);
        PixelConstant(192, {0.5f / w, 0.5f / h, b / 4.0f, b});
    }
    const Vec4& target = ScreenMetrics().target;
    SpriteTexture image{kTargetMainColour, target.x, target.y, {0.5f / w, 0.5f / h, 1.0f + 0.5f / w, 1.0f + 0.5f / h}};
    const SpritePoint at{0.0f, 0.0f, 0xFFFFFFFFu};
    Screen_DrawQuadShaded(&image, &at, pixel);
    RenderFrame_DrawScreenFade();
    Device_Set2DProjection(static_cast<float>(sizes.layoutWidth != 0 ? sizes.layoutWidth : 1152),
                           static_cast<float>(sizes.layoutHeight != 0 ? sizes.layoutHeight : 720));
    Sprites_Flush();
}

void TwoDBucket_End()
{
    Device_Set2DProjection(FLT_MAX, FLT_MAX);
}

void DisplayBucket_Begin(std::uint8_t)
{
    // 1.-3. The back buffer, the display constant and the display shaders.
    Device_SetRenderTarget(0, 0);
    Device_Set2DProjection(FLT_MAX, FLT_MAX);
    const GameOptions& options = GameOptions_Get();
    float constant[4];
    Display_Constants(options.displayAdjustA, options.displayAdjustB, constant);
    PixelConstant(192, {constant[0], constant[1], constant[2], constant[3]});
    Filter(kTargetFinal, kFilterLinear);
    ScreenState_Rows(0, 3, 2);
    Device_UseVertexFormat(kVertexFormatScreen);
    Device_SelectShaders(ModulePixel(kModuleEffectDisplay, 8200), kBuiltinVsDisplay);
    // 4.-6. The picture, scaled by the screen-size setting and centred; black borders.
    const bool boot = CurrentScene() == kSceneBoot;
    const float setting = static_cast<float>(options.displayScalePercent);
    const float scale = options.displayScalePercent == 100 || boot ? 1.0f : setting * 0.01f;
    const Vec4& back = ScreenMetrics().backBuffer;
    DisplayRect rect = Display_PictureRect(back.x, back.y, scale);
    if (back.x > rect.width || back.y > rect.height)
        Device_Clear(0xFF000000u, kClearTarget);
    const Vec4& target = ScreenMetrics().target;
    const float hx = target.x > 0.0f ? 0.5f / target.x : 0.0f;
    const float hy = target.y > 0.0f ? 0.5f / target.y : 0.0f;
    Stage_BindSlot(0, kTargetFinal);
    const float x0 = rect.left, y0 = rect.top, x1 = rect.left + rect.width, y1 = rect.top + rect.height;
    const float quad[4][5] = {{x0, y0, 0.0f, hx, hy},
                              {x0, y1, 0.0f, hx, 1.0f + hy},
                              {x1, y1, 0.0f, 1.0f + hx, 1.0f + hy},
                              {x1, y0, 0.0f, 1.0f + hx, hy}};
    Device_DrawUserPrimitives(quad, 4, 20);
    // 7. While booting, the indicators' area follows the setting (and a 4:3 display).
    if (boot)
    {
        const float s = setting * 0.01f;
        float w = back.x * s;
        float h = back.y * s;
        if (std::fabs(ScreenMetrics().aspect - 4.0f / 3.0f) <= 1.0f / 65536.0f)
            h *= 0.75f;
        if (std::fabs(w - back.x) <= 1.0f / 65536.0f)
            w = back.x;
        if (std::fabs(h - back.y) <= 1.0f / 65536.0f)
            h = back.y;
        rect = {(back.x - w) * 0.5f, (back.y - h) * 0.5f, w, h};
    }
    // 8. The busy indicators, recorded into a list of this bucket: it runs right after this begin.
    if (g_hooks.busyIndicatorsDraw != nullptr)
        g_hooks.busyIndicatorsDraw(rect.left, rect.top, rect.width, rect.height);
    Busy2D_Post();
}

void RenderFrame_SetView(int view)
{
    ViewRecord* record = View_Record(view);
    if (record != nullptr)
        Camera_SetViewProjection(&record->view, &record->projection);
}

void BucketStateApply(int, std::uint32_t stateWord)
{
    const DrawBucketStateRecord r = DrawBucket_StateRecord(stateWord);
    BucketStateApply_Cull(r.cull);
    BucketStateApply_Depth(r.depth);
    BucketStateRows& rows = BucketStateApply_Rows();
    if (rows.blend != r.blend)
    {
        rows.blend = r.blend;
        RenderState_SetBlendBlock(r.blend);
    }
    if (rows.alphaTest != r.alphaTest || (r.alphaTest != 0 && rows.alphaRef != r.alphaRef))
    {
        rows.alphaTest = r.alphaTest;
        rows.alphaRef = r.alphaRef;
        RenderState_SetBlock(r.alphaTest, r.alphaRef);
    }
}

void CameraView_Job(void* data, std::uint32_t, std::uint64_t)
{
    const int view = static_cast<int>(reinterpret_cast<std::intptr_t>(data));
    ViewRecord* record = View_Record(view);
    if (record == nullptr)
        return;
    Mat44_Multiply(&record->viewProjection, &record->view, &record->projection);
    Mat44_Inverse(&record->inverseView, &record->view);
    // The main view's occluders: no stage quads are collected by this program's stage code yet, so the
    // buffer takes the view's projection and the automatic doors.
    if (view == 0)
    {
        OcclusionBuffer_Build(OcclusionBuffer_Global(), record->nearZ, record->projection, nullptr, 0);
        OcclusionBuffer_AddDoors(OcclusionBuffer_Global(), record->view, 0);
    }
}

void Device_SetJobsRunning(int running)
{
    g_jobsRunning = running;
}

bool Device_JobsRunning()
{
    return g_jobsRunning != 0;
}

namespace bucket_passes_cpp
{
// The busy indicators' list: begun by the first quad of a frame, posted by Busy2D_Post.
CmdList g_busyList{};
bool g_busyOpen = false;
// No culling, no depth, alpha blending, alpha test off.
constexpr std::uint32_t kBusyStateWord = 0x00010302u;
} // namespace bucket_passes_cpp

void Busy2D_Begin()
{
    using bucket_passes_cpp::g_busyList;
    if (!bucket_passes_cpp::g_busyOpen)
    {
        CmdList_Begin(&g_busyList, kBucketDisplay, 0);
        bucket_passes_cpp::g_busyOpen = true;
    }
    CmdList_RequestBucketState(&g_busyList, 0, bucket_passes_cpp::kBusyStateWord);
    g_busyList.shaderRequested = static_cast<std::uint32_t>(kBuiltinPsTextureColour) << 16 | kBuiltinVs2D;
    g_busyList.declExplicit = VertexDecl_Shared(kVertexFormat2D);
}

void Busy2D_DrawQuad(std::int32_t textureSlot, const void* vertices)
{
    if (vertices == nullptr)
        return;
    if (!bucket_passes_cpp::g_busyOpen)
        Busy2D_Begin();
    CmdList_RequestTexture(&bucket_passes_cpp::g_busyList, 0,
                           static_cast<std::uint16_t>(textureSlot >= 0 && textureSlot < 0x4000 ? textureSlot : 0));
    CmdList_PushRawPacket(&bucket_passes_cpp::g_busyList, vertices, 24);
}

void Busy2D_DrawQuadNow(std::int32_t textureSlot, const void* vertices)
{
    if (vertices == nullptr)
        return;
    Device_Set2DProjection(FLT_MAX, FLT_MAX);
    ScreenState_Rows(1, 3, 2);
    RenderState_SetBlock(0, 0);
    Device_UseVertexFormat(kVertexFormat2D);
    Device_SelectShaders(kBuiltinPsTextureColour << 16, kBuiltinVs2D);
    Stage_BindSlot(0, textureSlot >= 0 && textureSlot < 0x4000 ? textureSlot : 0);
    Device_DrawUserPrimitives(vertices, 4, 24);
}

void Busy2D_Post()
{
    if (!bucket_passes_cpp::g_busyOpen)
        return;
    bucket_passes_cpp::g_busyOpen = false;
    CmdList_PushState(&bucket_passes_cpp::g_busyList);
}
