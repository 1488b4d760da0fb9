#include "render/device/device.h"

#include "core/diagnostics.h"
#include "game/launcher_config.h"
#include "host/d3d9/d3d9.h"
#include "host/window/window.h"
#include "render/device/device_object_list.h"
#include "render/device/render_state_cache.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace
{

DeviceGlobals g_device{};

struct FormatCandidate
{
    std::uint32_t word;
    std::uint32_t stencilBits;
};

constexpr FormatCandidate kBackBufferCandidates[] = {
    {kFormatWordX8R8G8B8, 0},
    {kFormatWordR5G6B5, 0},
    {kFormatWordX1R5G5B5, 0},
};

constexpr FormatCandidate kDepthCandidates[] = {
    {kFormatWordD24S8, 8}, {kFormatWordD32, 0}, {kFormatWordD24X8, 0}, {kFormatWordD15S1, 1}, {kFormatWordD16, 0},
};

D3DFORMAT FormatOf(std::uint32_t word)
{
    return static_cast<D3DFORMAT>(word & 0xFF);
}

// Step 2 of the creation: a client area of exactly width x height, without moving the window.
void SizeWindowForClient(HWND window, std::uint32_t width, std::uint32_t height)
{
    RECT rect{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    const auto style = static_cast<std::uint32_t>(GetWindowLongA(window, kGwlStyle));
    const auto exStyle = static_cast<std::uint32_t>(GetWindowLongA(window, kGwlExStyle));
    AdjustWindowRectEx(&rect, style, GetMenu(window) != nullptr, exStyle);
    SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top, kSwpNoMove | kSwpNoZOrder);
}

void FocusWindow(HWND window)
{
    const std::uint32_t own = GetWindowThreadProcessId(window, nullptr);
    const std::uint32_t front = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    const bool attached = AttachThreadInput(own, front, true);
    SetFocus(window);
    if (attached)
        AttachThreadInput(own, front, false);
}

// Step 15: the device's initial state, through the cache where one exists.
void SetInitialState(IDirect3DDevice9* device)
{
    device->BeginScene();
    RenderState_Set(D3DRS_FILLMODE, D3DFILL_SOLID);
    RenderState_Set(D3DRS_CULLMODE, D3DCULL_NONE);
    RenderState_Set(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    RenderState_Set(D3DRS_DITHERENABLE, 0);
    RenderState_Set(D3DRS_POINTSPRITEENABLE, 0);
    RenderState_Set(D3DRS_POINTSIZE, std::bit_cast<std::uint32_t>(1.0f));
    RenderState_Set(D3DRS_ALPHABLENDENABLE, 0);
    RenderState_Set(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    RenderState_Set(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);
    RenderState_Set(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    RenderState_Set(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    RenderState_Set(D3DRS_SRCBLENDALPHA, D3DBLEND_SRCALPHA);
    RenderState_Set(D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCALPHA);
    RenderState_Set(D3DRS_ALPHATESTENABLE, 0);
    RenderState_Set(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    RenderState_Set(D3DRS_ALPHAREF, 0);
    RenderState_Set(D3DRS_ZENABLE, D3DZB_TRUE);
    RenderState_Set(D3DRS_ZWRITEENABLE, 1);
    RenderState_Set(D3DRS_ZFUNC, D3DCMP_LESS);
    TextureStageState_Set(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    TextureStageState_Set(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    TextureStageState_Set(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    TextureStageState_Set(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    TextureStageState_Set(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetSoftwareVertexProcessing(0);
    device->SetTexture(0, nullptr);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    RenderState_Set(D3DRS_SPECULARENABLE, 0);
    RenderState_Set(D3DRS_VERTEXBLEND, 0);
    RenderState_Set(D3DRS_INDEXEDVERTEXBLENDENABLE, 0);
    RenderState_Set(D3DRS_TEXTUREFACTOR, 0);
    RenderState_Set(D3DRS_LIGHTING, 0);
    RenderState_Set(D3DRS_COLORVERTEX, 0);
    RenderState_Set(D3DRS_FOGENABLE, 0);
    RenderState_Set(D3DRS_LOCALVIEWER, 0);
    RenderState_Set(D3DRS_NORMALIZENORMALS, 0);
    RenderState_Set(D3DRS_POINTSCALEENABLE, 0);
    RenderState_Set(D3DRS_POINTSIZE_MIN, std::bit_cast<std::uint32_t>(1.0f));
    RenderState_Set(D3DRS_POINTSIZE_MAX, std::bit_cast<std::uint32_t>(g_device.caps.MaxPointSize));
    RenderState_Set(D3DRS_POINTSCALE_A, std::bit_cast<std::uint32_t>(0.0f));
    RenderState_Set(D3DRS_POINTSCALE_B, std::bit_cast<std::uint32_t>(0.0f));
    RenderState_Set(D3DRS_POINTSCALE_C, std::bit_cast<std::uint32_t>(1.0f));
    RenderState_Set(D3DRS_SCISSORTESTENABLE, 1);
    RenderState_Set(D3DRS_CLIPPING, 1);
    RenderState_Set(D3DRS_CLIPPLANEENABLE, 0);
    RenderState_Set(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    RenderState_Set(D3DRS_STENCILENABLE, 0);
    RenderState_Set(D3DRS_TWOSIDEDSTENCILMODE, 0);
    RenderState_Set(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    RenderState_Set(D3DRS_STENCILREF, 0);
    RenderState_Set(D3DRS_STENCILMASK, 0xFF);
    RenderState_Set(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    RenderState_Set(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    RenderState_Set(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    RenderState_Set(D3DRS_COLORWRITEENABLE, 0xF);
    if (g_device.capsFlags & kDeviceCapsSeparateAlpha)
        RenderState_Set(D3DRS_SEPARATEALPHABLENDENABLE, 1);
    Device_FlushStates();
    device->EndScene();
}

// Binds the back buffer and its depth surface when another target is bound.
void BindBackBuffer()
{
    IDirect3DDevice9* device = g_device.device;
    if (g_device.currentTarget0 != g_device.backBuffer.surface && g_device.backBuffer.surface != nullptr)
    {
        device->SetRenderTarget(0, g_device.backBuffer.surface);
        g_device.currentTarget0 = g_device.backBuffer.surface;
    }
    if (g_device.currentDepth != g_device.depthSurface.surface)
    {
        device->SetDepthStencilSurface(g_device.depthSurface.surface);
        g_device.currentDepth = g_device.depthSurface.surface;
    }
    g_device.width = g_device.requestedWidth;
    g_device.height = g_device.requestedHeight;
}

} // namespace

DeviceGlobals& Device_Globals()
{
    return g_device;
}

void Device_ResetGlobals()
{
    const std::uint32_t requestedWidth = g_device.requestedWidth;
    const std::uint32_t requestedHeight = g_device.requestedHeight;
    const std::uint64_t presents = g_device.presentCount;
    std::memset(&g_device, 0, sizeof(g_device));
    g_device.deviceType = D3DDEVTYPE_HAL;
    g_device.requestedWidth = requestedWidth;
    g_device.requestedHeight = requestedHeight;
    g_device.presentCount = presents;
}

void Device_ResetSize()
{
    g_device.requestedWidth = 800;
    g_device.requestedHeight = 600;
    g_device.width = 800;
    g_device.height = 600;
    g_device.presentCount = 0;
}

void Device_SelectConfiguredAdapter()
{
    IDirect3D9* d3d = g_device.d3d;
    const std::uint32_t count = d3d->GetAdapterCount();
    g_device.adapter = count;
    g_device.deviceType = D3DDEVTYPE_HAL;
    LauncherConfig* config = LauncherConfig_Get();
    if (config == nullptr)
        return;
    const UserConfig& user = config->config;
    for (std::uint32_t a = 0; a < count; ++a)
    {
        D3DADAPTER_IDENTIFIER9 id{};
        if (FAILED(d3d->GetAdapterIdentifier(a, 0, &id)))
            continue;
        // Byte-wise comparison of the two texts, each bounded by its field.
        if (std::strncmp(id.DeviceName, user.adapterName, sizeof(user.adapterName)) == 0 &&
            std::strncmp(id.Description, user.adapterDescription, sizeof(user.adapterDescription)) == 0)
        {
            g_device.adapter = a;
            return;
        }
    }
}

std::uint32_t Device_ChooseBackBufferFormat(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                                            std::uint32_t flags)
{
    IDirect3D9* d3d = g_device.d3d;
    if ((flags & kDeviceFlagFullScreen) == 0)
    {
        D3DDISPLAYMODE mode{};
        if (FAILED(d3d->GetAdapterDisplayMode(g_device.adapter, &mode)))
            return 0;
        for (const FormatCandidate& c : kBackBufferCandidates)
            if (FormatOf(c.word) == mode.Format)
                return c.word;
        return 0;
    }
    for (const FormatCandidate& c : kBackBufferCandidates)
    {
        const std::uint32_t sizeClass = (c.word >> 20) & 0xF;
        if ((8u << sizeClass) != bits)
            continue;
        const std::uint32_t modes = d3d->GetAdapterModeCount(g_device.adapter, FormatOf(c.word));
        for (std::uint32_t m = 0; m < modes; ++m)
        {
            D3DDISPLAYMODE mode{};
            if (SUCCEEDED(d3d->EnumAdapterModes(g_device.adapter, FormatOf(c.word), m, &mode)) && mode.Width == width &&
                mode.Height == height)
                return c.word;
        }
    }
    return 0;
}

std::uint32_t Device_ChooseDepthFormat(std::uint32_t backBufferFormat, std::uint32_t* stencilBits)
{
    IDirect3D9* d3d = g_device.d3d;
    const auto type = static_cast<D3DDEVTYPE>(g_device.deviceType);
    for (const FormatCandidate& c : kDepthCandidates)
    {
        if (SUCCEEDED(d3d->CheckDeviceFormat(g_device.adapter, type, FormatOf(backBufferFormat), D3DUSAGE_DEPTHSTENCIL,
                                             D3DRTYPE_SURFACE, FormatOf(c.word))) &&
            SUCCEEDED(d3d->CheckDepthStencilMatch(g_device.adapter, type, FormatOf(backBufferFormat),
                                                  FormatOf(backBufferFormat), FormatOf(c.word))))
        {
            if (stencilBits != nullptr)
                *stencilBits = c.stencilBits;
            return c.word;
        }
    }
    return 0;
}

namespace
{

HRESULT CreateDeviceSteps(const DeviceCreateParams& p)
{
    // Steps 5 and 6: the configured adapter.
    Device_SelectConfiguredAdapter();
    if (g_device.adapter >= g_device.d3d->GetAdapterCount() || g_device.deviceType >= 3)
    {
        Diag_Print("graphics device: the configured adapter is not present\n");
        return E_INVALIDARG;
    }
    const auto type = static_cast<D3DDEVTYPE>(g_device.deviceType);

    // Step 7.
    if (HRESULT hr = g_device.d3d->GetDeviceCaps(g_device.adapter, type, &g_device.caps); FAILED(hr))
        return hr;
    if (g_device.caps.MaxStreams == 0)
        return E_UNEXPECTED;

    // Steps 8 and 9.
    g_device.backBufferFormat = Device_ChooseBackBufferFormat(p.width, p.height, p.colourBits, p.flags);
    if (g_device.backBufferFormat == 0)
    {
        Diag_Print("graphics device: no back-buffer format for %u x %u at %u bits\n", p.width, p.height, p.colourBits);
        return E_INVALIDARG;
    }
    g_device.depthFormat = Device_ChooseDepthFormat(g_device.backBufferFormat, &g_device.stencilBits);
    if (g_device.depthFormat == 0)
        return E_FAIL;

    // Step 10: the device's limits go to the user configuration; the capability flags.
    LauncherConfig* config = LauncherConfig_Get();
    if (config != nullptr)
        LauncherConfig_SetTextureLimits(static_cast<std::int32_t>(g_device.caps.MaxTextureWidth),
                                        static_cast<std::int32_t>(g_device.caps.MaxTextureHeight), config);
    const D3DCAPS9& caps = g_device.caps;
    if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
        g_device.capsFlags |= kDeviceCapsHardwareTnL;
    if (caps.VertexShaderVersion >= D3DVS_VERSION(2, 0))
        g_device.capsFlags |= kDeviceCapsVertexShader20;
    if (caps.PixelShaderVersion >= D3DPS_VERSION(2, 0))
        g_device.capsFlags |= kDeviceCapsPixelShader20;
    if (caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)
        g_device.capsFlags |= kDeviceCapsCubeTextures;
    if (caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP)
        g_device.capsFlags |= kDeviceCapsVolumeTextures;
    if (caps.MaxPointSize > 1.0f)
        g_device.capsFlags |= kDeviceCapsPointSize;
    if (caps.PrimitiveMiscCaps & D3DPMISCCAPS_SEPARATEALPHABLEND)
        g_device.capsFlags |= kDeviceCapsSeparateAlpha;
    const bool windowed = (g_device.capsFlags & kDeviceCapsWindowed) != 0;
    if (!windowed && config != nullptr)
        g_device.refreshRate = static_cast<std::uint32_t>(config->config.refresh);

    // Step 11: the presentation parameters.
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = p.width;
    pp.BackBufferHeight = p.height;
    pp.BackBufferFormat = FormatOf(g_device.backBufferFormat);
    pp.BackBufferCount = p.backBufferCount;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.MultiSampleQuality = 0;
    pp.hDeviceWindow = g_device.window;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = FormatOf(g_device.depthFormat);
    pp.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
    if (windowed)
    {
        pp.Windowed = 1;
        pp.FullScreen_RefreshRateInHz = 0;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (p.backBufferCount == 1)
        {
            pp.SwapEffect = D3DSWAPEFFECT_COPY;
            g_device.capsFlags |= kDeviceCapsCopyPresent;
        }
        else
            pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    }
    else
    {
        pp.Windowed = 0;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.FullScreen_RefreshRateInHz = g_device.refreshRate;
        pp.PresentationInterval =
            (g_device.capsFlags & kDeviceCapsVSync) ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    }

    // Step 12: behaviour flags by capability.
    std::uint32_t behaviour = D3DCREATE_FPU_PRESERVE;
    if (p.flags & kDeviceFlagMultithreaded)
        behaviour |= D3DCREATE_MULTITHREADED;
    constexpr std::uint32_t kVertexCaps = kDeviceCapsHardwareTnL | kDeviceCapsVertexShader20 | kDeviceCapsPointSize;
    const std::uint32_t present = g_device.capsFlags & kVertexCaps;
    if (present == kVertexCaps)
        behaviour |= D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    else if (present != 0)
        behaviour |= D3DCREATE_MIXED_VERTEXPROCESSING;
    else
        behaviour |= D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    D3DPRESENT_PARAMETERS created = pp;
    IDirect3DDevice9* device = nullptr;
    if (HRESULT hr = g_device.d3d->CreateDevice(g_device.adapter, type, g_device.window, behaviour, &created, &device);
        FAILED(hr))
        return hr;
    if (device == nullptr)
        return S_OK;
    g_device.device = device;

    // Step 13.
    if (HRESULT hr = DeviceObjectList_Create(); FAILED(hr))
        return hr;

    // Step 14: the back buffer and depth surface become current.
    g_device.presentParams = pp;
    g_device.backBuffer.format = g_device.backBufferFormat;
    g_device.depthSurface.format = g_device.depthFormat;
    Device_AcquireSurfaces();

    // Step 15.
    SetInitialState(device);

    // Step 16: every back buffer starts black.
    g_device.clearColour = 0xFF000000u;
    g_device.clearDepth = 1.0f;
    g_device.clearStencil = 0;
    const std::uint32_t rounds = (p.backBufferCount == 0 ? 1 : p.backBufferCount) + 1;
    for (std::uint32_t i = 0; i < rounds; ++i)
    {
        device->BeginScene();
        if ((p.flags & kDeviceFlagNoInitialClear) == 0)
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, g_device.clearColour,
                          g_device.clearDepth, g_device.clearStencil);
        device->EndScene();
        Device_Present();
    }

    // Step 17.
    Device_SetViewport(nullptr);
    return S_OK;
}

} // namespace

DeviceCreateParams Device_OffscreenParams(std::uint32_t width, std::uint32_t height)
{
    DeviceCreateParams params{};
    params.window = reinterpret_cast<HWND>(std::uintptr_t{0x1000});
    params.width = width;
    params.height = height;
    params.colourBits = 32;
    params.flags = kDeviceFlagImmediate | kDeviceFlagKeepWindowSize | kDeviceFlagNoInitialClear;
    params.backBufferCount = 1;
    params.deviceType = D3DDEVTYPE_HAL;
    return params;
}

void Device_ConfigureAdapter(const char* deviceName, const char* description)
{
    LauncherConfig* config = LauncherConfig_Get();
    if (config == nullptr || deviceName == nullptr || description == nullptr)
        return;
    std::snprintf(config->config.adapterName, sizeof(config->config.adapterName), "%s", deviceName);
    std::snprintf(config->config.adapterDescription, sizeof(config->config.adapterDescription), "%s", description);
}

DeviceCreateParams Device_ParamsFromConfig(HWND window, std::uint32_t windowMode, bool threaded,
                                           std::uint32_t creationWord)
{
    DeviceCreateParams p{};
    p.window = window;
    p.width = 1024;
    p.height = 768;
    bool vsync = false;
    if (const LauncherConfig* config = LauncherConfig_Get())
    {
        if (config->config.width > 0 && config->config.height > 0)
        {
            p.width = static_cast<std::uint32_t>(config->config.width);
            p.height = static_cast<std::uint32_t>(config->config.height);
        }
        vsync = config->config.vsync != 0;
    }
    p.colourBits = 32;
    const bool windowed = (windowMode & ~0x8000u) != 0;
    if (windowed)
        p.flags = kDeviceFlagImmediate | kDeviceFlagNoInitialClear;
    else
        p.flags = vsync ? kDeviceFlagFullScreen : (kDeviceFlagFullScreen | kDeviceFlagImmediate);
    p.flags |= kDeviceFlagKeepWindowSize;
    if (threaded)
        p.flags |= kDeviceFlagMultithreaded;
    p.backBufferCount = windowed ? 1 : 2;
    p.adapter = static_cast<std::uint8_t>(creationWord & 0xFF);
    p.deviceType = static_cast<std::uint8_t>((creationWord >> 8) & 0xFF);
    return p;
}

HRESULT Device_Create(const DeviceCreateParams* params)
{
    // Step 1: the record or the defaults.
    Device_ResetGlobals();
    DeviceCreateParams p{};
    if (params != nullptr)
        p = *params;
    else
    {
        p.width = 800;
        p.height = 600;
        p.colourBits = 32;
        p.deviceType = D3DDEVTYPE_HAL;
    }
    if (p.backBufferCount == 0)
        p.backBufferCount = 1;
    if (p.window == nullptr)
        p.window = GetForegroundWindow();
    g_device.window = p.window;
    g_device.requestedWidth = p.width;
    g_device.requestedHeight = p.height;
    g_device.width = p.width;
    g_device.height = p.height;
    g_device.adapter = p.adapter;
    g_device.deviceType = p.deviceType;
    if (params == nullptr)
        g_device.capsFlags = kDeviceCapsWindowed | kDeviceCapsVSync;
    else
    {
        if ((p.flags & kDeviceFlagFullScreen) == 0)
            g_device.capsFlags |= kDeviceCapsWindowed;
        if ((p.flags & kDeviceFlagIntervalMask) != D3DPRESENT_INTERVAL_IMMEDIATE)
            g_device.capsFlags |= kDeviceCapsVSync;
    }

    // Steps 2 and 3: the window.
    const bool windowed = (g_device.capsFlags & kDeviceCapsWindowed) != 0;
    if (windowed && (p.flags & kDeviceFlagKeepWindowSize) == 0 && p.window != nullptr)
        SizeWindowForClient(p.window, p.width, p.height);
    if (p.window != nullptr)
        FocusWindow(p.window);

    // Step 4.
    g_device.d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (g_device.d3d == nullptr)
        return E_UNEXPECTED;

    const HRESULT hr = CreateDeviceSteps(p);
    if (FAILED(hr))
        Device_Release();
    return hr;
}

void Device_AcquireSurfaces()
{
    IDirect3DDevice9* device = g_device.device;
    if (device == nullptr)
        return;
    ++g_device.presentCount;
    Samplers_ResetDefaults();
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* depth = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    device->GetDepthStencilSurface(&depth);
    g_device.backBuffer.surface = back;
    g_device.backBuffer.width = g_device.requestedWidth;
    g_device.backBuffer.height = g_device.requestedHeight;
    g_device.backBuffer.format = g_device.backBufferFormat;
    g_device.depthSurface.surface = depth;
    g_device.depthSurface.width = g_device.requestedWidth;
    g_device.depthSurface.height = g_device.requestedHeight;
    g_device.depthSurface.format = g_device.depthFormat;
    BindBackBuffer();
    // The device keeps both surfaces alive; the records hold no reference of their own.
    if (back != nullptr)
        back->Release();
    if (depth != nullptr)
        depth->Release();
}

HRESULT Device_Present()
{
    IDirect3DDevice9* device = g_device.device;
    if (device == nullptr)
        return CO_E_NOTINITIALIZED;
    BindBackBuffer();
    if ((g_device.capsFlags & (kDeviceCapsWindowed | kDeviceCapsVSync)) == (kDeviceCapsWindowed | kDeviceCapsVSync))
    {
        D3DRASTER_STATUS status{};
        while (SUCCEEDED(device->GetRasterStatus(0, &status)) && status.InVBlank == 0)
        {
        }
    }
    const bool windowed = (g_device.capsFlags & kDeviceCapsWindowed) != 0;
    const HRESULT hr = device->Present(nullptr, nullptr, windowed ? g_device.window : nullptr, nullptr);
    Device_AcquireSurfaces();
    return hr;
}

HRESULT Device_Reset()
{
    IDirect3DDevice9* device = g_device.device;
    if (device == nullptr)
        return CO_E_NOTINITIALIZED;
    D3DPRESENT_PARAMETERS pp = g_device.presentParams;
    // The old surfaces go with the old swap chain.
    g_device.currentTarget0 = nullptr;
    g_device.currentDepth = nullptr;
    const HRESULT hr = device->Reset(&pp);
    if (SUCCEEDED(hr))
        Device_AcquireSurfaces();
    return hr;
}

void Device_SetViewport(RECT* rect)
{
    IDirect3DDevice9* device = g_device.device;
    if (device == nullptr)
        return;
    const auto w = static_cast<std::int32_t>(g_device.width);
    const auto h = static_cast<std::int32_t>(g_device.height);
    RECT r{0, 0, w, h};
    if (rect != nullptr)
    {
        // Clamped to the target so that the device never refuses it.
        r.left = rect->left < 0 ? 0 : (rect->left > w ? w : rect->left);
        r.top = rect->top < 0 ? 0 : (rect->top > h ? h : rect->top);
        r.right = rect->right < r.left ? r.left : (rect->right > w ? w : rect->right);
        r.bottom = rect->bottom < r.top ? r.top : (rect->bottom > h ? h : rect->bottom);
        *rect = r;
    }
    else
        g_device.fullRect = r;
    D3DVIEWPORT9 viewport{static_cast<std::uint32_t>(r.left),
                          static_cast<std::uint32_t>(r.top),
                          static_cast<std::uint32_t>(r.right - r.left),
                          static_cast<std::uint32_t>(r.bottom - r.top),
                          0.0f,
                          1.0f};
    device->SetViewport(&viewport);
    device->SetScissorRect(&r);
}

void Device_SetFullScissor()
{
    IDirect3DDevice9* device = g_device.device;
    if (device == nullptr)
        return;
    RECT r{0, 0, static_cast<std::int32_t>(g_device.width), static_cast<std::int32_t>(g_device.height)};
    device->SetScissorRect(&r);
}

void Device_Release()
{
    IDirect3DDevice9* device = g_device.device;
    if (device != nullptr)
    {
        for (std::uint32_t s = 0; s < kD3DMaxStreams; ++s)
            device->SetStreamSource(s, nullptr, 0, 0);
        device->SetIndices(nullptr);
        for (std::uint32_t s = 0; s < kD3DPixelSamplers; ++s)
            device->SetTexture(s, nullptr);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        if (g_device.window != nullptr && IsWindow(g_device.window))
            for (int i = 0; i < 4; ++i)
            {
                device->BeginScene();
                device->EndScene();
                device->Present(nullptr, nullptr, nullptr, nullptr);
            }
    }
    g_device.backBuffer = {};
    g_device.depthSurface = {};
    g_device.currentTarget0 = nullptr;
    g_device.currentDepth = nullptr;
    DeviceObjectList_ReleaseAll();
    if (device != nullptr)
    {
        device->EvictManagedResources();
        D3DObject_ReleaseFully(device);
    }
    D3DObject_ReleaseFully(g_device.d3d);
    g_device.d3d = nullptr;
    Device_ResetGlobals();
}
