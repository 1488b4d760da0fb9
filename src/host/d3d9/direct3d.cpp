#include "host/d3d9/direct3d.h"

#include "host/d3d9/d3d9_host.h"
#include "host/d3d9/device.h"
#include "host/d3d9/format_info.h"

#include <new>

namespace
{

// Formats an adapter (display) format may take in the checks.
bool AdapterFormatValid(const D3D9HostAdapter& adapter, D3DFORMAT format)
{
    const bool displayKind = format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 ||
                             format == D3DFMT_A2R10G10B10;
    return displayKind && (adapter.FormatSupport(format) & kD3D9HostDisplay) != 0;
}

// A back-buffer format that goes with a display format: the same, or the same with alpha.
bool BackBufferMatches(D3DFORMAT display, D3DFORMAT backBuffer)
{
    if (display == backBuffer)
        return true;
    return (display == D3DFMT_X8R8G8B8 && backBuffer == D3DFMT_A8R8G8B8) ||
           (display == D3DFMT_X1R5G5B5 && backBuffer == D3DFMT_A1R5G5B5);
}

std::uint32_t ResourceBit(D3DRESOURCETYPE type)
{
    switch (type)
    {
    case D3DRTYPE_SURFACE:
        return kD3D9HostSurface;
    case D3DRTYPE_VOLUME:
    case D3DRTYPE_VOLUMETEXTURE:
        return kD3D9HostVolumeTexture;
    case D3DRTYPE_TEXTURE:
        return kD3D9HostTexture;
    case D3DRTYPE_CUBETEXTURE:
        return kD3D9HostCubeTexture;
    default:
        return 0;
    }
}

bool IsFloatFormat(D3DFORMAT format)
{
    return format == D3DFMT_R16F || format == D3DFMT_G16R16F || format == D3DFMT_A16B16G16R16F ||
           format == D3DFMT_R32F || format == D3DFMT_G32R32F || format == D3DFMT_A32B32G32R32F;
}

} // namespace

HRESULT D3D9Adapter_CheckFormat(const D3D9HostAdapter& adapter, D3DFORMAT adapterFormat, std::uint32_t usage,
                                D3DRESOURCETYPE resourceType, D3DFORMAT format)
{
    if (!AdapterFormatValid(adapter, adapterFormat))
        return D3DERR_INVALIDCALL;
    if (resourceType == D3DRTYPE_VERTEXBUFFER || resourceType == D3DRTYPE_INDEXBUFFER)
    {
        const bool ok = resourceType == D3DRTYPE_VERTEXBUFFER ? format == D3DFMT_VERTEXDATA
                                                              : (format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32);
        return ok ? S_OK : D3DERR_NOTAVAILABLE;
    }
    const std::uint32_t resource = ResourceBit(resourceType);
    if (resource == 0)
        return D3DERR_INVALIDCALL;
    const std::uint32_t support = adapter.FormatSupport(format);
    if ((support & resource) == 0)
        return D3DERR_NOTAVAILABLE;
    if ((usage & D3DUSAGE_RENDERTARGET) && (usage & D3DUSAGE_DEPTHSTENCIL))
        return D3DERR_NOTAVAILABLE;
    struct Need
    {
        std::uint32_t usage;
        std::uint32_t support;
    };
    static const Need needs[] = {
        {D3DUSAGE_RENDERTARGET, kD3D9HostRenderTarget},
        {D3DUSAGE_DEPTHSTENCIL, kD3D9HostDepthStencil},
        {D3DUSAGE_QUERY_FILTER, kD3D9HostFilter},
        {D3DUSAGE_QUERY_VERTEXTEXTURE, kD3D9HostVertexTexture},
        {D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, kD3D9HostBlending},
        {D3DUSAGE_QUERY_SRGBREAD, kD3D9HostFilter},
        {D3DUSAGE_QUERY_SRGBWRITE, kD3D9HostRenderTarget},
        {D3DUSAGE_QUERY_WRAPANDMIP, kD3D9HostTexture},
    };
    for (const Need& n : needs)
        if ((usage & n.usage) && !(support & n.support))
            return D3DERR_NOTAVAILABLE;
    if ((usage & (D3DUSAGE_QUERY_SRGBREAD | D3DUSAGE_QUERY_SRGBWRITE)) && IsFloatFormat(format))
        return D3DERR_NOTAVAILABLE;
    if ((usage & D3DUSAGE_QUERY_LEGACYBUMPMAP) && format != D3DFMT_V8U8 && format != D3DFMT_V16U16)
        return D3DERR_NOTAVAILABLE;
    if ((usage & D3DUSAGE_AUTOGENMIPMAP) && !(support & kD3D9HostAutoGenMipMap))
        return D3DOK_NOAUTOGEN;
    return S_OK;
}

HRESULT D3D9Adapter_CheckMultiSample(const D3D9HostAdapter& adapter, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                     std::uint32_t* qualityLevels)
{
    if (qualityLevels)
        *qualityLevels = 0;
    if (multiSample > D3DMULTISAMPLE_16_SAMPLES)
        return D3DERR_INVALIDCALL;
    const std::uint32_t support = adapter.FormatSupport(format);
    const bool depth = D3D9Format_IsDepth(format);
    // Readable depth formats are textures and never multisampled.
    const bool readableDepth = format == D3DFMT_INTZ || format == D3DFMT_DF24 || format == D3DFMT_DF16;
    const bool usable =
        depth ? (support & kD3D9HostDepthStencil) && !readableDepth : (support & kD3D9HostRenderTarget) != 0;
    if (!usable)
        return D3DERR_NOTAVAILABLE;
    if (multiSample == D3DMULTISAMPLE_NONE)
    {
        if (qualityLevels)
            *qualityLevels = 1;
        return S_OK;
    }
    // Colour formats that cannot blend cannot resolve samples either.
    if (!depth && !(support & kD3D9HostBlending))
        return D3DERR_NOTAVAILABLE;
    if (!(adapter.multiSampleTypes & (1u << multiSample)))
        return D3DERR_NOTAVAILABLE;
    if (qualityLevels)
        *qualityLevels = multiSample == D3DMULTISAMPLE_NONMASKABLE ? adapter.nonMaskableQualityLevels : 1;
    return S_OK;
}

HRESULT D3D9Adapter_CheckDepthMatch(const D3D9HostAdapter& adapter, D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat)
{
    if (!(adapter.FormatSupport(renderTargetFormat) & kD3D9HostRenderTarget) ||
        !(adapter.FormatSupport(depthFormat) & kD3D9HostDepthStencil))
        return D3DERR_NOTAVAILABLE;
    for (const auto& pair : adapter.depthMismatches)
        if (pair.first == renderTargetFormat && pair.second == depthFormat)
            return D3DERR_NOTAVAILABLE;
    return S_OK;
}

IDirect3D9* Direct3DCreate9(std::uint32_t sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION || FAILED(D3D9Host_TakeFault(D3D9Call_Direct3DCreate9)))
        return nullptr;
    return new (std::nothrow) IDirect3D9(D3D9Host_Adapters());
}

IDirect3D9::IDirect3D9(std::vector<D3D9HostAdapter> adapters) : D3D9Unknown(1), adapters_(std::move(adapters))
{
    for (std::uint32_t i = 0; i < adapters_.size(); ++i)
    {
        adapters_[i].caps.AdapterOrdinal = i;
        adapters_[i].caps.DeviceType = D3DDEVTYPE_HAL;
    }
}

const D3D9HostAdapter* IDirect3D9::HostAdapter(std::uint32_t adapter) const
{
    return adapter < adapters_.size() ? &adapters_[adapter] : nullptr;
}

std::uint32_t IDirect3D9::GetAdapterCount()
{
    return static_cast<std::uint32_t>(adapters_.size());
}

HRESULT IDirect3D9::GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags, D3DADAPTER_IDENTIFIER9* identifier)
{
    const D3D9HostAdapter* a = HostAdapter(adapter);
    if (!a || !identifier || (flags & ~D3DENUM_WHQL_LEVEL) != 0)
        return D3DERR_INVALIDCALL;
    *identifier = a->identifier;
    if (!(flags & D3DENUM_WHQL_LEVEL))
        identifier->WHQLLevel = 0;
    return S_OK;
}

std::uint32_t IDirect3D9::GetAdapterModeCount(std::uint32_t adapter, D3DFORMAT format)
{
    const D3D9HostAdapter* a = HostAdapter(adapter);
    if (!a)
        return 0;
    std::uint32_t count = 0;
    for (const D3DDISPLAYMODE& m : a->modes)
        count += m.Format == format ? 1 : 0;
    return count;
}

HRESULT IDirect3D9::EnumAdapterModes(std::uint32_t adapter, D3DFORMAT format, std::uint32_t mode, D3DDISPLAYMODE* out)
{
    const D3D9HostAdapter* a = HostAdapter(adapter);
    if (!a || !out)
        return D3DERR_INVALIDCALL;
    for (const D3DDISPLAYMODE& m : a->modes)
        if (m.Format == format && mode-- == 0)
        {
            *out = m;
            return S_OK;
        }
    return D3DERR_INVALIDCALL;
}

HRESULT IDirect3D9::GetAdapterDisplayMode(std::uint32_t adapter, D3DDISPLAYMODE* mode)
{
    const D3D9HostAdapter* a = HostAdapter(adapter);
    if (!a || !mode)
        return D3DERR_INVALIDCALL;
    *mode = a->desktopMode;
    return S_OK;
}

HRESULT IDirect3D9::CheckDeviceType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, std::int32_t windowed)
{
    const D3D9HostAdapter* a = HostAdapter(adapter);
    if (!a)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    if (!AdapterFormatValid(*a, displayFormat))
        return D3DERR_NOTAVAILABLE;
    if (backBufferFormat == D3DFMT_UNKNOWN)
        return windowed ? S_OK : D3DERR_INVALIDCALL;
    if (!BackBufferMatches(displayFormat, backBufferFormat) ||
        !(a->FormatSupport(backBufferFormat) & kD3D9HostRenderTarget))
        return D3DERR_NOTAVAILABLE;
    // Full screen needs display modes in that format; a window presents into the desktop.
    if (!windowed && GetAdapterModeCount(adapter, displayFormat) == 0)
        return D3DERR_NOTAVAILABLE;
    if (windowed && displayFormat != a->desktopMode.Format)
        return D3DERR_NOTAVAILABLE;
    return S_OK;
}

HRESULT IDirect3D9::CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                      std::uint32_t usage, D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
    const D3D9HostAdapter* a = HostAdapter(adapter);
    if (!a)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    return D3D9Adapter_CheckFormat(*a, adapterFormat, usage, resourceType, checkFormat);
}

HRESULT IDirect3D9::CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                               std::int32_t /*windowed*/, D3DMULTISAMPLE_TYPE multiSample,
                                               std::uint32_t* qualityLevels)
{
    const D3D9HostAdapter* a = HostAdapter(adapter);
    if (!a)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    return D3D9Adapter_CheckMultiSample(*a, surfaceFormat, multiSample, qualityLevels);
}

HRESULT IDirect3D9::CheckDepthStencilMatch(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat)
{
    const D3D9HostAdapter* a = HostAdapter(adapter);
    if (!a || !AdapterFormatValid(*a, adapterFormat))
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    return D3D9Adapter_CheckDepthMatch(*a, renderTargetFormat, depthStencilFormat);
}

HRESULT IDirect3D9::CheckDeviceFormatConversion(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT sourceFormat,
                                                D3DFORMAT targetFormat)
{
    const D3D9HostAdapter* a = HostAdapter(adapter);
    if (!a)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    // StretchRect converts between any two colour render formats the adapter knows.
    const bool ok = (a->FormatSupport(sourceFormat) & kD3D9HostSurface) &&
                    (a->FormatSupport(targetFormat) & kD3D9HostRenderTarget) && !D3D9Format_IsDepth(sourceFormat) &&
                    !D3D9Format_IsBlock(sourceFormat);
    return ok ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE type, D3DCAPS9* caps)
{
    const D3D9HostAdapter* a = HostAdapter(adapter);
    if (!a || !caps)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    *caps = a->caps;
    return S_OK;
}

HRESULT IDirect3D9::CreateDevice(std::uint32_t adapter, D3DDEVTYPE type, HWND focusWindow, std::uint32_t behaviorFlags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_CreateDevice); FAILED(fault))
        return fault;
    const D3D9HostAdapter* a = HostAdapter(adapter);
    if (!a || !parameters)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    const std::uint32_t processing =
        behaviorFlags &
        (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    if ((behaviorFlags & D3DCREATE_PUREDEVICE) && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(a->caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return D3DERR_INVALIDCALL;
    if (!focusWindow && !parameters->hDeviceWindow)
        return D3DERR_INVALIDCALL;
    if (!parameters->Windowed && !focusWindow)
        return D3DERR_INVALIDCALL;
    HRESULT hr = D3D9_CheckPresentParameters(*this, adapter, parameters);
    if (FAILED(hr))
        return hr;
    IDirect3DDevice9* created = new (std::nothrow) IDirect3DDevice9(this, *a, adapter, focusWindow, behaviorFlags);
    if (!created)
        return E_OUTOFMEMORY;
    hr = created->InitSwapChain(*parameters);
    if (FAILED(hr))
    {
        created->Release();
        return hr;
    }
    created->StartBackEnd();
    *device = created;
    return S_OK;
}
