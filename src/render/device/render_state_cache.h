// The write-back cache of the device's fixed-function state (render states, sampler states,
// texture-stage states) and the state blocks the rest of the program uses: blend, depth, alpha-test
// and cull rows, stencil and depth-bias setters, and the binding of a texture with its sampler
// description to a sampler stage.
//
//   RenderState_SetBlendBlock(1);            // records the wanted values; no device call
//   RenderState_SetDepthBlock(3);
//   SamplerState_Set(D3DSAMP_MAGFILTER, 0, D3DTEXF_POINT);
//   Device_FlushStates();                    // before a draw: sends what differs from the device
//
// Invariant: an entry's dirty bit is set exactly when its requested value differs from its current
// value, so a setter that restores the current value cancels a pending change, and a frame that
// repeats the same blocks sends nothing. At program start, and for the current values after a device
// reset (RenderStates_InvalidateAll), every entry holds the sentinel 0xE5E5E5E5.
// Thread contract: main thread only (the draw submission); nothing locks.
#pragma once

#include "core/result.h"
#include "host/d3d9/d3d9_states.h"
#include "host/d3d9/d3d9_types.h"

#include <cstdint>

struct TextureObject;

inline constexpr std::uint32_t kStateSentinel = 0xE5E5E5E5u;
inline constexpr std::uint32_t kRenderStateEntries = 256;
inline constexpr std::uint32_t kSamplerStages = 16;
inline constexpr std::uint32_t kSamplerStateTypes = 14; // entry 0 of each stage is never used
inline constexpr std::uint32_t kTextureStages = 16;
inline constexpr std::uint32_t kTextureStageTypes = 32; // types 1..32
inline constexpr std::uint32_t kVertexStages = 4;
// The shader stage code of the pixel-shader samplers (every caller passes it).
inline constexpr std::uint32_t kPixelSamplerCode = 0x3000;

// ---- raw cache ----

void RenderState_Set(std::uint32_t state, std::uint32_t value);
// Returns 0.
int SamplerState_Set(std::uint32_t type, std::uint32_t stage, std::uint32_t value);
void TextureStageState_Set(std::uint32_t stage, std::uint32_t type, std::uint32_t value);
// Sends every dirty entry (render states, then sampler words, then texture-stage words, each in
// increasing order) and makes it current. Returns 0.
int Device_FlushStates();
// After a device reset: every current value becomes the sentinel and every requested value that is
// not the sentinel is marked dirty.
void RenderStates_InvalidateAll();
// Back to program start (every entry the sentinel, nothing dirty, shadows and tables reset).
void RenderStates_ResetCaches();

std::uint32_t RenderState_Requested(std::uint32_t state);
std::uint32_t RenderState_Current(std::uint32_t state);
bool RenderState_IsDirty(std::uint32_t state);
std::uint32_t SamplerState_Requested(std::uint32_t type, std::uint32_t stage);
std::uint32_t SamplerState_Current(std::uint32_t type, std::uint32_t stage);
bool SamplerState_IsDirty(std::uint32_t type, std::uint32_t stage);
std::uint32_t TextureStageState_Requested(std::uint32_t stage, std::uint32_t type);

// ---- sampler shadow and stage tables ----

// The sampler description of a texture object and of a stage's shadow: two words compared whole.
struct SamplerDesc
{
    std::uint8_t magFilter;
    std::uint8_t minMipFilter; // low nibble minification, high nibble mip filter
    std::int16_t lodBias;      // the upper 16 bits of the float bias
    std::uint8_t addressU;
    std::uint8_t addressV;
    std::uint8_t addressW;
    std::uint8_t zero;
};
static_assert(sizeof(SamplerDesc) == 8, "two 32-bit words compared as words");

struct SamplerShadow
{
    SamplerDesc desc; // desc.lodBias is the cached high half of the bias
    std::uint8_t maxAnisotropy;
    std::uint32_t borderColour;
    float lodBias;             // the last bias set through the texture table's setter
    std::uint16_t lodBiasHigh; // and the high half it last requested
};

SamplerShadow& SamplerShadow_Get(std::uint32_t stage);
// 1 = off; greater values force anisotropic minification on the stage.
extern std::uint32_t StageAnisotropyLevel[kSamplerStages];
// Bound texture id of each pixel stage (-1 unbound, 0 the default texture) and vertex stage.
extern std::int32_t PixelStageBoundId[kSamplerStages];
extern std::int32_t VertexStageBoundId[kVertexStages];
// The texture slot bound to each vertex stage by the texture table, or -1.
extern std::int32_t VertexStageSlot[kVertexStages];

// ---- state blocks ----

// Last rows of the bucket state-record applier: it skips a row equal to the last one applied.
struct BucketStateRows
{
    std::int32_t cull;
    std::int32_t depth;
    std::int32_t blend;
    std::int32_t alphaTest;
    std::int32_t alphaRef;
    std::int32_t fillMode;
};
BucketStateRows& BucketStateApply_Rows();
// Applies a depth or cull row only when the applier's last row differs.
void BucketStateApply_Depth(std::int32_t row);
void BucketStateApply_Cull(std::int32_t row);

inline constexpr int kBlendRows = 12;
inline constexpr int kDepthRows = 14;
inline constexpr int kAlphaTestRows = 2;
inline constexpr int kCullRows = 3;

void RenderState_SetBlendBlock(int row);
void RenderState_SetDepthBlock(int row);
void RenderState_SetBlock(int alphaTestRow, std::uint32_t alphaRef);
void RenderState_SetCullMode(int cullIndex);
// The cull value of the table's entry (after mirroring).
std::uint32_t RenderState_CullTableEntry(int cullIndex);
void RenderState_SetMirroredCulling(bool mirrored);
// ccw and func are comparison functions, or -1.
void RenderState_SetStencil(std::int32_t ccwFunction, std::int32_t function, std::uint32_t reference);
void RenderState_SetStencilOps(std::uint32_t fail, std::uint32_t depthFail, std::uint32_t pass, std::uint32_t ccwFail,
                               std::uint32_t ccwDepthFail, std::uint32_t ccwPass);
void RenderState_SetDepthBias(float slopeScaled, float bias);

// Binds a texture object (null: no texture) with its sampler description to a stage; returns the
// result of SetTexture, which is called every time.
HRESULT RenderState_SetIndexed(const TextureObject* texture, std::uint32_t stage, std::uint32_t shaderStageCode);
void Sampler_SetLodBias(std::uint32_t stage, float bias);

void Samplers_ResetDefaults();
void RenderStates_ResetFrameDefaults();
void Stages_ResetFrameBindings();
