#include "render/target_passes.h"

#include "host/d3d9/d3d9.h"
#include "render/builtin_shaders.h"
#include "render/device/render_state_cache.h"
#include "render/device/render_target_set.h"
#include "render/device/shader_constants.h"
#include "render/light_constants.h"
#include "render/screen_passes.h"
#include "render/sprite_queue.h"
#include "render/texture_format.h"
#include "render/texture_record.h"
#include "render/texture_table.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"

#include <cmath>

namespace target_passes_cpp
{

// The built-in declaration of the pass quads.
constexpr std::uint32_t kPassShaderEntry = 8200;
constexpr std::uint32_t kCopyWord = 0x20080000u;
constexpr std::uint32_t kDepthBitsWord = 0x20090000u;
constexpr std::uint32_t kDepthWriteWord = 0x200A0000u;
constexpr std::uint32_t kUnknownRaster = 15;

struct ModeRow
{
    std::uint32_t factor; // W = factor * w and H = factor * h; 0 for no requirement
    std::uint32_t word;
    std::uint32_t registers; // pixel registers from 192
};
constexpr ModeRow kModes[kTargetSetModes] = {{2, 0x20100000u, 1}, {3, 0x20110000u, 2}, {4, 0x20120000u, 2},
                                             {0, kCopyWord, 0},   {0, kCopyWord, 0},   {0, kCopyWord, 0},
                                             {0, kCopyWord, 0},   {0, kCopyWord, 0},   {2, 0x200D0000u, 1},
                                             {3, 0x200E0000u, 2}, {4, 0x200F0000u, 2}};

std::int32_t g_workTarget = -1;

struct PassVertex
{
    float x, y, z, u, v;
};

bool IsRenderTexture(std::int32_t index, const TextureRecord** out)
{
    if (index < 0 || index >= 0x4000)
        return false;
    const TextureRecord* record = TextureSlot_Record(index);
    if (record == nullptr || record->targetSet == nullptr)
        return false;
    *out = record;
    return true;
}

void PassState(std::int32_t depthRow, std::uint32_t word)
{
    BucketStateApply_Cull(0);
    RenderState_SetDepthBlock(depthRow);
    RenderState_SetBlendBlock(0);
    RenderState_SetBlock(0, 0);
    Device_UseVertexFormat(kVertexFormatScreen);
    Device_SelectShaderEntry(kPassShaderEntry);
    RenderResource_Select(word);
}

// A quad over a w x h target; equal sizes sit half a pixel outside, different ones offset the texture
// coordinates by half a texel of the larger size.
void DrawQuad(float w, float h, float texW, float texH)
{
    float x0 = 0.0f, y0 = 0.0f, x1 = w, y1 = h;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    if (w == texW && h == texH)
    {
        x0 = y0 = -0.5f;
        x1 = w - 0.5f;
        y1 = h - 0.5f;
    }
    else
    {
        const float hu = 0.5f / std::fmax(w, texW);
        const float hv = 0.5f / std::fmax(h, texH);
        u0 += hu;
        u1 += hu;
        v0 += hv;
        v1 += hv;
    }
    const PassVertex quad[4] = {{x0, y0, 0, u0, v0}, {x0, y1, 0, u0, v1}, {x1, y1, 0, u1, v1}, {x1, y0, 0, u1, v0}};
    Device_DrawUserPrimitives(quad, 4, sizeof(PassVertex));
}

void Afterwards()
{
    // What the pass left behind is unknown to the caches.
    BucketStateApply_Rows().cull = static_cast<std::int32_t>(kUnknownRaster);
    PixelStageBoundId[0] = -1;
}

std::int32_t WorkTarget(std::uint32_t w, std::uint32_t h)
{
    if (g_workTarget >= 0 && (TextureSlot_Width(g_workTarget) != w || TextureSlot_Height(g_workTarget) != h))
        TargetPasses_Release();
    if (g_workTarget < 0)
        g_workTarget = TextureSlot_CreateRenderTarget(-1, kFormatCodeA8R8G8B8, w, h, nullptr, 0);
    return g_workTarget;
}

} // namespace target_passes_cpp

std::uint32_t RenderTarget_ModeShaderWord(std::uint32_t mode)
{
    return mode >= 1 && mode <= kTargetSetModes ? target_passes_cpp::kModes[mode - 1].word : 0;
}

HRESULT RenderTarget_Set(std::uint32_t mode, std::int32_t textureIndex)
{
    using namespace target_passes_cpp;
    mode &= 0xF;
    const TextureRecord* record = nullptr;
    if (mode < 1 || mode > kTargetSetModes || !IsRenderTexture(textureIndex, &record))
        return E_FAIL;
    const ModeRow& row = kModes[mode - 1];
    const float w = ScreenMetrics().target.x, h = ScreenMetrics().target.y;
    const float texW = static_cast<float>(record->width), texH = static_cast<float>(record->height);
    if (row.factor != 0 && (texW != row.factor * w || texH != row.factor * h))
        return E_FAIL;
    if (TargetBinding_State().currentSet == record->targetSet)
        return 1;
    PassState(2, row.word);
    if (row.registers == 1)
    {
        const Vec4 c = {1.0f / texW, 1.0f / texH, 0.0f, 0.0f};
        ShaderConstant_UploadPixel(192, &c, 1);
    }
    else if (row.registers == 2)
    {
        const Vec4 c[2] = {{0.0f, 1.0f / texW, 2.0f / texW, 3.0f / texW},
                           {0.0f, 1.0f / texH, 2.0f / texH, 3.0f / texH}};
        ShaderConstant_UploadPixel(192, c, 2);
    }
    Stage_BindSlot(0, textureIndex);
    DrawQuad(w, h, texW, texH);
    Afterwards();
    return S_OK;
}

HRESULT RenderTarget_Resolve(std::int32_t textureIndex)
{
    using namespace target_passes_cpp;
    const TextureRecord* destination = nullptr;
    if (!IsRenderTexture(textureIndex, &destination))
        return E_FAIL;
    const TargetBindingState& binding = TargetBinding_State();
    const std::int32_t currentId = binding.cachedId;
    const TextureRecord* current = currentId > 0 ? TextureSlot_Record(currentId) : nullptr;
    if (current == nullptr || current->targetSet == nullptr || binding.currentSet != current->targetSet)
        return E_FAIL;
    if (currentId == textureIndex)
        return 1;
    const float w = current->width, h = current->height;
    if (w != destination->width || h != destination->height)
        return E_FAIL;
    const DepthStencil* depth = current->targetSet->depthStencil;
    if (depth == nullptr || depth == kDepthStencilDefault)
    {
        // A target without a depth of its own: one quad of its texture into the destination.
        PassState(2, kCopyWord);
        Device_SetRenderTarget(textureIndex, 0);
        Stage_BindSlot(0, currentId);
        DrawQuad(w, h, w, h);
        Device_SetRenderTarget(currentId, 0);
        Afterwards();
        return S_OK;
    }
    // A target with its own depth: the depth values are rebuilt bit by bit in a colour work target by depth-tested
    // passes of halving weight, then written into the destination.
    const std::int32_t work = WorkTarget(current->width, current->height);
    if (work < 0)
        return E_FAIL;
    RenderState_Set(D3DRS_MULTISAMPLEANTIALIAS, 0);
    PassState(3, kDepthBitsWord);
    Device_SetRenderTarget(work, 0);
    Device_Clear(0x00000080u, D3DCLEAR_TARGET); // 0x800000 as bytes R, G, B, A from the lowest
    Stage_BindSlot(0, work);
    float weight = 0.25f;
    for (int pass = 0; pass < kDepthResolvePasses; ++pass)
    {
        const Vec4 plus = {weight, weight, weight, weight};
        const Vec4 minus = {-weight, -weight, -weight, -weight};
        RenderState_SetDepthBlock(9);
        ShaderConstant_UploadPixel(192, &plus, 1);
        DrawQuad(w, h, w, h);
        RenderState_SetDepthBlock(7);
        ShaderConstant_UploadPixel(192, &minus, 1);
        DrawQuad(w, h, w, h);
        weight *= 0.5f;
    }
    RenderState_Set(D3DRS_MULTISAMPLEANTIALIAS, 1);
    PassState(2, kDepthWriteWord);
    Device_SetRenderTarget(textureIndex, 0);
    const Vec4 projection = {2.0f / w, -2.0f / h, -1.0f, 1.0f};
    ShaderConstant_UploadVertex(66, &projection, 1);
    DrawQuad(w, h, w, h);
    const Vec4 previous = Constants_2DProjection();
    ShaderConstant_UploadVertex(66, &previous, 1);
    Device_SetRenderTarget(currentId, 0);
    Afterwards();
    return S_OK;
}

void TargetPasses_Release()
{
    if (target_passes_cpp::g_workTarget >= 0 && TextureSlot_Record(target_passes_cpp::g_workTarget) != nullptr)
        TextureSlot_ReleaseFull(target_passes_cpp::g_workTarget);
    target_passes_cpp::g_workTarget = -1;
}
