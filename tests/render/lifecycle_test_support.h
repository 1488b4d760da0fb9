// A device brought up the way start-up does it (Device_Initialize on the test window) and taken down
// with Device_Shutdown, for the tests of the device's life, the shaders and the passes.
#pragma once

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
    void SetUp() override
    {
        ResetRenderState();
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

} // namespace rendertest
