// The version-dependent half of the material build: what older images say through their effect
// names, and the coordinate channels, pulses, depth offset and extra values of newer ones.
#include "core/half_float.h"
#include "render/model/gsgm.h"
#include "render/model/render_model.h"

#include <cfloat>
#include <cstring>

namespace render_model_materials_cpp
{

constexpr std::uint32_t kVersionMaterialFlags = 0x10009;
constexpr std::uint32_t kVersionChannelFlags = 0x1000A;
constexpr std::uint32_t kVersionDepthOffset = 0x1000E;
constexpr std::uint32_t kFlagSamplesRenderTexture = 1u << 26;

// Older images: an alpha reference of 64 for the "s_b" and "r_b" effects, the shader kind from the
// third character of the "h_", "r_", "s_" and "t_" families.
void FromEffectName(RenderModelMaterial& out, const NameKey& key)
{
    const char* n = key.name;
    out.alphaReference = (n[0] == 's' || n[0] == 'r') && n[1] == '_' && n[2] == 'b' ? 64 : 0;
    out.shaderKind = 0;
    const bool family = (n[0] == 'h' || n[0] == 'r' || n[0] == 's' || n[0] == 't') && n[1] == '_';
    if (family)
        out.shaderKind = n[2] == 'a' ? 2 : n[2] == 'b' ? 1 : n[2] == 'm' ? 3 : 0;
}

// Channel k of section G: a frame sheet when its frame bit is set, else scrolling.
void FillChannel(RenderModelMaterial& out, const std::uint16_t* v, std::uint32_t k)
{
    float* c = out.channels[k];
    const std::uint32_t frameBit = 8u << k;
    if ((out.flags & frameBit) != 0)
    {
        const std::uint16_t columns = v[0], rows = v[1], first = v[2], last = v[3];
        if (columns <= 1 && rows <= 1)
        {
            out.flags &= ~frameBit; // one cell: nothing to step through
            return;
        }
        const float cols = columns != 0 ? columns : 1.0f;
        const float rws = rows != 0 ? rows : 1.0f;
        // A last frame before the first would leave no frame to step through: one frame then.
        const float count = last >= first ? static_cast<float>(last - first + 1) : 1.0f;
        const float values[8] = {1.0f / cols, 1.0f / rws,           count,  static_cast<float>(first), cols,
                                 1.0f / cols, Float_FromHalf(v[4]), FLT_MAX};
        std::memcpy(c, values, sizeof values);
        return;
    }
    for (int i = 0; i < 8; ++i)
        c[i] = Float_FromHalf(v[i]);
    if (c[2] != 0.0f)
        out.modeBits |= 1u << (2 * k);
    if (c[6] != 0.0f)
        out.modeBits |= 1u << (2 * k + 1);
}

} // namespace render_model_materials_cpp

void RenderModel_BuildMaterialAnimation(RenderModel* model, const GsgmHeader* m)
{
    namespace rmm = render_model_materials_cpp;
    if (model == nullptr || m == nullptr || model->materials == nullptr)
        return;
    const GsgmMaterialExtra* g = Gsgm_SectionG(m);
    const GsgmMaterialExtraH* h = Gsgm_SectionH(m);
    for (std::uint32_t i = 0; i < m->materialCount; ++i)
    {
        const GsgmMaterial& in = m->materials[i];
        RenderModelMaterial& out = model->materials[i];
        for (std::int32_t& w : out.reservedWords)
            w = -1;
        out.modeBits = 0;
        out.depthOffset = 0.0f;
        out.secondByte = 0;
        std::memset(out.extra, 0, sizeof out.extra);
        std::memset(out.channels, 0, sizeof out.channels);
        std::memset(out.pulseA, 0, sizeof out.pulseA);
        std::memset(out.pulseB, 0, sizeof out.pulseB);
        if (m->version < rmm::kVersionMaterialFlags)
        {
            // No flags of their own: the colour-multiplier bit of the constants and the shading mode
            // the fix-up derived from the effect name (which chooses the default shader pair).
            out.flags = (out.flags & 1u << 30) | (in.flags & 0x30000u);
            rmm::FromEffectName(out, m->effectNames[in.effect]);
            continue;
        }
        if ((model->flags & kRenderModelMarkRenderTextures) != 0 && Material_UsesRenderTexture(m, i) != 0)
            out.flags |= rmm::kFlagSamplesRenderTexture;
        if (m->version >= rmm::kVersionDepthOffset)
        {
            out.secondByte = in.bytes28[2];
            out.depthOffset = static_cast<float>(in.bytes28[2]) * 0.03125f;
        }
        if (g == nullptr || i >= m->sectionGCount)
            continue;
        const std::uint16_t* halves = g[i].values;
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            rmm::FillChannel(out, halves + 8 * k, k);
            // Before channel flags existed, a channel scrolled when it had a speed.
            const float* c = out.channels[k];
            if (m->version < rmm::kVersionChannelFlags && (c[0] != 0.0f || c[4] != 0.0f))
                out.flags |= 1u << k;
        }
        for (int p = 0; p < 4; ++p)
            out.pulseA[p] = Float_FromHalf(halves[24 + p]);
        if (out.pulseA[0] != 0.0f)
            out.modeBits |= 0x40;
        if (m->version > 0x20000 && m->version < 0x20005 && halves[28] != 0)
            out.constants[0].x = Float_FromHalf(halves[28]);
        if (h == nullptr)
            continue;
        for (int p = 0; p < 4; ++p)
        {
            out.pulseB[p] = Float_FromHalf(h[i].values[p]);
            out.extra[p] = Float_FromHalf(h[i].values[4 + p]);
        }
        if (out.pulseB[0] != 0.0f)
            out.modeBits |= 0x80;
        if (out.extra[0] != 0.0f)
            out.modeBits |= 0x100;
    }
}
