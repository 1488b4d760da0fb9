// Device creation on the configured adapter, the format choices, presentation and release.
#include "render/render_test_support.h"

using namespace rendertest;

namespace
{

class DeviceCreateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetRenderState();
        ConfigureAdapter(kAdapterName, kAdapterDescription);
    }
    void TearDown() override { ResetRenderState(); }
};

TEST_F(DeviceCreateTest, TakesTheFirstAdapterWhoseNameAndDescriptionMatch)
{
    D3D9HostAdapter first = D3D9Host_DefaultAdapter(0);
    D3D9HostAdapter second = D3D9Host_DefaultAdapter(1);
    D3D9HostAdapter third = D3D9Host_DefaultAdapter(1); // same identity as the second
    D3D9Host_SetAdapters({first, second, third});
    ConfigureAdapter(second.identifier.DeviceName, second.identifier.Description);
    DeviceCreateParams p = WindowedParams();
    ASSERT_EQ(Device_Create(&p), S_OK);
    EXPECT_EQ(Device_Globals().adapter, 1u);
    D3DDEVICE_CREATION_PARAMETERS cp{};
    Device_Get()->GetCreationParameters(&cp);
    EXPECT_EQ(cp.AdapterOrdinal, 1u);
}

TEST_F(DeviceCreateTest, AnAdapterThatIsNotPresentIsInvalidArgument)
{
    struct Case
    {
        const char* name;
        const char* description;
    } cases[] = {
        {"\\\\.\\DISPLAY9", kAdapterDescription},
        {kAdapterName, "Another Adapter"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        ConfigureAdapter(c.name, c.description);
        DeviceCreateParams p = WindowedParams();
        EXPECT_EQ(Device_Create(&p), E_INVALIDARG) << c.name << " / " << c.description;
        EXPECT_EQ(Device_Get(), nullptr);
        EXPECT_EQ(D3D9Host_CurrentDevice(), nullptr);
    }
}

TEST_F(DeviceCreateTest, BackBufferFormatFollowsTheDesktopInAWindowAndTheModesInFullScreen)
{
    struct Case
    {
        const char* what;
        bool fullScreen;
        std::uint32_t width, height, bits;
        D3DFORMAT desktop;
        HRESULT result;
        std::uint32_t format;
    } cases[] = {
        {"window on a 32-bit desktop", false, 1280, 720, 32, D3DFMT_X8R8G8B8, S_OK, kFormatWordX8R8G8B8},
        {"window on a 16-bit desktop", false, 1280, 720, 32, D3DFMT_R5G6B5, S_OK, kFormatWordR5G6B5},
        {"full screen 32-bit mode", true, 1280, 720, 32, D3DFMT_X8R8G8B8, S_OK, kFormatWordX8R8G8B8},
        {"full screen 16-bit mode", true, 1280, 720, 16, D3DFMT_X8R8G8B8, S_OK, kFormatWordR5G6B5},
        {"full screen size without any mode", true, 1000, 700, 32, D3DFMT_X8R8G8B8, E_INVALIDARG, 0},
    };
    for (const Case& c : cases)
    {
        D3D9HostAdapter a = D3D9Host_DefaultAdapter();
        a.desktopMode.Format = c.desktop;
        D3D9Host_SetAdapters({a});
        DeviceCreateParams p = WindowedParams(c.width, c.height);
        p.colourBits = c.bits;
        if (c.fullScreen)
            p.flags = kDeviceFlagFullScreen | kDeviceFlagImmediate | kDeviceFlagKeepWindowSize;
        EXPECT_EQ(Device_Create(&p), c.result) << c.what;
        if (SUCCEEDED(c.result))
        {
            EXPECT_EQ(Device_Globals().backBufferFormat, c.format) << c.what;
        }
        ResetRenderState();
        ConfigureAdapter(kAdapterName, kAdapterDescription);
    }
}

TEST_F(DeviceCreateTest, FullScreen32BitsFailsWhenOnlyA16BitModeHasTheSize)
{
    D3D9HostAdapter a = D3D9Host_DefaultAdapter();
    a.modes.clear();
    a.modes.push_back({1280, 720, 60, D3DFMT_R5G6B5});
    a.modes.push_back({1920, 1080, 60, D3DFMT_X8R8G8B8});
    D3D9Host_SetAdapters({a});
    DeviceCreateParams p = WindowedParams();
    p.flags = kDeviceFlagFullScreen | kDeviceFlagImmediate;
    EXPECT_EQ(Device_Create(&p), E_INVALIDARG);
}

TEST_F(DeviceCreateTest, DepthFormatIsTheFirstCandidateTheAdapterSupports)
{
    struct Case
    {
        std::vector<D3DFORMAT> removed;
        std::uint32_t format;
        std::uint32_t stencil;
    } cases[] = {
        {{}, kFormatWordD24S8, 8},
        {{D3DFMT_D24S8}, kFormatWordD32, 0},
        {{D3DFMT_D24S8, D3DFMT_D32}, kFormatWordD24X8, 0},
        {{D3DFMT_D24S8, D3DFMT_D32, D3DFMT_D24X8}, kFormatWordD16, 0},
    };
    for (const Case& c : cases)
    {
        D3D9HostAdapter a = D3D9Host_DefaultAdapter();
        for (D3DFORMAT f : c.removed)
            a.SetFormatSupport(f, 0);
        D3D9Host_SetAdapters({a});
        DeviceCreateParams p = WindowedParams();
        ASSERT_EQ(Device_Create(&p), S_OK);
        EXPECT_EQ(Device_Globals().depthFormat, c.format);
        EXPECT_EQ(Device_Globals().stencilBits, c.stencil);
        ResetRenderState();
        ConfigureAdapter(kAdapterName, kAdapterDescription);
    }
}

TEST_F(DeviceCreateTest, NoDepthFormatFails)
{
    D3D9HostAdapter a = D3D9Host_DefaultAdapter();
    for (D3DFORMAT f : {D3DFMT_D24S8, D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D15S1, D3DFMT_D16})
        a.SetFormatSupport(f, 0);
    D3D9Host_SetAdapters({a});
    DeviceCreateParams p = WindowedParams();
    EXPECT_EQ(Device_Create(&p), E_FAIL);
    EXPECT_EQ(D3D9Host_CurrentDevice(), nullptr);
}

TEST_F(DeviceCreateTest, SwapEffectAndIntervalFollowTheBackBufferCountAndMode)
{
    struct Case
    {
        bool fullScreen;
        std::uint32_t flags;
        std::uint32_t count;
        D3DSWAPEFFECT swap;
        std::uint32_t interval;
        bool copyFlag;
    } cases[] = {
        {false, kDeviceFlagImmediate, 1, D3DSWAPEFFECT_COPY, D3DPRESENT_INTERVAL_IMMEDIATE, true},
        {false, kDeviceFlagImmediate, 2, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_IMMEDIATE, false},
        {false, D3DPRESENT_INTERVAL_ONE, 1, D3DSWAPEFFECT_COPY, D3DPRESENT_INTERVAL_IMMEDIATE, true},
        {true, D3DPRESENT_INTERVAL_ONE, 2, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_ONE, false},
        {true, kDeviceFlagImmediate, 2, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_IMMEDIATE, false},
    };
    for (const Case& c : cases)
    {
        DeviceCreateParams p = WindowedParams();
        p.flags = c.flags | kDeviceFlagKeepWindowSize | (c.fullScreen ? kDeviceFlagFullScreen : 0);
        p.backBufferCount = c.count;
        ASSERT_EQ(Device_Create(&p), S_OK);
        const D3DPRESENT_PARAMETERS& pp = Device_Globals().presentParams;
        EXPECT_EQ(pp.SwapEffect, c.swap);
        EXPECT_EQ(pp.PresentationInterval, c.interval);
        EXPECT_EQ(pp.Windowed, c.fullScreen ? 0 : 1);
        EXPECT_EQ((Device_Globals().capsFlags & kDeviceCapsCopyPresent) != 0, c.copyFlag);
        ResetRenderState();
        ConfigureAdapter(kAdapterName, kAdapterDescription);
    }
}

TEST_F(DeviceCreateTest, VertexProcessingFollowsTheCapabilities)
{
    struct Case
    {
        bool hwTnL;
        std::uint32_t vsVersion;
        float maxPointSize;
        std::uint32_t expected;
    } cases[] = {
        {true, D3DVS_VERSION(3, 0), 64.0f, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE},
        {true, D3DVS_VERSION(1, 1), 64.0f, D3DCREATE_MIXED_VERTEXPROCESSING},
        {false, D3DVS_VERSION(1, 1), 1.0f, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    };
    for (const Case& c : cases)
    {
        D3D9HostAdapter a = D3D9Host_DefaultAdapter();
        if (!c.hwTnL)
            a.caps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        a.caps.VertexShaderVersion = c.vsVersion;
        a.caps.MaxPointSize = c.maxPointSize;
        D3D9Host_SetAdapters({a});
        DeviceCreateParams p = WindowedParams();
        p.flags |= kDeviceFlagMultithreaded;
        ASSERT_EQ(Device_Create(&p), S_OK);
        D3DDEVICE_CREATION_PARAMETERS cp{};
        Device_Get()->GetCreationParameters(&cp);
        constexpr std::uint32_t kProcessing = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE |
                                              D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        EXPECT_EQ(cp.BehaviorFlags & kProcessing, c.expected);
        EXPECT_NE(cp.BehaviorFlags & D3DCREATE_FPU_PRESERVE, 0u);
        EXPECT_NE(cp.BehaviorFlags & D3DCREATE_MULTITHREADED, 0u);
        ResetRenderState();
        ConfigureAdapter(kAdapterName, kAdapterDescription);
    }
}

TEST_F(DeviceCreateTest, EveryBackBufferIsClearedAndPresentedOnce)
{
    struct Case
    {
        std::uint32_t count;
        std::uint32_t flags;
        std::uint32_t clearsInLastFrame;
    } cases[] = {
        {1, 0, 1},
        {2, 0, 1},
        {2, kDeviceFlagNoInitialClear, 0},
    };
    for (const Case& c : cases)
    {
        DeviceCreateParams p = WindowedParams();
        p.backBufferCount = c.count;
        p.flags |= c.flags;
        ASSERT_EQ(Device_Create(&p), S_OK);
        IDirect3DDevice9* device = Device_Get();
        EXPECT_EQ(D3D9Host_PresentCount(device), c.count + 1);
        const D3D9FrameCounters& last = D3D9Host_LastFrameCounters(device);
        EXPECT_EQ(last.calls[D3D9Call_Clear], c.clearsInLastFrame);
        EXPECT_EQ(last.calls[D3D9Call_BeginScene], 1u);
        EXPECT_EQ(last.calls[D3D9Call_EndScene], 1u);
        ResetRenderState();
        ConfigureAdapter(kAdapterName, kAdapterDescription);
    }
}

TEST_F(DeviceCreateTest, WindowedVerticalSyncWaitsForTheBlankBeforeEveryPresent)
{
    for (bool vsync : {true, false})
    {
        DeviceCreateParams p = WindowedParams();
        p.flags = (vsync ? D3DPRESENT_INTERVAL_ONE : kDeviceFlagImmediate) | kDeviceFlagKeepWindowSize;
        ASSERT_EQ(Device_Create(&p), S_OK);
        const D3D9FrameCounters& last = D3D9Host_LastFrameCounters(Device_Get());
        EXPECT_EQ(last.calls[D3D9Call_GetRasterStatus] > 0, vsync);
        ResetRenderState();
        ConfigureAdapter(kAdapterName, kAdapterDescription);
    }
}

TEST_F(DeviceCreateTest, TheWindowGetsTheClientSizeUnlessAskedToKeepIt)
{
    HWND window = TestWindow();
    SetWindowPos(window, nullptr, 10, 20, 300, 200, kSwpNoZOrder);
    DeviceCreateParams p = WindowedParams(640, 480);
    p.flags = kDeviceFlagImmediate;
    ASSERT_EQ(Device_Create(&p), S_OK);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 480);
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 10);
    EXPECT_EQ(outer.top, 20);
    ResetRenderState();
    ConfigureAdapter(kAdapterName, kAdapterDescription);

    SetWindowPos(window, nullptr, 10, 20, 300, 200, kSwpNoZOrder);
    p.flags |= kDeviceFlagKeepWindowSize;
    ASSERT_EQ(Device_Create(&p), S_OK);
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, 300);
}

TEST_F(DeviceCreateTest, FailuresOfTheDirect3DObjectAndDeviceAreReported)
{
    DeviceCreateParams p = WindowedParams();
    D3D9Host_FailNext(D3D9Call_Direct3DCreate9, E_FAIL);
    EXPECT_EQ(Device_Create(&p), E_UNEXPECTED);

    D3D9Host_FailNext(D3D9Call_CreateDevice, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(Device_Create(&p), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(Device_Get(), nullptr);

    D3D9HostAdapter a = D3D9Host_DefaultAdapter();
    a.caps.MaxStreams = 0;
    D3D9Host_SetAdapters({a});
    EXPECT_EQ(Device_Create(&p), E_UNEXPECTED);
}

TEST_F(DeviceCreateTest, CreationHandsTheTextureLimitsToTheConfigurationAndSetsCapabilityFlags)
{
    D3D9HostAdapter a = D3D9Host_DefaultAdapter();
    a.caps.MaxTextureWidth = 2048;
    a.caps.MaxTextureHeight = 4096;
    a.caps.PrimitiveMiscCaps &= ~D3DPMISCCAPS_SEPARATEALPHABLEND;
    D3D9Host_SetAdapters({a});
    DeviceCreateParams p = WindowedParams();
    ASSERT_EQ(Device_Create(&p), S_OK);
    EXPECT_EQ(LauncherConfig_Get()->maxTextureWidth, 2048);
    EXPECT_EQ(LauncherConfig_Get()->maxTextureHeight, 4096);
    const std::uint32_t flags = Device_Globals().capsFlags;
    EXPECT_EQ(flags & (kDeviceCapsHardwareTnL | kDeviceCapsVertexShader20 | kDeviceCapsPixelShader20 |
                       kDeviceCapsCubeTextures | kDeviceCapsVolumeTextures | kDeviceCapsPointSize),
              kDeviceCapsHardwareTnL | kDeviceCapsVertexShader20 | kDeviceCapsPixelShader20 | kDeviceCapsCubeTextures |
                  kDeviceCapsVolumeTextures | kDeviceCapsPointSize);
    EXPECT_EQ(flags & kDeviceCapsSeparateAlpha, 0u);
    // The initial states reached the device through the cache.
    std::uint32_t value = 0;
    Device_Get()->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<std::uint32_t>(D3DCULL_NONE));
    Device_Get()->GetRenderState(D3DRS_STENCILPASS, &value);
    EXPECT_EQ(value, static_cast<std::uint32_t>(D3DSTENCILOP_REPLACE));
    EXPECT_EQ(RenderState_Current(D3DRS_ZFUNC), static_cast<std::uint32_t>(D3DCMP_LESS));
}

TEST_F(DeviceCreateTest, ReleaseLeavesNoDeviceAndNoTrackedObject)
{
    DeviceCreateParams p = WindowedParams();
    ASSERT_EQ(Device_Create(&p), S_OK);
    SurfaceWrapper surface{};
    ASSERT_EQ(ColorSurface_Create({64, 64, kSurfaceFormatDefault, 0}, &surface), S_OK);
    EXPECT_EQ(DeviceObjectList_Count(), 1u);
    Device_Release(); // the tracked surface goes with the device
    EXPECT_EQ(DeviceObjectList_Count(), 0u);
    EXPECT_EQ(Device_Get(), nullptr);
    EXPECT_EQ(D3D9Host_CurrentDevice(), nullptr);
}

class DevicePresentTest : public DeviceTest
{
};

TEST_F(DevicePresentTest, PresentRebindsTheBackBufferAndRequestsTheSamplerDefaults)
{
    SurfaceWrapper target{};
    ASSERT_EQ(ColorSurface_Create({256, 256, kSurfaceFormatDefault, 0}, &target), S_OK);
    ASSERT_EQ(RenderTargets_SetCount(1), S_OK);
    ASSERT_EQ(RenderTargets_SetColor(&target, 0), S_OK);
    ASSERT_EQ(RenderTargets_Apply(), S_OK);
    SamplerState_Set(D3DSAMP_MAGFILTER, 4, D3DTEXF_POINT);
    const std::uint64_t before = Device_Globals().presentCount;
    ASSERT_EQ(Device_Present(), S_OK);
    IDirect3DSurface9* bound = nullptr;
    device->GetRenderTarget(0, &bound);
    EXPECT_EQ(bound, Device_Globals().backBuffer.surface);
    bound->Release();
    EXPECT_EQ(Device_Globals().presentCount, before + 1);
    EXPECT_EQ(SamplerState_Requested(D3DSAMP_MAGFILTER, 4), static_cast<std::uint32_t>(D3DTEXF_LINEAR));
    Surface_Release(&target);
}

TEST_F(DevicePresentTest, ViewportRectangleIsClampedToTheTarget)
{
    RECT r{-5, 10, 5000, 300};
    Device_SetViewport(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 1280);
    D3DVIEWPORT9 vp{};
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 1280u);
    EXPECT_EQ(vp.Height, 290u);
    Device_SetViewport(nullptr);
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Height, 720u);
}

} // namespace

namespace
{

TEST(DeviceParams, StartUpFlagsFollowTheWindowModeAndTheVerticalSyncOption)
{
    LauncherConfig* lc = LauncherConfig_Get();
    ASSERT_NE(lc, nullptr);
    const UserConfig saved = lc->config;
    lc->config.width = 1600;
    lc->config.height = 900;
    struct Case
    {
        std::uint32_t mode;
        int vsync;
        bool threaded;
        std::uint32_t flags;
        std::uint32_t buffers;
    } cases[] = {
        {2, 1, true, 0x80000200u | 0x100u | 0x400u, 1}, {0x8003, 0, false, 0x80000200u | 0x100u, 1},
        {0, 1, false, 0x40000000u | 0x100u, 2},         {0, 0, true, 0xC0000000u | 0x100u | 0x400u, 2},
        {0x8000, 0, false, 0xC0000000u | 0x100u, 2}, // bit 15 alone is full screen
    };
    for (const Case& c : cases)
    {
        lc->config.vsync = c.vsync;
        const DeviceCreateParams p = Device_ParamsFromConfig(TestWindow(), c.mode, c.threaded, 256);
        EXPECT_EQ(p.flags, c.flags) << c.mode << " " << c.vsync;
        EXPECT_EQ(p.backBufferCount, c.buffers);
        EXPECT_EQ(p.width, 1600u);
        EXPECT_EQ(p.colourBits, 32u);
        EXPECT_EQ(p.adapter, 0);
        EXPECT_EQ(p.deviceType, D3DDEVTYPE_HAL);
    }
    lc->config = saved;
}

} // namespace
