// The render passes of the scene buckets: the two shadow maps, the opaque pre-pass and scene, the
// render texture, the screen-space lighting of the opaque scene into the high-range image, the
// translucent, refractive and additive geometry, the reduced depth images of the particles, the
// velocity image and the late particles. Each bucket's begin prepares the target, clears, samplers
// and constants its entries need; its end resolves what they drew and restores what the next bucket
// expects (colour writes and depth bias after the shadow maps, stage 9 after the refraction, the
// render-texture bit after the render-texture buckets).
//
//   ScenePassHooks hooks;
//   hooks.shadowTexture = &StageEnvironment_ShadowTexture;    // the stage renderer's, when it exists
//   ScenePasses_Install(hooks);                              // after RenderPasses_Install
//   ... every frame the draw-bucket submission calls the begins and ends in table order ...
//
// A service a pass uses that does not exist (stage environment, sea surface, light manager, refraction
// users) has a null hook: the pass skips that step.
// Thread contract: install on the main thread before the first frame; the passes run on the main
// thread inside the phase-38 submission.
#pragma once

#include "core/vec4.h"

#include <cstdint>

struct ViewRecord;

struct ScenePassHooks
{
    // The stage environment's shadow texture (stage 12) and second texture (stage 11); -1 when none.
    std::int32_t (*shadowTexture)() = nullptr;
    std::int32_t (*secondTexture)() = nullptr;
    // The stage environment's per-frame texture binding and its end-of-pre-pass step.
    void (*environmentBindFrame)() = nullptr;
    void (*environmentEndPrePass)() = nullptr;
    // The pre-shadow step of every object in the stage renderer's shadow-texture list.
    void (*preShadow)() = nullptr;
    // The sea surface's pre-pass, when it exists, is set up for the area and has content.
    void (*seaPrePass)() = nullptr;
    // The refraction users in their order (each draws only when it exists).
    void (*refractionUsers)() = nullptr;
    // End of "additive": the stage render jobs' task and the AI event pool's screen pass.
    void (*additiveEnd)() = nullptr;
    void (*aiEventScreenPass)() = nullptr;
    // "velocity": the stage render jobs' velocity step and their end-of-velocity task.
    void (*velocityBegin)() = nullptr;
    void (*velocityEnd)() = nullptr;
    // Binds a depth texture for the particle shaders.
    void (*particleDepth)(std::int32_t texture) = nullptr;
    // The main directional light's world direction; false without a light manager.
    bool (*mainLightDirection)(Vec4* direction) = nullptr;
    // The screen-pass vertex shader chosen by the frame renderer (-1: none) and the lighting pixel shader.
    std::int32_t (*lightingVertexShader)() = nullptr;
    std::int32_t (*lightingPixelShader)() = nullptr;
};

// The render texture "render_texture_512x512" (the first of the target pool).
inline constexpr std::int32_t kTargetRenderTexture = 87;
// Bit 3 of the flag word the model draw code reads: a render-texture pass is drawing.
inline constexpr std::uint32_t kModelDrawRenderTexture = 1u << 3;

// Installs the scene buckets' begins and ends (the composite, "2d" and "display" stay as they are).
void ScenePasses_Install(const ScenePassHooks& hooks);
const ScenePassHooks& ScenePasses_Hooks();

// Unbinds sampler stages 0-7 that hold a texture; all 16 stages to anisotropy 1 and LOD bias 0.
void Samplers_ResetForScreen();
// Unbinds stages 0-7; anisotropy 2 on stages 0-5 (6-15 keep theirs); LOD bias 0 on 0-5, 0.5 on 6 and 7.
void Samplers_SetForScene();

// The flag word the model draw code reads (bit 3: a render-texture pass).
std::uint32_t ModelDraw_Flags();
// Sets and clears bits of that word (the material binding keeps bit 1 in step with its material).
void ModelDraw_SetFlags(std::uint32_t set, std::uint32_t clear);
// The render-texture scale of the main view (pixel constant 66 of the render-texture passes is 1/s).
void ScenePasses_SetRenderTextureScale(float scale);

// The begin and end operations of the scene buckets, in table order.
void ShadowMap0_Begin(std::uint8_t modeByte);
void ShadowMap0_End();
void ShadowMap1_Begin(std::uint8_t modeByte);
void ShadowMap1_End();
void PreOpaque_Begin(std::uint8_t modeByte);
void PrePunchthrough_Begin(std::uint8_t modeByte);
void PrePunchthrough_End();
void Opaque_Begin(std::uint8_t modeByte);
void Punchthrough_Begin(std::uint8_t modeByte);
void SceneBucket_ResetSamplersEnd();
void RenderTextureOpaque_Begin(std::uint8_t modeByte);
void RenderTextureOpaque_End();
void RenderTextureBlend_Begin(std::uint8_t modeByte);
void RenderTextureBlend_End();
void RenderTextureAdditive_Begin(std::uint8_t modeByte);
void RenderTextureAdditive_End();
void RenderTextureDraw_Begin(std::uint8_t modeByte);
// The end of "render_texture_draw": the screen-space lighting pass.
void ScreenLighting_Pass();
// The lighting pass's pixel constants 192-196 of a view: the three rows of the inverse projection,
// the depth range (near, far, far - near, 1 / (far - near)) and the light direction in view space,
// negated ((0, 0, -1) without a light); and its vertex constant 224 (1.7777778 / y, 1 / y, -1, 0).
void ScreenLighting_Constants(const ViewRecord* view, bool (*lightDirection)(Vec4*), Vec4* out);
Vec4 ScreenLighting_VertexConstant(const ViewRecord* view);
void Blend_Begin(std::uint8_t modeByte);
void Refraction_Begin(std::uint8_t modeByte);
void Refraction_End();
void Additive_Begin(std::uint8_t modeByte);
void Additive_End();
void ParticleBlend_Begin(std::uint8_t modeByte);
void ParticleBlend_End();
void Velocity_Begin(std::uint8_t modeByte);
void Velocity_End();
void ParticleAlways_Begin(std::uint8_t modeByte);
void ParticleAlways_End();
void ParticleAfterDepth_Begin(std::uint8_t modeByte);
void ParticleAfterDepth_End();
void TwoDEffect_Begin(std::uint8_t modeByte);
void TwoDEffect_End();
