#include "render/device/render_state_cache.h"

#include "core/unaligned.h"
#include "host/d3d9/d3d9.h"
#include "render/device/device.h"
#include "render/device/texture_object.h"
#include "render/texture_table.h"

#include <bit>
#include <cstring>

std::uint32_t StageAnisotropyLevel[kSamplerStages];
std::int32_t PixelStageBoundId[kSamplerStages];
std::int32_t VertexStageBoundId[kVertexStages];
std::int32_t VertexStageSlot[kVertexStages];

namespace render_state_cache_cpp
{

struct Caches
{
    std::uint32_t renderRequested[kRenderStateEntries];
    std::uint32_t renderCurrent[kRenderStateEntries];
    std::uint8_t renderDirty[kRenderStateEntries / 8];
    std::uint32_t samplerRequested[kSamplerStages * kSamplerStateTypes];
    std::uint32_t samplerCurrent[kSamplerStages * kSamplerStateTypes];
    std::uint16_t samplerDirty[kSamplerStages];
    std::uint32_t stageRequested[kTextureStages * kTextureStageTypes];
    std::uint32_t stageCurrent[kTextureStages * kTextureStageTypes];
    std::uint32_t stageDirty[kTextureStages];
};

Caches g_caches;
SamplerShadow g_shadow[kSamplerStages];
BucketStateRows g_rows;
std::uint32_t g_cullTable[kCullRows] = {D3DCULL_CW, D3DCULL_CCW, D3DCULL_NONE};

struct BlendRow
{
    std::uint32_t enable;
    std::uint16_t op, alphaOp, source, destination, alphaSource, alphaDestination;
};

constexpr BlendRow kBlendRowTable[kBlendRows] = {
    {0, D3DBLENDOP_ADD, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLEND_ZERO},
    {1, D3DBLENDOP_ADD, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA,
     D3DBLEND_INVSRCALPHA},
    {1, D3DBLENDOP_ADD, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    {1, D3DBLENDOP_ADD, D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
    {1, D3DBLENDOP_ADD, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLEND_ONE},
    {1, D3DBLENDOP_REVSUBTRACT, D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLEND_SRCALPHA,
     D3DBLEND_ONE},
    {1, D3DBLENDOP_REVSUBTRACT, D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLEND_ONE, D3DBLEND_ONE},
    {1, D3DBLENDOP_ADD, D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_ONE, D3DBLEND_DESTCOLOR, D3DBLEND_ONE},
    {1, D3DBLENDOP_ADD, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA},
    {1, D3DBLENDOP_ADD, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA},
    {1, D3DBLENDOP_ADD, D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLEND_ONE},
    {1, D3DBLENDOP_ADD, D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_SRCALPHA, D3DBLEND_ZERO, D3DBLEND_ONE},
};

struct DepthRow
{
    std::uint8_t test;
    std::uint8_t write;
    std::uint32_t function;
};

constexpr DepthRow kDepthRowTable[kDepthRows] = {
    {1, 1, D3DCMP_LESSEQUAL},    {1, 0, D3DCMP_LESSEQUAL},    {1, 1, D3DCMP_ALWAYS},  {0, 0, D3DCMP_LESSEQUAL},
    {1, 1, D3DCMP_GREATEREQUAL}, {1, 0, D3DCMP_GREATEREQUAL}, {1, 1, D3DCMP_GREATER}, {1, 0, D3DCMP_GREATER},
    {1, 1, D3DCMP_LESS},         {1, 0, D3DCMP_LESS},         {1, 1, D3DCMP_NEVER},   {1, 0, D3DCMP_NEVER},
    {1, 1, D3DCMP_EQUAL},        {1, 0, D3DCMP_EQUAL},
};

struct AlphaTestRow
{
    std::uint8_t enable;
    std::uint32_t function;
};

constexpr AlphaTestRow kAlphaTestRowTable[kAlphaTestRows] = {{0, D3DCMP_GREATER}, {1, D3DCMP_GREATER}};

const std::uint8_t* DescBytes(const SamplerDesc& d)
{
    return reinterpret_cast<const std::uint8_t*>(&d);
}

void ResetShadow(SamplerShadow* s)
{
    s->desc = {2, 0x21, 0, 1, 1, 3, 0};
    s->maxAnisotropy = 1;
    s->borderColour = 0xFF000000u;
    s->lodBias = 0.0f;
    s->lodBiasHigh = 0;
}

struct CacheInit
{
    CacheInit() { RenderStates_ResetCaches(); }
};
const CacheInit g_cacheInit;

} // namespace render_state_cache_cpp

void RenderStates_ResetCaches()
{
    for (std::uint32_t& v : render_state_cache_cpp::g_caches.renderRequested)
        v = kStateSentinel;
    for (std::uint32_t& v : render_state_cache_cpp::g_caches.renderCurrent)
        v = kStateSentinel;
    for (std::uint32_t& v : render_state_cache_cpp::g_caches.samplerRequested)
        v = kStateSentinel;
    for (std::uint32_t& v : render_state_cache_cpp::g_caches.samplerCurrent)
        v = kStateSentinel;
    for (std::uint32_t& v : render_state_cache_cpp::g_caches.stageRequested)
        v = kStateSentinel;
    for (std::uint32_t& v : render_state_cache_cpp::g_caches.stageCurrent)
        v = kStateSentinel;
    std::memset(render_state_cache_cpp::g_caches.renderDirty, 0, sizeof(render_state_cache_cpp::g_caches.renderDirty));
    std::memset(render_state_cache_cpp::g_caches.samplerDirty, 0,
                sizeof(render_state_cache_cpp::g_caches.samplerDirty));
    std::memset(render_state_cache_cpp::g_caches.stageDirty, 0, sizeof(render_state_cache_cpp::g_caches.stageDirty));
    for (SamplerShadow& s : render_state_cache_cpp::g_shadow)
        render_state_cache_cpp::ResetShadow(&s);
    for (std::uint32_t& a : StageAnisotropyLevel)
        a = 1;
    for (std::int32_t& id : PixelStageBoundId)
        id = -1;
    for (std::int32_t& id : VertexStageBoundId)
        id = -1;
    for (std::int32_t& slot : VertexStageSlot)
        slot = -1;
    render_state_cache_cpp::g_rows = {-1, -1, -1, -1, -1, -1};
    render_state_cache_cpp::g_cullTable[0] = D3DCULL_CW;
    render_state_cache_cpp::g_cullTable[1] = D3DCULL_CCW;
    render_state_cache_cpp::g_cullTable[2] = D3DCULL_NONE;
}

void RenderState_Set(std::uint32_t state, std::uint32_t value)
{
    if (state >= kRenderStateEntries)
        return;
    render_state_cache_cpp::g_caches.renderRequested[state] = value;
    const auto bit = static_cast<std::uint8_t>(1u << (state & 7));
    if (value != render_state_cache_cpp::g_caches.renderCurrent[state])
        render_state_cache_cpp::g_caches.renderDirty[state >> 3] |= bit;
    else
        render_state_cache_cpp::g_caches.renderDirty[state >> 3] &= static_cast<std::uint8_t>(~bit);
}

int SamplerState_Set(std::uint32_t type, std::uint32_t stage, std::uint32_t value)
{
    if (stage >= kSamplerStages || type == 0 || type >= kSamplerStateTypes)
        return 0;
    const std::uint32_t index = stage * kSamplerStateTypes + type;
    render_state_cache_cpp::g_caches.samplerRequested[index] = value;
    const auto bit = static_cast<std::uint16_t>(1u << type);
    if (value != render_state_cache_cpp::g_caches.samplerCurrent[index])
        render_state_cache_cpp::g_caches.samplerDirty[stage] |= bit;
    else
        render_state_cache_cpp::g_caches.samplerDirty[stage] &= static_cast<std::uint16_t>(~bit);
    return 0;
}

void TextureStageState_Set(std::uint32_t stage, std::uint32_t type, std::uint32_t value)
{
    if (stage >= kTextureStages || type == 0 || type > kTextureStageTypes)
        return;
    const std::uint32_t index = stage * kTextureStageTypes + (type - 1);
    render_state_cache_cpp::g_caches.stageRequested[index] = value;
    const std::uint32_t bit = 1u << (type - 1);
    if (value != render_state_cache_cpp::g_caches.stageCurrent[index])
        render_state_cache_cpp::g_caches.stageDirty[stage] |= bit;
    else
        render_state_cache_cpp::g_caches.stageDirty[stage] &= ~bit;
}

int Device_FlushStates()
{
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return 0;
    for (std::uint32_t byte = 0; byte < kRenderStateEntries / 8; ++byte)
    {
        std::uint8_t bits = render_state_cache_cpp::g_caches.renderDirty[byte];
        if (bits == 0)
            continue;
        render_state_cache_cpp::g_caches.renderDirty[byte] = 0;
        for (std::uint32_t b = 0; b < 8; ++b)
        {
            if ((bits & (1u << b)) == 0)
                continue;
            const std::uint32_t state = byte * 8 + b;
            render_state_cache_cpp::g_caches.renderCurrent[state] =
                render_state_cache_cpp::g_caches.renderRequested[state];
            device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state),
                                   render_state_cache_cpp::g_caches.renderCurrent[state]);
        }
    }
    for (std::uint32_t stage = 0; stage < kSamplerStages; ++stage)
    {
        const std::uint16_t bits = render_state_cache_cpp::g_caches.samplerDirty[stage];
        if (bits == 0)
            continue;
        render_state_cache_cpp::g_caches.samplerDirty[stage] = 0;
        for (std::uint32_t type = 0; type < kSamplerStateTypes; ++type)
        {
            if ((bits & (1u << type)) == 0)
                continue;
            const std::uint32_t index = stage * kSamplerStateTypes + type;
            render_state_cache_cpp::g_caches.samplerCurrent[index] =
                render_state_cache_cpp::g_caches.samplerRequested[index];
            device->SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(type),
                                    render_state_cache_cpp::g_caches.samplerCurrent[index]);
        }
    }
    for (std::uint32_t stage = 0; stage < kTextureStages; ++stage)
    {
        const std::uint32_t bits = render_state_cache_cpp::g_caches.stageDirty[stage];
        if (bits == 0)
            continue;
        render_state_cache_cpp::g_caches.stageDirty[stage] = 0;
        for (std::uint32_t t = 0; t < kTextureStageTypes; ++t)
        {
            if ((bits & (1u << t)) == 0)
                continue;
            const std::uint32_t index = stage * kTextureStageTypes + t;
            render_state_cache_cpp::g_caches.stageCurrent[index] =
                render_state_cache_cpp::g_caches.stageRequested[index];
            device->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(t + 1),
                                         render_state_cache_cpp::g_caches.stageCurrent[index]);
        }
    }
    return 0;
}

void RenderStates_InvalidateAll()
{
    std::memset(render_state_cache_cpp::g_caches.renderDirty, 0, sizeof(render_state_cache_cpp::g_caches.renderDirty));
    std::memset(render_state_cache_cpp::g_caches.samplerDirty, 0,
                sizeof(render_state_cache_cpp::g_caches.samplerDirty));
    std::memset(render_state_cache_cpp::g_caches.stageDirty, 0, sizeof(render_state_cache_cpp::g_caches.stageDirty));
    for (std::uint32_t i = 0; i < kRenderStateEntries; ++i)
    {
        render_state_cache_cpp::g_caches.renderCurrent[i] = kStateSentinel;
        if (render_state_cache_cpp::g_caches.renderRequested[i] != kStateSentinel)
            render_state_cache_cpp::g_caches.renderDirty[i >> 3] |= static_cast<std::uint8_t>(1u << (i & 7));
    }
    for (std::uint32_t i = 0; i < kSamplerStages * kSamplerStateTypes; ++i)
    {
        render_state_cache_cpp::g_caches.samplerCurrent[i] = kStateSentinel;
        if (render_state_cache_cpp::g_caches.samplerRequested[i] != kStateSentinel)
            render_state_cache_cpp::g_caches.samplerDirty[i / kSamplerStateTypes] |=
                static_cast<std::uint16_t>(1u << (i % kSamplerStateTypes));
    }
    for (std::uint32_t i = 0; i < kTextureStages * kTextureStageTypes; ++i)
    {
        render_state_cache_cpp::g_caches.stageCurrent[i] = kStateSentinel;
        if (render_state_cache_cpp::g_caches.stageRequested[i] != kStateSentinel)
            render_state_cache_cpp::g_caches.stageDirty[i / kTextureStageTypes] |= 1u << (i % kTextureStageTypes);
    }
}

std::uint32_t RenderState_Requested(std::uint32_t state)
{
    return state < kRenderStateEntries ? render_state_cache_cpp::g_caches.renderRequested[state] : kStateSentinel;
}

std::uint32_t RenderState_Current(std::uint32_t state)
{
    return state < kRenderStateEntries ? render_state_cache_cpp::g_caches.renderCurrent[state] : kStateSentinel;
}

bool RenderState_IsDirty(std::uint32_t state)
{
    return state < kRenderStateEntries &&
           (render_state_cache_cpp::g_caches.renderDirty[state >> 3] & (1u << (state & 7))) != 0;
}

std::uint32_t SamplerState_Requested(std::uint32_t type, std::uint32_t stage)
{
    if (stage >= kSamplerStages || type >= kSamplerStateTypes)
        return kStateSentinel;
    return render_state_cache_cpp::g_caches.samplerRequested[stage * kSamplerStateTypes + type];
}

std::uint32_t SamplerState_Current(std::uint32_t type, std::uint32_t stage)
{
    if (stage >= kSamplerStages || type >= kSamplerStateTypes)
        return kStateSentinel;
    return render_state_cache_cpp::g_caches.samplerCurrent[stage * kSamplerStateTypes + type];
}

bool SamplerState_IsDirty(std::uint32_t type, std::uint32_t stage)
{
    return stage < kSamplerStages && type < kSamplerStateTypes &&
           (render_state_cache_cpp::g_caches.samplerDirty[stage] & (1u << type)) != 0;
}

std::uint32_t TextureStageState_Requested(std::uint32_t stage, std::uint32_t type)
{
    if (stage >= kTextureStages || type == 0 || type > kTextureStageTypes)
        return kStateSentinel;
    return render_state_cache_cpp::g_caches.stageRequested[stage * kTextureStageTypes + (type - 1)];
}

SamplerShadow& SamplerShadow_Get(std::uint32_t stage)
{
    return render_state_cache_cpp::g_shadow[stage < kSamplerStages ? stage : 0];
}

BucketStateRows& BucketStateApply_Rows()
{
    return render_state_cache_cpp::g_rows;
}

void BucketStateApply_Depth(std::int32_t row)
{
    if (render_state_cache_cpp::g_rows.depth != row)
    {
        render_state_cache_cpp::g_rows.depth = row;
        RenderState_SetDepthBlock(row);
    }
}

void BucketStateApply_Cull(std::int32_t row)
{
    if (render_state_cache_cpp::g_rows.cull != row)
    {
        render_state_cache_cpp::g_rows.cull = row;
        RenderState_SetCullMode(row);
    }
}

void RenderState_SetBlendBlock(int row)
{
    if (row < 0 || row >= kBlendRows)
        return;
    const render_state_cache_cpp::BlendRow& r = render_state_cache_cpp::kBlendRowTable[row];
    RenderState_Set(D3DRS_ALPHABLENDENABLE, r.enable);
    RenderState_Set(D3DRS_BLENDOP, r.op);
    RenderState_Set(D3DRS_BLENDOPALPHA, r.alphaOp);
    RenderState_Set(D3DRS_SRCBLEND, r.source);
    RenderState_Set(D3DRS_DESTBLEND, r.destination);
    RenderState_Set(D3DRS_SRCBLENDALPHA, r.alphaSource);
    RenderState_Set(D3DRS_DESTBLENDALPHA, r.alphaDestination);
}

void RenderState_SetDepthBlock(int row)
{
    if (row < 0 || row >= kDepthRows)
        return;
    const render_state_cache_cpp::DepthRow& r = render_state_cache_cpp::kDepthRowTable[row];
    RenderState_Set(D3DRS_ZENABLE, r.test != 0 ? 1u : 0u);
    RenderState_Set(D3DRS_ZWRITEENABLE, r.write != 0 ? 1u : 0u);
    RenderState_Set(D3DRS_ZFUNC, r.function);
}

void RenderState_SetBlock(int alphaTestRow, std::uint32_t alphaRef)
{
    if (alphaTestRow < 0 || alphaTestRow >= kAlphaTestRows)
        return;
    const render_state_cache_cpp::AlphaTestRow& r = render_state_cache_cpp::kAlphaTestRowTable[alphaTestRow];
    RenderState_Set(D3DRS_ALPHATESTENABLE, r.enable);
    if (r.enable)
    {
        RenderState_Set(D3DRS_ALPHAFUNC, r.function);
        RenderState_Set(D3DRS_ALPHAREF, alphaRef);
    }
}

void RenderState_SetCullMode(int cullIndex)
{
    if (cullIndex < 0 || cullIndex >= kCullRows)
        return;
    RenderState_Set(D3DRS_CULLMODE, render_state_cache_cpp::g_cullTable[cullIndex]);
}

std::uint32_t RenderState_CullTableEntry(int cullIndex)
{
    return (cullIndex >= 0 && cullIndex < kCullRows) ? render_state_cache_cpp::g_cullTable[cullIndex] : D3DCULL_NONE;
}

void RenderState_SetMirroredCulling(bool mirrored)
{
    render_state_cache_cpp::g_cullTable[0] = mirrored ? D3DCULL_CCW : D3DCULL_CW;
    render_state_cache_cpp::g_cullTable[1] = mirrored ? D3DCULL_CW : D3DCULL_CCW;
    render_state_cache_cpp::g_rows.cull = -1;
}

void RenderState_SetStencil(std::int32_t ccwFunction, std::int32_t function, std::uint32_t reference)
{
    if (ccwFunction == -1)
    {
        RenderState_Set(D3DRS_TWOSIDEDSTENCILMODE, 0);
        if (function == -1)
        {
            RenderState_Set(D3DRS_STENCILENABLE, 0);
            return;
        }
        RenderState_Set(D3DRS_STENCILENABLE, 1);
        RenderState_Set(D3DRS_STENCILWRITEMASK, 0xFF);
        RenderState_Set(D3DRS_STENCILFUNC, static_cast<std::uint32_t>(function));
        RenderState_Set(D3DRS_STENCILREF, reference);
        RenderState_Set(D3DRS_STENCILMASK, 0xFF);
        return;
    }
    RenderState_Set(D3DRS_STENCILWRITEMASK, 0xFF);
    if (function == -1)
    {
        RenderState_Set(D3DRS_STENCILENABLE, 0);
        return;
    }
    RenderState_Set(D3DRS_STENCILENABLE, 1);
    RenderState_Set(D3DRS_TWOSIDEDSTENCILMODE, 1);
    RenderState_Set(D3DRS_CCW_STENCILFUNC, static_cast<std::uint32_t>(ccwFunction));
    RenderState_Set(D3DRS_STENCILFUNC, static_cast<std::uint32_t>(function));
    RenderState_Set(D3DRS_STENCILREF, reference);
    RenderState_Set(D3DRS_STENCILMASK, 0xFF);
}

void RenderState_SetStencilOps(std::uint32_t fail, std::uint32_t depthFail, std::uint32_t pass, std::uint32_t ccwFail,
                               std::uint32_t ccwDepthFail, std::uint32_t ccwPass)
{
    RenderState_Set(D3DRS_STENCILFAIL, fail);
    RenderState_Set(D3DRS_STENCILZFAIL, depthFail);
    RenderState_Set(D3DRS_STENCILPASS, pass);
    RenderState_Set(D3DRS_CCW_STENCILFAIL, ccwFail);
    RenderState_Set(D3DRS_CCW_STENCILZFAIL, ccwDepthFail);
    RenderState_Set(D3DRS_CCW_STENCILPASS, ccwPass);
}

void RenderState_SetDepthBias(float slopeScaled, float bias)
{
    RenderState_Set(D3DRS_SLOPESCALEDEPTHBIAS, std::bit_cast<std::uint32_t>(slopeScaled));
    RenderState_Set(D3DRS_DEPTHBIAS, std::bit_cast<std::uint32_t>(bias));
}

HRESULT RenderState_SetIndexed(const TextureObject* texture, std::uint32_t stage, std::uint32_t shaderStageCode)
{
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return E_UNEXPECTED;
    if (shaderStageCode == kPixelSamplerCode)
    {
        if (stage >= kSamplerStages)
            return E_INVALIDARG;
        if (texture == nullptr)
            return device->SetTexture(stage, nullptr);
        SamplerShadow& s = render_state_cache_cpp::g_shadow[stage];
        SamplerDesc wanted = texture->sampler;
        if (StageAnisotropyLevel[stage] > 1)
        {
            wanted.magFilter = D3DTEXF_LINEAR;
            wanted.minMipFilter = static_cast<std::uint8_t>(D3DTEXF_ANISOTROPIC | (D3DTEXF_LINEAR << 4));
            wanted.lodBias = 0;
        }
        const std::uint8_t* w = render_state_cache_cpp::DescBytes(wanted);
        const std::uint8_t* c = render_state_cache_cpp::DescBytes(s.desc);
        if (Unaligned_Load32(w) != Unaligned_Load32(c))
        {
            if (w[0] != c[0])
                SamplerState_Set(D3DSAMP_MAGFILTER, stage, w[0]);
            if (w[1] != c[1])
            {
                SamplerState_Set(D3DSAMP_MINFILTER, stage, w[1] & 0xF);
                SamplerState_Set(D3DSAMP_MIPFILTER, stage, w[1] >> 4);
            }
            s.desc.magFilter = wanted.magFilter;
            s.desc.minMipFilter = wanted.minMipFilter;
            s.desc.lodBias = wanted.lodBias;
        }
        if (Unaligned_Load32(w + 4) != Unaligned_Load32(c + 4))
        {
            if (w[4] != c[4])
                SamplerState_Set(D3DSAMP_ADDRESSU, stage, w[4]);
            if (w[5] != c[5])
                SamplerState_Set(D3DSAMP_ADDRESSV, stage, w[5]);
            if (w[6] != c[6])
                SamplerState_Set(D3DSAMP_ADDRESSW, stage, w[6]);
            s.desc.addressU = wanted.addressU;
            s.desc.addressV = wanted.addressV;
            s.desc.addressW = wanted.addressW;
            s.desc.zero = wanted.zero;
        }
        return device->SetTexture(stage, texture->texture);
    }
    // Vertex texture samplers bypass the cache, which holds the 16 pixel samplers only.
    if (stage >= kVertexStages)
        return E_INVALIDARG;
    const std::uint32_t sampler = D3DVERTEXTEXTURESAMPLER0 + stage;
    if (texture == nullptr)
        return device->SetTexture(sampler, nullptr);
    device->SetSamplerState(sampler, D3DSAMP_MIPMAPLODBIAS,
                            static_cast<std::uint32_t>(static_cast<std::uint16_t>(texture->sampler.lodBias)) << 16);
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, texture->sampler.addressU);
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSV, texture->sampler.addressV);
    return device->SetTexture(sampler, texture->texture);
}

void Sampler_SetLodBias(std::uint32_t stage, float bias)
{
    if (stage >= kSamplerStages)
        return;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(bias);
    const auto high = static_cast<std::int16_t>(bits >> 16);
    if (high != render_state_cache_cpp::g_shadow[stage].desc.lodBias)
    {
        render_state_cache_cpp::g_shadow[stage].desc.lodBias = high;
        SamplerState_Set(D3DSAMP_MIPMAPLODBIAS, stage, bits & 0xFFFF0000u);
    }
}

void Samplers_ResetDefaults()
{
    for (std::uint32_t stage = 0; stage < kSamplerStages; ++stage)
    {
        SamplerState_Set(D3DSAMP_MAGFILTER, stage, D3DTEXF_LINEAR);
        SamplerState_Set(D3DSAMP_MINFILTER, stage, D3DTEXF_POINT);
        SamplerState_Set(D3DSAMP_MIPFILTER, stage, D3DTEXF_LINEAR);
        SamplerState_Set(D3DSAMP_ADDRESSU, stage, D3DTADDRESS_WRAP);
        SamplerState_Set(D3DSAMP_ADDRESSV, stage, D3DTADDRESS_WRAP);
        SamplerState_Set(D3DSAMP_ADDRESSW, stage, D3DTADDRESS_CLAMP);
        SamplerState_Set(D3DSAMP_MIPMAPLODBIAS, stage, std::bit_cast<std::uint32_t>(0.0f));
        SamplerState_Set(D3DSAMP_MAXANISOTROPY, stage, 1);
        SamplerState_Set(D3DSAMP_BORDERCOLOR, stage, 0xFF000000u);
        render_state_cache_cpp::ResetShadow(&render_state_cache_cpp::g_shadow[stage]);
    }
}

void RenderStates_ResetFrameDefaults()
{
    RenderState_SetBlendBlock(0);
    RenderState_SetDepthBlock(0);
    RenderState_SetCullMode(0);
    RenderState_SetBlock(0, 0);
    RenderState_Set(D3DRS_FILLMODE, D3DFILL_SOLID);
    RenderState_Set(D3DRS_COLORWRITEENABLE, 0xF);
    render_state_cache_cpp::g_rows = {0, 0, 0, 0, 0, D3DFILL_SOLID};
}

void Stages_ResetFrameBindings()
{
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return;
    const TextureObject* white = TextureSlot_Object(0);
    for (std::uint32_t stage = 0; stage < kSamplerStages; ++stage)
    {
        if (PixelStageBoundId[stage] != -1)
            device->SetTexture(stage, nullptr);
        StageAnisotropyLevel[stage] = 1;
        if (render_state_cache_cpp::g_shadow[stage].maxAnisotropy != 1)
        {
            render_state_cache_cpp::g_shadow[stage].maxAnisotropy = 1;
            SamplerState_Set(D3DSAMP_MAXANISOTROPY, stage, 1);
        }
        PixelStageBoundId[stage] = 0;
        if (white != nullptr)
            RenderState_SetIndexed(white, stage, kPixelSamplerCode);
    }
    for (std::uint32_t stage = 0; stage < kVertexStages; ++stage)
    {
        if (VertexStageBoundId[stage] == 0 || white == nullptr)
            continue;
        if (VertexStageBoundId[stage] != -1)
            device->SetTexture(D3DVERTEXTEXTURESAMPLER0 + stage, nullptr);
        VertexStageBoundId[stage] = -1;
    }
}
