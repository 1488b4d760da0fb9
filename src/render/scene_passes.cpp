#include "render/scene_passes.h"

#include "core/mat44.h"
#include "platform/draw/draw_bucket_table.h"
#include "platform/draw/draw_buckets.h"
#include "platform/draw/view_records.h"
#include "render/bucket_passes.h"
#include "render/builtin_shaders.h"
#include "render/device/render_state_cache.h"
#include "render/device/render_target_set.h"
#include "render/device/shader_constants.h"
#include "render/light_constants.h"
#include "render/render_targets.h"
#include "render/screen_passes.h"
#include "render/sprite_queue.h"
#include "render/stage_render_jobs.h"
#include "render/target_passes.h"
#include "render/texture_table.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"

#include <bit>
#include <cfloat>

namespace scene_passes_cpp
{

ScenePassHooks g_hooks;
std::uint32_t g_modelDrawFlags = 0;
float g_renderTextureScale = 1.0f;

constexpr std::uint32_t kClearTarget = 1;
constexpr std::uint32_t kClearDepth = 2;
constexpr std::uint32_t kClearStencil = 4;
constexpr int kPresetPoint = 0;
constexpr int kPresetLinear = 1;
// 1.5258791e-5: the smallest step of a 16-bit depth buffer, as the shadow and velocity passes use it.
constexpr std::uint32_t kDepthStepBits = 0x37800001u;
constexpr std::uint32_t kNegativeDepthStepBits = 0xB7800001u;

bool DepthStencilBound()
{
    return TargetBinding_State().depthStencilId != 0;
}

// Clears the bound target, with depth and stencil too when a depth-stencil surface is bound.
void ClearTargetAndDepth(std::uint32_t colour)
{
    Device_Clear(colour, DepthStencilBound() ? kClearTarget | kClearDepth | kClearStencil : kClearTarget);
}

bool BucketEmpty(int bucket)
{
    const DrawBucketState* state = DrawBucket_State(bucket);
    return state == nullptr || state->count.load(std::memory_order_acquire) <= 0;
}

void UnbindStage(std::uint32_t stage)
{
    if (PixelStageBoundId[stage] != 0)
        Stage_BindSlot(stage, 0);
}

// Binds a texture of the stage environment to a stage with a filter preset and an address row.
void BindEnvironmentTexture(std::int32_t (*texture)(), std::uint32_t stage, std::int32_t addressRow)
{
    if (texture == nullptr)
        return;
    const std::int32_t slot = texture();
    if (slot < 0 || TextureSlot_Record(slot) == nullptr)
        return;
    TextureSlot_SetFilterPreset(kPresetLinear, slot);
    TextureSlot_SetAddressModes(slot, addressRow, addressRow, -1);
    Stage_BindSlot(stage, slot);
}

void BindShadowTexture()
{
    BindEnvironmentTexture(g_hooks.shadowTexture, 12, 1);
}

void BindBothEnvironmentTextures()
{
    BindEnvironmentTexture(g_hooks.secondTexture, 11, 0);
    BindShadowTexture();
}

void SetAnisotropy(std::uint32_t stage, std::uint32_t level)
{
    StageAnisotropyLevel[stage] = level;
    SamplerShadow& shadow = SamplerShadow_Get(stage);
    if (shadow.maxAnisotropy != level)
    {
        shadow.maxAnisotropy = static_cast<std::uint8_t>(level);
        SamplerState_Set(D3DSAMP_MAXANISOTROPY, stage, level);
    }
}

void UnbindScreenStages()
{
    for (std::uint32_t stage = 0; stage < 8; ++stage)
        UnbindStage(stage);
}

void ShadowMapBegin(std::int32_t target)
{
    Device_SetRenderTarget(target, 0);
    if (DepthStencilBound())
        Device_Clear(0, kClearDepth);
    RenderState_SetDepthBias(1.2f, std::bit_cast<float>(kDepthStepBits));
    RenderState_Set(D3DRS_COLORWRITEENABLE, 0);
}

// Restores what every later bucket expects, whether the shadow map drew anything or not.
void ShadowMapEnd(std::int32_t depthTexture)
{
    RenderTarget_Resolve(depthTexture);
    RenderState_SetDepthBias(0.0f, 0.0f);
    RenderState_Set(D3DRS_COLORWRITEENABLE, 15);
}

void RenderTextureBegin(int bucket)
{
    Device_SetRenderTarget(kTargetRenderTexture, 0);
    g_modelDrawFlags |= kModelDrawRenderTexture;
    (void)bucket;
}

void RenderTextureEnd(int bucket)
{
    if (BucketEmpty(bucket))
        return;
    g_modelDrawFlags &= ~kModelDrawRenderTexture;
    BindBothEnvironmentTextures();
}

void PixelConstant(std::uint32_t reg, Vec4 value)
{
    ShaderConstant_UploadPixel(reg, &value, 1);
}

} // namespace scene_passes_cpp

void ScenePasses_Install(const ScenePassHooks& hooks)
{
    scene_passes_cpp::g_hooks = hooks;
    DrawBuckets_SetPasses(0, &ShadowMap0_Begin, &ShadowMap0_End);
    DrawBuckets_SetPasses(1, &ShadowMap1_Begin, &ShadowMap1_End);
    DrawBuckets_SetPasses(2, &PreOpaque_Begin, nullptr);
    DrawBuckets_SetPasses(3, &PrePunchthrough_Begin, &PrePunchthrough_End);
    DrawBuckets_SetPasses(4, &Opaque_Begin, &SceneBucket_ResetSamplersEnd);
    DrawBuckets_SetPasses(5, &Punchthrough_Begin, &SceneBucket_ResetSamplersEnd);
    DrawBuckets_SetPasses(6, &RenderTextureOpaque_Begin, &RenderTextureOpaque_End);
    DrawBuckets_SetPasses(7, &RenderTextureBlend_Begin, &RenderTextureBlend_End);
    DrawBuckets_SetPasses(8, &RenderTextureAdditive_Begin, &RenderTextureAdditive_End);
    DrawBuckets_SetPasses(9, &RenderTextureDraw_Begin, &ScreenLighting_Pass);
    DrawBuckets_SetPasses(10, &Blend_Begin, nullptr);
    DrawBuckets_SetPasses(11, &Refraction_Begin, &Refraction_End);
    DrawBuckets_SetPasses(12, &Additive_Begin, &Additive_End);
    DrawBuckets_SetPasses(kBucketParticleBlend, &ParticleBlend_Begin, &ParticleBlend_End);
    DrawBuckets_SetPasses(15, &Velocity_Begin, &Velocity_End);
    DrawBuckets_SetPasses(kBucketParticleAlways, &ParticleAlways_Begin, &ParticleAlways_End);
    DrawBuckets_SetPasses(17, &ParticleAfterDepth_Begin, &ParticleAfterDepth_End);
    DrawBuckets_SetPasses(kBucket2dEffect, &TwoDEffect_Begin, &TwoDEffect_End);
    DrawBuckets_SetPasses(19, nullptr, nullptr);
}

const ScenePassHooks& ScenePasses_Hooks()
{
    return scene_passes_cpp::g_hooks;
}

std::uint32_t ModelDraw_Flags()
{
    return scene_passes_cpp::g_modelDrawFlags;
}

void ModelDraw_SetFlags(std::uint32_t set, std::uint32_t clear)
{
    scene_passes_cpp::g_modelDrawFlags = (scene_passes_cpp::g_modelDrawFlags & ~clear) | set;
}

void ScenePasses_SetRenderTextureScale(float scale)
{
    scene_passes_cpp::g_renderTextureScale = scale;
}

void Samplers_ResetForScreen()
{
    scene_passes_cpp::UnbindScreenStages();
    for (std::uint32_t stage = 0; stage < kSamplerStages; ++stage)
    {
        scene_passes_cpp::SetAnisotropy(stage, 1);
        Sampler_SetLodBias(stage, 0.0f);
    }
}

void Samplers_SetForScene()
{
    scene_passes_cpp::UnbindScreenStages();
    for (std::uint32_t stage = 0; stage < 6; ++stage)
    {
        scene_passes_cpp::SetAnisotropy(stage, 2);
        Sampler_SetLodBias(stage, 0.0f);
    }
    Sampler_SetLodBias(6, 0.5f);
    Sampler_SetLodBias(7, 0.5f);
}

// ---- shadow maps ----

void ShadowMap0_Begin(std::uint8_t)
{
    using scene_passes_cpp::g_hooks;
    if (g_hooks.preShadow != nullptr)
        g_hooks.preShadow();
    scene_passes_cpp::BindShadowTexture();
    scene_passes_cpp::ShadowMapBegin(kTargetShadowColour0);
}

void ShadowMap0_End()
{
    scene_passes_cpp::ShadowMapEnd(kTargetShadowDepth0);
}

void ShadowMap1_Begin(std::uint8_t)
{
    scene_passes_cpp::ShadowMapBegin(kTargetShadowColour1);
}

void ShadowMap1_End()
{
    scene_passes_cpp::ShadowMapEnd(kTargetShadowDepth1);
}

// ---- the opaque scene ----

void PreOpaque_Begin(std::uint8_t)
{
    if (scene_passes_cpp::g_hooks.seaPrePass != nullptr)
        scene_passes_cpp::g_hooks.seaPrePass();
    Device_SetRenderTarget(kTargetPrePass, 0);
    scene_passes_cpp::ClearTargetAndDepth(0x40000000u);
    Samplers_ResetForScreen();
}

void PrePunchthrough_Begin(std::uint8_t)
{
    Device_SetRenderTarget(kTargetPrePass, 0);
    scene_passes_cpp::BindShadowTexture();
    Samplers_SetForScene();
}

void PrePunchthrough_End()
{
    Samplers_ResetForScreen();
    if (scene_passes_cpp::g_hooks.environmentEndPrePass != nullptr)
        scene_passes_cpp::g_hooks.environmentEndPrePass();
}

void Opaque_Begin(std::uint8_t)
{
    using scene_passes_cpp::g_hooks;
    if (g_hooks.seaPrePass != nullptr)
        g_hooks.seaPrePass();
    Device_SetRenderTarget(kTargetOpaque, 0);
    RenderState_SetBlendBlock(0);
    if (g_hooks.environmentBindFrame != nullptr)
        g_hooks.environmentBindFrame();
    Samplers_SetForScene();
}

void Punchthrough_Begin(std::uint8_t)
{
    Device_SetRenderTarget(kTargetOpaque, 0);
    RenderState_SetBlendBlock(0);
    scene_passes_cpp::BindShadowTexture();
    Samplers_SetForScene();
}

void SceneBucket_ResetSamplersEnd()
{
    Samplers_ResetForScreen();
}

// ---- the render texture ----

void RenderTextureOpaque_Begin(std::uint8_t)
{
    // A frame without render-texture content leaves the render texture alone.
    if (scene_passes_cpp::BucketEmpty(6) && scene_passes_cpp::BucketEmpty(7) && scene_passes_cpp::BucketEmpty(8))
        return;
    scene_passes_cpp::RenderTextureBegin(6);
    scene_passes_cpp::ClearTargetAndDepth(0);
    const float s = scene_passes_cpp::g_renderTextureScale != 0.0f ? scene_passes_cpp::g_renderTextureScale : 1.0f;
    Constants_SetPixel66({1.0f / s, 1.0f / s, 1.0f / s, 1.0f / s});
    for (std::uint32_t stage : {10u, 13u, 14u, 15u})
        scene_passes_cpp::UnbindStage(stage);
}

void RenderTextureOpaque_End()
{
    scene_passes_cpp::RenderTextureEnd(6);
}

void RenderTextureBlend_Begin(std::uint8_t)
{
    if (!scene_passes_cpp::BucketEmpty(7))
        scene_passes_cpp::RenderTextureBegin(7);
}

void RenderTextureBlend_End()
{
    scene_passes_cpp::RenderTextureEnd(7);
}

void RenderTextureAdditive_Begin(std::uint8_t)
{
    if (!scene_passes_cpp::BucketEmpty(8))
        scene_passes_cpp::RenderTextureBegin(8);
}

void RenderTextureAdditive_End()
{
    scene_passes_cpp::RenderTextureEnd(8);
    if (scene_passes_cpp::g_hooks.environmentBindFrame != nullptr)
        scene_passes_cpp::g_hooks.environmentBindFrame();
}

void RenderTextureDraw_Begin(std::uint8_t)
{
    Device_SetRenderTarget(kTargetOpaque, 0);
    if (scene_passes_cpp::BucketEmpty(9))
        return;
    RenderState_SetDepthBlock(3);
    Stage_BindSlot(11, kTargetSceneDepth);
    scene_passes_cpp::BindShadowTexture();
}

void ScreenLighting_Pass()
{
    using scene_passes_cpp::g_hooks;
    if (!scene_passes_cpp::BucketEmpty(9))
        scene_passes_cpp::BindBothEnvironmentTextures();
    if (TargetBinding_State().cachedId != kTargetOpaque)
        Device_CopyTargetToTexture(kTargetOpaque);
    Device_SetRenderTarget(kTargetHighRange, 0);
    RenderState_SetBlendBlock(0);
    RenderState_SetBlock(0, 1);
    RenderState_SetDepthBlock(3);
    RenderState_SetCullMode(0);
    if (TextureSlot_Record(kTargetOpaque) != nullptr)
    {
        TextureSlot_SetFilterPreset(scene_passes_cpp::kPresetLinear, kTargetOpaque);
        TextureSlot_SetAddressModes(kTargetOpaque, 0, 0, -1);
    }
    Stage_BindSlot(0, kTargetOpaque);
    if (TextureSlot_Record(kTargetSceneDepth) != nullptr)
        TextureSlot_SetFilterPreset(scene_passes_cpp::kPresetPoint, kTargetSceneDepth);
    Stage_BindSlot(1, kTargetSceneDepth);

    RenderFrame_SetView(0);
    Vec4 constants[5];
    ScreenLighting_Constants(View_Record(0), g_hooks.mainLightDirection, constants);
    ShaderConstant_UploadPixel(192, constants, 5);
    Vec4 vertex = ScreenLighting_VertexConstant(View_Record(0));
    ShaderConstant_UploadVertex(224, &vertex, 1);

    const std::int32_t vs =
        g_hooks.lightingVertexShader != nullptr ? g_hooks.lightingVertexShader() : kBuiltinVsScreenTriangle;
    const std::int32_t ps =
        g_hooks.lightingPixelShader != nullptr ? g_hooks.lightingPixelShader() : kBuiltinPsCopy << 16;
    if (vs != -1)
    {
        Device_SelectShaders(ps, vs);
        RenderFrame_DrawScreenTriangle(0.0f);
    }
}

void ScreenLighting_Constants(const ViewRecord* view, bool (*lightDirection)(Vec4*), Vec4* out)
{
    Mat44 inverse;
    Mat44_SetIdentity(&inverse);
    float nearZ = kViewDefaultNear;
    float farZ = kViewDefaultFar;
    if (view != nullptr)
    {
        Mat44_Inverse(&inverse, &view->projection);
        nearZ = view->nearZ;
        farZ = view->farZ;
    }
    out[0] = inverse.r[0];
    out[1] = inverse.r[1];
    out[2] = inverse.r[2];
    const float range = farZ - nearZ;
    out[3] = {nearZ, farZ, range, range != 0.0f ? 1.0f / range : 0.0f};
    Vec4 direction{0.0f, 0.0f, 0.0f, 0.0f};
    if (lightDirection != nullptr && view != nullptr && lightDirection(&direction))
    {
        const Mat44& m = view->view;
        const float x = direction.x * m.r[0].x + direction.y * m.r[1].x + direction.z * m.r[2].x;
        const float y = direction.x * m.r[0].y + direction.y * m.r[1].y + direction.z * m.r[2].y;
        const float z = direction.x * m.r[0].z + direction.y * m.r[1].z + direction.z * m.r[2].z;
        out[4] = {-x, -y, -z, 0.0f};
    }
    else
    {
        out[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    }
}

Vec4 ScreenLighting_VertexConstant(const ViewRecord* view)
{
    const float y = view != nullptr && view->projection.r[1].y != 0.0f ? view->projection.r[1].y : 1.0f;
    return {1.7777778f / y, 1.0f / y, -1.0f, 0.0f};
}

// ---- translucent, refractive and additive geometry ----

void Blend_Begin(std::uint8_t)
{
    Device_SetRenderTarget(kTargetHighRange, 0);
    RenderState_SetBlendBlock(1);
}

void Refraction_Begin(std::uint8_t)
{
    if (TextureSlot_Record(kTargetOpaque) != nullptr)
    {
        TextureSlot_SetFilterPreset(scene_passes_cpp::kPresetLinear, kTargetOpaque);
        TextureSlot_SetAddressModes(kTargetOpaque, 0, 0, -1);
    }
    Stage_BindSlot(9, kTargetOpaque);
    Device_SetRenderTarget(kTargetHighRange, 0);
    if (scene_passes_cpp::g_hooks.refractionUsers != nullptr)
        scene_passes_cpp::g_hooks.refractionUsers();
}

void Refraction_End()
{
    scene_passes_cpp::UnbindStage(9);
}

void Additive_Begin(std::uint8_t)
{
    Device_SetRenderTarget(kTargetHighRange, 0);
    RenderState_SetBlendBlock(2);
}

void Additive_End()
{
    using scene_passes_cpp::g_hooks;
    if (g_hooks.additiveEnd != nullptr)
        g_hooks.additiveEnd();
    Device_SetRenderTarget(kTargetHighRange, 0);
    if (g_hooks.aiEventScreenPass != nullptr)
        g_hooks.aiEventScreenPass();
}

// ---- particles and velocity ----

void ParticleBlend_Begin(std::uint8_t modeByte)
{
    // The stage render jobs' exposure task and its pixel constant 66.
    if (StageRenderJobs_Exists())
        StageBuckets_ParticleBlendBegin(modeByte);
    else
        Constants_SetPixel66({1.0f, 1.0f, 1.0f, 1.0f});
    // The reduced depth images: quarter into 85, eighth into 86.
    Device_SetRenderTarget(kTargetQuarterParticles, 0);
    RenderTarget_Set(0, kTargetSceneDepth);
    RenderTarget_Resolve(kTargetQuarterDepth);
    Device_SetRenderTarget(kTargetVelocity, 0);
    RenderTarget_Set(9, kTargetQuarterDepth);
    RenderTarget_Resolve(kTargetEighthDepth);
    Device_SetRenderTarget(kTargetQuarterParticles, 0);
    RenderTarget_Set(0, kTargetQuarterDepth);
    Device_Clear(0xFF000000u, scene_passes_cpp::kClearTarget);
    RenderState_SetBlendBlock(9);
    if (scene_passes_cpp::g_hooks.particleDepth != nullptr)
        scene_passes_cpp::g_hooks.particleDepth(kTargetQuarterDepth);
}

void ParticleBlend_End()
{
    scene_passes_cpp::BindBothEnvironmentTextures();
}

void Velocity_Begin(std::uint8_t)
{
    Device_SetRenderTarget(kTargetVelocity, 0);
    if (scene_passes_cpp::g_hooks.velocityBegin != nullptr)
        scene_passes_cpp::g_hooks.velocityBegin();
    RenderState_SetDepthBias(-1.0f, std::bit_cast<float>(scene_passes_cpp::kNegativeDepthStepBits));
}

void Velocity_End()
{
    RenderState_SetDepthBias(0.0f, 0.0f);
    if (scene_passes_cpp::g_hooks.velocityEnd != nullptr)
        scene_passes_cpp::g_hooks.velocityEnd();
}

void ParticleAlways_Begin(std::uint8_t)
{
    Device_SetRenderTarget(kTargetMainColour, 0);
    if (scene_passes_cpp::g_hooks.particleDepth != nullptr)
        scene_passes_cpp::g_hooks.particleDepth(kTargetSceneDepth);
}

void ParticleAlways_End()
{
    scene_passes_cpp::BindBothEnvironmentTextures();
    if (StageRenderJobs_Exists())
        StageBuckets_ParticleAlwaysEnd();
}

void ParticleAfterDepth_Begin(std::uint8_t)
{
    if (scene_passes_cpp::g_hooks.particleDepth != nullptr)
        scene_passes_cpp::g_hooks.particleDepth(kTargetSceneDepth);
}

void ParticleAfterDepth_End()
{
    scene_passes_cpp::BindBothEnvironmentTextures();
}

void TwoDEffect_Begin(std::uint8_t modeByte)
{
    if (StageRenderJobs_Exists())
        StageBuckets_TwoDEffectBegin(modeByte);
    Device_SetRenderTarget(kTargetMainColour, 0);
    Device_Set2DProjection(1152.0f, 720.0f);
}

void TwoDEffect_End()
{
    Device_Set2DProjection(FLT_MAX, FLT_MAX);
    if (StageRenderJobs_Exists())
        StageBuckets_TwoDEffectEnd();
}
