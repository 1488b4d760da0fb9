// A device brought up the way start-up does it (Device_Initialize on the test window) and taken down
// with Device_Shutdown, for the tests of the device's life, the shaders and the passes.
#pragma once

#include "host/d3d9/gl_back_end.h"
#include "render/device/device_lifecycle.h"
#include "render/render_test_support.h"

namespace rendertest
{

inline DeviceStartParams StartParams(std::uint32_t mode = 2)
{
    DeviceStartParams p{};
    p.width = 1280;
    p.height = 720;
    p.windowMode = mode;
    p.window = TestWindow();
    p.threaded = 1;
    p.debugFont = 1;
    p.creationWord = 256;
    return p;
}

class LifecycleTest : public ::testing::Test
{
protected:
    void SetUp() override { StartDevice(false); }
    // Start-up's device; with `headlessGl` the device stand-in draws through its headless GL back
    // end (where this machine has one) instead of only recording.
    void StartDevice(bool headlessGl)
    {
        ResetRenderState();
        if (headlessGl)
            D3D9Host_SetBackEnd(D3D9BackEndKind::Headless);
        ConfigureAdapter(kAdapterName, kAdapterDescription);
        LauncherConfig* lc = LauncherConfig_Get();
        ASSERT_NE(lc, nullptr);
        lc->config.width = 1280;
        lc->config.height = 720;
        const DeviceStartParams start = StartParams();
        ASSERT_GE(Device_Initialize(&start), 0);
        device = Device_Get();
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        Device_Shutdown();
        ResetRenderState();
    }
    const D3D9FrameCounters& Frame() { return D3D9Host_FrameCounters(device); }
    std::uint32_t Calls(D3D9Call call) { return Frame().calls[call]; }

    IDirect3DDevice9* device = nullptr;
};

// The same device drawing real pixels through the headless GL back end; skipped on a machine
// without headless GL.
class LifecyclePixelTest : public LifecycleTest
{
protected:
    void SetUp() override
    {
        StartDevice(true);
        if (HasFatalFailure())
            return;
        if (D3D9Host_DeviceBackEnd(device) != D3D9BackEndKind::Headless)
            GTEST_SKIP() << "no headless GL on this machine";
    }
    void TearDown() override
    {
        LifecycleTest::TearDown();
        D3D9Host_ClearBackEndChoice();
    }
};

} // namespace rendertest
