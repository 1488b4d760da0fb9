// Device lifecycle: creation and destruction, the swap chain, presentation, lost and reset states,
// scenes, counters and the bookkeeping of the objects the device created.
#include "host/d3d9/device.h"

#include "host/d3d9/buffer.h"
#include "host/d3d9/d3d9_host.h"
#include "host/d3d9/device_private.h"
#include "host/d3d9/direct3d.h"
#include "host/d3d9/format_info.h"
#include "host/d3d9/gl_back_end.h"
#include "host/d3d9/pixel_store.h"
#include "host/d3d9/present_pacing.h"
#include "host/d3d9/texture.h"
#include "host/d3d9/vertex_declaration.h"
#include "host/window/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{

// Without this flag the back buffer of a discarding swap chain is filled with this colour after
// each presentation, so drawing that relies on last frame's contents shows up in tests.
constexpr D3DCOLOR kDiscardedColour = 0xFFFF00FFu;
constexpr std::size_t kCallLogLimit = 1u << 16;

D3DFORMAT WithoutAlpha(D3DFORMAT format)
{
    if (format == D3DFMT_A8R8G8B8)
        return D3DFMT_X8R8G8B8;
    if (format == D3DFMT_A1R5G5B5)
        return D3DFMT_X1R5G5B5;
    return format;
}

} // namespace

HRESULT D3D9_CheckPresentParameters(IDirect3D9& d3d, std::uint32_t adapter, D3DPRESENT_PARAMETERS* pp)
{
    const D3D9HostAdapter* a = d3d.HostAdapter(adapter);
    if (!a || !pp)
        return D3DERR_INVALIDCALL;
    if (pp->BackBufferCount > D3DPRESENT_BACK_BUFFERS_MAX)
        return D3DERR_INVALIDCALL;
    if (pp->BackBufferCount == 0)
        pp->BackBufferCount = 1;
    if (pp->SwapEffect < D3DSWAPEFFECT_DISCARD || pp->SwapEffect > D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (pp->SwapEffect == D3DSWAPEFFECT_COPY && pp->BackBufferCount != 1)
        return D3DERR_INVALIDCALL;
    if (pp->MultiSampleType != D3DMULTISAMPLE_NONE &&
        (pp->SwapEffect != D3DSWAPEFFECT_DISCARD || (pp->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)))
        return D3DERR_INVALIDCALL;
    D3DFORMAT display;
    if (pp->Windowed)
    {
        // A window's client area is the desktop's size unless the caller says otherwise.
        if (pp->BackBufferWidth == 0)
            pp->BackBufferWidth = a->desktopMode.Width;
        if (pp->BackBufferHeight == 0)
            pp->BackBufferHeight = a->desktopMode.Height;
        if (pp->BackBufferFormat == D3DFMT_UNKNOWN)
            pp->BackBufferFormat = a->desktopMode.Format;
        if (pp->FullScreen_RefreshRateInHz != 0)
            return D3DERR_INVALIDCALL;
        if (pp->PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT &&
            pp->PresentationInterval != D3DPRESENT_INTERVAL_ONE &&
            pp->PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE)
            return D3DERR_INVALIDCALL;
        display = a->desktopMode.Format;
    }
    else
    {
        if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0 || pp->BackBufferFormat == D3DFMT_UNKNOWN)
            return D3DERR_INVALIDCALL;
        display = WithoutAlpha(pp->BackBufferFormat);
        bool modeFound = false;
        for (const D3DDISPLAYMODE& m : a->modes)
            if (m.Format == display && m.Width == pp->BackBufferWidth && m.Height == pp->BackBufferHeight &&
                (pp->FullScreen_RefreshRateInHz == 0 || m.RefreshRate == pp->FullScreen_RefreshRateInHz))
                modeFound = true;
        if (!modeFound)
            return D3DERR_INVALIDCALL;
        const std::uint32_t interval = pp->PresentationInterval;
        if (interval != D3DPRESENT_INTERVAL_DEFAULT && !(a->caps.PresentationIntervals & interval))
            return D3DERR_INVALIDCALL;
    }
    if (pp->BackBufferWidth > a->caps.MaxTextureWidth || pp->BackBufferHeight > a->caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    HRESULT hr = d3d.CheckDeviceType(adapter, D3DDEVTYPE_HAL, display, pp->BackBufferFormat, pp->Windowed);
    if (FAILED(hr))
        return hr;
    if (pp->MultiSampleType != D3DMULTISAMPLE_NONE)
    {
        std::uint32_t levels = 0;
        if (FAILED(D3D9Adapter_CheckMultiSample(*a, pp->BackBufferFormat, pp->MultiSampleType, &levels)) ||
            pp->MultiSampleQuality >= levels)
            return D3DERR_INVALIDCALL;
    }
    if (pp->EnableAutoDepthStencil)
    {
        const D3DFORMAT depth = pp->AutoDepthStencilFormat;
        std::uint32_t levels = 1;
        if (!D3D9Format_IsDepth(depth) ||
            FAILED(D3D9Adapter_CheckFormat(*a, display, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depth)) ||
            FAILED(D3D9Adapter_CheckDepthMatch(*a, pp->BackBufferFormat, depth)) ||
            (pp->MultiSampleType != D3DMULTISAMPLE_NONE &&
             FAILED(D3D9Adapter_CheckMultiSample(*a, depth, pp->MultiSampleType, &levels))))
            return D3DERR_INVALIDCALL;
    }
    return S_OK;
}

IDirect3DDevice9::CallGuard::CallGuard(IDirect3DDevice9* device, D3D9Call call) : hold(device->plumbing_->lock)
{
    device->CountCall(call);
    if (!device->Multithreaded() && std::this_thread::get_id() != device->plumbing_->creatorThread)
        ++device->crossThreadCalls_;
}

IDirect3DDevice9::IDirect3DDevice9(IDirect3D9* d3d, const D3D9HostAdapter& adapter, std::uint32_t adapterOrdinal,
                                   HWND focusWindow, std::uint32_t behaviorFlags)
    : D3D9Unknown(1), plumbing_(new D3D9DevicePlumbing), d3d_(d3d), adapter_(adapter), adapterOrdinal_(adapterOrdinal),
      focusWindow_(focusWindow), behaviorFlags_(behaviorFlags)
{
    d3d_->AddRef();
    D3D9Host_RegisterDevice(this, true);
}

IDirect3DDevice9::~IDirect3DDevice9()
{
    {
        std::lock_guard<std::recursive_mutex> hold(plumbing_->lock);
        // The back end goes first: its GL objects die with its context, and children destroyed below
        // find no back end to tell.
        delete gl_;
        gl_ = nullptr;
        ReleaseBindings();
        DestroySwapChain();
        // What the application still holds outlives the device as orphans.
        for (D3D9DeviceChild* child : plumbing_->children)
            child->device_ = nullptr;
        plumbing_->children.clear();
    }
    D3D9Host_RegisterDevice(this, false);
    d3d_->Release();
    delete plumbing_;
    // Texel memory kept for this device's next textures goes back to the C heap with it.
    D3D9StoreMemory_Trim();
}

namespace
{

// A surface of the swap chain: a back buffer or the automatic depth surface.
D3D9SurfaceParams SwapChainSurface(const D3DPRESENT_PARAMETERS& pp, bool depth)
{
    D3D9SurfaceParams p{};
    p.kind = depth ? D3D9SurfaceKind::AutoDepth : D3D9SurfaceKind::BackBuffer;
    p.width = pp.BackBufferWidth;
    p.height = pp.BackBufferHeight;
    p.format = depth ? pp.AutoDepthStencilFormat : pp.BackBufferFormat;
    p.usage = depth ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET;
    p.pool = D3DPOOL_DEFAULT;
    p.multiSample = pp.MultiSampleType;
    p.quality = pp.MultiSampleQuality;
    p.lockable = !depth && (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    return p;
}

} // namespace

HRESULT IDirect3DDevice9::InitSwapChain(const D3DPRESENT_PARAMETERS& pp)
{
    std::lock_guard<std::recursive_mutex> hold(plumbing_->lock);
    pp_ = pp;
    HRESULT hr = S_OK;
    for (std::uint32_t i = 0; i < pp.BackBufferCount && SUCCEEDED(hr); ++i)
    {
        IDirect3DSurface9* surface = nullptr;
        hr = IDirect3DSurface9::Create(this, SwapChainSurface(pp, false), &surface);
        if (surface)
            backBuffers_.push_back(surface);
    }
    if (SUCCEEDED(hr) && pp.EnableAutoDepthStencil)
        hr = IDirect3DSurface9::Create(this, SwapChainSurface(pp, true), &autoDepth_);
    if (FAILED(hr))
    {
        DestroySwapChain();
        return hr;
    }
    SetDefaultStates();
    return S_OK;
}

void IDirect3DDevice9::DestroySwapChain()
{
    for (IDirect3DSurface9* s : backBuffers_)
        s->DetachFromContainer();
    backBuffers_.clear();
    if (autoDepth_)
        autoDepth_->DetachFromContainer();
    autoDepth_ = nullptr;
}

void IDirect3DDevice9::ReleaseBindings()
{
    for (IDirect3DBaseTexture9*& t : textures_)
        Rebind<IDirect3DBaseTexture9>(t, nullptr);
    for (IDirect3DSurface9*& s : renderTargets_)
        Rebind<IDirect3DSurface9>(s, nullptr);
    Rebind<IDirect3DSurface9>(depthStencil_, nullptr);
    for (Stream& s : streams_)
        Rebind<IDirect3DVertexBuffer9>(s.buffer, nullptr);
    Rebind<IDirect3DIndexBuffer9>(indices_, nullptr);
    Rebind<IDirect3DVertexDeclaration9>(declaration_, nullptr);
    Rebind<IDirect3DVertexShader9>(vertexShader_, nullptr);
    Rebind<IDirect3DPixelShader9>(pixelShader_, nullptr);
}

void IDirect3DDevice9::TrackChild(D3D9DeviceChild* child)
{
    std::lock_guard<std::recursive_mutex> hold(plumbing_->lock);
    plumbing_->children.insert(child);
}

void IDirect3DDevice9::UntrackChild(D3D9DeviceChild* child)
{
    std::lock_guard<std::recursive_mutex> hold(plumbing_->lock);
    plumbing_->children.erase(child);
    if (gl_)
        gl_->Forget(child);
}

void IDirect3DDevice9::StartBackEnd()
{
    const D3D9BackEndKind kind = D3D9Host_BackEndChoice();
    if (kind == D3D9BackEndKind::Recording)
        return;
    std::string error;
    std::unique_ptr<D3D9GLBackEnd> backEnd = D3D9GLBackEnd::Create(kind, this, pp_, &error);
    if (!backEnd)
    {
        std::fprintf(stderr, "d3d9: %s drawing is not available: %s; the device records only\n",
                     kind == D3D9BackEndKind::Windowed ? "windowed" : "headless", error.c_str());
        return;
    }
    gl_ = backEnd.release();
}

void IDirect3DDevice9::PullToMemory(IDirect3DSurface9* surface)
{
    std::lock_guard<std::recursive_mutex> hold(plumbing_->lock);
    if (gl_ && surface && (surface->IsRenderTarget() || surface->IsDepth()))
        gl_->PullToMemory(surface);
}

void IDirect3DDevice9::ForgetBindings(D3D9DeviceChild* child)
{
    std::lock_guard<std::recursive_mutex> hold(plumbing_->lock);
    for (IDirect3DBaseTexture9*& t : textures_)
        if (t == child)
            t = nullptr;
    for (IDirect3DSurface9*& s : renderTargets_)
        if (s == child)
            s = nullptr;
    if (depthStencil_ == child)
        depthStencil_ = nullptr;
    for (Stream& s : streams_)
        if (s.buffer == child)
            s.buffer = nullptr;
    if (indices_ == child)
        indices_ = nullptr;
    if (declaration_ == child)
        declaration_ = nullptr;
    if (vertexShader_ == child)
        vertexShader_ = nullptr;
    if (pixelShader_ == child)
        pixelShader_ = nullptr;
}

bool IDirect3DDevice9::ReserveVideoMemory(std::uint64_t bytes)
{
    std::lock_guard<std::recursive_mutex> hold(plumbing_->lock);
    if (bytes > adapter_.videoMemoryBytes || videoMemoryUsed_ > adapter_.videoMemoryBytes - bytes)
        return false;
    videoMemoryUsed_ += bytes;
    return true;
}

void IDirect3DDevice9::ReturnVideoMemory(std::uint64_t bytes)
{
    std::lock_guard<std::recursive_mutex> hold(plumbing_->lock);
    videoMemoryUsed_ -= std::min(bytes, videoMemoryUsed_);
}

D3DFORMAT IDirect3DDevice9::DisplayFormat() const
{
    return pp_.Windowed ? adapter_.desktopMode.Format : WithoutAlpha(pp_.BackBufferFormat);
}

HRESULT IDirect3DDevice9::CheckResourceFormat(std::uint32_t usage, D3DRESOURCETYPE type, D3DFORMAT format) const
{
    return D3D9Adapter_CheckFormat(adapter_, DisplayFormat(), usage, type, format);
}

// ---- counters and log ----

void IDirect3DDevice9::CountCall(D3D9Call call)
{
    if (call < D3D9Call_Count)
        ++current_.calls[call];
}

void IDirect3DDevice9::CountRedundant(D3D9Call call)
{
    if (call < D3D9Call_Count)
        ++current_.redundant[call];
}

void IDirect3DDevice9::LogCall(D3D9Call call, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    if (logOn_ && log_.size() < kCallLogLimit)
        log_.push_back({call, a, b, c});
}

void IDirect3DDevice9::CountDraw(std::uint32_t primitives)
{
    current_.primitives += primitives;
}

void IDirect3DDevice9::HostResetCounters()
{
    std::lock_guard<std::recursive_mutex> hold(plumbing_->lock);
    current_ = {};
    last_ = {};
    current_.frame = presentCount_;
    log_.clear();
    lastLog_.clear();
}

void IDirect3DDevice9::HostSetCallLog(bool on)
{
    std::lock_guard<std::recursive_mutex> hold(plumbing_->lock);
    logOn_ = on;
    if (!on)
    {
        log_.clear();
        lastLog_.clear();
    }
}

std::vector<D3D9LoggedCall> IDirect3DDevice9::HostCallLog(bool lastFrame)
{
    std::lock_guard<std::recursive_mutex> hold(plumbing_->lock);
    return lastFrame ? lastLog_ : log_;
}

std::size_t IDirect3DDevice9::HostLiveChildren()
{
    std::lock_guard<std::recursive_mutex> hold(plumbing_->lock);
    return plumbing_->children.size();
}

void IDirect3DDevice9::HostSetCooperativeState(D3D9CooperativeState state)
{
    std::lock_guard<std::recursive_mutex> hold(plumbing_->lock);
    state_ = state;
}

D3D9CooperativeState IDirect3DDevice9::HostCooperativeState()
{
    std::lock_guard<std::recursive_mutex> hold(plumbing_->lock);
    return state_;
}

// ---- device and swap chain calls ----

HRESULT IDirect3DDevice9::TestCooperativeLevel()
{
    CallGuard guard(this, D3D9Call_TestCooperativeLevel);
    switch (state_)
    {
    case D3D9CooperativeState::Lost:
        return D3DERR_DEVICELOST;
    case D3D9CooperativeState::NotReset:
        return D3DERR_DEVICENOTRESET;
    case D3D9CooperativeState::Operational:
        break;
    }
    return S_OK;
}

std::uint32_t IDirect3DDevice9::GetAvailableTextureMem()
{
    CallGuard guard(this, D3D9Call_Getter);
    const std::uint64_t free = adapter_.videoMemoryBytes - std::min(videoMemoryUsed_, adapter_.videoMemoryBytes);
    // Reported in whole megabytes, as drivers round it.
    const std::uint64_t rounded = free & ~((std::uint64_t{1} << 20) - 1);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(rounded, 0xFFF00000u));
}

HRESULT IDirect3DDevice9::EvictManagedResources()
{
    CallGuard guard(this, D3D9Call_EvictManagedResources);
    return D3D9Host_TakeFault(D3D9Call_EvictManagedResources);
}

HRESULT IDirect3DDevice9::GetDirect3D(IDirect3D9** d3d)
{
    CallGuard guard(this, D3D9Call_Getter);
    if (!d3d)
        return D3DERR_INVALIDCALL;
    *d3d = d3d_;
    d3d_->AddRef();
    return S_OK;
}

HRESULT IDirect3DDevice9::GetDeviceCaps(D3DCAPS9* caps)
{
    CallGuard guard(this, D3D9Call_Getter);
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = adapter_.caps;
    caps->AdapterOrdinal = adapterOrdinal_;
    caps->DeviceType = D3DDEVTYPE_HAL;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetDisplayMode(std::uint32_t swapChain, D3DDISPLAYMODE* mode)
{
    CallGuard guard(this, D3D9Call_Getter);
    if (swapChain != 0 || !mode)
        return D3DERR_INVALIDCALL;
    if (pp_.Windowed)
        *mode = adapter_.desktopMode;
    else
        *mode = {pp_.BackBufferWidth, pp_.BackBufferHeight, pp_.FullScreen_RefreshRateInHz, DisplayFormat()};
    return S_OK;
}

HRESULT IDirect3DDevice9::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters)
{
    CallGuard guard(this, D3D9Call_Getter);
    if (!parameters)
        return D3DERR_INVALIDCALL;
    *parameters = {adapterOrdinal_, D3DDEVTYPE_HAL, focusWindow_, behaviorFlags_};
    return S_OK;
}

std::uint32_t IDirect3DDevice9::GetNumberOfSwapChains()
{
    CallGuard guard(this, D3D9Call_Getter);
    return 1;
}

bool IDirect3DDevice9::DefaultPoolResourcesAlive()
{
    for (D3D9DeviceChild* child : plumbing_->children)
    {
        auto* surface = dynamic_cast<IDirect3DSurface9*>(child);
        const bool swapChain = surface && (surface == autoDepth_ || std::find(backBuffers_.begin(), backBuffers_.end(),
                                                                              surface) != backBuffers_.end());
        if (swapChain)
        {
            // The device's own bindings do not count; a reference the application kept does.
            std::uint32_t bound = depthStencil_ == surface ? 1 : 0;
            for (IDirect3DSurface9* rt : renderTargets_)
                bound += rt == surface ? 1 : 0;
            if (surface->RefCount() > bound)
                return true;
            continue;
        }
        auto* resource = dynamic_cast<IDirect3DResource9*>(child);
        if (resource && resource->Pool() == D3DPOOL_DEFAULT)
            return true;
    }
    return false;
}

HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    CallGuard guard(this, D3D9Call_Reset);
    LogCall(D3D9Call_Reset, 0, 0, 0);
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_Reset); FAILED(fault))
    {
        state_ = D3D9CooperativeState::NotReset;
        return fault;
    }
    if (!parameters)
        return D3DERR_INVALIDCALL;
    if (state_ == D3D9CooperativeState::Lost)
        return D3DERR_DEVICELOST;
    D3DPRESENT_PARAMETERS pp = *parameters;
    HRESULT hr = D3D9_CheckPresentParameters(*d3d_, adapterOrdinal_, &pp);
    if (FAILED(hr) || DefaultPoolResourcesAlive())
    {
        // A failed reset leaves the device waiting for a successful one.
        state_ = D3D9CooperativeState::NotReset;
        return D3DERR_INVALIDCALL;
    }
    inScene_ = false;
    ReleaseBindings();
    DestroySwapChain();
    hr = InitSwapChain(pp);
    if (FAILED(hr))
    {
        state_ = D3D9CooperativeState::NotReset;
        return hr;
    }
    *parameters = pp;
    state_ = D3D9CooperativeState::Operational;
    return S_OK;
}

HRESULT IDirect3DDevice9::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                                  const void* dirtyRegion)
{
    CallGuard guard(this, D3D9Call_Present);
    LogCall(D3D9Call_Present, 0, 0, 0);
    (void)destWindowOverride;
    (void)dirtyRegion;
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_Present); FAILED(fault))
        return fault;
    if (state_ != D3D9CooperativeState::Operational)
        return D3DERR_DEVICELOST;
    if (inScene_)
        return D3DERR_INVALIDCALL;
    if ((sourceRect || destRect) && pp_.SwapEffect != D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (gl_)
    {
        gl_->Present();
        // Closing the window closes the program's window, as a user closing it would.
        if (!gl_->PumpWindow())
            PostMessageA(pp_.hDeviceWindow ? pp_.hDeviceWindow : focusWindow_, kWmClose, 0, 0);
    }
    ++presentCount_;
    last_ = current_;
    current_ = {};
    current_.frame = presentCount_;
    lastLog_.swap(log_);
    log_.clear();
    scanLine_ = 0;
    if (pp_.SwapEffect == D3DSWAPEFFECT_DISCARD && !backBuffers_.empty() && backBuffers_[0]->Store().Bits())
    {
        D3D9PixelStore& store = backBuffers_[0]->Store();
        const RECT all{0, 0, static_cast<std::int32_t>(store.Width()), static_cast<std::int32_t>(store.Height())};
        store.Fill(all, D3D9Texel_FromColor(kDiscardedColour), 0.0f, 0, true, false, false);
        if (gl_)
            gl_->AfterDiscardFill(kDiscardedColour);
    }
    // The frame is shown at the display's next refresh; presentation blocks until then.
    const bool windowed = pp_.Windowed != 0;
    std::uint32_t refreshHz = pp_.FullScreen_RefreshRateInHz;
    D3DDISPLAYMODE desktop{};
    if ((windowed || refreshHz == 0) && SUCCEEDED(d3d_->GetAdapterDisplayMode(adapterOrdinal_, &desktop)))
        refreshHz = desktop.RefreshRate;
    D3D9Present_WaitForRefresh(refreshHz, D3D9Present_RefreshesToWait(pp_.PresentationInterval, windowed));
    return S_OK;
}

HRESULT IDirect3DDevice9::GetBackBuffer(std::uint32_t swapChain, std::uint32_t index, D3DBACKBUFFER_TYPE type,
                                        IDirect3DSurface9** surface)
{
    CallGuard guard(this, D3D9Call_Getter);
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (swapChain != 0 || index >= backBuffers_.size() || type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    *surface = backBuffers_[index];
    (*surface)->AddRef();
    return S_OK;
}

HRESULT IDirect3DDevice9::GetRasterStatus(std::uint32_t swapChain, D3DRASTER_STATUS* status)
{
    CallGuard guard(this, D3D9Call_GetRasterStatus);
    if (swapChain != 0 || !status)
        return D3DERR_INVALIDCALL;
    // The beam moves a quarter of the screen per query, so a wait for the blank ends after a few.
    const std::uint32_t height = pp_.BackBufferHeight;
    scanLine_ += height / 4 + 1;
    if (scanLine_ >= height)
    {
        *status = {1, 0};
        scanLine_ = 0;
    }
    else
        *status = {0, scanLine_};
    return S_OK;
}

HRESULT IDirect3DDevice9::BeginScene()
{
    CallGuard guard(this, D3D9Call_BeginScene);
    LogCall(D3D9Call_BeginScene, 0, 0, 0);
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_BeginScene); FAILED(fault))
        return fault;
    if (inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = true;
    return S_OK;
}

HRESULT IDirect3DDevice9::EndScene()
{
    CallGuard guard(this, D3D9Call_EndScene);
    LogCall(D3D9Call_EndScene, 0, 0, 0);
    if (!inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = false;
    return S_OK;
}
