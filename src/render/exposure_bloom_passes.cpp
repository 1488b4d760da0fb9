#include "render/exposure_bloom_passes.h"

#include "game/game_flags.h"
#include "platform/frame/frame_time.h"
#include "render/device/render_state_cache.h"
#include "render/device/render_target_set.h"
#include "render/light_constants.h"
#include "render/render_targets.h"
#include "render/screen_passes.h"
#include "render/texture_format.h"
#include "render/texture_table.h"

#include <cmath>
#include <cstring>

namespace exposure_bloom_passes_cpp
{

constexpr int kFilterPoint = 0;
constexpr int kFilterLinear = 1;
constexpr float kTiny = 1.0f / 65536.0f;
constexpr GameFlagId kFlagForceExposure = (20u << 24) | 42u;
constexpr GameFlagId kFlagForceExposureOff = (20u << 24) | 43u;

Vec4 Settings()
{
    Vec4 e = kExposureDefaults;
    float bloom[3];
    const StageRenderHooks& hooks = StageRenderJobs_Hooks();
    if (hooks.lightSettings == nullptr || !hooks.lightSettings(&e, bloom))
        e = kExposureDefaults;
    return e;
}

void ScreenStates()
{
    RenderState_SetDepthBlock(3);
    RenderState_SetBlendBlock(0);
    RenderState_SetCullMode(0);
    RenderState_SetBlock(0, 0);
}

void Step(std::int32_t source, int filter, std::int32_t target, std::int32_t program)
{
    if (source < 0 || target < 0)
        return;
    ScreenPass_Sample(source, filter);
    Device_BeginTexturedQuadPass(target, program, source);
}

// The measurement is taken only once the frame has settled: a sequence manager exists and does not
// block, and more than three frames have run.
bool MayMeasure()
{
    const StageRenderHooks& hooks = StageRenderJobs_Hooks();
    const int blocking = hooks.sequenceBlocking != nullptr ? hooks.sequenceBlocking() : -1;
    const StageRenderJobs* jobs = StageRenderJobs_Get();
    return blocking == 0 && jobs != nullptr && jobs->framesRun > 3;
}

} // namespace exposure_bloom_passes_cpp

ExposurePass::ExposurePass()
{
    const std::uint32_t sizes[4][2] = {{96, 60}, {48, 30}, {24, 15}, {8, 5}};
    for (int i = 0; i < 4; ++i)
        reduction[i] = StagePass_CreateTarget(sizes[i][0], sizes[i][1], kFormatCodeA16B16G16R16F);
    for (int i = 0; i < 4; ++i)
    {
        const std::int32_t slot = kTargetExposureResult + i;
        readback[i] = TextureSlot_Record(slot) != nullptr ? RenderSurface_CreateTargetLike(slot) : nullptr;
    }
}

ExposurePass::~ExposurePass()
{
    for (std::int32_t& slot : reduction)
        StagePass_ReleaseTarget(&slot);
    for (RenderSurface*& s : readback)
    {
        RenderSurface_Release(s);
        s = nullptr;
    }
}

void ExposurePass_Publish(ExposurePass* pass, Vec4 e, float m, bool forced, bool cut, std::int32_t ticks)
{
    if (forced)
    {
        m = pass->forcedValue;
        pass->smoothed = m;
    }
    if (!std::isfinite(m))
        m = pass->smoothed;
    if (cut || pass->smoothed < 0.0f)
        pass->smoothed = m;
    if (ticks > 0)
        pass->smoothed += (m - pass->smoothed) * 0.0625f;
    else
        pass->smoothed = m;
    float f = e.z;
    if (pass->smoothed > exposure_bloom_passes_cpp::kTiny)
        f = std::fmin(std::fmax(e.x / pass->smoothed, e.y), e.z);
    pass->published = {f, f != 0.0f ? 1.0f / f : 0.0f, 0.0f, 0.0f};
}

HRESULT ExposurePass::Draw(int)
{
    using namespace exposure_bloom_passes_cpp;
    const Vec4 e = Settings();
    bool forced = false;
    if (forcedFrames > 0)
    {
        --forcedFrames;
        forced = true;
    }
    if (e.y == e.z)
    {
        published = {e.z, e.z != 0.0f ? 1.0f / e.z : 0.0f, 0.0f, 0.0f};
        if (GameFlags_Test(kFlagForceExposure) && !GameFlags_Test(kFlagForceExposureOff))
        {
            forcedValue = 0.19f;
            forcedFrames = 3;
        }
        return S_OK;
    }
    ScreenStates();
    Step(kTargetHighRangeSmall, kFilterLinear, reduction[0], kProgramReduceFirst);
    Step(reduction[0], kFilterLinear, reduction[1], 0);
    Step(reduction[1], kFilterLinear, reduction[2], 0);
    Step(reduction[2], kFilterPoint, reduction[3], kProgramReduce8x5);
    result = kTargetExposureResult;
    Step(reduction[3], kFilterPoint, result, kProgramReduce1x1);
    ++chainsDrawn;

    const std::uint32_t next = (ring + 1) & 3;
    float m = 0.0f;
    if (MayMeasure() && readback[ring] != nullptr &&
        RenderTarget_CopyToSurface(result, &readback[ring]->wrapper) >= 0 && readback[next] != nullptr)
    {
        if (const void* bits = RenderSurface_Lock(readback[next]))
        {
            std::memcpy(&m, bits, sizeof m);
            RenderSurface_Unlock(readback[next]);
        }
    }
    const StageRenderHooks& hooks = StageRenderJobs_Hooks();
    const bool cut = hooks.cameraCut != nullptr && hooks.cameraCut();
    ExposurePass_Publish(this, e, m, forced, cut, FrameTime_Get().ticks);
    ScreenPass_BindStage(0, -1);
    ring = next;
    return S_OK;
}

Vec4 ExposurePass_Published()
{
    const auto* pass = StageRenderJobs_Pass<ExposurePass>(kPassExposure);
    return pass != nullptr ? pass->published : Vec4{1.0f, 1.0f, 1.0f, 1.0f};
}

BloomPass::BloomPass()
{
    const std::uint32_t sizes[4][2] = {{192, 120}, {96, 60}, {48, 30}, {24, 15}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k)
            levels[i][k] = StagePass_CreateTarget(sizes[i][0], sizes[i][1], kFormatCodeA16B16G16R16F);
    for (std::int32_t& slot : accumulation)
        slot = StagePass_CreateTarget(192, 120, kFormatCodeA8R8G8B8);
    bloom = StagePass_CreateTarget(384, 240, kFormatCodeA8R8G8B8);
}

BloomPass::~BloomPass()
{
    for (auto& level : levels)
        for (std::int32_t& slot : level)
            StagePass_ReleaseTarget(&slot);
    for (std::int32_t& slot : accumulation)
        StagePass_ReleaseTarget(&slot);
    StagePass_ReleaseTarget(&bloom);
}

void BloomPass_Settings(float* out)
{
    Vec4 exposure;
    float b[3] = {0.0f, 0.0f, 0.0f};
    const StageRenderHooks& hooks = StageRenderJobs_Hooks();
    if (hooks.lightSettings == nullptr || !hooks.lightSettings(&exposure, b))
        b[0] = b[1] = b[2] = 0.0f;
    if (!(b[1] > 0.0f))
    {
        b[0] = 0.1f;
        b[1] = 1.0f;
        b[2] = 1.0f;
    }
    out[0] = b[0];
    out[1] = b[1];
    out[2] = b[2];
}

HRESULT BloomPass::Draw(int)
{
    using namespace exposure_bloom_passes_cpp;
    float s[3];
    BloomPass_Settings(s);
    std::memcpy(lastSettings, s, sizeof s);
    const float a = s[0], sigma = s[1], c = s[2];
    ScreenStates();
    for (int i = 0; i < 4; ++i)
    {
        const std::int32_t levelA = levels[i][0];
        const std::int32_t levelB = levels[i][1];
        if (levelA < 0 || levelB < 0)
            return S_OK;
        if (i == 0)
        {
            ScreenPass_Sample(kTargetHighRangeSmall, kFilterPoint);
            ScreenPass_Sample(kTargetQuarterParticles, kFilterLinear);
            ScreenPass_BindStage(1, kTargetQuarterParticles);
            const Vec4 threshold = {a, a, a, a};
            ShaderConstant_UploadPixel(192, &threshold, 1);
            Device_BeginTexturedQuadPass(levelA, kProgramBrightPass, kTargetHighRangeSmall);
            ScreenPass_BindStage(1, -1);
        }
        else
        {
            Step(levels[i - 1][0], kFilterLinear, levelA, 0);
        }
        float w = 0.0f, h = 0.0f;
        TextureSlot_Size(levelA, &w, &h);
        ScreenPass_Blur(levelB, {w > 0.0f ? 1.0f / w : 0.0f, 0.0f, 0.0f, 0.0f}, levelA, sigma, kProgramBlur);
        TextureSlot_Size(levelB, &w, &h);
        ScreenPass_Blur(levelA, {0.0f, h > 0.0f ? 1.0f / h : 0.0f, 0.0f, 0.0f}, levelB, sigma, kProgramBlur);
        // Sum the level into the accumulation pair, alternating so the total ends in target 0.
        const std::int32_t into = i == 0 ? accumulation[1] : accumulation[(i - 1) & 1];
        ScreenPass_Sample(levelA, kFilterLinear);
        if (i == 0)
        {
            ScreenPass_BindStage(1, -1);
            const Vec4 weight = {c, 0.0f, 0.0f, 0.0f};
            ShaderConstant_UploadPixel(192, &weight, 1);
        }
        else
        {
            const std::int32_t other = accumulation[i & 1];
            ScreenPass_Sample(other, kFilterPoint);
            ScreenPass_BindStage(1, other);
            const Vec4 weight = {c, 1.0f, 0.0f, 0.0f};
            ShaderConstant_UploadPixel(192, &weight, 1);
        }
        if (into >= 0)
            Device_BeginTexturedQuadPass(into, kProgramBloomAdd, levelA);
    }
    if (accumulation[0] >= 0 && bloom >= 0)
    {
        ScreenPass_Sample(accumulation[0], kFilterLinear);
        Device_BeginTexturedQuadPass(bloom, kProgramBloomFinal, accumulation[0]);
    }
    ScreenPass_BindStage(1, -1);
    return S_OK;
}
