// Device states: defaults, render, sampler and texture-stage states, transforms, viewport, scissor,
// clip planes, bound textures, targets, geometry input, shaders and constant registers.
#include "host/d3d9/buffer.h"
#include "host/d3d9/d3d9_host.h"
#include "host/d3d9/device.h"
#include "host/d3d9/device_private.h"
#include "host/d3d9/direct3d.h"
#include "host/d3d9/format_info.h"
#include "host/d3d9/texture.h"
#include "host/d3d9/vertex_declaration.h"

#include <bit>
#include <cstring>

namespace
{

constexpr std::uint32_t F(float f)
{
    return std::bit_cast<std::uint32_t>(f);
}

struct StateDefault
{
    std::uint32_t state;
    std::uint32_t value;
};

// Every render state the device knows, with the value a new or reset device starts with (the
// depth test's default depends on the automatic depth surface and is set separately).
constexpr StateDefault kRenderStateDefaults[] = {
    {D3DRS_ZENABLE, 0},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, 1},
    {D3DRS_ALPHATESTENABLE, 0},
    {D3DRS_LASTPIXEL, 1},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_DITHERENABLE, 0},
    {D3DRS_ALPHABLENDENABLE, 0},
    {D3DRS_FOGENABLE, 0},
    {D3DRS_SPECULARENABLE, 0},
    {D3DRS_FOGCOLOR, 0},
    {D3DRS_FOGTABLEMODE, 0},
    {D3DRS_FOGSTART, F(0.0f)},
    {D3DRS_FOGEND, F(1.0f)},
    {D3DRS_FOGDENSITY, F(1.0f)},
    {D3DRS_RANGEFOGENABLE, 0},
    {D3DRS_STENCILENABLE, 0},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILREF, 0},
    {D3DRS_STENCILMASK, 0xFFFFFFFFu},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu},
    {D3DRS_WRAP0, 0},
    {D3DRS_WRAP1, 0},
    {D3DRS_WRAP2, 0},
    {D3DRS_WRAP3, 0},
    {D3DRS_WRAP4, 0},
    {D3DRS_WRAP5, 0},
    {D3DRS_WRAP6, 0},
    {D3DRS_WRAP7, 0},
    {D3DRS_CLIPPING, 1},
    {D3DRS_LIGHTING, 1},
    {D3DRS_AMBIENT, 0},
    {D3DRS_FOGVERTEXMODE, 0},
    {D3DRS_COLORVERTEX, 1},
    {D3DRS_LOCALVIEWER, 1},
    {D3DRS_NORMALIZENORMALS, 0},
    {D3DRS_DIFFUSEMATERIALSOURCE, 1},
    {D3DRS_SPECULARMATERIALSOURCE, 2},
    {D3DRS_AMBIENTMATERIALSOURCE, 0},
    {D3DRS_EMISSIVEMATERIALSOURCE, 0},
    {D3DRS_VERTEXBLEND, 0},
    {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_POINTSIZE, F(1.0f)},
    {D3DRS_POINTSIZE_MIN, F(1.0f)},
    {D3DRS_POINTSPRITEENABLE, 0},
    {D3DRS_POINTSCALEENABLE, 0},
    {D3DRS_POINTSCALE_A, F(1.0f)},
    {D3DRS_POINTSCALE_B, F(0.0f)},
    {D3DRS_POINTSCALE_C, F(0.0f)},
    {D3DRS_MULTISAMPLEANTIALIAS, 1},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu},
    {D3DRS_PATCHEDGESTYLE, 0},
    {D3DRS_DEBUGMONITORTOKEN, 0},
    {D3DRS_POINTSIZE_MAX, F(64.0f)},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, 0},
    {D3DRS_COLORWRITEENABLE, 0xF},
    {D3DRS_TWEENFACTOR, F(0.0f)},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_POSITIONDEGREE, 3},
    {D3DRS_NORMALDEGREE, 1},
    {D3DRS_SCISSORTESTENABLE, 0},
    {D3DRS_SLOPESCALEDEPTHBIAS, 0},
    {D3DRS_ANTIALIASEDLINEENABLE, 0},
    {D3DRS_MINTESSELLATIONLEVEL, F(1.0f)},
    {D3DRS_MAXTESSELLATIONLEVEL, F(1.0f)},
    {D3DRS_ADAPTIVETESS_X, F(0.0f)},
    {D3DRS_ADAPTIVETESS_Y, F(0.0f)},
    {D3DRS_ADAPTIVETESS_Z, F(1.0f)},
    {D3DRS_ADAPTIVETESS_W, F(0.0f)},
    {D3DRS_ENABLEADAPTIVETESSELLATION, 0},
    {D3DRS_TWOSIDEDSTENCILMODE, 0},
    {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_COLORWRITEENABLE1, 0xF},
    {D3DRS_COLORWRITEENABLE2, 0xF},
    {D3DRS_COLORWRITEENABLE3, 0xF},
    {D3DRS_BLENDFACTOR, 0xFFFFFFFFu},
    {D3DRS_SRGBWRITEENABLE, 0},
    {D3DRS_DEPTHBIAS, 0},
    {D3DRS_WRAP8, 0},
    {D3DRS_WRAP9, 0},
    {D3DRS_WRAP10, 0},
    {D3DRS_WRAP11, 0},
    {D3DRS_WRAP12, 0},
    {D3DRS_WRAP13, 0},
    {D3DRS_WRAP14, 0},
    {D3DRS_WRAP15, 0},
    {D3DRS_SEPARATEALPHABLENDENABLE, 0},
    {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
    {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
    {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
};

struct KnownStates
{
    bool render[kD3DRenderStateCount]{};
    constexpr KnownStates()
    {
        for (const StateDefault& d : kRenderStateDefaults)
            render[d.state] = true;
    }
};
constexpr KnownStates kKnown;

bool KnownStageType(std::uint32_t type)
{
    return (type >= D3DTSS_COLOROP && type <= D3DTSS_TEXCOORDINDEX) || type == D3DTSS_BUMPENVLSCALE ||
           type == D3DTSS_BUMPENVLOFFSET || type == D3DTSS_TEXTURETRANSFORMFLAGS || type == D3DTSS_COLORARG0 ||
           type == D3DTSS_ALPHAARG0 || type == D3DTSS_RESULTARG || type == D3DTSS_CONSTANT;
}

const D3DMATRIX kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

template <typename T>
HRESULT AddRefOut(T* value, T** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = value;
    if (value)
        value->AddRef();
    return S_OK;
}

} // namespace

int IDirect3DDevice9::SamplerSlot(std::uint32_t sampler)
{
    if (sampler < kD3DPixelSamplers)
        return static_cast<int>(sampler);
    if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER3)
        return static_cast<int>(kD3DPixelSamplers + (sampler - D3DDMAPSAMPLER));
    return -1;
}

int IDirect3DDevice9::TransformSlot(std::uint32_t state)
{
    if (state == D3DTS_VIEW)
        return 0;
    if (state == D3DTS_PROJECTION)
        return 1;
    if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
        return static_cast<int>(2 + state - D3DTS_TEXTURE0);
    if (state >= D3DTS_WORLD && state < D3DTS_WORLD + 256)
        return static_cast<int>(10 + state - D3DTS_WORLD);
    return -1;
}

void IDirect3DDevice9::SetDefaultStates()
{
    std::memset(renderStates_, 0, sizeof(renderStates_));
    for (const StateDefault& d : kRenderStateDefaults)
        renderStates_[d.state] = d.value;
    renderStates_[D3DRS_ZENABLE] = pp_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    for (auto& sampler : samplerStates_)
    {
        std::memset(sampler, 0, sizeof(sampler));
        sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sampler[D3DSAMP_MAXANISOTROPY] = 1;
    }
    for (std::uint32_t stage = 0; stage < kD3DTextureStages; ++stage)
    {
        std::uint32_t* s = stageStates_[stage];
        std::memset(s, 0, sizeof(stageStates_[stage]));
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        s[D3DTSS_TEXCOORDINDEX] = stage;
        s[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    ReleaseBindings();
    if (!backBuffers_.empty())
        Rebind<IDirect3DSurface9>(renderTargets_[0], backBuffers_[0]);
    Rebind<IDirect3DSurface9>(depthStencil_, autoDepth_);
    viewport_ = {0, 0, pp_.BackBufferWidth, pp_.BackBufferHeight, 0.0f, 1.0f};
    scissor_ = {0, 0, static_cast<std::int32_t>(pp_.BackBufferWidth), static_cast<std::int32_t>(pp_.BackBufferHeight)};
    std::memset(clipPlanes_, 0, sizeof(clipPlanes_));
    for (D3DMATRIX& m : transforms_)
        m = kIdentity;
    for (Stream& s : streams_)
        s = {nullptr, 0, 0, 1};
    fvf_ = 0;
    std::memset(vsFloat_, 0, sizeof(vsFloat_));
    std::memset(vsInt_, 0, sizeof(vsInt_));
    std::memset(vsBool_, 0, sizeof(vsBool_));
    std::memset(psFloat_, 0, sizeof(psFloat_));
    std::memset(psInt_, 0, sizeof(psInt_));
    std::memset(psBool_, 0, sizeof(psBool_));
    softwareVertexProcessing_ = (behaviorFlags_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
}

// ---- fixed states ----

HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value)
{
    CallGuard guard(this, D3D9Call_SetRenderState);
    LogCall(D3D9Call_SetRenderState, state, value, 0);
    if (state >= kD3DRenderStateCount || !kKnown.render[state])
        return D3DERR_INVALIDCALL;
    if (renderStates_[state] == value)
        CountRedundant(D3D9Call_SetRenderState);
    renderStates_[state] = value;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value)
{
    CallGuard guard(this, D3D9Call_Getter);
    if (!value || state >= kD3DRenderStateCount || !kKnown.render[state])
        return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return S_OK;
}

HRESULT IDirect3DDevice9::SetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type, std::uint32_t value)
{
    CallGuard guard(this, D3D9Call_SetSamplerState);
    LogCall(D3D9Call_SetSamplerState, sampler, type, value);
    const int slot = SamplerSlot(sampler);
    if (slot < 0 || type < D3DSAMP_ADDRESSU || type >= kD3DSamplerStateTypes)
        return D3DERR_INVALIDCALL;
    if (samplerStates_[slot][type] == value)
        CountRedundant(D3D9Call_SetSamplerState);
    samplerStates_[slot][type] = value;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type, std::uint32_t* value)
{
    CallGuard guard(this, D3D9Call_Getter);
    const int slot = SamplerSlot(sampler);
    if (!value || slot < 0 || type < D3DSAMP_ADDRESSU || type >= kD3DSamplerStateTypes)
        return D3DERR_INVALIDCALL;
    *value = samplerStates_[slot][type];
    return S_OK;
}

HRESULT IDirect3DDevice9::SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type, std::uint32_t value)
{
    CallGuard guard(this, D3D9Call_SetTextureStageState);
    LogCall(D3D9Call_SetTextureStageState, stage, type, value);
    if (stage >= kD3DTextureStages || !KnownStageType(type))
        return D3DERR_INVALIDCALL;
    if (stageStates_[stage][type] == value)
        CountRedundant(D3D9Call_SetTextureStageState);
    stageStates_[stage][type] = value;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type, std::uint32_t* value)
{
    CallGuard guard(this, D3D9Call_Getter);
    if (!value || stage >= kD3DTextureStages || !KnownStageType(type))
        return D3DERR_INVALIDCALL;
    *value = stageStates_[stage][type];
    return S_OK;
}

HRESULT IDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    CallGuard guard(this, D3D9Call_SetTransform);
    LogCall(D3D9Call_SetTransform, state, 0, 0);
    const int slot = TransformSlot(state);
    if (slot < 0 || !matrix)
        return D3DERR_INVALIDCALL;
    if (std::memcmp(&transforms_[slot], matrix, sizeof(D3DMATRIX)) == 0)
        CountRedundant(D3D9Call_SetTransform);
    transforms_[slot] = *matrix;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    CallGuard guard(this, D3D9Call_Getter);
    const int slot = TransformSlot(state);
    if (slot < 0 || !matrix)
        return D3DERR_INVALIDCALL;
    *matrix = transforms_[slot];
    return S_OK;
}

HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport)
{
    CallGuard guard(this, D3D9Call_SetViewport);
    if (!viewport)
        return D3DERR_INVALIDCALL;
    LogCall(D3D9Call_SetViewport, viewport->Width, viewport->Height, viewport->X);
    if (!renderTargets_[0])
        return D3DERR_INVALIDCALL;
    const D3D9SurfaceParams& target = renderTargets_[0]->Params();
    const std::uint64_t right = std::uint64_t{viewport->X} + viewport->Width;
    const std::uint64_t bottom = std::uint64_t{viewport->Y} + viewport->Height;
    if (viewport->Width == 0 || viewport->Height == 0 || right > target.width || bottom > target.height ||
        !(viewport->MinZ >= 0.0f && viewport->MinZ <= 1.0f) || !(viewport->MaxZ >= 0.0f && viewport->MaxZ <= 1.0f))
        return D3DERR_INVALIDCALL;
    if (std::memcmp(&viewport_, viewport, sizeof(D3DVIEWPORT9)) == 0)
        CountRedundant(D3D9Call_SetViewport);
    viewport_ = *viewport;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9* viewport)
{
    CallGuard guard(this, D3D9Call_Getter);
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return S_OK;
}

HRESULT IDirect3DDevice9::SetScissorRect(const RECT* rect)
{
    CallGuard guard(this, D3D9Call_SetScissorRect);
    if (!rect)
        return D3DERR_INVALIDCALL;
    LogCall(D3D9Call_SetScissorRect, static_cast<std::uint32_t>(rect->right), static_cast<std::uint32_t>(rect->bottom),
            0);
    if (rect->left > rect->right || rect->top > rect->bottom)
        return D3DERR_INVALIDCALL;
    if (std::memcmp(&scissor_, rect, sizeof(RECT)) == 0)
        CountRedundant(D3D9Call_SetScissorRect);
    scissor_ = *rect;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetScissorRect(RECT* rect)
{
    CallGuard guard(this, D3D9Call_Getter);
    if (!rect)
        return D3DERR_INVALIDCALL;
    *rect = scissor_;
    return S_OK;
}

HRESULT IDirect3DDevice9::SetClipPlane(std::uint32_t index, const float* plane)
{
    CallGuard guard(this, D3D9Call_SetClipPlane);
    if (index >= adapter_.caps.MaxUserClipPlanes || index >= 6 || !plane)
        return D3DERR_INVALIDCALL;
    if (std::memcmp(clipPlanes_[index], plane, sizeof(clipPlanes_[index])) == 0)
        CountRedundant(D3D9Call_SetClipPlane);
    std::memcpy(clipPlanes_[index], plane, sizeof(clipPlanes_[index]));
    return S_OK;
}

HRESULT IDirect3DDevice9::GetClipPlane(std::uint32_t index, float* plane)
{
    CallGuard guard(this, D3D9Call_Getter);
    if (index >= 6 || !plane)
        return D3DERR_INVALIDCALL;
    std::memcpy(plane, clipPlanes_[index], sizeof(clipPlanes_[index]));
    return S_OK;
}

HRESULT IDirect3DDevice9::SetSoftwareVertexProcessing(std::int32_t software)
{
    CallGuard guard(this, D3D9Call_SetSoftwareVertexProcessing);
    // Only a mixed-processing device may switch; the others accept the mode they have.
    const bool wanted = software != 0;
    if (!(behaviorFlags_ & D3DCREATE_MIXED_VERTEXPROCESSING) && wanted != softwareVertexProcessing_)
        return D3DERR_INVALIDCALL;
    if (wanted == softwareVertexProcessing_)
        CountRedundant(D3D9Call_SetSoftwareVertexProcessing);
    softwareVertexProcessing_ = wanted;
    return S_OK;
}

std::int32_t IDirect3DDevice9::GetSoftwareVertexProcessing()
{
    CallGuard guard(this, D3D9Call_Getter);
    return softwareVertexProcessing_ ? 1 : 0;
}

// ---- textures and targets ----

HRESULT IDirect3DDevice9::SetTexture(std::uint32_t sampler, IDirect3DBaseTexture9* texture)
{
    CallGuard guard(this, D3D9Call_SetTexture);
    LogCall(D3D9Call_SetTexture, sampler, texture ? 1 : 0, 0);
    const int slot = SamplerSlot(sampler);
    if (slot < 0 || (texture && !Owns(texture)))
        return D3DERR_INVALIDCALL;
    // Only textures the card can see may be bound.
    if (texture && (texture->Pool() == D3DPOOL_SYSTEMMEM || texture->Pool() == D3DPOOL_SCRATCH))
        return D3DERR_INVALIDCALL;
    if (textures_[slot] == texture)
        CountRedundant(D3D9Call_SetTexture);
    Rebind(textures_[slot], texture);
    return S_OK;
}

HRESULT IDirect3DDevice9::GetTexture(std::uint32_t sampler, IDirect3DBaseTexture9** texture)
{
    CallGuard guard(this, D3D9Call_Getter);
    const int slot = SamplerSlot(sampler);
    if (slot < 0)
        return D3DERR_INVALIDCALL;
    return AddRefOut(textures_[slot], texture);
}

HRESULT IDirect3DDevice9::SetRenderTarget(std::uint32_t index, IDirect3DSurface9* surface)
{
    CallGuard guard(this, D3D9Call_SetRenderTarget);
    LogCall(D3D9Call_SetRenderTarget, index, surface ? 1 : 0, 0);
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_SetRenderTarget); FAILED(fault))
        return fault;
    const std::uint32_t limit = adapter_.caps.NumSimultaneousRTs < 4 ? adapter_.caps.NumSimultaneousRTs : 4;
    if (index >= limit || (index == 0 && !surface))
        return D3DERR_INVALIDCALL;
    if (surface && (!Owns(surface) || !surface->IsRenderTarget()))
        return D3DERR_INVALIDCALL;
    if (surface && index > 0 && renderTargets_[0] &&
        surface->Params().multiSample != renderTargets_[0]->Params().multiSample)
        return D3DERR_INVALIDCALL;
    if (renderTargets_[index] == surface)
        CountRedundant(D3D9Call_SetRenderTarget);
    Rebind(renderTargets_[index], surface);
    if (index == 0)
    {
        // A new first target resets the viewport and the scissor rectangle to all of it.
        const D3D9SurfaceParams& p = surface->Params();
        viewport_ = {0, 0, p.width, p.height, 0.0f, 1.0f};
        scissor_ = {0, 0, static_cast<std::int32_t>(p.width), static_cast<std::int32_t>(p.height)};
    }
    return S_OK;
}

HRESULT IDirect3DDevice9::GetRenderTarget(std::uint32_t index, IDirect3DSurface9** surface)
{
    CallGuard guard(this, D3D9Call_Getter);
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (index >= 4)
        return D3DERR_INVALIDCALL;
    if (!renderTargets_[index])
        return D3DERR_NOTFOUND;
    return AddRefOut(renderTargets_[index], surface);
}

HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    CallGuard guard(this, D3D9Call_SetDepthStencilSurface);
    LogCall(D3D9Call_SetDepthStencilSurface, surface ? 1 : 0, 0, 0);
    if (surface && (!Owns(surface) || !surface->IsDepth() || !(surface->Params().usage & D3DUSAGE_DEPTHSTENCIL)))
        return D3DERR_INVALIDCALL;
    if (depthStencil_ == surface)
        CountRedundant(D3D9Call_SetDepthStencilSurface);
    Rebind(depthStencil_, surface);
    return S_OK;
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    CallGuard guard(this, D3D9Call_Getter);
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!depthStencil_)
        return D3DERR_NOTFOUND;
    return AddRefOut(depthStencil_, surface);
}

// ---- geometry input ----

HRESULT IDirect3DDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    CallGuard guard(this, D3D9Call_SetVertexDeclaration);
    LogCall(D3D9Call_SetVertexDeclaration, declaration ? 1 : 0, 0, 0);
    if (declaration && !Owns(declaration))
        return D3DERR_INVALIDCALL;
    if (declaration_ == declaration && fvf_ == 0)
        CountRedundant(D3D9Call_SetVertexDeclaration);
    Rebind(declaration_, declaration);
    fvf_ = 0;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration)
{
    CallGuard guard(this, D3D9Call_Getter);
    return AddRefOut(declaration_, declaration);
}

HRESULT IDirect3DDevice9::SetFVF(std::uint32_t fvf)
{
    CallGuard guard(this, D3D9Call_SetFVF);
    LogCall(D3D9Call_SetFVF, fvf, 0, 0);
    if (fvf_ == fvf && !declaration_)
        CountRedundant(D3D9Call_SetFVF);
    // A vertex format replaces the declaration, as the device builds its own from it.
    Rebind<IDirect3DVertexDeclaration9>(declaration_, nullptr);
    fvf_ = fvf;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetFVF(std::uint32_t* fvf)
{
    CallGuard guard(this, D3D9Call_Getter);
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = fvf_;
    return S_OK;
}

HRESULT IDirect3DDevice9::SetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer9* buffer, std::uint32_t offset,
                                          std::uint32_t stride)
{
    CallGuard guard(this, D3D9Call_SetStreamSource);
    LogCall(D3D9Call_SetStreamSource, stream, offset, stride);
    if (stream >= kD3DMaxStreams || stream >= adapter_.caps.MaxStreams || (buffer && !Owns(buffer)) ||
        (offset & 3) != 0 || stride > adapter_.caps.MaxStreamStride)
        return D3DERR_INVALIDCALL;
    if (buffer && offset >= buffer->Length())
        return D3DERR_INVALIDCALL;
    Stream& s = streams_[stream];
    if (s.buffer == buffer && s.offset == offset && s.stride == stride)
        CountRedundant(D3D9Call_SetStreamSource);
    Rebind(s.buffer, buffer);
    s.offset = offset;
    s.stride = stride;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer9** buffer, std::uint32_t* offset,
                                          std::uint32_t* stride)
{
    CallGuard guard(this, D3D9Call_Getter);
    if (buffer)
        *buffer = nullptr;
    if (stream >= kD3DMaxStreams || !offset || !stride)
        return D3DERR_INVALIDCALL;
    *offset = streams_[stream].offset;
    *stride = streams_[stream].stride;
    return AddRefOut(streams_[stream].buffer, buffer);
}

HRESULT IDirect3DDevice9::SetStreamSourceFreq(std::uint32_t stream, std::uint32_t setting)
{
    CallGuard guard(this, D3D9Call_SetStreamSourceFreq);
    LogCall(D3D9Call_SetStreamSourceFreq, stream, setting, 0);
    const std::uint32_t flags = setting & (D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA);
    const std::uint32_t count = setting & ~(D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA);
    if (stream >= kD3DMaxStreams || count == 0 ||
        flags == (D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA) ||
        (stream == 0 && flags == D3DSTREAMSOURCE_INSTANCEDATA))
        return D3DERR_INVALIDCALL;
    if (streams_[stream].frequency == setting)
        CountRedundant(D3D9Call_SetStreamSourceFreq);
    streams_[stream].frequency = setting;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetStreamSourceFreq(std::uint32_t stream, std::uint32_t* setting)
{
    CallGuard guard(this, D3D9Call_Getter);
    if (stream >= kD3DMaxStreams || !setting)
        return D3DERR_INVALIDCALL;
    *setting = streams_[stream].frequency;
    return S_OK;
}

HRESULT IDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9* indices)
{
    CallGuard guard(this, D3D9Call_SetIndices);
    LogCall(D3D9Call_SetIndices, indices ? 1 : 0, 0, 0);
    if (indices && !Owns(indices))
        return D3DERR_INVALIDCALL;
    if (indices_ == indices)
        CountRedundant(D3D9Call_SetIndices);
    Rebind(indices_, indices);
    return S_OK;
}

HRESULT IDirect3DDevice9::GetIndices(IDirect3DIndexBuffer9** indices)
{
    CallGuard guard(this, D3D9Call_Getter);
    return AddRefOut(indices_, indices);
}

// ---- shaders and constants ----

HRESULT IDirect3DDevice9::SetVertexShader(IDirect3DVertexShader9* shader)
{
    CallGuard guard(this, D3D9Call_SetVertexShader);
    LogCall(D3D9Call_SetVertexShader, shader ? 1 : 0, 0, 0);
    if (shader && !Owns(shader))
        return D3DERR_INVALIDCALL;
    if (vertexShader_ == shader)
        CountRedundant(D3D9Call_SetVertexShader);
    Rebind(vertexShader_, shader);
    return S_OK;
}

HRESULT IDirect3DDevice9::GetVertexShader(IDirect3DVertexShader9** shader)
{
    CallGuard guard(this, D3D9Call_Getter);
    return AddRefOut(vertexShader_, shader);
}

HRESULT IDirect3DDevice9::SetPixelShader(IDirect3DPixelShader9* shader)
{
    CallGuard guard(this, D3D9Call_SetPixelShader);
    LogCall(D3D9Call_SetPixelShader, shader ? 1 : 0, 0, 0);
    if (shader && !Owns(shader))
        return D3DERR_INVALIDCALL;
    if (pixelShader_ == shader)
        CountRedundant(D3D9Call_SetPixelShader);
    Rebind(pixelShader_, shader);
    return S_OK;
}

HRESULT IDirect3DDevice9::GetPixelShader(IDirect3DPixelShader9** shader)
{
    CallGuard guard(this, D3D9Call_Getter);
    return AddRefOut(pixelShader_, shader);
}

namespace
{

// Stores `count` registers of `width` words at `start` into `bank` of `limit` registers; counts a
// call that changes nothing as redundant.
template <typename T>
HRESULT StoreConstants(IDirect3DDevice9* device, D3D9Call call, T* bank, std::uint32_t limit, std::uint32_t width,
                       std::uint32_t start, const T* data, std::uint32_t count)
{
    if (!data || count == 0 || start >= limit || count > limit - start)
        return D3DERR_INVALIDCALL;
    T* dest = bank + std::size_t{start} * width;
    const std::size_t bytes = std::size_t{count} * width * sizeof(T);
    if (std::memcmp(dest, data, bytes) == 0)
        device->CountRedundant(call);
    std::memcpy(dest, data, bytes);
    return S_OK;
}

template <typename T>
HRESULT LoadConstants(const T* bank, std::uint32_t limit, std::uint32_t width, std::uint32_t start, T* data,
                      std::uint32_t count)
{
    if (!data || start >= limit || count > limit - start)
        return D3DERR_INVALIDCALL;
    std::memcpy(data, bank + std::size_t{start} * width, std::size_t{count} * width * sizeof(T));
    return S_OK;
}

std::uint32_t FirstWord(const void* data)
{
    std::uint32_t w = 0;
    if (data)
        std::memcpy(&w, data, 4);
    return w;
}

} // namespace

HRESULT IDirect3DDevice9::SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count)
{
    CallGuard guard(this, D3D9Call_SetVertexShaderConstantF);
    LogCall(D3D9Call_SetVertexShaderConstantF, start, count, FirstWord(data));
    return StoreConstants(this, D3D9Call_SetVertexShaderConstantF, &vsFloat_[0][0], kD3DVertexFloatConstants, 4, start,
                          data, count);
}

HRESULT IDirect3DDevice9::GetVertexShaderConstantF(std::uint32_t start, float* data, std::uint32_t count)
{
    CallGuard guard(this, D3D9Call_Getter);
    return LoadConstants(&vsFloat_[0][0], kD3DVertexFloatConstants, 4, start, data, count);
}

HRESULT IDirect3DDevice9::SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count)
{
    CallGuard guard(this, D3D9Call_SetVertexShaderConstantI);
    LogCall(D3D9Call_SetVertexShaderConstantI, start, count, FirstWord(data));
    return StoreConstants(this, D3D9Call_SetVertexShaderConstantI, &vsInt_[0][0], kD3DIntConstants, 4, start, data,
                          count);
}

HRESULT IDirect3DDevice9::GetVertexShaderConstantI(std::uint32_t start, std::int32_t* data, std::uint32_t count)
{
    CallGuard guard(this, D3D9Call_Getter);
    return LoadConstants(&vsInt_[0][0], kD3DIntConstants, 4, start, data, count);
}

HRESULT IDirect3DDevice9::SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count)
{
    CallGuard guard(this, D3D9Call_SetVertexShaderConstantB);
    LogCall(D3D9Call_SetVertexShaderConstantB, start, count, FirstWord(data));
    return StoreConstants(this, D3D9Call_SetVertexShaderConstantB, vsBool_, kD3DBoolConstants, 1, start, data, count);
}

HRESULT IDirect3DDevice9::GetVertexShaderConstantB(std::uint32_t start, std::int32_t* data, std::uint32_t count)
{
    CallGuard guard(this, D3D9Call_Getter);
    return LoadConstants(vsBool_, kD3DBoolConstants, 1, start, data, count);
}

HRESULT IDirect3DDevice9::SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count)
{
    CallGuard guard(this, D3D9Call_SetPixelShaderConstantF);
    LogCall(D3D9Call_SetPixelShaderConstantF, start, count, FirstWord(data));
    return StoreConstants(this, D3D9Call_SetPixelShaderConstantF, &psFloat_[0][0], kD3DPixelFloatConstants, 4, start,
                          data, count);
}

HRESULT IDirect3DDevice9::GetPixelShaderConstantF(std::uint32_t start, float* data, std::uint32_t count)
{
    CallGuard guard(this, D3D9Call_Getter);
    return LoadConstants(&psFloat_[0][0], kD3DPixelFloatConstants, 4, start, data, count);
}

HRESULT IDirect3DDevice9::SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count)
{
    CallGuard guard(this, D3D9Call_SetPixelShaderConstantI);
    LogCall(D3D9Call_SetPixelShaderConstantI, start, count, FirstWord(data));
    return StoreConstants(this, D3D9Call_SetPixelShaderConstantI, &psInt_[0][0], kD3DIntConstants, 4, start, data,
                          count);
}

HRESULT IDirect3DDevice9::GetPixelShaderConstantI(std::uint32_t start, std::int32_t* data, std::uint32_t count)
{
    CallGuard guard(this, D3D9Call_Getter);
    return LoadConstants(&psInt_[0][0], kD3DIntConstants, 4, start, data, count);
}

HRESULT IDirect3DDevice9::SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count)
{
    CallGuard guard(this, D3D9Call_SetPixelShaderConstantB);
    LogCall(D3D9Call_SetPixelShaderConstantB, start, count, FirstWord(data));
    return StoreConstants(this, D3D9Call_SetPixelShaderConstantB, psBool_, kD3DBoolConstants, 1, start, data, count);
}

HRESULT IDirect3DDevice9::GetPixelShaderConstantB(std::uint32_t start, std::int32_t* data, std::uint32_t count)
{
    CallGuard guard(this, D3D9Call_Getter);
    return LoadConstants(psBool_, kD3DBoolConstants, 1, start, data, count);
}
