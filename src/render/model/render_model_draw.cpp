#include "render/model/render_model_draw.h"

#include "core/quat.h"
#include "render/device/direct_constants.h"
#include "render/device/render_state_cache.h"
#include "render/device/shader_constants.h"
#include "render/gpu_index_buffer.h"
#include "render/light_constants.h"
#include "render/model/gpu_buffer.h"
#include "render/model/gsgm.h"
#include "render/model/render_model.h"
#include "render/scene_passes.h"
#include "render/shader_blob.h"
#include "render/sprite_queue.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"

#include <cmath>
#include <cstring>

namespace render_model_draw_cpp
{

constexpr float kTwoPi = 6.283185307179586f;
constexpr std::uint32_t kNoPalette = 0xFFFFFFFFu;
constexpr std::uint32_t kFlagColourMultipliers = 1u << 30;
constexpr std::uint32_t kAnimationFlags = 0x3Fu | 0x40u | 0x100u; // channels, pulse A, pulse B
constexpr std::uint32_t kPulseAFlag = 0x40;
constexpr std::uint32_t kPulseBFlag = 0x100;
constexpr std::uint32_t kStackPush = 1;
constexpr std::uint32_t kStackPop = 2;
constexpr std::uint32_t kSkinnedKind = 2;
constexpr std::uint32_t kMatrixStackDepth = 64;

Mat44 g_palette[kGlobalPaletteEntries];

// What a channel or pulse was last computed from, with its result. A slot is valid while its word
// of the device's parameter cache is not -1: the time step sets every word to -1.
struct AnimationSlot
{
    float params[8];
    std::uint32_t mode;
    float result[2];
};
AnimationSlot g_slots[5];

float Frac(float x)
{
    return x - std::floor(x);
}

// sin(2 pi f) with the angle taken in 16-bit units, as the shaders' tables do.
float Wave(float f)
{
    const auto units = static_cast<std::uint32_t>(Frac(f) * 65536.0f) & 0xFFFF;
    return std::sin(static_cast<float>(units) * (kTwoPi / 65536.0f));
}

// The cached result of slot `k` when its parameters repeat within this frame, else computes it.
template <typename Compute>
void Cached(std::uint32_t k, const float* params, std::uint32_t mode, float* result, Compute compute)
{
    std::int32_t* valid = Constants_UvAnimationCache();
    AnimationSlot& s = g_slots[k];
    if (valid[k] != -1 && s.mode == mode && std::memcmp(s.params, params, sizeof s.params) == 0)
    {
        result[0] = s.result[0];
        result[1] = s.result[1];
        return;
    }
    compute(result);
    std::memcpy(s.params, params, sizeof s.params);
    s.mode = mode;
    s.result[0] = result[0];
    s.result[1] = result[1];
    valid[k] = 0;
}

void Scroll(const float* c, std::uint32_t mode, std::uint32_t k, float t, float* uv)
{
    float u = c[0] * t;
    float v = c[4] * t;
    if ((mode & (1u << (2 * k))) != 0)
        u += c[2] * Wave((t + c[3]) * c[1]);
    if ((mode & (1u << (2 * k + 1))) != 0)
        v += c[6] * Wave((t + c[7]) * c[5]);
    uv[0] = Frac(u);
    uv[1] = Frac(v);
}

void Frames(const float* c, float t, float* uv)
{
    const float count = c[2] >= 1.0f ? c[2] : 1.0f;
    const float n = std::floor(c[6] * t);
    const float f = (n - std::floor(n / count) * count) + c[3];
    const float columns = c[4] >= 1.0f ? c[4] : 1.0f;
    uv[0] = (f - std::floor(f / columns) * columns) * c[0];
    uv[1] = std::floor(f * c[5]) * c[1];
}

float Pulse(const float* p, bool active, float t)
{
    if (!active)
        return 1.0f;
    return (Wave((t + p[3]) * p[2]) + 1.0f) * 0.5f * p[0] + p[1];
}

// Three transposed rows of a row-vector matrix: register k holds column k.
void TransposeRows(Vec4* out, const Mat44& m)
{
    out[0] = Vec4{m.r[0].x, m.r[1].x, m.r[2].x, m.r[3].x};
    out[1] = Vec4{m.r[0].y, m.r[1].y, m.r[2].y, m.r[3].y};
    out[2] = Vec4{m.r[0].z, m.r[1].z, m.r[2].z, m.r[3].z};
}

// The bones of a group's palette to VS 104 onwards; false when the palette cannot be uploaded.
bool UploadBones(const RenderModel* model, const RenderModelGroup& g, const Mat44* palette, int form,
                 std::uint32_t entries)
{
    if (g.paletteOffset >= model->bonePaletteBytes)
        return false;
    const std::uint8_t* p = model->bonePalettes + g.paletteOffset;
    const std::uint32_t count = p[0];
    if (count > kPaletteBonesMax || count >= model->bonePaletteBytes - g.paletteOffset)
        return false;
    Vec4 rows[3 * kPaletteBonesMax];
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t index = p[1 + i];
        if (index >= entries)
            return false;
        if (form == 1)
            TransposeRows(&rows[3 * i], palette[index]);
        else
            std::memcpy(&rows[3 * i], &palette[index], 3 * sizeof(Vec4));
    }
    if (count != 0)
        ShaderConstant_UploadVertex(104, rows, 3 * count);
    // The palette overwrote the world registers.
    Constants_InvalidateWorld();
    return true;
}

std::uint32_t PaletteEntries(const RenderModel* model, const Mat44* palette)
{
    return palette == g_palette ? kGlobalPaletteEntries : model->nodeCount;
}

} // namespace render_model_draw_cpp

Mat44* GlobalPalette()
{
    return render_model_draw_cpp::g_palette;
}

void Effect_SelectVertexShader(std::int32_t id, VertexDecl* decl)
{
    const auto word = static_cast<std::uint32_t>(id);
    if ((word & 0xFFFF) == 0xFFFF)
    {
        if (Device_SelectedShaderEntry() != 0xFFFF)
            Device_SelectShaderEntry(0xFFFF);
        return;
    }
    const std::uint32_t slot = word & 0x7FFF;
    if (Device_SelectedShaderEntry() == slot && Device_CurrentVertexFormat() == decl)
        return;
    if (decl != nullptr && Device_CurrentVertexFormat() != decl)
        Device_SetVertexFormat(decl);
    Device_SelectShaderEntry(slot);
}

HRESULT Material_Bind(RenderModel* model, std::uint32_t material)
{
    if (model == nullptr || material >= model->materialCount || model->materials == nullptr)
        return E_FAIL;
    const RenderModelMaterial& mat = model->materials[material];
    // 1. The effect's shaders.
    const std::int32_t id = mat.effectSlot < model->effectCount ? model->effectIds[mat.effectSlot] : -1;
    if (id == -1)
    {
        Effect_SelectVertexShader(-1, nullptr);
        RenderResource_Select(0xFFFF0000u);
    }
    else
    {
        Effect_SelectVertexShader(id, VertexShader_DeclOf(id & 0x7FFF));
        RenderResource_Select(static_cast<std::uint32_t>(id));
    }
    // 2. Non-neutral colour multipliers.
    const bool multipliers = (mat.flags & render_model_draw_cpp::kFlagColourMultipliers) != 0;
    ModelDraw_SetFlags(multipliers ? kModelDrawColourMultipliers : 0, multipliers ? 0 : kModelDrawColourMultipliers);
    // 3. Alpha test.
    const auto reference = static_cast<std::int32_t>(mat.alphaReference);
    const std::int32_t row = reference - 1 >= 0 ? 1 : 0;
    const std::int32_t argument = row != 0 ? reference : 0;
    BucketStateRows& rows = BucketStateApply_Rows();
    if (rows.alphaTest != row || rows.alphaRef != argument)
    {
        rows.alphaTest = row;
        rows.alphaRef = argument;
        RenderState_SetBlock(row, static_cast<std::uint32_t>(argument));
    }
    // 4. Colour record.
    if (model->colours != nullptr && mat.colourIndex < model->colourCount)
    {
        static_assert(sizeof(GsgmColour) == sizeof(MaterialColours), "the colour record is uploaded as it is");
        MaterialColours colours;
        std::memcpy(&colours, &model->colours[mat.colourIndex], sizeof colours);
        Device_SetMaterialColours(&colours);
    }
    // 5. Textures.
    for (std::uint32_t i = 0; i < mat.textureCount && i < 8; ++i)
    {
        const std::uint16_t slot = mat.textureSlots[i];
        if (slot >= model->textureCount)
            continue;
        Stage_BindSlot(i, model->textureIds[slot]);
    }
    // 6. Animated coordinates, 7. material constants.
    float results[8];
    Material_UpdateUVAnimation(model, material, results);
    Constants_SetVectors(mat.constants);
    return S_OK;
}

void Material_UpdateUVAnimation(RenderModel* model, std::uint32_t material, float out[8])
{
    namespace rmd = render_model_draw_cpp;
    static constexpr float kNone[8] = {0, 0, 0, 0, 0, 0, 1.0f, 1.0f};
    std::memcpy(out, kNone, sizeof kNone);
    if (model != nullptr && material < model->materialCount && model->materials != nullptr)
    {
        const RenderModelMaterial& mat = model->materials[material];
        const float t = Constants_Time();
        if ((mat.flags & rmd::kAnimationFlags) != 0)
        {
            for (std::uint32_t k = 0; k < 3; ++k)
            {
                const float* c = mat.channels[k];
                const std::uint32_t mode = mat.modeBits & (3u << (2 * k));
                if ((mat.flags & (8u << k)) != 0)
                    rmd::Cached(k, c, 0x80000000u, out + 2 * k, [&](float* r) { rmd::Frames(c, t, r); });
                else if ((mat.flags & (1u << k)) != 0)
                    rmd::Cached(k, c, mode, out + 2 * k, [&](float* r) { rmd::Scroll(c, mode, k, t, r); });
            }
            const bool pulses[2] = {(mat.flags & rmd::kPulseAFlag) != 0, (mat.flags & rmd::kPulseBFlag) != 0};
            const float* values[2] = {mat.pulseA, mat.pulseB};
            for (std::uint32_t p = 0; p < 2; ++p)
            {
                if (!pulses[p])
                    continue;
                const bool active = (mat.modeBits & (0x40u << p)) != 0;
                float params[8] = {};
                std::memcpy(params, values[p], 4 * sizeof(float));
                float r[2];
                rmd::Cached(3 + p, params, active ? 1u : 0u, r,
                            [&](float* result) { result[0] = result[1] = rmd::Pulse(values[p], active, t); });
                out[6 + p] = r[0];
            }
        }
    }
    Vec4* uploaded = Constants_UvAnimationUploaded();
    if (std::memcmp(uploaded, out, 8 * sizeof(float)) == 0)
        return;
    std::memcpy(uploaded, out, 8 * sizeof(float));
    ShaderConstant_UploadVertex(68, uploaded, 2);
}

HRESULT Material_DrawSkinned(RenderModel* model, std::uint32_t material, const Mat44* palette, int form)
{
    namespace rmd = render_model_draw_cpp;
    if (model == nullptr || material >= model->materialCount || palette == nullptr || (form != 1 && form != 2))
        return E_FAIL;
    const RenderModelMaterial& mat = model->materials[material];
    const std::uint32_t entries = rmd::PaletteEntries(model, palette);
    HRESULT result = S_OK;
    for (std::uint32_t i = mat.firstGroup; i < std::uint32_t{mat.firstGroup} + mat.groupCount; ++i)
    {
        const RenderModelGroup& g = model->groups[i];
        if (g.paletteOffset != rmd::kNoPalette)
        {
            if (!rmd::UploadBones(model, g, palette, form, entries))
            {
                result = E_FAIL; // a palette naming entries it does not have draws nothing
                continue;
            }
        }
        else
        {
            const std::uint32_t node = g.mesh < model->meshCount ? model->meshes[g.mesh].node : 0;
            if (node >= entries)
            {
                result = E_FAIL;
                continue;
            }
            if (form == 1)
                World_SetMatrix(&palette[node]);
            else
            {
                Mat44 transposed = palette[node];
                transposed.r[3] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
                World_SetTransposed(&transposed);
            }
        }
        const HRESULT hr = RenderModelGroup_Draw(model, g);
        if (FAILED(hr))
            result = hr;
    }
    return result;
}

HRESULT RenderModel_DrawSkinned(RenderModel* model)
{
    return RenderModel_DrawEachMaterial(
        model,
        [model](std::uint32_t i) { return Material_DrawSkinned(model, i, render_model_draw_cpp::g_palette, 2); });
}

HRESULT Material_DrawBound(RenderModel* model, std::uint32_t material, const Mat44* palette, int form)
{
    const HRESULT bound = Material_Bind(model, material);
    if (FAILED(bound))
        return bound;
    return Material_DrawSkinned(model, material, palette, form);
}

HRESULT RenderModel_DrawBound(RenderModel* model, const Mat44* palette)
{
    return RenderModel_DrawEachMaterial(model, [model, palette](std::uint32_t i)
                                        { return Material_DrawBound(model, i, palette, 1); });
}

HRESULT RenderModel_DrawBoundGlobal(RenderModel* model)
{
    return RenderModel_DrawEachMaterial(model, [model](std::uint32_t i)
                                        { return Material_DrawBound(model, i, render_model_draw_cpp::g_palette, 2); });
}

Mat44* RenderModel_ComputeNodeMatrices(RenderModel* model)
{
    namespace rmd = render_model_draw_cpp;
    if (model == nullptr || model->nodes == nullptr)
        return rmd::g_palette;
    Mat44 stack[rmd::kMatrixStackDepth];
    std::uint32_t depth = 0;
    Mat44 current;
    Mat44_SetIdentity(&current);
    const std::uint32_t n = model->nodeCount < kGlobalPaletteEntries ? model->nodeCount : kGlobalPaletteEntries;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const RenderModelNode& node = model->nodes[i];
        const std::uint32_t stackOp = model->nodeFlags != nullptr ? model->nodeFlags[i] : 0;
        // A stack deeper than any node tree, or a pop without a push, is damaged data: the walk goes
        // on without the push or pop rather than past the stack.
        if ((stackOp & rmd::kStackPush) != 0 && depth < rmd::kMatrixStackDepth)
            stack[depth++] = current;
        // Translate in the current frame, then rotate in the translated frame.
        const Vec4 t = node.translation;
        current.r[3] =
            Vec4{t.x * current.r[0].x + t.y * current.r[1].x + t.z * current.r[2].x + current.r[3].x,
                 t.x * current.r[0].y + t.y * current.r[1].y + t.z * current.r[2].y + current.r[3].y,
                 t.x * current.r[0].z + t.y * current.r[1].z + t.z * current.r[2].z + current.r[3].z, current.r[3].w};
        Mat44_RotateByQuat(&current, &current, node.rotation);
        rmd::g_palette[i] = current;
        if ((stackOp & rmd::kStackPop) != 0 && depth > 0)
            current = stack[--depth];
    }
    return rmd::g_palette;
}

Mat44* RenderModel_ComputeSkinPalette(RenderModel* model, const Mat44* bones, std::uint32_t boneCount)
{
    namespace rmd = render_model_draw_cpp;
    if (model == nullptr || model->nodes == nullptr)
        return rmd::g_palette;
    const bool skinned = model->skinnedNodeCount != 0 && bones != nullptr;
    const std::uint32_t n = model->nodeCount < kGlobalPaletteEntries ? model->nodeCount : kGlobalPaletteEntries;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        Mat44& entry = rmd::g_palette[i];
        const RenderModelNode& node = model->nodes[i];
        const std::uint32_t bone = node.flags & 0x3FF;
        if (skinned && node.kind == rmd::kSkinnedKind && bone < boneCount)
            Mat44_Multiply(&entry, &entry, &bones[bone]);
        Vec4 rows[3];
        rmd::TransposeRows(rows, entry);
        std::memcpy(entry.r, rows, sizeof rows);
    }
    return rmd::g_palette;
}
