// Display adapters through the exports.
#include "host/d3d9/call_counters.h"
#include "host/d3d9/d3d9_caps.h"
#include "host/d3d9/d3d9_host.h"
#include "launcher_fixture.h"

#include <vector>

namespace
{

class Adapters : public Launcher
{
protected:
    std::vector<AdapterInfo> Listed()
    {
        std::vector<AdapterInfo> out(static_cast<std::size_t>(CALL(_GetNumberOfAdapters)()));
        for (std::size_t i = 0; i < out.size(); ++i)
            CALL(_GetAdapterData)(static_cast<int>(i), &out[i]);
        return out;
    }
};

TEST_F(Adapters, TheDefaultAdapterIsListedWithItsIdentity)
{
    ASSERT_EQ(CALL(_GetNumberOfAdapters)(), 0);
    ASSERT_TRUE(CALL(_InitialiseDirectX)());
    auto list = Listed();
    ASSERT_EQ(list.size(), 1u);
    D3D9HostAdapter host = D3D9Host_DefaultAdapter();
    const AdapterInfo& a = list[0];
    EXPECT_STREQ(a.deviceName, host.identifier.DeviceName);
    EXPECT_STREQ(a.description, host.identifier.Description);
    EXPECT_EQ(a.deviceIdentifier, host.identifier.DeviceIdentifier);
    EXPECT_EQ(a.vendorId, host.identifier.VendorId);
    EXPECT_EQ(a.deviceId, host.identifier.DeviceId);
    EXPECT_EQ(a.ordinal, 0u);
    EXPECT_EQ(a.isIntel, 0);
    EXPECT_EQ(std::string(a.monitorId).rfind("MONITOR\\", 0), 0u) << a.monitorId;
    ASSERT_GE(a.multiSampleCount, 1);
    EXPECT_EQ(a.multiSampleTypes[0], 0);
    for (int i = 1; i < a.multiSampleCount; ++i)
    {
        EXPECT_GT(a.multiSampleTypes[i], a.multiSampleTypes[i - 1]);
        EXPECT_NE(a.multiSampleTypes[i], 1);
    }
    EXPECT_GT(a.modeCount, 0u);
    EXPECT_EQ(a.modes[a.modeCount].width, 0u) << "entries past the count are zero";
}

TEST_F(Adapters, RunningTwiceDoublesTheList)
{
    ASSERT_TRUE(CALL(_InitialiseDirectX)());
    ASSERT_TRUE(CALL(_InitialiseDirectX)());
    EXPECT_EQ(CALL(_GetNumberOfAdapters)(), 2);
}

struct RejectCase
{
    const char* what;
    void (*spoil)(D3D9HostAdapter&);
};

class AdapterChecks : public Adapters, public testing::WithParamInterface<RejectCase>
{
};

TEST_P(AdapterChecks, AdapterFailingAGameRequirementIsNotListed)
{
    D3D9HostAdapter spoiled = D3D9Host_DefaultAdapter(1);
    GetParam().spoil(spoiled);
    D3D9Host_SetAdapters({spoiled, D3D9Host_DefaultAdapter(2)});
    ASSERT_TRUE(CALL(_InitialiseDirectX)());
    auto list = Listed();
    ASSERT_EQ(list.size(), 1u) << GetParam().what;
    EXPECT_EQ(list[0].ordinal, 1u) << "the good adapter keeps its ordinal";
}

INSTANTIATE_TEST_SUITE_P(
    Requirements, AdapterChecks,
    testing::Values(
        RejectCase{"pixel shader 2.0", [](D3D9HostAdapter& a) { a.caps.PixelShaderVersion = D3DPS_VERSION(2, 0); }},
        RejectCase{"vertex shader 2.0", [](D3D9HostAdapter& a) { a.caps.VertexShaderVersion = D3DVS_VERSION(2, 0); }},
        RejectCase{"power-of-two textures only",
                   [](D3D9HostAdapter& a) { a.caps.TextureCaps |= D3DPTEXTURECAPS_POW2; }},
        RejectCase{"square textures only",
                   [](D3D9HostAdapter& a) { a.caps.TextureCaps |= D3DPTEXTURECAPS_SQUAREONLY; }},
        RejectCase{"no 64-bit textures", [](D3D9HostAdapter& a) { a.SetFormatSupport(D3DFMT_A16B16G16R16, 0); }},
        RejectCase{"no D24S8 depth textures", [](D3D9HostAdapter& a)
                   { a.SetFormatSupport(D3DFMT_D24S8, kD3D9HostSurface | kD3D9HostDepthStencil); }},
        RejectCase{"no readable depth format", [](D3D9HostAdapter& a)
                   {
                       a.SetFormatSupport(D3DFMT_INTZ, 0);
                       a.SetFormatSupport(D3DFMT_DF24, 0);
                       a.SetFormatSupport(D3DFMT_DF16, 0);
                   }}));

TEST_F(Adapters, AnyOneReadableDepthFormatIsEnough)
{
    D3D9HostAdapter onlyDf16 = D3D9Host_DefaultAdapter();
    onlyDf16.SetFormatSupport(D3DFMT_INTZ, 0);
    onlyDf16.SetFormatSupport(D3DFMT_DF24, 0);
    D3D9Host_SetAdapters({onlyDf16});
    ASSERT_TRUE(CALL(_InitialiseDirectX)());
    EXPECT_EQ(CALL(_GetNumberOfAdapters)(), 1);
}

TEST_F(Adapters, ModesAreSortedDescendingAndCutAtTwoHundredFifty)
{
    D3D9HostAdapter adapter = D3D9Host_DefaultAdapter();
    adapter.modes.clear();
    adapter.modes.push_back({1280, 720, 60, D3DFMT_X8R8G8B8});
    adapter.modes.push_back({1920, 1080, 59, D3DFMT_X8R8G8B8});
    adapter.modes.push_back({1920, 1080, 60, D3DFMT_X8R8G8B8});
    adapter.modes.push_back({1920, 1200, 60, D3DFMT_R5G6B5}); // another format: not listed
    for (std::uint32_t i = 0; i < 300; ++i)
        adapter.modes.push_back({640 + i, 480, 60, D3DFMT_X8R8G8B8});
    D3D9Host_SetAdapters({adapter});
    ASSERT_TRUE(CALL(_InitialiseDirectX)());
    AdapterInfo a;
    CALL(_GetAdapterData)(0, &a);
    ASSERT_EQ(a.modeCount, 250u);
    // The first 250 reported: the three above and 640..886 wide.
    EXPECT_EQ(a.modes[0].width, 1920u);
    EXPECT_EQ(a.modes[0].refresh, 60u);
    EXPECT_EQ(a.modes[1].width, 1920u);
    EXPECT_EQ(a.modes[1].refresh, 59u);
    EXPECT_EQ(a.modes[2].width, 1280u);
    EXPECT_EQ(a.modes[3].width, 640u + 246);
    EXPECT_EQ(a.modes[249].width, 640u);
    for (std::uint32_t i = 1; i < a.modeCount; ++i)
        EXPECT_TRUE(a.modes[i - 1].width > a.modes[i].width ||
                    (a.modes[i - 1].width == a.modes[i].width && a.modes[i - 1].height >= a.modes[i].height));
}

TEST_F(Adapters, IntelDevicesOfTheListAreFlagged)
{
    D3D9HostAdapter intel = D3D9Host_DefaultAdapter(0);
    intel.identifier.VendorId = 0x8086;
    intel.identifier.DeviceId = 0x0166;
    D3D9HostAdapter otherIntel = D3D9Host_DefaultAdapter(1);
    otherIntel.identifier.VendorId = 0x8086;
    otherIntel.identifier.DeviceId = 0x0412;
    D3D9HostAdapter notIntel = D3D9Host_DefaultAdapter(2);
    notIntel.identifier.DeviceId = 0x0166;
    D3D9Host_SetAdapters({intel, otherIntel, notIntel});
    ASSERT_TRUE(CALL(_InitialiseDirectX)());
    auto list = Listed();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].isIntel, 1);
    EXPECT_EQ(list[1].isIntel, 0);
    EXPECT_EQ(list[2].isIntel, 0);
}

TEST_F(Adapters, MonitorIdsComeFromActiveNonMirroringMonitors)
{
    D3D9Host_SetAdapters({D3D9Host_DefaultAdapter(0), D3D9Host_DefaultAdapter(1)});
    HostDisplay_SetMonitors(
        0, {HostMonitor{"MONITOR\\FIRST", "Monitor", DISPLAY_DEVICE_ACTIVE},
            HostMonitor{"MONITOR\\MIRROR", "Mirror", DISPLAY_DEVICE_ACTIVE | DISPLAY_DEVICE_MIRRORING_DRIVER},
            HostMonitor{"MONITOR\\OFF", "Off", DISPLAY_DEVICE_ATTACHED}});
    HostDisplay_SetMonitors(1, {HostMonitor{std::string(300, 'M'), "Long", DISPLAY_DEVICE_ACTIVE}});
    ASSERT_TRUE(CALL(_InitialiseDirectX)());
    auto list = Listed();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].monitorId, "MONITOR\\FIRST");
    EXPECT_EQ(std::string(list[1].monitorId), std::string(127, 'M')) << "at most 127 characters";
}

TEST_F(Adapters, NoDirect3DMeansFalseAndNoAdapterMeansAnEmptyList)
{
    D3D9Host_SetAdapters({});
    EXPECT_TRUE(CALL(_InitialiseDirectX)());
    EXPECT_EQ(CALL(_GetNumberOfAdapters)(), 0);
    AdapterInfo untouched;
    std::memset(&untouched, 0x11, sizeof untouched);
    CALL(_GetAdapterData)(-1, &untouched);
    EXPECT_EQ(untouched.ordinal, 0x11111111u);
    D3D9Host_ResetAdapters();
    D3D9Host_FailNext(D3D9Call_Direct3DCreate9, E_FAIL);
    EXPECT_FALSE(CALL(_InitialiseDirectX)());
    EXPECT_EQ(CALL(_GetNumberOfAdapters)(), 0);
    D3D9Host_ClearFaults();
}

} // namespace
