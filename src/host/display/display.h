// Display devices and their current modes, as the window layer of the platform lists them: one
// display device per graphics adapter (host/d3d9/adapter.h), named like "\\.\DISPLAY1" and
// described as the adapter is, each with the monitors attached to it.
//
//   DEVMODEA mode{};
//   mode.dmSize = sizeof mode;
//   if (EnumDisplaySettingsA("\\\\.\\DISPLAY1", ENUM_CURRENT_SETTINGS, &mode)) ... mode.dmPelsWidth
//   DISPLAY_DEVICEA adapter{}; adapter.cb = sizeof adapter;
//   for (std::uint32_t i = 0; EnumDisplayDevicesA(nullptr, i, &adapter, 0); ++i) {
//       DISPLAY_DEVICEA monitor{}; monitor.cb = sizeof monitor;
//       EnumDisplayDevicesA(adapter.DeviceName, 0, &monitor, 0);    // its first monitor
//   }
//
// The current mode of a display is its adapter's desktop mode. By default every adapter has one
// active monitor; tests script monitors and make the mode query fail.
// Thread contract: any thread; the monitor script is guarded by a lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint32_t ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
inline constexpr std::uint32_t ENUM_REGISTRY_SETTINGS = 0xFFFFFFFEu;

inline constexpr std::uint32_t DISPLAY_DEVICE_ATTACHED_TO_DESKTOP = 0x1;
inline constexpr std::uint32_t DISPLAY_DEVICE_PRIMARY_DEVICE = 0x4;
inline constexpr std::uint32_t DISPLAY_DEVICE_MIRRORING_DRIVER = 0x8;
// Monitor state flags.
inline constexpr std::uint32_t DISPLAY_DEVICE_ACTIVE = 0x1;
inline constexpr std::uint32_t DISPLAY_DEVICE_ATTACHED = 0x2;

inline constexpr std::uint32_t DM_BITSPERPEL = 0x00040000;
inline constexpr std::uint32_t DM_PELSWIDTH = 0x00080000;
inline constexpr std::uint32_t DM_PELSHEIGHT = 0x00100000;
inline constexpr std::uint32_t DM_DISPLAYFREQUENCY = 0x00400000;

struct DEVMODEA
{
    char dmDeviceName[32];
    std::uint16_t dmSpecVersion;
    std::uint16_t dmDriverVersion;
    std::uint16_t dmSize;
    std::uint16_t dmDriverExtra;
    std::uint32_t dmFields;
    std::uint32_t dmBitsPerPel;
    std::uint32_t dmPelsWidth;
    std::uint32_t dmPelsHeight;
    std::uint32_t dmDisplayFlags;
    std::uint32_t dmDisplayFrequency;
};

struct DISPLAY_DEVICEA
{
    std::uint32_t cb;
    char DeviceName[32];
    char DeviceString[128];
    std::uint32_t StateFlags;
    char DeviceID[128];
    char DeviceKey[128];
};

// Mode `index` of the display (ENUM_CURRENT_SETTINGS for the current one). A null or empty name
// means the primary display. False for an unknown display, a mode past the list, or a scripted
// failure.
bool EnumDisplaySettingsA(const char* deviceName, std::uint32_t index, DEVMODEA* mode);

// With a null device: display device `index` (an adapter). With an adapter's name: its monitor
// `index`. False past the end.
bool EnumDisplayDevicesA(const char* device, std::uint32_t index, DISPLAY_DEVICEA* out, std::uint32_t flags);

struct HostMonitor
{
    std::string id;          // "MONITOR\\..." device id
    std::string description; // "Generic PnP Monitor"
    std::uint32_t stateFlags = DISPLAY_DEVICE_ACTIVE | DISPLAY_DEVICE_ATTACHED;
};

// Test side. Monitors of adapter `ordinal` (replacing the default one); mode queries that fail;
// back to the defaults.
void HostDisplay_SetMonitors(std::uint32_t ordinal, const std::vector<HostMonitor>& monitors);
void HostDisplay_FailModeQuery(bool fail);
void HostDisplay_Reset();
