#include "render/surface_wrapper.h"

#include "host/d3d9/d3d9.h"
#include "render/device/device.h"
#include "render/device/texture_object.h"

#include <cstring>

namespace surface_wrapper_cpp
{

RenderTargetBinding g_binding{{nullptr, nullptr, nullptr, nullptr}, nullptr, 0, 0, 1};

D3DFORMAT FormatOf(std::uint32_t word)
{
    return TextureFormat_D3DFormat(word);
}

void ClearWrapper(SurfaceWrapper* wrapper)
{
    std::memset(wrapper, 0, sizeof(*wrapper));
}

// The device surface a wrapper argument names (back buffer, default depth, or the wrapper's own).
IDirect3DSurface9* SurfaceOf(const SurfaceWrapper* wrapper)
{
    const DeviceGlobals& g = Device_Globals();
    if (wrapper == kSurfaceBackBuffer)
        return g.backBuffer.surface;
    if (wrapper == kSurfaceDefaultDepth)
        return g.depthSurface.surface;
    if (wrapper->surface == kSurfaceIsBackBuffer)
        return g.backBuffer.surface;
    return wrapper->surface;
}

const SurfaceWrapper* Resolve(const SurfaceWrapper* wrapper)
{
    const DeviceGlobals& g = Device_Globals();
    if (wrapper == kSurfaceBackBuffer ||
        (wrapper != nullptr && wrapper != kSurfaceDefaultDepth && wrapper->surface == kSurfaceIsBackBuffer))
        return &g.backBuffer;
    if (wrapper == kSurfaceDefaultDepth)
        return &g.depthSurface;
    return wrapper;
}

HRESULT CheckFormat(std::uint32_t usage, std::uint32_t format)
{
    const DeviceGlobals& g = Device_Globals();
    return g.d3d->CheckDeviceFormat(g.adapter, static_cast<D3DDEVTYPE>(g.deviceType), FormatOf(g.backBufferFormat),
                                    usage, D3DRTYPE_SURFACE, FormatOf(format));
}

void Fill(SurfaceWrapper* wrapper, IDirect3DSurface9* surface, const SurfaceDesc& desc, std::uint32_t format,
          std::uint32_t kind)
{
    wrapper->surface = surface;
    wrapper->width = desc.width;
    wrapper->height = desc.height;
    wrapper->format = format;
    wrapper->flags = desc.flags & ~0x3000000u;
    wrapper->trackingNode = DeviceObjectList_Add(surface, kind);
    wrapper->source = nullptr;
}

} // namespace surface_wrapper_cpp

namespace surface_wrapper_cpp
{
// The shared creation of a depth-stencil or colour surface: the device call, the format check
// against the back buffer, then the wrapper.
HRESULT CreateSurface(const SurfaceDesc& desc, std::uint32_t format, bool depth, SurfaceWrapper* wrapper)
{
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return E_UNEXPECTED;
    const auto samples = static_cast<D3DMULTISAMPLE_TYPE>((desc.flags >> 20) & 7);
    IDirect3DSurface9* surface = nullptr;
    HRESULT hr =
        depth ? device->CreateDepthStencilSurface(desc.width, desc.height, FormatOf(format), samples, 0, 0, &surface,
                                                  nullptr)
              : device->CreateRenderTarget(desc.width, desc.height, FormatOf(format), samples, 0, 0, &surface, nullptr);
    if (FAILED(hr))
        return hr;
    hr = CheckFormat(depth ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET, format);
    if (FAILED(hr))
    {
        D3DObject_ReleaseFully(surface);
        return hr;
    }
    Fill(wrapper, surface, desc, format, kDeviceObjectSurface);
    return S_OK;
}
} // namespace surface_wrapper_cpp

HRESULT DepthSurface_Create(const SurfaceDesc& desc, SurfaceWrapper* wrapper)
{
    if (wrapper->surface != nullptr)
        return CO_E_ALREADYINITIALIZED;
    const std::uint32_t format =
        desc.format == kSurfaceFormatDefault ? Device_Globals().depthSurface.format : desc.format;
    if ((format & 0x2000000u) == 0)
        return E_INVALIDARG;
    return surface_wrapper_cpp::CreateSurface(desc, format, true, wrapper);
}

HRESULT ColorSurface_Create(const SurfaceDesc& desc, SurfaceWrapper* wrapper)
{
    if (wrapper->surface != nullptr)
        return CO_E_ALREADYINITIALIZED;
    const std::uint32_t format = desc.format == kSurfaceFormatDefault ? Device_Globals().backBufferFormat : desc.format;
    if (format & (0x1000000u | 0x2000000u))
        return E_INVALIDARG;
    return surface_wrapper_cpp::CreateSurface(desc, format, false, wrapper);
}

void Surface_Release(SurfaceWrapper* wrapper)
{
    if (wrapper == nullptr)
        return;
    DeviceObjectList_Unlink(wrapper->trackingNode);
    if (wrapper->surface != nullptr && wrapper->surface != kSurfaceIsBackBuffer)
        D3DObject_ReleaseFully(wrapper->surface);
    surface_wrapper_cpp::ClearWrapper(wrapper);
}

HRESULT SurfaceView_InitFromWrapper(SurfaceWrapper* view, const SurfaceWrapper* source)
{
    if (view->surface != nullptr)
        return CO_E_ALREADYINITIALIZED;
    if (source == nullptr)
        return E_INVALIDARG;
    const SurfaceWrapper* resolved = source == kSurfaceBackBuffer ? nullptr : surface_wrapper_cpp::Resolve(source);
    if (source == kSurfaceBackBuffer || source->surface == kSurfaceIsBackBuffer)
    {
        // A view of the back buffer borrows nothing: it names the back buffer of the moment.
        const SurfaceWrapper& back = Device_Globals().backBuffer;
        *view = {kSurfaceIsBackBuffer, back.width, back.height, back.format, back.flags, nullptr, source};
        return S_OK;
    }
    if (resolved->surface == nullptr)
        return E_INVALIDARG;
    view->surface = resolved->surface;
    view->width = resolved->width;
    view->height = resolved->height;
    view->format = resolved->format;
    view->flags = resolved->flags;
    view->surface->AddRef();
    view->trackingNode = DeviceObjectList_Add(view->surface, kDeviceObjectView);
    view->source = source;
    return S_OK;
}

namespace surface_wrapper_cpp
{
// A view of a texture's level (cube: a face's top level) holding one reference of the surface.
HRESULT InitFromTextureSurface(SurfaceWrapper* view, const TextureObject* texture, bool cubeFace, std::uint32_t index)
{
    if (view->surface != nullptr)
        return CO_E_ALREADYINITIALIZED;
    if (texture == nullptr || texture->texture == nullptr)
        return E_INVALIDARG;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    IDirect3DSurface9* surface = cubeFace ? Texture_GetCubeFaceSurface(texture, index, &width, &height)
                                          : Texture_GetLevelSurface(texture, index, &width, &height);
    if (surface == nullptr)
        return E_INVALIDARG;
    surface->AddRef();
    view->surface = surface;
    view->width = width;
    view->height = height;
    view->format = texture->format;
    view->flags = texture->usage;
    view->trackingNode = DeviceObjectList_Add(surface, kDeviceObjectView);
    view->source = texture;
    return S_OK;
}
} // namespace surface_wrapper_cpp

HRESULT SurfaceView_InitFromTextureLevel(std::uint32_t level, SurfaceWrapper* view, const TextureObject* texture)
{
    return surface_wrapper_cpp::InitFromTextureSurface(view, texture, false, level);
}

HRESULT SurfaceView_InitFromTexture(const TextureObject* texture, SurfaceWrapper* view)
{
    return surface_wrapper_cpp::InitFromTextureSurface(view, texture, false, 0);
}

HRESULT SurfaceView_InitFromCubeFace(std::uint32_t face, SurfaceWrapper* view, const TextureObject* texture)
{
    return surface_wrapper_cpp::InitFromTextureSurface(view, texture, true, face);
}

void SurfaceView_Release(SurfaceWrapper* view)
{
    if (view == nullptr)
        return;
    if (view->surface != nullptr && view->surface != kSurfaceIsBackBuffer)
    {
        DeviceObjectList_Unlink(view->trackingNode);
        view->surface->Release();
    }
    surface_wrapper_cpp::ClearWrapper(view);
}

HRESULT Surface_GetInfo(const SurfaceWrapper* wrapper, IDirect3DSurface9** surface, std::uint32_t* width,
                        std::uint32_t* height, std::uint32_t* flags)
{
    const bool empty = wrapper == nullptr || wrapper->surface == nullptr;
    if (surface != nullptr)
        *surface = empty ? nullptr : wrapper->surface;
    if (width != nullptr)
        *width = empty ? 0 : wrapper->width;
    if (height != nullptr)
        *height = empty ? 0 : wrapper->height;
    if (flags != nullptr)
        *flags = empty ? 0 : wrapper->flags;
    return empty ? CO_E_NOTINITIALIZED : S_OK;
}

RenderTargetBinding& RenderTargets_Binding()
{
    return surface_wrapper_cpp::g_binding;
}

HRESULT RenderTargets_SetCount(std::uint32_t count)
{
    std::uint32_t limit = Device_Globals().caps.NumSimultaneousRTs;
    if (limit > 4)
        limit = 4;
    if (count < 1 || count > limit)
        return E_INVALIDARG;
    surface_wrapper_cpp::g_binding = {{nullptr, nullptr, nullptr, nullptr}, nullptr, 0, 0, count};
    return S_OK;
}

HRESULT RenderTargets_SetColor(const SurfaceWrapper* wrapper, std::uint32_t index)
{
    if (index >= surface_wrapper_cpp::g_binding.count || wrapper == nullptr)
        return E_INVALIDARG;
    const SurfaceWrapper* resolved = surface_wrapper_cpp::Resolve(wrapper);
    IDirect3DSurface9* surface = surface_wrapper_cpp::SurfaceOf(wrapper);
    if (index == 0)
    {
        surface_wrapper_cpp::g_binding.colour[0] = surface;
        surface_wrapper_cpp::g_binding.width = resolved->width;
        surface_wrapper_cpp::g_binding.height = resolved->height;
        surface_wrapper_cpp::g_binding.colour[1] = surface_wrapper_cpp::g_binding.colour[2] =
            surface_wrapper_cpp::g_binding.colour[3] = nullptr;
        surface_wrapper_cpp::g_binding.depth = nullptr;
    }
    else
        surface_wrapper_cpp::g_binding.colour[index] = surface;
    return S_OK;
}

HRESULT RenderTargets_SetColor0(const SurfaceWrapper* wrapper)
{
    if (wrapper == nullptr)
        return S_OK;
    return RenderTargets_SetColor(wrapper, 0);
}

HRESULT RenderTargets_SetDepth(const SurfaceWrapper* wrapper)
{
    if (wrapper == nullptr)
        return S_OK;
    if (surface_wrapper_cpp::g_binding.colour[0] == nullptr)
        return E_FAIL;
    surface_wrapper_cpp::g_binding.depth = surface_wrapper_cpp::SurfaceOf(wrapper);
    return S_OK;
}

HRESULT RenderTargets_Apply()
{
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return E_UNEXPECTED;
    DeviceGlobals& g = Device_Globals();
    HRESULT result = S_OK;
    std::uint32_t simultaneous = g.caps.NumSimultaneousRTs > 4 ? 4 : g.caps.NumSimultaneousRTs;
    for (std::uint32_t i = 0; i < simultaneous; ++i)
    {
        IDirect3DSurface9* surface =
            i < surface_wrapper_cpp::g_binding.count ? surface_wrapper_cpp::g_binding.colour[i] : nullptr;
        if (i == 0)
        {
            if (surface == nullptr || surface == g.currentTarget0)
                continue;
            HRESULT hr = device->SetRenderTarget(0, surface);
            if (FAILED(hr))
                result = hr;
            else
                g.currentTarget0 = surface;
            continue;
        }
        device->SetRenderTarget(i, surface);
    }
    if (surface_wrapper_cpp::g_binding.depth != g.currentDepth)
    {
        HRESULT hr = device->SetDepthStencilSurface(surface_wrapper_cpp::g_binding.depth);
        if (FAILED(hr))
            result = hr;
        else
            g.currentDepth = surface_wrapper_cpp::g_binding.depth;
    }
    if (SUCCEEDED(result) && surface_wrapper_cpp::g_binding.colour[0] != nullptr)
    {
        g.width = surface_wrapper_cpp::g_binding.width;
        g.height = surface_wrapper_cpp::g_binding.height;
    }
    return result;
}

HRESULT Surface_Copy(const SurfaceWrapper* destination, const SurfaceWrapper* source, D3DTEXTUREFILTERTYPE filter)
{
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr || destination == nullptr || source == nullptr)
        return E_INVALIDARG;
    IDirect3DSurface9* to = surface_wrapper_cpp::SurfaceOf(destination);
    IDirect3DSurface9* from = surface_wrapper_cpp::SurfaceOf(source);
    if (to == nullptr || from == nullptr)
        return E_INVALIDARG;
    return device->StretchRect(from, nullptr, to, nullptr, filter);
}
