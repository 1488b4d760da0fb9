// Screen passes: the three 2D render-state presets, the full-screen fade, full-screen triangles and
// post-effect programs, the stencil helpers of the composite, and the screen-quad helpers that read
// one render target and write another (half-texel rectangles, Gaussian blur weights).
//
//   ScreenState_Alpha2D();                        // blend row 1, alpha test off, depth row 3, 2D format
//   ScreenFade_SetColour({0, 0, 0, 0.5f});        // the sequence's fade; drawn by the "2d" pass
//   RenderFrame_DrawScreenFade();
//   ScreenQuad q; ScreenQuad_FromTarget(67, &q);  // the whole of target 67
//   ScreenQuad_Emit(&q);
//
// Thread contract: main thread, during draw submission.
#pragma once

#include "core/result.h"
#include "core/vec4.h"

#include <cstdint>

// ---- render-state presets ----

// Blend row, alpha test off, depth row, cull row: the states every full-screen pass starts from.
void ScreenState_Rows(int blendRow, int depthRow, int cullRow);
// Opaque 2D: blend row 0, alpha test off, depth row 3, no culling, the 2D vertex format.
void ScreenState_Opaque2D();
// Alpha-blended 2D: blend row 1, otherwise as above.
void ScreenState_Alpha2D();
// Alpha-blended with a depth row of the caller's.
void ScreenState_AlphaDepth(int depthRow);

// ---- fade and full-screen triangles ----

// The frame's fade colour (r, g, b, a as floats; alpha 0 at start).
void ScreenFade_SetColour(Vec4 colour);
Vec4 ScreenFade_Colour();
// One full-screen rectangle in the fade colour (blend row 8, depth row 3, alpha test off) when its
// alpha is at least 1/255.
void RenderFrame_DrawScreenFade();
// One triangle covering the current target, corners (0, 0), (0, 2H), (2W, 0) in target pixels, at
// the given depth with the selected shaders (three 12-byte vertices).
void RenderFrame_DrawScreenTriangle(float depth);
// The same triangle in each preset.
void ScreenTriangle_Opaque();
void ScreenTriangle_Alpha();
void ScreenTriangle_AlphaDepth(int depthRow);
// The post-effect vertex shader with the pixel shader of program `number` (the shader module's
// effect kept for it), then the full-screen triangle at depth 0. False when the program is missing.
bool PostEffect_DrawPass(int number);
// Stencil (8, 8, 0), invert on stencil fail and pass, colour writes off, the full-screen triangle with
// built-in pixel shader 8195, colour writes back to 15. The flag form does nothing for 0.
void RenderFrame_InvertStencil();
void RenderFrame_InvertStencilIf(int flag);
void RenderFrame_StencilOff();

// ---- screen quads ----

// {source id, 0, width, height, tu0, tv0, tu1, tv1}.
struct ScreenQuad
{
    std::int32_t source;
    std::int32_t zero;
    float width;
    float height;
    float tu0, tv0, tu1, tv1;
};
static_assert(sizeof(ScreenQuad) == 32, "eight words");

// The viewport's size with the source target's half-texel rectangle.
void ScreenQuad_FromTarget(std::int32_t target, ScreenQuad* out);
// Binds the source to stage 0 (only when the stage holds another id), draws the quad with the current
// declaration's stride, then binds slot 0 to stage 0 again when the stage did not hold it before.
void ScreenQuad_Emit(const ScreenQuad* quad);
// Target (surface 0), depth row 3; shader 0 keeps the caller's shaders, otherwise the screen-quad
// declaration and pixel shader `shader`; pixel register 221 from the sizes; one quad over the viewport.
void Device_BeginTexturedQuadPass(std::int32_t target, std::int32_t shader, std::int32_t source);
void ScreenPass_DrawScaled(std::int32_t source, std::int32_t target, std::int32_t shader);
void ScreenPass_DrawLinear(std::int32_t target, std::int32_t source, std::int32_t shader, const ScreenQuad* rect);
// Eight normalised Gaussian weights (sigma at least 0.8) to pixel registers 192 and 193.
void Gauss_SetWeights(float sigma);
// The weights themselves (eight floats).
void Gauss_Weights(float sigma, float* weights);
void ScreenPass_Blur(std::int32_t target, Vec4 step, std::int32_t source, float sigma, std::int32_t shader);
// The stage environment's two entries of the same blur (its horizontal and vertical halves).
inline void ScreenPass_BlurA(std::int32_t target, Vec4 step, std::int32_t source, float sigma, std::int32_t shader)
{
    ScreenPass_Blur(target, step, source, sigma, shader);
}
inline void ScreenPass_BlurB(std::int32_t target, Vec4 step, std::int32_t source, float sigma, std::int32_t shader)
{
    ScreenPass_Blur(target, step, source, sigma, shader);
}
void ScreenQuad_DrawTwoUV(float width, float height, const float* firstOffset, const float* secondOffset);
void ScreenQuad_DrawColoured(const ScreenQuad* quad, std::uint32_t colour, const float* secondRect);

// A vertex format and vertex shader with pixel program `number` of the shader set (none when the set
// lacks it), selected for the next draws.
void ScreenPass_UseProgram(std::int32_t number, std::uint64_t vertexFormat, std::int32_t vertexSlot);
// A render target sampled with a filter preset (0 point, 1 linear) wherever it is bound.
void ScreenPass_Sample(std::int32_t slot, int preset);
// Binds a slot to a pixel stage (-1 unbinds it).
void ScreenPass_BindStage(std::uint32_t stage, std::int32_t slot);

// Size of a texture-table slot (0 x 0 for an empty one) and of the current target.
void TextureSlot_Size(std::int32_t slot, float* width, float* height);

// The 20-byte screen vertex format {x, y, z, u, v}.
inline constexpr std::uint64_t kVertexFormatScreen = 0x3 | (1ull << 28);
// Full-screen triangles: {x, y, z}.
inline constexpr std::uint64_t kVertexFormatPosition = 0x3;
// Two texture rectangles {x, y, z, u0, v0, u1, v1} (28 bytes) and with a colour (32 bytes).
inline constexpr std::uint64_t kVertexFormatScreenUv2 = 0x3 | (2ull << 28);
inline constexpr std::uint64_t kVertexFormatColourUv2 = 0x3 | (1ull << 21) | (3ull << 22) | (2ull << 28);
// A colour and four texture sets (48 bytes): the overlay and screen-sprite quads.
inline constexpr std::uint64_t kVertexFormatColourUv4 = 0x3 | (1ull << 21) | (3ull << 22) | (4ull << 28);
