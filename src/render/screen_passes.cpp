#include "render/screen_passes.h"

#include "render/builtin_shaders.h"
#include "render/device/device.h"
#include "render/device/render_state_cache.h"
#include "render/device/render_target_set.h"
#include "render/device/shader_constants.h"
#include "render/light_constants.h"
#include "render/module_effects.h"
#include "render/projection_shader_set.h"
#include "render/shader_effect.h"
#include "render/shader_module.h"
#include "render/sprite_queue.h"
#include "render/texture_table.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace screen_passes_cpp
{

constexpr int kFilterLinear = 1;

Vec4 g_fade = {0.0f, 0.0f, 0.0f, 0.0f};

struct ScreenVertex
{
    float x, y, z, u, v;
};
static_assert(sizeof(ScreenVertex) == 20, "the screen vertex format");

void Preset(int blendRow, int depthRow)
{
    ScreenState_Rows(blendRow, depthRow, 2);
    Device_UseVertexFormat(kVertexFormat2D);
}

std::uint32_t PackColour(Vec4 c)
{
    auto byte = [](float v)
    {
        const float clamped = std::min(std::max(v, 0.0f), 1.0f);
        return static_cast<std::uint32_t>(std::lround(clamped * 255.0f));
    };
    return byte(c.x) | byte(c.y) << 8 | byte(c.z) << 16 | byte(c.w) << 24;
}

// Pixel register 221: (1 / source size, 1 / target size).
void UploadTexelSizes(std::int32_t source)
{
    float sw = 0.0f, sh = 0.0f;
    TextureSlot_Size(source, &sw, &sh);
    const Vec4& target = ScreenMetrics().target;
    const Vec4 sizes = {sw > 0.0f ? 1.0f / sw : 0.0f, sh > 0.0f ? 1.0f / sh : 0.0f, target.z, target.w};
    ShaderConstant_UploadPixel(221, &sizes, 1);
}

std::int32_t ProjectionPixel(std::int32_t number)
{
    const std::int32_t handle = ShaderSet_PixelHandle(number);
    return handle != -1 ? handle : static_cast<std::int32_t>(0xFFFF0000u);
}

void SampleFrom(std::int32_t slot, int preset)
{
    if (TextureSlot_Record(slot) != nullptr)
        TextureSlot_SetFilterPreset(preset, slot);
}

} // namespace screen_passes_cpp

void ScreenPass_UseProgram(std::int32_t number, std::uint64_t vertexFormat, std::int32_t vertexSlot)
{
    Device_UseVertexFormat(vertexFormat);
    Device_SelectShaders(screen_passes_cpp::ProjectionPixel(number), vertexSlot);
}

void ScreenPass_Sample(std::int32_t slot, int preset)
{
    screen_passes_cpp::SampleFrom(slot, preset);
}

void ScreenPass_BindStage(std::uint32_t stage, std::int32_t slot)
{
    if (stage >= kSamplerStages)
        return;
    if (slot >= 0)
    {
        Stage_BindSlot(stage, slot);
        return;
    }
    if (PixelStageBoundId[stage] != -1)
    {
        RenderState_SetIndexed(nullptr, stage, kPixelSamplerCode);
        PixelStageBoundId[stage] = -1;
    }
}

void TextureSlot_Size(std::int32_t slot, float* width, float* height)
{
    *width = static_cast<float>(TextureSlot_Width(slot));
    *height = static_cast<float>(TextureSlot_Height(slot));
}

void ScreenState_Rows(int blendRow, int depthRow, int cullRow)
{
    RenderState_SetBlendBlock(blendRow);
    RenderState_SetBlock(0, 0);
    RenderState_SetDepthBlock(depthRow);
    RenderState_SetCullMode(cullRow);
}

void ScreenState_Opaque2D()
{
    screen_passes_cpp::Preset(0, 3);
}

void ScreenState_Alpha2D()
{
    screen_passes_cpp::Preset(1, 3);
}

void ScreenState_AlphaDepth(int depthRow)
{
    screen_passes_cpp::Preset(1, depthRow);
}

void ScreenFade_SetColour(Vec4 colour)
{
    screen_passes_cpp::g_fade = colour;
}

Vec4 ScreenFade_Colour()
{
    return screen_passes_cpp::g_fade;
}

void RenderFrame_DrawScreenFade()
{
    if (!(screen_passes_cpp::g_fade.w >= 1.0f / 255.0f))
        return;
    RenderState_SetBlendBlock(8);
    RenderState_SetDepthBlock(3);
    RenderState_SetBlock(0, 0);
    const Vec4& target = ScreenMetrics().target;
    SpriteTexture white{0, target.x, target.y, {0.0f, 0.0f, 1.0f, 1.0f}};
    const SpritePoint at{0.0f, 0.0f, screen_passes_cpp::PackColour(screen_passes_cpp::g_fade)};
    Screen_DrawQuad(&white, &at);
}

void RenderFrame_DrawScreenTriangle(float depth)
{
    const Vec4& target = ScreenMetrics().target;
    const float v[9] = {0.0f, 0.0f, depth, 0.0f, 2.0f * target.y, depth, 2.0f * target.x, 0.0f, depth};
    Device_UseVertexFormat(kVertexFormatPosition);
    Device_DrawTriangleListUP(v, 3, 12);
}

void ScreenTriangle_Opaque()
{
    screen_passes_cpp::Preset(0, 3);
    RenderFrame_DrawScreenTriangle(0.0f);
}

void ScreenTriangle_Alpha()
{
    screen_passes_cpp::Preset(1, 3);
    RenderFrame_DrawScreenTriangle(0.0f);
}

void ScreenTriangle_AlphaDepth(int depthRow)
{
    screen_passes_cpp::Preset(1, depthRow);
    RenderFrame_DrawScreenTriangle(0.0f);
}

bool PostEffect_DrawPass(int number)
{
    int which = -1;
    switch (number)
    {
    case 28:
        which = kModuleEffectPost28;
        break;
    case 29:
        which = kModuleEffectPost29;
        break;
    case 95:
        which = kModuleEffectPost95;
        break;
    case 96:
        which = kModuleEffectPost96;
        break;
    default:
        break;
    }
    const std::int32_t effect = ModuleEffects_Get(which);
    if (effect == -1)
        return false;
    Device_SelectShaders(ShaderPair_Pixel(effect), kBuiltinVsPostEffect);
    RenderFrame_DrawScreenTriangle(0.0f);
    return true;
}

void RenderFrame_InvertStencil()
{
    RenderState_SetStencil(8, 8, 0);
    RenderState_SetStencilOps(6, 1, 6, 6, 1, 6);
    RenderState_Set(D3DRS_COLORWRITEENABLE, 0);
    Device_SelectShaders(kBuiltinPsStencilMark << 16, kBuiltinVsScreenTriangle);
    RenderFrame_DrawScreenTriangle(0.0f);
    RenderState_Set(D3DRS_COLORWRITEENABLE, 0xF);
}

void RenderFrame_InvertStencilIf(int flag)
{
    if (flag != 0)
        RenderFrame_InvertStencil();
}

void RenderFrame_StencilOff()
{
    RenderState_Set(D3DRS_STENCILENABLE, 0);
    RenderState_Set(D3DRS_TWOSIDEDSTENCILMODE, 0);
}

void ScreenQuad_FromTarget(std::int32_t target, ScreenQuad* out)
{
    float w = 0.0f, h = 0.0f;
    TextureSlot_Size(target, &w, &h);
    const Vec4& viewport = ScreenMetrics().viewport;
    const float hx = w > 0.0f ? 0.5f / w : 0.0f;
    const float hy = h > 0.0f ? 0.5f / h : 0.0f;
    *out = {target, 0, viewport.x, viewport.y, hx, hy, 1.0f + hx, 1.0f + hy};
}

void ScreenQuad_Emit(const ScreenQuad* q)
{
    if (q == nullptr)
        return;
    Stage_BindSlot(0, q->source);
    const std::uint32_t stride = Device_CurrentVertexStride();
    if (stride < sizeof(screen_passes_cpp::ScreenVertex))
        return;
    auto* bytes = static_cast<std::uint8_t*>(Device_BeginUserVertices(4, stride));
    if (bytes == nullptr)
        return;
    const screen_passes_cpp::ScreenVertex corners[4] = {{0.0f, 0.0f, 0.0f, q->tu0, q->tv0},
                                                        {0.0f, q->height, 0.0f, q->tu0, q->tv1},
                                                        {q->width, q->height, 0.0f, q->tu1, q->tv1},
                                                        {q->width, 0.0f, 0.0f, q->tu1, q->tv0}};
    for (int i = 0; i < 4; ++i)
    {
        std::memset(bytes + i * stride, 0, stride);
        std::memcpy(bytes + i * stride, &corners[i], sizeof corners[i]);
    }
    Device_DrawUserVertices();
    if (q->source != 0)
        Stage_BindSlot(0, 0);
}

void Device_BeginTexturedQuadPass(std::int32_t target, std::int32_t shader, std::int32_t source)
{
    Device_SetRenderTarget(target, 0);
    RenderState_SetDepthBlock(3);
    if (shader != 0)
    {
        Device_UseVertexFormat(kVertexFormatScreen);
        Device_SelectShaders(screen_passes_cpp::ProjectionPixel(shader), kBuiltinVsScreenQuad);
    }
    screen_passes_cpp::UploadTexelSizes(source);
    ScreenQuad quad;
    ScreenQuad_FromTarget(source, &quad);
    ScreenQuad_Emit(&quad);
}

void ScreenPass_DrawLinear(std::int32_t target, std::int32_t source, std::int32_t shader, const ScreenQuad* rect)
{
    for (int i = 0; i < 2; ++i)
    {
        Device_SetRenderTarget(target, 0);
        RenderState_SetDepthBlock(3);
        RenderState_SetCullMode(2);
    }
    screen_passes_cpp::SampleFrom(source, screen_passes_cpp::kFilterLinear);
    Device_UseVertexFormat(kVertexFormatScreen);
    Device_SelectShaders(screen_passes_cpp::ProjectionPixel(shader), kBuiltinVsScreenQuad);
    ScreenQuad quad = *rect;
    quad.source = source;
    ScreenQuad_Emit(&quad);
}

void ScreenPass_DrawScaled(std::int32_t source, std::int32_t target, std::int32_t shader)
{
    screen_passes_cpp::UploadTexelSizes(source);
    Device_SetRenderTarget(target, 0);
    ScreenQuad quad;
    ScreenQuad_FromTarget(source, &quad);
    ScreenPass_DrawLinear(target, source, shader, &quad);
}

void Gauss_Weights(float sigma, float* w)
{
    const float s = std::max(sigma, 0.8f);
    float sum = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        w[i] = std::exp(-0.5f * static_cast<float>(i * i) / (s * s));
        sum += i == 0 ? w[i] : 2.0f * w[i];
    }
    for (int i = 0; i < 8; ++i)
        w[i] /= sum;
}

void Gauss_SetWeights(float sigma)
{
    float w[8];
    Gauss_Weights(sigma, w);
    const Vec4 v[2] = {{w[0], w[1], w[2], w[3]}, {w[4], w[5], w[6], w[7]}};
    ShaderConstant_UploadPixel(192, v, 2);
}

void ScreenPass_Blur(std::int32_t target, Vec4 step, std::int32_t source, float sigma, std::int32_t shader)
{
    ShaderConstant_UploadVertex(224, &step, 1);
    Device_SetRenderTarget(target, 0);
    Gauss_SetWeights(sigma);
    screen_passes_cpp::SampleFrom(source, screen_passes_cpp::kFilterLinear);
    if (TextureSlot_Record(source) != nullptr)
        TextureSlot_SetAddressModes(source, 0, 0, 0);
    Device_UseVertexFormat(kVertexFormatScreen);
    Device_SelectShaders(screen_passes_cpp::ProjectionPixel(shader), kBuiltinVsBlur);
    RenderState_SetDepthBlock(3);
    RenderState_SetCullMode(2);
    Stage_BindSlot(0, source);
    ScreenQuad quad;
    ScreenQuad_FromTarget(target, &quad);
    quad.source = source;
    auto* v = static_cast<screen_passes_cpp::ScreenVertex*>(
        Device_BeginUserVertices(4, sizeof(screen_passes_cpp::ScreenVertex)));
    if (v != nullptr)
    {
        v[0] = {0.0f, 0.0f, 0.5f, quad.tu0, quad.tv0};
        v[1] = {0.0f, quad.height, 0.5f, quad.tu0, quad.tv1};
        v[2] = {quad.width, quad.height, 0.5f, quad.tu1, quad.tv1};
        v[3] = {quad.width, 0.0f, 0.5f, quad.tu1, quad.tv0};
        Device_DrawUserVertices();
    }
    Stage_BindSlot(0, 0);
}

void ScreenQuad_DrawTwoUV(float width, float height, const float* a, const float* b)
{
    if (a == nullptr || b == nullptr)
        return;
    Device_UseVertexFormat(kVertexFormatScreenUv2);
    const float v[4][7] = {{0.0f, 0.0f, 0.5f, a[0], a[1], b[0], b[1]},
                           {0.0f, height, 0.5f, a[0], a[1] + 1.0f, b[0], b[1] + 1.0f},
                           {width, height, 0.5f, a[0] + 1.0f, a[1] + 1.0f, b[0] + 1.0f, b[1] + 1.0f},
                           {width, 0.0f, 0.5f, a[0] + 1.0f, a[1], b[0] + 1.0f, b[1]}};
    Device_DrawUserPrimitives(v, 4, sizeof v[0]);
}

void ScreenQuad_DrawColoured(const ScreenQuad* q, std::uint32_t colour, const float* r)
{
    if (q == nullptr || r == nullptr)
        return;
    Stage_BindSlot(0, q->source);
    Device_UseVertexFormat(kVertexFormatColourUv2);
    struct Vertex
    {
        float x, y, z;
        std::uint32_t colour;
        float u0, v0, u1, v1;
    };
    static_assert(sizeof(Vertex) == 32, "the coloured two-rectangle vertex");
    const Vertex v[4] = {{0.0f, 0.0f, 0.0f, colour, q->tu0, q->tv0, r[0], r[1]},
                         {0.0f, q->height, 0.0f, colour, q->tu0, q->tv1, r[0], r[3]},
                         {q->width, q->height, 0.0f, colour, q->tu1, q->tv1, r[2], r[3]},
                         {q->width, 0.0f, 0.0f, colour, q->tu1, q->tv0, r[2], r[1]}};
    Device_DrawUserPrimitives(v, 4, sizeof(Vertex));
    Stage_BindSlot(0, 0);
}
