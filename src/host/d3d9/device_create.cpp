// Resource creation: textures, buffers, surfaces, declarations and shaders, with the argument,
// capability and format checks of a real device.
#include "host/d3d9/buffer.h"
#include "host/d3d9/d3d9_host.h"
#include "host/d3d9/device.h"
#include "host/d3d9/device_private.h"
#include "host/d3d9/direct3d.h"
#include "host/d3d9/format_info.h"
#include "host/d3d9/gl_back_end.h"
#include "host/d3d9/texture.h"
#include "host/d3d9/vertex_declaration.h"

namespace
{

constexpr std::uint32_t kTextureUsages = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC |
                                         D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_SOFTWAREPROCESSING;
constexpr std::uint32_t kBufferUsages =
    D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP | D3DUSAGE_POINTS;

// Pool and usage rules shared by the three texture kinds.
HRESULT CheckTextureUsage(std::uint32_t usage, D3DPOOL pool)
{
    if (pool > D3DPOOL_SCRATCH || (usage & ~kTextureUsages) != 0)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && (usage & D3DUSAGE_DEPTHSTENCIL))
        return D3DERR_INVALIDCALL;
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) && (pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH))
        return D3DERR_INVALIDCALL;
    return S_OK;
}

// The final level count: 0 asks for the full chain; automatic generation shows one level.
HRESULT LevelCount(std::uint32_t requested, std::uint32_t largest, std::uint32_t usage, std::uint32_t* levels)
{
    const std::uint32_t full = D3D9_FullMipCount(largest);
    if (usage & D3DUSAGE_AUTOGENMIPMAP)
    {
        if (requested > 1)
            return D3DERR_INVALIDCALL;
        *levels = 1;
        return S_OK;
    }
    if (requested > full)
        return D3DERR_INVALIDCALL;
    *levels = requested == 0 ? full : requested;
    return S_OK;
}

// Creation refuses formats the adapter cannot hold; a missing automatic mip generation is not an
// error (the texture simply keeps its one level).
HRESULT FormatUsable(HRESULT check)
{
    return FAILED(check) ? D3DERR_INVALIDCALL : S_OK;
}

bool SharedHandleGiven(void** shared)
{
    return shared != nullptr;
}

} // namespace

HRESULT IDirect3DDevice9::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                        std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DTexture9** texture, void** sharedHandle)
{
    CallGuard guard(this, D3D9Call_CreateTexture);
    LogCall(D3D9Call_CreateTexture, width, height, format);
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_CreateTexture); FAILED(fault))
        return fault;
    if (SharedHandleGiven(sharedHandle) || width == 0 || height == 0 || FAILED(CheckTextureUsage(usage, pool)))
        return D3DERR_INVALIDCALL;
    const D3DCAPS9& caps = adapter_.caps;
    if (pool != D3DPOOL_SCRATCH)
    {
        if (FAILED(FormatUsable(CheckResourceFormat(usage, D3DRTYPE_TEXTURE, format))))
            return D3DERR_INVALIDCALL;
        if (width > caps.MaxTextureWidth || height > caps.MaxTextureHeight)
            return D3DERR_INVALIDCALL;
        if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height)
            return D3DERR_INVALIDCALL;
        if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) && (!D3D9_IsPow2(width) || !D3D9_IsPow2(height)))
        {
            // Conditional support: one level, no block compression.
            const bool conditional =
                (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) && levels == 1 && !D3D9Format_IsBlock(format);
            if (!conditional)
                return D3DERR_INVALIDCALL;
        }
    }
    else if (!D3D9Format_Info(format))
        return D3DERR_INVALIDCALL;
    if (D3D9Format_IsDepth(format) && !(usage & D3DUSAGE_DEPTHSTENCIL))
        return D3DERR_INVALIDCALL;
    std::uint32_t levelCount = 0;
    if (FAILED(LevelCount(levels, width > height ? width : height, usage, &levelCount)))
        return D3DERR_INVALIDCALL;
    if (levelCount > 1 && !(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) && pool != D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    return IDirect3DTexture9::Create(this, width, height, levelCount, usage, format, pool, texture);
}

HRESULT IDirect3DDevice9::CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                            D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** texture,
                                            void** sharedHandle)
{
    CallGuard guard(this, D3D9Call_CreateCubeTexture);
    LogCall(D3D9Call_CreateCubeTexture, edge, levels, format);
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_CreateCubeTexture); FAILED(fault))
        return fault;
    if (SharedHandleGiven(sharedHandle) || edge == 0 || FAILED(CheckTextureUsage(usage, pool)) ||
        (usage & D3DUSAGE_DEPTHSTENCIL))
        return D3DERR_INVALIDCALL;
    const D3DCAPS9& caps = adapter_.caps;
    if (pool != D3DPOOL_SCRATCH)
    {
        if (!(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) ||
            FAILED(FormatUsable(CheckResourceFormat(usage, D3DRTYPE_CUBETEXTURE, format))) ||
            edge > caps.MaxTextureWidth || ((caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2) && !D3D9_IsPow2(edge)))
            return D3DERR_INVALIDCALL;
    }
    else if (!D3D9Format_Info(format) || D3D9Format_IsDepth(format))
        return D3DERR_INVALIDCALL;
    std::uint32_t levelCount = 0;
    if (FAILED(LevelCount(levels, edge, usage, &levelCount)))
        return D3DERR_INVALIDCALL;
    if (levelCount > 1 && !(caps.TextureCaps & D3DPTEXTURECAPS_MIPCUBEMAP) && pool != D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    return IDirect3DCubeTexture9::Create(this, edge, levelCount, usage, format, pool, texture);
}

HRESULT IDirect3DDevice9::CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                              std::uint32_t levels, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DVolumeTexture9** texture, void** sharedHandle)
{
    CallGuard guard(this, D3D9Call_CreateVolumeTexture);
    LogCall(D3D9Call_CreateVolumeTexture, width, height, depth);
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_CreateVolumeTexture); FAILED(fault))
        return fault;
    if (SharedHandleGiven(sharedHandle) || width == 0 || height == 0 || depth == 0 ||
        FAILED(CheckTextureUsage(usage, pool)) ||
        (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_AUTOGENMIPMAP)))
        return D3DERR_INVALIDCALL;
    const D3DCAPS9& caps = adapter_.caps;
    if (pool != D3DPOOL_SCRATCH)
    {
        const std::uint32_t limit = caps.MaxVolumeExtent;
        if (!(caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP) ||
            FAILED(FormatUsable(CheckResourceFormat(usage, D3DRTYPE_VOLUMETEXTURE, format))) || width > limit ||
            height > limit || depth > limit ||
            ((caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP_POW2) &&
             (!D3D9_IsPow2(width) || !D3D9_IsPow2(height) || !D3D9_IsPow2(depth))))
            return D3DERR_INVALIDCALL;
    }
    else if (!D3D9Format_Info(format) || D3D9Format_IsDepth(format))
        return D3DERR_INVALIDCALL;
    std::uint32_t largest = width > height ? width : height;
    largest = largest > depth ? largest : depth;
    std::uint32_t levelCount = 0;
    if (FAILED(LevelCount(levels, largest, usage, &levelCount)))
        return D3DERR_INVALIDCALL;
    if (levelCount > 1 && !(caps.TextureCaps & D3DPTEXTURECAPS_MIPVOLUMEMAP) && pool != D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    return IDirect3DVolumeTexture9::Create(this, width, height, depth, levelCount, usage, format, pool, texture);
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** buffer, void** sharedHandle)
{
    CallGuard guard(this, D3D9Call_CreateVertexBuffer);
    LogCall(D3D9Call_CreateVertexBuffer, length, usage, pool);
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_CreateVertexBuffer); FAILED(fault))
        return fault;
    if (SharedHandleGiven(sharedHandle) || length == 0 || (usage & ~kBufferUsages) != 0 || pool >= D3DPOOL_SCRATCH ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    return IDirect3DVertexBuffer9::Create(this, length, usage, fvf, pool, buffer);
}

HRESULT IDirect3DDevice9::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer9** buffer, void** sharedHandle)
{
    CallGuard guard(this, D3D9Call_CreateIndexBuffer);
    LogCall(D3D9Call_CreateIndexBuffer, length, usage, format);
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_CreateIndexBuffer); FAILED(fault))
        return fault;
    const std::uint32_t indexBytes = format == D3DFMT_INDEX32 ? 4 : 2;
    if (SharedHandleGiven(sharedHandle) || length < indexBytes || (usage & ~kBufferUsages) != 0 ||
        pool >= D3DPOOL_SCRATCH || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
        ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    return IDirect3DIndexBuffer9::Create(this, length, usage, format, pool, buffer);
}

HRESULT IDirect3DDevice9::CreateRenderTarget(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                             D3DMULTISAMPLE_TYPE multiSample, std::uint32_t quality,
                                             std::int32_t lockable, IDirect3DSurface9** surface, void** sharedHandle)
{
    CallGuard guard(this, D3D9Call_CreateRenderTarget);
    LogCall(D3D9Call_CreateRenderTarget, width, height, format);
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_CreateRenderTarget); FAILED(fault))
        return fault;
    if (SharedHandleGiven(sharedHandle) || width == 0 || height == 0 || width > adapter_.caps.MaxTextureWidth ||
        height > adapter_.caps.MaxTextureHeight ||
        FAILED(CheckResourceFormat(D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, format)))
        return D3DERR_INVALIDCALL;
    std::uint32_t levels = 0;
    if (FAILED(D3D9Adapter_CheckMultiSample(adapter_, format, multiSample, &levels)) || quality >= levels ||
        (lockable && multiSample != D3DMULTISAMPLE_NONE))
        return D3DERR_INVALIDCALL;
    D3D9SurfaceParams p{};
    p.kind = D3D9SurfaceKind::RenderTarget;
    p.width = width;
    p.height = height;
    p.format = format;
    p.usage = D3DUSAGE_RENDERTARGET;
    p.pool = D3DPOOL_DEFAULT;
    p.multiSample = multiSample;
    p.quality = quality;
    p.lockable = lockable != 0;
    return IDirect3DSurface9::Create(this, p, surface);
}

HRESULT IDirect3DDevice9::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                                    D3DMULTISAMPLE_TYPE multiSample, std::uint32_t quality,
                                                    std::int32_t /*discard*/, IDirect3DSurface9** surface,
                                                    void** sharedHandle)
{
    CallGuard guard(this, D3D9Call_CreateDepthStencilSurface);
    LogCall(D3D9Call_CreateDepthStencilSurface, width, height, format);
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_CreateDepthStencilSurface); FAILED(fault))
        return fault;
    if (SharedHandleGiven(sharedHandle) || width == 0 || height == 0 || !D3D9Format_IsDepth(format) ||
        width > adapter_.caps.MaxTextureWidth || height > adapter_.caps.MaxTextureHeight ||
        FAILED(CheckResourceFormat(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format)))
        return D3DERR_INVALIDCALL;
    std::uint32_t levels = 0;
    if (FAILED(D3D9Adapter_CheckMultiSample(adapter_, format, multiSample, &levels)) || quality >= levels)
        return D3DERR_INVALIDCALL;
    D3D9SurfaceParams p{};
    p.kind = D3D9SurfaceKind::DepthStencil;
    p.width = width;
    p.height = height;
    p.format = format;
    p.usage = D3DUSAGE_DEPTHSTENCIL;
    p.pool = D3DPOOL_DEFAULT;
    p.multiSample = multiSample;
    p.quality = quality;
    return IDirect3DSurface9::Create(this, p, surface);
}

HRESULT IDirect3DDevice9::CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                                      D3DPOOL pool, IDirect3DSurface9** surface, void** sharedHandle)
{
    CallGuard guard(this, D3D9Call_CreateOffscreenPlainSurface);
    LogCall(D3D9Call_CreateOffscreenPlainSurface, width, height, format);
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_CreateOffscreenPlainSurface); FAILED(fault))
        return fault;
    if (SharedHandleGiven(sharedHandle) || width == 0 || height == 0 || pool == D3DPOOL_MANAGED ||
        pool > D3DPOOL_SCRATCH || !D3D9Format_Info(format) || D3D9Format_IsDepth(format))
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_SCRATCH && FAILED(CheckResourceFormat(0, D3DRTYPE_SURFACE, format)))
        return D3DERR_INVALIDCALL;
    D3D9SurfaceParams p{};
    p.kind = D3D9SurfaceKind::OffscreenPlain;
    p.width = width;
    p.height = height;
    p.format = format;
    p.pool = pool;
    p.lockable = true;
    return IDirect3DSurface9::Create(this, p, surface);
}

HRESULT IDirect3DDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                  IDirect3DVertexDeclaration9** declaration)
{
    CallGuard guard(this, D3D9Call_CreateVertexDeclaration);
    if (!declaration)
        return D3DERR_INVALIDCALL;
    *declaration = nullptr;
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_CreateVertexDeclaration); FAILED(fault))
        return fault;
    return IDirect3DVertexDeclaration9::Create(this, elements, declaration);
}

HRESULT IDirect3DDevice9::CreateVertexShader(const std::uint32_t* function, IDirect3DVertexShader9** shader)
{
    CallGuard guard(this, D3D9Call_CreateVertexShader);
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = nullptr;
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_CreateVertexShader); FAILED(fault))
        return fault;
    D3D9ShaderProgram program{};
    if (FAILED(D3D9ShaderProgram_Parse(function, SIZE_MAX, &program)) || !program.IsVertex() ||
        (program.version & 0xFFFF) > (adapter_.caps.VertexShaderVersion & 0xFFFF))
        return D3DERR_INVALIDCALL;
    const HRESULT hr = IDirect3DVertexShader9::Create(this, function, shader);
    if (SUCCEEDED(hr) && gl_)
        gl_->TranslateShader(*shader, true);
    return hr;
}

HRESULT IDirect3DDevice9::CreatePixelShader(const std::uint32_t* function, IDirect3DPixelShader9** shader)
{
    CallGuard guard(this, D3D9Call_CreatePixelShader);
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = nullptr;
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_CreatePixelShader); FAILED(fault))
        return fault;
    D3D9ShaderProgram program{};
    if (FAILED(D3D9ShaderProgram_Parse(function, SIZE_MAX, &program)) || !program.IsPixel() ||
        (program.version & 0xFFFF) > (adapter_.caps.PixelShaderVersion & 0xFFFF))
        return D3DERR_INVALIDCALL;
    const HRESULT hr = IDirect3DPixelShader9::Create(this, function, shader);
    if (SUCCEEDED(hr) && gl_)
        gl_->TranslateShader(*shader, false);
    return hr;
}
