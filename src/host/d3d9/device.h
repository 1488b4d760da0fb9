// The software graphics device: swap chain and presentation, lost and reset states, resource
// creation, every state setter, render-target binding, clears, copies and draws.
//
//   IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
//   D3DPRESENT_PARAMETERS pp{};  pp.BackBufferWidth = 1280;  pp.BackBufferHeight = 720;
//   pp.BackBufferFormat = D3DFMT_X8R8G8B8;  pp.BackBufferCount = 1;  pp.SwapEffect = D3DSWAPEFFECT_COPY;
//   pp.hDeviceWindow = window;  pp.Windowed = 1;  pp.EnableAutoDepthStencil = 1;
//   pp.AutoDepthStencilFormat = D3DFMT_D24S8;  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
//   IDirect3DDevice9* device = nullptr;
//   d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
//   device->BeginScene();  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
//   device->EndScene();    device->Present(nullptr, nullptr, nullptr, nullptr);
//   while (device->Release() != 0) {}  d3d->Release();
//
// What it does for real: resources keep their pixels and bytes in memory; Clear, StretchRect,
// UpdateTexture, UpdateSurface and GetRenderTargetData move real pixels; states, bindings and
// constants are stored and read back. Draws check their arguments and bindings as a strict driver
// would (inside a scene, a declaration or FVF set, the declared streams bound, index and vertex
// ranges inside the bound buffers) and count primitives. The pixels themselves come from the GL
// back end (gl_back_end.h), which replays clears, draws and presents through OpenGL; a device
// without one (the recording back end) draws nothing.
//
// Rules a real device enforces and this one does too: default-pool textures lock only when
// dynamic; render targets and depth surfaces never lock; draws only between BeginScene and
// EndScene; Present never inside a scene; Reset only after every default-pool resource is released;
// a lost device answers D3DERR_DEVICELOST from Present and TestCooperativeLevel until a test lets it
// be reset (D3D9Host_LoseDevice, D3D9Host_AllowReset); the viewport must lie inside the target.
//
// Every call is counted per frame by kind, with the setters that repeat the value the device holds
// counted again as redundant (call_counters.h), so tests can prove that a steady frame sends nothing.
//
// Thread contract: every call takes the device lock, so the mesh loader thread may create and fill
// resources while the main thread draws. A device created without D3DCREATE_MULTITHREADED counts
// calls from other threads than its creator's (D3D9Host_CrossThreadCalls) instead of failing them.
#pragma once

#include "host/d3d9/adapter.h"
#include "host/d3d9/call_counters.h"
#include "host/d3d9/d3d9_caps.h"
#include "host/d3d9/d3d9_states.h"
#include "host/d3d9/d3d9_types.h"
#include "host/d3d9/unknown.h"

#include <cstdint>
#include <vector>

// The device's lock, creator thread and child set (device_private.h): they stay out of this header,
// which most of the renderer includes.
struct D3D9DevicePlumbing;
class D3D9GLBackEnd;

// One call recorded while the call log is on (D3D9Host_SetCallLog): the kind and up to three
// arguments as 32-bit words (states and values, stage numbers, counts, flags).
struct D3D9LoggedCall
{
    D3D9Call call;
    std::uint32_t a;
    std::uint32_t b;
    std::uint32_t c;
};

enum class D3D9CooperativeState : std::uint8_t
{
    Operational,
    Lost,     // TestCooperativeLevel and Present answer D3DERR_DEVICELOST
    NotReset, // TestCooperativeLevel answers D3DERR_DEVICENOTRESET until Reset succeeds
};

class IDirect3DDevice9 : public D3D9Unknown
{
public:
    // Device and swap chain.
    HRESULT TestCooperativeLevel();
    std::uint32_t GetAvailableTextureMem();
    HRESULT EvictManagedResources();
    HRESULT GetDirect3D(IDirect3D9** d3d);
    HRESULT GetDeviceCaps(D3DCAPS9* caps);
    HRESULT GetDisplayMode(std::uint32_t swapChain, D3DDISPLAYMODE* mode);
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters);
    std::uint32_t GetNumberOfSwapChains();
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters);
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride, const void* dirtyRegion);
    HRESULT GetBackBuffer(std::uint32_t swapChain, std::uint32_t index, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface);
    HRESULT GetRasterStatus(std::uint32_t swapChain, D3DRASTER_STATUS* status);

    // Resources. Shared handles are not supported: pass null.
    HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture, void** sharedHandle);
    HRESULT CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t levels,
                                std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture,
                                void** sharedHandle);
    HRESULT CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DCubeTexture9** texture, void** sharedHandle);
    HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, void** sharedHandle);
    HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, void** sharedHandle);
    HRESULT CreateRenderTarget(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                               D3DMULTISAMPLE_TYPE multiSample, std::uint32_t quality, std::int32_t lockable,
                               IDirect3DSurface9** surface, void** sharedHandle);
    HRESULT CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, std::uint32_t quality, std::int32_t discard,
                                      IDirect3DSurface9** surface, void** sharedHandle);
    HRESULT CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, void** sharedHandle);
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration);
    HRESULT CreateVertexShader(const std::uint32_t* function, IDirect3DVertexShader9** shader);
    HRESULT CreatePixelShader(const std::uint32_t* function, IDirect3DPixelShader9** shader);

    // Copies between resources.
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                          const POINT* destPoint);
    HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest);
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest);
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter);

    // Targets, scenes and clears.
    HRESULT SetRenderTarget(std::uint32_t index, IDirect3DSurface9* surface);
    HRESULT GetRenderTarget(std::uint32_t index, IDirect3DSurface9** surface);
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface);
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Clear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR colour, float z,
                  std::uint32_t stencil);

    // Fixed states.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix);
    HRESULT SetViewport(const D3DVIEWPORT9* viewport);
    HRESULT GetViewport(D3DVIEWPORT9* viewport);
    HRESULT SetClipPlane(std::uint32_t index, const float* plane);
    HRESULT GetClipPlane(std::uint32_t index, float* plane);
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, std::uint32_t* value);
    HRESULT SetTexture(std::uint32_t sampler, IDirect3DBaseTexture9* texture);
    HRESULT GetTexture(std::uint32_t sampler, IDirect3DBaseTexture9** texture);
    HRESULT SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type, std::uint32_t value);
    HRESULT GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE type, std::uint32_t* value);
    HRESULT SetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type, std::uint32_t value);
    HRESULT GetSamplerState(std::uint32_t sampler, D3DSAMPLERSTATETYPE type, std::uint32_t* value);
    HRESULT SetScissorRect(const RECT* rect);
    HRESULT GetScissorRect(RECT* rect);
    HRESULT SetSoftwareVertexProcessing(std::int32_t software);
    std::int32_t GetSoftwareVertexProcessing();

    // Geometry input.
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration);
    HRESULT SetFVF(std::uint32_t fvf);
    HRESULT GetFVF(std::uint32_t* fvf);
    HRESULT SetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer9* buffer, std::uint32_t offset,
                            std::uint32_t stride);
    HRESULT GetStreamSource(std::uint32_t stream, IDirect3DVertexBuffer9** buffer, std::uint32_t* offset,
                            std::uint32_t* stride);
    HRESULT SetStreamSourceFreq(std::uint32_t stream, std::uint32_t setting);
    HRESULT GetStreamSourceFreq(std::uint32_t stream, std::uint32_t* setting);
    HRESULT SetIndices(IDirect3DIndexBuffer9* indices);
    HRESULT GetIndices(IDirect3DIndexBuffer9** indices);

    // Shaders and their constant registers.
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader);
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader);
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader);
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader);
    HRESULT SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count);
    HRESULT GetVertexShaderConstantF(std::uint32_t start, float* data, std::uint32_t count);
    HRESULT SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count);
    HRESULT GetVertexShaderConstantI(std::uint32_t start, std::int32_t* data, std::uint32_t count);
    HRESULT SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count);
    HRESULT GetVertexShaderConstantB(std::uint32_t start, std::int32_t* data, std::uint32_t count);
    HRESULT SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count);
    HRESULT GetPixelShaderConstantF(std::uint32_t start, float* data, std::uint32_t count);
    HRESULT SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count);
    HRESULT GetPixelShaderConstantI(std::uint32_t start, std::int32_t* data, std::uint32_t count);
    HRESULT SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count);
    HRESULT GetPixelShaderConstantB(std::uint32_t start, std::int32_t* data, std::uint32_t count);

    // Draws.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex, std::uint32_t primitiveCount);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertexIndex, std::uint32_t minVertexIndex,
                                 std::uint32_t numVertices, std::uint32_t startIndex, std::uint32_t primitiveCount);
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t primitiveCount, const void* vertexData,
                            std::uint32_t stride);
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t minVertexIndex, std::uint32_t numVertices,
                                   std::uint32_t primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                   const void* vertexData, std::uint32_t stride);

    // ---- Below: the stand-in's own plumbing, used by its resources, D3DX and the test controls. ----

    struct CallGuard; // takes the lock, counts the call, notes calls from a foreign thread (device_private.h)
    const D3D9HostAdapter& Adapter() const { return adapter_; }
    bool Multithreaded() const { return (behaviorFlags_ & D3DCREATE_MULTITHREADED) != 0; }
    void CountCall(D3D9Call call);
    void CountRedundant(D3D9Call call);
    void LogCall(D3D9Call call, std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // Default-pool memory: false when the adapter's budget would be exceeded.
    bool ReserveVideoMemory(std::uint64_t bytes);
    void ReturnVideoMemory(std::uint64_t bytes);
    // Whether `format` can be created as `type` with `usage` (the format check of the adapter).
    HRESULT CheckResourceFormat(std::uint32_t usage, D3DRESOURCETYPE type, D3DFORMAT format) const;
    void TrackChild(D3D9DeviceChild* child);
    void UntrackChild(D3D9DeviceChild* child);
    // Clears every binding slot that holds `child`, without releasing it (it is being destroyed).
    void ForgetBindings(D3D9DeviceChild* child);

    // Test controls (see d3d9_host.h for the free functions that wrap them).
    void HostSetCooperativeState(D3D9CooperativeState state);
    D3D9CooperativeState HostCooperativeState();
    const D3D9FrameCounters& HostCurrentCounters() const { return current_; }
    const D3D9FrameCounters& HostLastCounters() const { return last_; }
    void HostResetCounters();
    void HostSetCallLog(bool on);
    std::vector<D3D9LoggedCall> HostCallLog(bool lastFrame);
    std::uint64_t HostPresentCount() const { return presentCount_; }
    std::size_t HostLiveChildren();
    std::uint32_t HostCrossThreadCalls() const { return crossThreadCalls_; }
    bool HostInScene() const { return inScene_; }
    // The GL back end drawing this device's frames, or null while it only records (gl_back_end.h).
    D3D9GLBackEnd* HostBackEnd() const { return gl_; }
    // Starts the back end the process chose; a back end that cannot start leaves the device recording.
    void StartBackEnd();
    // Brings a render target's memory up to date with what the back end drew (before it is read).
    void PullToMemory(IDirect3DSurface9* surface);

private:
    friend class IDirect3D9;
    // The back end replays the device's states and bindings, so it reads them directly.
    friend class D3D9GLBackEnd;

    IDirect3DDevice9(IDirect3D9* d3d, const D3D9HostAdapter& adapter, std::uint32_t adapterOrdinal, HWND focusWindow,
                     std::uint32_t behaviorFlags);
    ~IDirect3DDevice9() override;
    // Builds the swap chain for `pp` (already validated) and sets every state to its default.
    HRESULT InitSwapChain(const D3DPRESENT_PARAMETERS& pp);
    void DestroySwapChain();
    void SetDefaultStates();
    void ReleaseBindings();
    bool DefaultPoolResourcesAlive();
    HRESULT CheckDrawState(D3DPRIMITIVETYPE type, std::uint32_t primitiveCount, bool userPointer);
    HRESULT CheckStreamRange(std::uint64_t firstVertex, std::uint64_t vertexCount);
    void CountDraw(std::uint32_t primitives);
    bool Owns(const D3D9DeviceChild* child) const { return child && child->device_ == this; }
    // Draws from user memory leave stream 0 (and, for indexed ones, the indices) unbound.
    void UnbindUserPointerInputs(bool indices);
    // Binds `value` into `slot`: the device takes a reference on the new object, drops the old one.
    template <typename T>
    static void Rebind(T*& slot, T* value)
    {
        if (value)
            value->AddRef();
        T* old = slot;
        slot = value;
        if (old)
            old->Release();
    }
    D3DFORMAT DisplayFormat() const;
    void FillTargets(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR colour, float z,
                     std::uint32_t stencil);
    static int SamplerSlot(std::uint32_t sampler);
    static int TransformSlot(std::uint32_t state);

    struct Stream
    {
        IDirect3DVertexBuffer9* buffer;
        std::uint32_t offset;
        std::uint32_t stride;
        std::uint32_t frequency;
    };

    D3D9DevicePlumbing* plumbing_; // owned
    D3D9GLBackEnd* gl_ = nullptr;  // owned; null while recording only
    IDirect3D9* d3d_;
    D3D9HostAdapter adapter_;
    std::uint32_t adapterOrdinal_;
    HWND focusWindow_;
    std::uint32_t behaviorFlags_;
    std::uint32_t crossThreadCalls_ = 0;

    D3DPRESENT_PARAMETERS pp_{};
    std::vector<IDirect3DSurface9*> backBuffers_;
    IDirect3DSurface9* autoDepth_ = nullptr;
    D3D9CooperativeState state_ = D3D9CooperativeState::Operational;
    std::uint64_t presentCount_ = 0;
    std::uint32_t scanLine_ = 0;
    bool inScene_ = false;

    static constexpr int kSamplerSlots = kD3DPixelSamplers + 1 + kD3DVertexSamplers;
    static constexpr int kTransformSlots = 2 + 8 + 256;
    std::uint32_t renderStates_[kD3DRenderStateCount]{};
    std::uint32_t samplerStates_[kSamplerSlots][kD3DSamplerStateTypes]{};
    std::uint32_t stageStates_[kD3DTextureStages][kD3DTextureStageStateTypes]{};
    IDirect3DBaseTexture9* textures_[kSamplerSlots]{};
    IDirect3DSurface9* renderTargets_[4]{};
    IDirect3DSurface9* depthStencil_ = nullptr;
    D3DVIEWPORT9 viewport_{};
    RECT scissor_{};
    float clipPlanes_[6][4]{};
    D3DMATRIX transforms_[kTransformSlots]{};
    Stream streams_[kD3DMaxStreams]{};
    IDirect3DIndexBuffer9* indices_ = nullptr;
    IDirect3DVertexDeclaration9* declaration_ = nullptr;
    std::uint32_t fvf_ = 0;
    IDirect3DVertexShader9* vertexShader_ = nullptr;
    IDirect3DPixelShader9* pixelShader_ = nullptr;
    float vsFloat_[kD3DVertexFloatConstants][4]{};
    std::int32_t vsInt_[kD3DIntConstants][4]{};
    std::int32_t vsBool_[kD3DBoolConstants]{};
    float psFloat_[kD3DPixelFloatConstants][4]{};
    std::int32_t psInt_[kD3DIntConstants][4]{};
    std::int32_t psBool_[kD3DBoolConstants]{};
    bool softwareVertexProcessing_ = false;

    D3D9FrameCounters current_{};
    D3D9FrameCounters last_{};
    bool logOn_ = false;
    std::vector<D3D9LoggedCall> log_;
    std::vector<D3D9LoggedCall> lastLog_;

    std::uint64_t videoMemoryUsed_ = 0;
};

// Checks and completes presentation parameters for device creation and Reset: a zero size or an
// unknown format of a windowed device takes the desktop's, a back-buffer count of 0 becomes 1.
// D3DERR_INVALIDCALL for anything the adapter cannot present, D3DERR_NOTAVAILABLE for a format pair
// the adapter does not support.
HRESULT D3D9_CheckPresentParameters(IDirect3D9& d3d, std::uint32_t adapter, D3DPRESENT_PARAMETERS* pp);
