// The device: creation, presentation, scenes, lost and reset states, counters and reference rules.
#include "d3d9_test_support.h"
#include "host/d3d9/present_pacing.h"

#include <cstdlib>
#include <thread>

namespace
{

using d3d9test::D3D9DeviceTest;
using d3d9test::FakeWindow;
using d3d9test::WindowedParameters;

class D3D9CreateDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        D3D9Host_Reset();
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
    }
    void TearDown() override
    {
        EXPECT_EQ(d3d->Release(), 0u);
        D3D9Host_Reset();
    }
    HRESULT Create(D3DPRESENT_PARAMETERS pp, std::uint32_t flags = D3DCREATE_HARDWARE_VERTEXPROCESSING,
                   HWND focus = FakeWindow())
    {
        IDirect3DDevice9* device = nullptr;
        HRESULT hr = d3d->CreateDevice(0, D3DDEVTYPE_HAL, focus, flags, &pp, &device);
        if (device)
        {
            created = pp;
            EXPECT_EQ(device->Release(), 0u);
        }
        return hr;
    }
    IDirect3D9* d3d = nullptr;
    D3DPRESENT_PARAMETERS created{};
};

TEST_F(D3D9CreateDeviceTest, PresentationParametersAreCheckedAsTheRealDeviceDoes)
{
    struct Case
    {
        const char* what;
        void (*change)(D3DPRESENT_PARAMETERS&);
        HRESULT expected;
    };
    const Case cases[] = {
        {"a plain window", [](D3DPRESENT_PARAMETERS&) {}, S_OK},
        {"copy with two back buffers", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferCount = 2; }, D3DERR_INVALIDCALL},
        {"discard with two back buffers",
         [](D3DPRESENT_PARAMETERS& p)
         {
             p.BackBufferCount = 2;
             p.SwapEffect = D3DSWAPEFFECT_DISCARD;
         },
         S_OK},
        {"four back buffers",
         [](D3DPRESENT_PARAMETERS& p)
         {
             p.BackBufferCount = 4;
             p.SwapEffect = D3DSWAPEFFECT_DISCARD;
         },
         D3DERR_INVALIDCALL},
        {"a window with a refresh rate", [](D3DPRESENT_PARAMETERS& p) { p.FullScreen_RefreshRateInHz = 60; },
         D3DERR_INVALIDCALL},
        {"a colour format as depth", [](D3DPRESENT_PARAMETERS& p) { p.AutoDepthStencilFormat = D3DFMT_A8R8G8B8; },
         D3DERR_INVALIDCALL},
        {"multisampling with copy", [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES; },
         D3DERR_INVALIDCALL},
        {"full screen in a listed mode",
         [](D3DPRESENT_PARAMETERS& p)
         {
             p.Windowed = 0;
             p.BackBufferWidth = 1280;
             p.BackBufferHeight = 720;
             p.FullScreen_RefreshRateInHz = 60;
             p.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
         },
         S_OK},
        {"full screen in an unlisted size",
         [](D3DPRESENT_PARAMETERS& p)
         {
             p.Windowed = 0;
             p.BackBufferWidth = 1234;
             p.BackBufferHeight = 567;
         },
         D3DERR_INVALIDCALL},
        {"full screen with an unlisted refresh rate",
         [](D3DPRESENT_PARAMETERS& p)
         {
             p.Windowed = 0;
             p.BackBufferWidth = 1920;
             p.BackBufferHeight = 1080;
             p.FullScreen_RefreshRateInHz = 75;
         },
         D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases)
    {
        D3DPRESENT_PARAMETERS pp = WindowedParameters();
        c.change(pp);
        EXPECT_EQ(Create(pp), c.expected) << c.what;
    }
}

TEST_F(D3D9CreateDeviceTest, WindowedDefaultsComeFromTheDesktop)
{
    D3DPRESENT_PARAMETERS pp = WindowedParameters(0, 0);
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    pp.BackBufferCount = 0;
    ASSERT_EQ(Create(pp), S_OK);
    EXPECT_EQ(created.BackBufferWidth, 1920u);
    EXPECT_EQ(created.BackBufferHeight, 1080u);
    EXPECT_EQ(created.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(created.BackBufferCount, 1u);
}

TEST_F(D3D9CreateDeviceTest, BehaviourFlagsNeedOneProcessingModeTheAdapterOffers)
{
    const D3DPRESENT_PARAMETERS pp = WindowedParameters();
    EXPECT_EQ(Create(pp, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(Create(pp, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(Create(pp, D3DCREATE_PUREDEVICE | D3DCREATE_MIXED_VERTEXPROCESSING), D3DERR_INVALIDCALL);
    EXPECT_EQ(Create(pp, D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE |
                             D3DCREATE_MULTITHREADED),
              S_OK);
    EXPECT_EQ(Create(pp, D3DCREATE_SOFTWARE_VERTEXPROCESSING, nullptr), S_OK); // the device window serves
    D3DPRESENT_PARAMETERS noWindow = pp;
    noWindow.hDeviceWindow = nullptr;
    EXPECT_EQ(Create(noWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING, nullptr), D3DERR_INVALIDCALL);

    D3D9HostAdapter a = D3D9Host_DefaultAdapter();
    a.caps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    D3D9Host_SetAdapters({a});
    d3d->Release();
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    EXPECT_EQ(Create(pp, D3DCREATE_HARDWARE_VERTEXPROCESSING), D3DERR_INVALIDCALL);
    EXPECT_EQ(Create(pp, D3DCREATE_SOFTWARE_VERTEXPROCESSING), S_OK);
}

TEST_F(D3D9CreateDeviceTest, ScriptedFailureIsReturnedUnchanged)
{
    D3D9Host_FailNext(D3D9Call_CreateDevice, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(Create(WindowedParameters()), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(Create(WindowedParameters()), S_OK);
}

TEST_F(D3D9DeviceTest, DeviceHoldsTheDirect3DObjectAndReportsItsCreation)
{
    IDirect3D9* back = nullptr;
    ASSERT_EQ(device->GetDirect3D(&back), S_OK);
    EXPECT_EQ(back, d3d);
    EXPECT_EQ(back->Release(), 2u); // ours and the device's
    D3DDEVICE_CREATION_PARAMETERS cp{};
    ASSERT_EQ(device->GetCreationParameters(&cp), S_OK);
    EXPECT_EQ(cp.AdapterOrdinal, 0u);
    EXPECT_EQ(cp.BehaviorFlags, D3DCREATE_HARDWARE_VERTEXPROCESSING);
    EXPECT_EQ(D3D9Host_CurrentDevice(), device);
}

TEST_F(D3D9DeviceTest, GettersAddAReferenceAndReleaseReturnsTheCount)
{
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    // The device binds the back buffer as target 0 (one reference) and we hold one.
    EXPECT_EQ(back->AddRef(), 3u);
    EXPECT_EQ(back->Release(), 2u);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &target), S_OK);
    EXPECT_EQ(target, back);
    EXPECT_EQ(target->Release(), 2u);
    EXPECT_EQ(back->Release(), 1u);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), S_OK);
    EXPECT_EQ(depth->Release(), 1u);
    EXPECT_EQ(device->GetRenderTarget(1, &target), D3DERR_NOTFOUND);
    EXPECT_EQ(device->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &back), D3DERR_INVALIDCALL);
}

TEST_F(D3D9DeviceTest, ScenesAndPresentFollowTheirOrder)
{
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->BeginScene(), S_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->EndScene(), S_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(D3D9Host_PresentCount(device), 1u);
}

TEST_F(D3D9DeviceTest, LostDeviceResetsOnlyWhenAllowedAndWithoutDefaultPoolResources)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(
        device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
        S_OK);
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), S_OK);
    ASSERT_EQ(device->SetTexture(0, managed), S_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS), S_OK);

    D3D9Host_LoseDevice(device);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    EXPECT_EQ(device->Reset(&pp), D3DERR_DEVICELOST);
    // Drawing calls go on working while lost.
    EXPECT_EQ(device->BeginScene(), S_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), S_OK);
    EXPECT_EQ(device->EndScene(), S_OK);

    D3D9Host_AllowReset(device);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL); // the render target still exists
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(target->Release(), 0u);
    ASSERT_EQ(device->Reset(&pp), S_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), S_OK);

    // A reset returns every state to its default and unbinds everything.
    std::uint32_t value = 0;
    ASSERT_EQ(device->GetRenderState(D3DRS_ZFUNC, &value), S_OK);
    EXPECT_EQ(value, static_cast<std::uint32_t>(D3DCMP_LESSEQUAL));
    IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    ASSERT_EQ(device->GetTexture(0, &bound), S_OK);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(managed->Release(), 0u); // the managed texture survived the reset
}

TEST_F(D3D9DeviceTest, ResetFailsWhileTheApplicationHoldsTheBackBuffer)
{
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    D3DPRESENT_PARAMETERS pp = WindowedParameters(800, 600);
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    back->Release();
    ASSERT_EQ(device->Reset(&pp), S_OK);
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 800u);
    EXPECT_EQ(desc.Height, 600u);
    back->Release();
}

TEST_F(D3D9DeviceTest, ScriptedResetFailureLeavesTheDeviceWaitingForReset)
{
    D3D9Host_FailNext(D3D9Call_Reset, D3DERR_DRIVERINTERNALERROR);
    D3DPRESENT_PARAMETERS pp = WindowedParameters();
    EXPECT_EQ(device->Reset(&pp), D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&pp), S_OK);
}

TEST_F(D3D9DeviceTest, RasterStatusReachesTheVerticalBlankWithinAFewQueries)
{
    D3DRASTER_STATUS status{};
    int queries = 0;
    do
    {
        ASSERT_EQ(device->GetRasterStatus(0, &status), S_OK);
        ++queries;
    } while (!status.InVBlank && queries < 100);
    EXPECT_TRUE(status.InVBlank);
    EXPECT_GT(queries, 1);
    EXPECT_LE(queries, 5);
    EXPECT_EQ(device->GetRasterStatus(1, &status), D3DERR_INVALIDCALL);
}

TEST_F(D3D9DeviceTest, CountersSeparateFramesAndRedundantSetters)
{
    D3D9Host_SetCallLog(device, true);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);           // redundant
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT); // the default: redundant
    const float c[4] = {1, 2, 3, 4};
    device->SetVertexShaderConstantF(10, c, 1);
    device->SetVertexShaderConstantF(10, c, 1); // redundant
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    const D3D9FrameCounters& last = D3D9Host_LastFrameCounters(device);
    EXPECT_EQ(last.calls[D3D9Call_SetRenderState], 2u);
    EXPECT_EQ(last.redundant[D3D9Call_SetRenderState], 1u);
    EXPECT_EQ(last.redundant[D3D9Call_SetSamplerState], 1u);
    EXPECT_EQ(last.calls[D3D9Call_SetVertexShaderConstantF], 2u);
    EXPECT_EQ(last.redundant[D3D9Call_SetVertexShaderConstantF], 1u);
    EXPECT_EQ(last.calls[D3D9Call_Present], 1u);
    const std::vector<D3D9LoggedCall> log = D3D9Host_CallLog(device, true);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].call, D3D9Call_SetRenderState);
    EXPECT_EQ(log[0].a, static_cast<std::uint32_t>(D3DRS_ZFUNC));
    EXPECT_EQ(log[0].b, static_cast<std::uint32_t>(D3DCMP_ALWAYS));
    // The new frame starts empty.
    EXPECT_EQ(D3D9Host_FrameCounters(device).calls[D3D9Call_SetRenderState], 0u);
    EXPECT_EQ(D3D9Host_FrameCounters(device).frame, 1u);
    EXPECT_STREQ(D3D9Call_Name(D3D9Call_SetRenderState), "SetRenderState");
}

TEST_F(D3D9DeviceTest, StatesAreStoredCheckedAndReadBack)
{
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(3), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(300), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetSamplerState(16, D3DSAMP_MAGFILTER, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(0), 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetSamplerState(D3DVERTEXTEXTURESAMPLER3, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), S_OK);
    EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
    std::uint32_t v = 0;
    ASSERT_EQ(device->GetSamplerState(D3DVERTEXTEXTURESAMPLER3, D3DSAMP_ADDRESSU, &v), S_OK);
    EXPECT_EQ(v, static_cast<std::uint32_t>(D3DTADDRESS_CLAMP));
    ASSERT_EQ(device->GetRenderState(D3DRS_ZENABLE, &v), S_OK);
    EXPECT_EQ(v, 1u); // an automatic depth surface turns the depth test on
    ASSERT_EQ(device->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &v), S_OK);
    EXPECT_EQ(v, 1u);

    D3DMATRIX m{};
    m.m[3][0] = 5.0f;
    ASSERT_EQ(device->SetTransform(D3DTS_WORLDMATRIX(3), &m), S_OK);
    D3DMATRIX back{};
    ASSERT_EQ(device->GetTransform(D3DTS_WORLDMATRIX(3), &back), S_OK);
    EXPECT_EQ(back.m[3][0], 5.0f);
    EXPECT_EQ(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(4), &m), D3DERR_INVALIDCALL);

    const float plane[4] = {0, 1, 0, -2};
    EXPECT_EQ(device->SetClipPlane(5, plane), S_OK);
    EXPECT_EQ(device->SetClipPlane(6, plane), D3DERR_INVALIDCALL);
    const std::int32_t flags[3] = {1, 0, 1};
    EXPECT_EQ(device->SetPixelShaderConstantB(14, flags, 2), S_OK);
    EXPECT_EQ(device->SetPixelShaderConstantB(14, flags, 3), D3DERR_INVALIDCALL);
    const float big[8] = {};
    EXPECT_EQ(device->SetPixelShaderConstantF(223, big, 1), S_OK);
    EXPECT_EQ(device->SetPixelShaderConstantF(223, big, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetVertexShaderConstantF(255, big, 1), S_OK);
}

TEST_F(D3D9DeviceTest, ViewportMustLieInsideTheTargetAndFollowsTargetChanges)
{
    D3DVIEWPORT9 vp{0, 0, 640, 480, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&vp), S_OK);
    vp.Width = 641;
    EXPECT_EQ(device->SetViewport(&vp), D3DERR_INVALIDCALL);
    vp = {10, 10, 100, 100, 0.5f, 0.2f};
    EXPECT_EQ(device->SetViewport(&vp), S_OK);

    IDirect3DSurface9* rt = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(128, 64, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &rt, nullptr), S_OK);
    ASSERT_EQ(device->SetRenderTarget(0, rt), S_OK);
    D3DVIEWPORT9 now{};
    device->GetViewport(&now);
    EXPECT_EQ(now.Width, 128u);
    EXPECT_EQ(now.Height, 64u);
    RECT scissor{};
    device->GetScissorRect(&scissor);
    EXPECT_EQ(scissor.right, 128);
    EXPECT_EQ(scissor.bottom, 64);
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(4, rt), D3DERR_INVALIDCALL);
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    ASSERT_EQ(device->SetRenderTarget(0, back), S_OK);
    back->Release();
    EXPECT_EQ(rt->Release(), 0u);
}

TEST_F(D3D9DeviceTest, ObjectsOutliveTheirDeviceAsHarmlessOrphans)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    ASSERT_EQ(device->SetTexture(0, texture), S_OK);
    EXPECT_EQ(D3D9Host_LiveObjects(device), 4u); // back buffer, depth surface, texture, its level
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
    IDirect3DDevice9* owner = reinterpret_cast<IDirect3DDevice9*>(1);
    EXPECT_EQ(texture->GetDevice(&owner), D3DERR_INVALIDCALL);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(D3D9DeviceTest, ReleasingABoundObjectToZeroUnbindsIt)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    ASSERT_EQ(device->SetTexture(3, texture), S_OK);
    d3d9test::ReleaseAll(texture); // takes the device's reference too, as "release until 0" does
    IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    ASSERT_EQ(device->GetTexture(3, &bound), S_OK);
    EXPECT_EQ(bound, nullptr);
}

TEST_F(D3D9DeviceTest, CallsFromAnotherThreadAreCountedOnASingleThreadedDevice)
{
    std::uint32_t value = 0;
    std::thread other([&] { device->GetRenderState(D3DRS_ZFUNC, &value); });
    other.join();
    EXPECT_EQ(D3D9Host_CrossThreadCalls(device), 1u);
}

TEST_F(D3D9DeviceTest, VideoMemoryBudgetLimitsDefaultPoolResources)
{
    const std::uint32_t before = device->GetAvailableTextureMem();
    EXPECT_GT(before, 0u);
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(
        device->CreateTexture(1024, 1024, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
        S_OK);
    EXPECT_EQ(device->GetAvailableTextureMem(), before - (4u << 20));
    target->Release();
    EXPECT_EQ(device->GetAvailableTextureMem(), before);
}

} // namespace

namespace
{

TEST(D3D9PresentPacing, DeadlinesFallOnTheDisplaysRefreshes)
{
    struct Case
    {
        std::uint64_t now;
        std::uint32_t hz;
        std::uint32_t refreshes;
        std::uint64_t deadline;
    };
    const Case cases[] = {
        {0, 60, 1, 16666666},                        // refresh 1 of 60 Hz
        {16666666, 60, 1, 33333333},                 // on a refresh: the next one
        {16666667, 60, 2, 50000000},                 // two refreshes
        {1000000000, 60, 1, 1016666666},             // a whole second in: no drift
        {3600000000005ull, 60, 1, 3600016666666ull}, // an hour in: no drift
        {5, 0, 1, 16666666},                         // no rate known: 60 Hz
        {12345, 59, 1, 16949152},
        {777, 60, 0, 777}, // immediate
    };
    for (const Case& c : cases)
        EXPECT_EQ(D3D9Present_Deadline(c.now, c.hz, c.refreshes), c.deadline) << c.now << " " << c.hz;

    EXPECT_EQ(D3D9Present_RefreshesToWait(D3DPRESENT_INTERVAL_IMMEDIATE, false), 0u);
    EXPECT_EQ(D3D9Present_RefreshesToWait(D3DPRESENT_INTERVAL_DEFAULT, false), 1u);
    EXPECT_EQ(D3D9Present_RefreshesToWait(D3DPRESENT_INTERVAL_ONE, false), 1u);
    EXPECT_EQ(D3D9Present_RefreshesToWait(D3DPRESENT_INTERVAL_TWO, false), 2u);
    // The compositor shows a window once per desktop refresh whatever the interval.
    EXPECT_EQ(D3D9Present_RefreshesToWait(D3DPRESENT_INTERVAL_IMMEDIATE, true), 1u);
}

TEST(D3D9PresentPacing, OnlyABoundedRunMayGoUnpaced)
{
    unsetenv("HALVANE_UNPACED");
    unsetenv("HALVANE_FRAMES");
    EXPECT_FALSE(D3D9Present_Unpaced());
    setenv("HALVANE_UNPACED", "1", 1);
    EXPECT_FALSE(D3D9Present_Unpaced()) << "an endless run must not spin a processor";
    setenv("HALVANE_FRAMES", "5", 1);
    EXPECT_TRUE(D3D9Present_Unpaced());
    setenv("HALVANE_UNPACED", "0", 1);
    EXPECT_FALSE(D3D9Present_Unpaced());
    unsetenv("HALVANE_UNPACED");
    unsetenv("HALVANE_FRAMES");
}

// A windowed present returns no earlier than the desktop's next refresh: the idle loop of a program
// paced by its presents sleeps instead of spinning.
TEST_F(D3D9DeviceTest, APresentBlocksUntilTheNextRefresh)
{
    unsetenv("HALVANE_UNPACED");
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), S_OK);
    for (int frame = 0; frame < 3; ++frame)
    {
        const std::uint64_t before = D3D9Present_NowNs();
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
        EXPECT_GE(D3D9Present_NowNs(), D3D9Present_Deadline(before, desktop.RefreshRate, 1)) << frame;
    }
}

} // namespace
