#include "host/display/display.h"

#include "host/d3d9/adapter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace display_cpp
{

struct DisplayScript
{
    std::mutex lock;
    std::map<std::uint32_t, std::vector<HostMonitor>> monitors;
    bool failModeQuery = false;
};

DisplayScript& TheScript()
{
    static auto* script = new DisplayScript;
    return *script;
}

void CopyText(char* dst, std::size_t size, const char* src)
{
    std::size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

std::vector<HostMonitor> MonitorsOf(std::uint32_t ordinal)
{
    DisplayScript& s = TheScript();
    std::lock_guard<std::mutex> guard(s.lock);
    if (auto it = s.monitors.find(ordinal); it != s.monitors.end())
        return it->second;
    char id[128];
    std::snprintf(id, sizeof id, "MONITOR\\HLV%04X\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\%04u", 0x1F00 + ordinal,
                  ordinal);
    return {HostMonitor{id, "Generic PnP Monitor"}};
}

// The adapter with that display name (null or empty: the first one); -1 when none.
int FindAdapter(const std::vector<D3D9HostAdapter>& adapters, const char* name)
{
    if (adapters.empty())
        return -1;
    if (name == nullptr || *name == '\0')
        return 0;
    for (std::size_t i = 0; i < adapters.size(); ++i)
        if (std::strncmp(adapters[i].identifier.DeviceName, name, sizeof adapters[i].identifier.DeviceName) == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace display_cpp

bool EnumDisplaySettingsA(const char* deviceName, std::uint32_t index, DEVMODEA* mode)
{
    if (mode == nullptr)
        return false;
    {
        display_cpp::DisplayScript& s = display_cpp::TheScript();
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.failModeQuery)
            return false;
    }
    std::vector<D3D9HostAdapter> adapters = D3D9Host_Adapters();
    int which = display_cpp::FindAdapter(adapters, deviceName);
    if (which < 0)
        return false;
    const D3D9HostAdapter& adapter = adapters[static_cast<std::size_t>(which)];
    D3DDISPLAYMODE chosen{};
    if (index == ENUM_CURRENT_SETTINGS || index == ENUM_REGISTRY_SETTINGS)
        chosen = adapter.desktopMode;
    else
    {
        std::vector<D3DDISPLAYMODE> modes = adapter.ModesOf(adapter.desktopMode.Format);
        if (index >= modes.size())
            return false;
        chosen = modes[index];
    }
    std::uint16_t size = mode->dmSize;
    std::memset(mode, 0, sizeof *mode);
    mode->dmSize = size != 0 ? size : sizeof *mode;
    display_cpp::CopyText(mode->dmDeviceName, sizeof mode->dmDeviceName, adapter.identifier.DeviceName);
    mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode->dmBitsPerPel = 32;
    mode->dmPelsWidth = chosen.Width;
    mode->dmPelsHeight = chosen.Height;
    mode->dmDisplayFrequency = chosen.RefreshRate;
    return true;
}

bool EnumDisplayDevicesA(const char* device, std::uint32_t index, DISPLAY_DEVICEA* out, std::uint32_t /*flags*/)
{
    if (out == nullptr)
        return false;
    std::uint32_t cb = out->cb;
    std::vector<D3D9HostAdapter> adapters = D3D9Host_Adapters();
    if (device == nullptr)
    {
        if (index >= adapters.size())
            return false;
        const D3D9HostAdapter& adapter = adapters[index];
        std::memset(out, 0, sizeof *out);
        out->cb = cb;
        display_cpp::CopyText(out->DeviceName, sizeof out->DeviceName, adapter.identifier.DeviceName);
        display_cpp::CopyText(out->DeviceString, sizeof out->DeviceString, adapter.identifier.Description);
        out->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (index == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
        std::snprintf(out->DeviceID, sizeof out->DeviceID, "PCI\\VEN_%04X&DEV_%04X", adapter.identifier.VendorId,
                      adapter.identifier.DeviceId);
        return true;
    }
    int which = display_cpp::FindAdapter(adapters, device);
    if (which < 0 || *device == '\0')
        return false;
    std::vector<HostMonitor> monitors = display_cpp::MonitorsOf(static_cast<std::uint32_t>(which));
    if (index >= monitors.size())
        return false;
    std::memset(out, 0, sizeof *out);
    out->cb = cb;
    std::snprintf(out->DeviceName, sizeof out->DeviceName, "%.20s\\Monitor%u", device, index);
    display_cpp::CopyText(out->DeviceString, sizeof out->DeviceString, monitors[index].description.c_str());
    out->StateFlags = monitors[index].stateFlags;
    display_cpp::CopyText(out->DeviceID, sizeof out->DeviceID, monitors[index].id.c_str());
    return true;
}

void HostDisplay_SetMonitors(std::uint32_t ordinal, const std::vector<HostMonitor>& monitors)
{
    display_cpp::DisplayScript& s = display_cpp::TheScript();
    std::lock_guard<std::mutex> guard(s.lock);
    s.monitors[ordinal] = monitors;
}

void HostDisplay_FailModeQuery(bool fail)
{
    display_cpp::DisplayScript& s = display_cpp::TheScript();
    std::lock_guard<std::mutex> guard(s.lock);
    s.failModeQuery = fail;
}

void HostDisplay_Reset()
{
    display_cpp::DisplayScript& s = display_cpp::TheScript();
    std::lock_guard<std::mutex> guard(s.lock);
    s.monitors.clear();
    s.failModeQuery = false;
}
