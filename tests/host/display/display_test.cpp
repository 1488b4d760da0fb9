#include "host/d3d9/adapter.h"
#include "host/display/display.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

TEST(Display, CurrentModeIsTheAdaptersDesktop)
{
    D3D9HostAdapter first = D3D9Host_DefaultAdapter(0);
    first.desktopMode.Width = 1680;
    first.desktopMode.Height = 1050;
    first.desktopMode.RefreshRate = 59;
    D3D9Host_SetAdapters({first, D3D9Host_DefaultAdapter(1)});
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    ASSERT_TRUE(EnumDisplaySettingsA(first.identifier.DeviceName, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 1680u);
    EXPECT_EQ(mode.dmPelsHeight, 1050u);
    EXPECT_EQ(mode.dmDisplayFrequency, 59u);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) << "the primary display";
    EXPECT_EQ(mode.dmPelsWidth, 1680u);
    EXPECT_FALSE(EnumDisplaySettingsA("\\\\.\\DISPLAY9", ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_TRUE(EnumDisplaySettingsA(first.identifier.DeviceName, 0, &mode));
    EXPECT_FALSE(EnumDisplaySettingsA(first.identifier.DeviceName, 100000, &mode));
    HostDisplay_FailModeQuery(true);
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    HostDisplay_Reset();
    D3D9Host_ResetAdapters();
}

TEST(Display, DevicesAndTheirMonitors)
{
    D3D9Host_SetAdapters({D3D9Host_DefaultAdapter(0), D3D9Host_DefaultAdapter(1)});
    HostDisplay_SetMonitors(1, {});
    DISPLAY_DEVICEA device{};
    device.cb = sizeof device;
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &device, 0));
    EXPECT_NE(device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE, 0u);
    EXPECT_EQ(std::string(device.DeviceString),
              std::string(D3D9Host_DefaultAdapter(0).identifier.Description).substr(0, 127));
    DISPLAY_DEVICEA monitor{};
    monitor.cb = sizeof monitor;
    ASSERT_TRUE(EnumDisplayDevicesA(device.DeviceName, 0, &monitor, 0));
    EXPECT_EQ(std::string(monitor.DeviceID).rfind("MONITOR\\", 0), 0u);
    EXPECT_FALSE(EnumDisplayDevicesA(device.DeviceName, 1, &monitor, 0));
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 1, &device, 0));
    EXPECT_FALSE(EnumDisplayDevicesA(device.DeviceName, 0, &monitor, 0)) << "no monitor on the second adapter";
    EXPECT_FALSE(EnumDisplayDevicesA(nullptr, 2, &device, 0));
    EXPECT_FALSE(EnumDisplayDevicesA("", 0, &monitor, 0));
    HostDisplay_Reset();
    D3D9Host_ResetAdapters();
}

} // namespace
