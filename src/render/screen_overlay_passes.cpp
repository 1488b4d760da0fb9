#include "render/screen_overlay_passes.h"

#include "render/builtin_shaders.h"
#include "render/device/render_state_cache.h"
#include "render/device/render_target_set.h"
#include "render/device/shader_constants.h"
#include "render/light_constants.h"
#include "render/render_targets.h"
#include "render/screen_passes.h"
#include "render/texture_table.h"
#include "render/user_draw.h"

#include <algorithm>

namespace screen_overlay_passes_cpp
{

constexpr int kFilterPoint = 0;
constexpr int kFilterLinear = 1;

float HalfPixel(float size)
{
    return size >= 256.0f ? 0.5f / size : 1.0f / 512.0f;
}

// Blend rows by blend mode; -1 where the mode sets up nothing.
int BlendRowOfMode(std::uint32_t mode)
{
    switch (mode)
    {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 3;
    case 5:
        return 5;
    default:
        return -1;
    }
}

} // namespace screen_overlay_passes_cpp

// ---- ScreenBlendPass ----

HRESULT ScreenBlendPass::Draw(int)
{
    if (enable == 0)
        return S_OK;
    StagePass_CopySceneTo64();
    RenderState_SetBlendBlock(0);
    RenderState_SetBlock(0, 0);
    RenderState_SetDepthBlock(3);
    RenderState_SetCullMode(0);
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (!(amount == amount))
        amount = 0.0f;
    const Vec4 c = {amount, 0.0f, 0.0f, 0.0f};
    ShaderConstant_UploadPixel(192, &c, 1);
    ScreenPass_BindStage(1, kTargetSceneDepth);
    ScreenPass_Sample(kTargetFinal, screen_overlay_passes_cpp::kFilterPoint);
    Device_BeginTexturedQuadPass(kTargetMainColour, kProgramScreenBlend, kTargetFinal);
    StagePass_RestoreTarget67();
    return S_OK;
}

// ---- NoiseOverlayPass ----

void NoiseOverlayPass::Update()
{
    random[0] = StagePass_Random();
    random[1] = StagePass_Random();
}

void NoiseOverlay_BuildQuad(const NoiseOverlayPass* pass, OverlayVertex* out)
{
    const RenderTargetSizes& sizes = RenderTargets_Sizes();
    const float w = static_cast<float>(sizes.width != 0 ? sizes.width : 1152);
    const float renderHeight = w * 9.0f / 16.0f;
    const float s = w / 1152.0f;
    const float r = renderHeight / 720.0f;
    const Vec4& viewport = ScreenMetrics().viewport;
    const float vw = viewport.x, vh = viewport.y;
    float w0 = 0.0f, h0 = 0.0f;
    TextureSlot_Size(0, &w0, &h0);
    if (w0 <= 0.0f || h0 <= 0.0f)
    {
        w0 = vw;
        h0 = vh;
    }
    const float r1 = 120.0f * s + vw * 0.5f;
    const float r2 = s * w - vw * 0.5f;
    const float corners[4][2] = {{-r1, -r1}, {-r1, r1}, {r2, r1}, {r2, -r1}};
    const float hx = screen_overlay_passes_cpp::HalfPixel(vw);
    const float hy = screen_overlay_passes_cpp::HalfPixel(vh);
    const float halfU = vw > 0.0f ? 0.5f / vw : 0.0f;
    const float halfV = vh > 0.0f ? 0.5f / vh : 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        OverlayVertex& v = out[i];
        v.x = vw * 0.5f + corners[i][0];
        v.y = vh * 0.5f + corners[i][1];
        v.z = 0.0f;
        v.colour = pass->colour;
        const float u = v.x / (w0 * s) + halfU;
        const float t = v.y / (h0 * r) + halfV;
        v.uv[0][0] = v.uv[1][0] = u;
        v.uv[0][1] = v.uv[1][1] = t;
        v.uv[2][0] = static_cast<float>(pass->random[0] & 0xFF) / 256.0f + v.x / 256.0f + hx;
        v.uv[2][1] = static_cast<float>(pass->random[1] & 0xFF) / 256.0f + v.y / 256.0f + hy;
        v.uv[3][0] = v.uv[3][1] = 0.0f;
    }
}

namespace screen_overlay_passes_cpp
{
void NoiseOverlayDraw(NoiseOverlayPass* pass)
{
    if ((pass->colour >> 24) == 0)
        return;
    Device_SetRenderTarget(kTargetMainColour, 0);
    RenderState_SetCullMode(2);
    RenderState_SetBlock(0, 0);
    // The shader set-up: the stage environment's noise on stage 2, the intensity, the programs.
    const StageRenderHooks& hooks = StageRenderJobs_Hooks();
    const std::int32_t noise = hooks.noiseTexture != nullptr ? hooks.noiseTexture() : -1;
    if (noise >= 0)
    {
        ScreenPass_Sample(noise, kFilterPoint);
        TextureSlot_SetAddressModes(noise, 1, 1, 1);
    }
    ScreenPass_BindStage(2, noise);
    const Vec4 c = {pass->intensity, 0.0f, 0.0f, 0.0f};
    ShaderConstant_UploadVertex(224, &c, 1);
    const int row = BlendRowOfMode(pass->blendMode);
    if (row >= 0)
    {
        ScreenPass_UseProgram(pass->blendMode == 3 ? kProgramNoiseMultiply : kProgramNoiseOverlay,
                              kVertexFormatColourUv4, kBuiltinVsScreenColourUv2);
        RenderState_SetBlendBlock(row);
    }
    ScreenPass_BindStage(0, -1);
    ScreenPass_BindStage(1, -1);
    OverlayVertex quad[4];
    NoiseOverlay_BuildQuad(pass, quad);
    RenderState_SetDepthBlock(3);
    Device_DrawUserPrimitives(quad, 4, sizeof(OverlayVertex));
    ++pass->drawnQuads;
}
} // namespace screen_overlay_passes_cpp

HRESULT NoiseOverlayPass::Draw(int)
{
    if (enable != 0)
    {
        screen_overlay_passes_cpp::NoiseOverlayDraw(this);
        enable = 0;
    }
    StagePass_RestoreTarget67();
    return S_OK;
}

// ---- ScrollOverlayPass ----

void ScrollOverlay_Enable(ScrollOverlayPass* pass, const ScrollOverlayParams& params)
{
    pass->params = params;
    pass->enable |= 0x80000000u;
}

void ScrollOverlay_Disable(ScrollOverlayPass* pass)
{
    pass->enable &= ~0x80000000u;
}

void ScrollOverlayPass::Update()
{
    scroll[1] -= params.velocity[1] * 0.01f;
    scroll[0] -= params.velocity[0] * 0.01f;
    jitter[0] = static_cast<float>(StagePass_Random() & 0xFFFF) / 65535.0f;
    jitter[1] = static_cast<float>(StagePass_Random() & 0xFFFF) / 65535.0f;
}

void ScrollOverlay_BuildQuad(const ScrollOverlayPass* pass, OverlayVertex* out)
{
    float w0 = 0.0f, h0 = 0.0f;
    TextureSlot_Size(kTargetFinal, &w0, &h0);
    const Vec4& viewport = ScreenMetrics().viewport;
    const float hu = viewport.x > 0.0f ? 0.5f / viewport.x : 0.0f;
    const float hv = viewport.y > 0.0f ? 0.5f / viewport.y : 0.0f;
    float t1w = 0.0f, t1h = 0.0f;
    const std::int32_t t1 = pass->params.textures[0] < 0 ? 0 : pass->params.textures[0];
    TextureSlot_Size(t1, &t1w, &t1h);
    const float repeat = t1w > 0.0f ? viewport.x / t1w : 0.0f;
    const float repeatV = t1w > 0.0f ? viewport.y / t1w : 0.0f;
    // Each set from its first corner (a) to the opposite one (b).
    const float a[4][2] = {{pass->offset + hu, hv},
                           {pass->jitter[0] + hu, pass->jitter[1] + hv},
                           {hu, pass->scroll[0] + hv},
                           {hu, pass->scroll[1] + hv}};
    const float b[4][2] = {{a[0][0] + 1.0f, a[0][1] + 1.0f},
                           {a[1][0] + 1.0f + repeat, a[1][1] + 1.0f + repeatV},
                           {hu + 1.0f, a[2][1] + 0.7f},
                           {hu + 1.0f, a[3][1] + 0.7f}};
    const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, h0}, {w0, h0}, {w0, 0.0f}};
    for (int i = 0; i < 4; ++i)
    {
        OverlayVertex& v = out[i];
        v.x = corners[i][0];
        v.y = corners[i][1];
        v.z = 0.0f;
        v.colour = 0;
        const bool right = i == 2 || i == 3;
        const bool bottom = i == 1 || i == 2;
        for (int k = 0; k < 4; ++k)
        {
            v.uv[k][0] = right ? b[k][0] : a[k][0];
            v.uv[k][1] = bottom ? b[k][1] : a[k][1];
        }
    }
}

HRESULT ScrollOverlayPass::Draw(int)
{
    if ((enable & 0x80000000u) == 0)
        return E_FAIL;
    enable &= ~0x80000000u;
    StagePass_CopySceneTo64();
    Device_SetRenderTarget(kTargetMainColour, 0);
    RenderState_SetBlendBlock(0);
    RenderState_SetBlock(0, 0);
    RenderState_SetDepthBlock(3);
    RenderState_SetCullMode(2);
    ScreenPass_UseProgram(kProgramScrollOverlay, kVertexFormatColourUv4, kBuiltinVsScreenColourUv2);
    const Vec4 c = {params.shader[0], params.shader[1], params.shader[2], 0.0f};
    ShaderConstant_UploadPixel(192, &c, 1);
    ScreenPass_Sample(kTargetFinal, screen_overlay_passes_cpp::kFilterLinear);
    ScreenPass_BindStage(0, kTargetFinal);
    const int filters[3] = {screen_overlay_passes_cpp::kFilterPoint, screen_overlay_passes_cpp::kFilterLinear,
                            screen_overlay_passes_cpp::kFilterLinear};
    for (int i = 0; i < 3; ++i)
    {
        const std::int32_t slot = params.textures[i] < 0 ? 0 : params.textures[i];
        ScreenPass_Sample(slot, filters[i]);
        ScreenPass_BindStage(static_cast<std::uint32_t>(i + 1), slot);
    }
    OverlayVertex quad[4];
    ScrollOverlay_BuildQuad(this, quad);
    Device_DrawUserPrimitives(quad, 4, sizeof(OverlayVertex));
    StagePass_RestoreTarget67();
    return S_OK;
}
