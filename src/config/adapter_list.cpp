// Display adapters that can run the game, with their multisample types, display modes, identity
// and attached monitor, for the launcher's graphics page.
#include "config/launcher_api.h"
#include "config/library.h"
#include "host/d3d9/direct3d.h"
#include "host/display/display.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

constexpr std::uint32_t kMaxModes = 250;
constexpr D3DFORMAT kDisplayFormat = D3DFMT_X8R8G8B8;
constexpr std::uint32_t kIntelDevices[] = {0x102, 0x106, 0x10A, 0x112, 0x116, 0x122, 0x126,
                                           0x152, 0x156, 0x15A, 0x15E, 0x162, 0x166, 0x16A};

std::vector<AdapterInfo>* g_adapters = nullptr; // built by the first adapter export, freed at unload

std::vector<AdapterInfo>& TheAdapters()
{
    if (g_adapters == nullptr)
        g_adapters = new std::vector<AdapterInfo>;
    return *g_adapters;
}

void CopyText(char* dst, std::size_t size, const char* src, std::size_t srcSize)
{
    std::size_t n = strnlen(src, std::min(size - 1, srcSize));
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// The game's requirements of an adapter.
bool PassesChecks(IDirect3D9* d3d, std::uint32_t ordinal, const D3DCAPS9& caps)
{
    if (caps.PixelShaderVersion < D3DPS_VERSION(3, 0) || caps.VertexShaderVersion < D3DVS_VERSION(3, 0))
        return false;
    for (std::int32_t windowed : {1, 0})
        if (FAILED(d3d->CheckDeviceType(ordinal, D3DDEVTYPE_HAL, kDisplayFormat, D3DFMT_A8R8G8B8, windowed)))
            return false;
    for (D3DFORMAT texture : {D3DFMT_A16B16G16R16, D3DFMT_A8R8G8B8})
        if (FAILED(d3d->CheckDeviceFormat(ordinal, D3DDEVTYPE_HAL, kDisplayFormat, 0, D3DRTYPE_TEXTURE, texture)))
            return false;
    if ((caps.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY)) != 0)
        return false;
    for (D3DFORMAT depth : {D3DFMT_D24X8, D3DFMT_D24S8})
        if (d3d->CheckDeviceFormat(ordinal, D3DDEVTYPE_HAL, kDisplayFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE,
                                   depth) != S_OK)
            return false;
    for (D3DFORMAT readable : {D3DFMT_INTZ, D3DFMT_DF24, D3DFMT_DF16})
        if (SUCCEEDED(d3d->CheckDeviceFormat(ordinal, D3DDEVTYPE_HAL, kDisplayFormat, D3DUSAGE_DEPTHSTENCIL,
                                             D3DRTYPE_SURFACE, readable)) &&
            SUCCEEDED(d3d->CheckDepthStencilMatch(ordinal, D3DDEVTYPE_HAL, kDisplayFormat, D3DFMT_A8R8G8B8, readable)))
            return true;
    return false;
}

void ListMultiSampleTypes(IDirect3D9* d3d, std::uint32_t ordinal, AdapterInfo& info)
{
    for (std::uint32_t type = 0; type <= 16; ++type)
    {
        bool supported = true;
        for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_D24X8, D3DFMT_R5G6B5, D3DFMT_D24X8})
            for (std::int32_t windowed : {1, 0})
                supported = supported &&
                            SUCCEEDED(d3d->CheckDeviceMultiSampleType(ordinal, D3DDEVTYPE_HAL, format, windowed,
                                                                      static_cast<D3DMULTISAMPLE_TYPE>(type), nullptr));
        if (supported && type != 1 && info.multiSampleCount < 16)
            info.multiSampleTypes[info.multiSampleCount++] = static_cast<std::int32_t>(type);
    }
}

void ListModes(IDirect3D9* d3d, std::uint32_t ordinal, AdapterInfo& info)
{
    // More modes than the record holds: the first 250 that Direct3D reports are kept, then sorted.
    std::uint32_t count = std::min(d3d->GetAdapterModeCount(ordinal, kDisplayFormat), kMaxModes);
    std::uint32_t stored = 0;
    for (std::uint32_t m = 0; m < count; ++m)
    {
        D3DDISPLAYMODE mode{};
        if (FAILED(d3d->EnumAdapterModes(ordinal, kDisplayFormat, m, &mode)))
            continue;
        info.modes[stored++] = AdapterDisplayMode{mode.Width, mode.Height, mode.RefreshRate};
    }
    std::sort(info.modes, info.modes + stored,
              [](const AdapterDisplayMode& a, const AdapterDisplayMode& b)
              {
                  if (a.width != b.width)
                      return a.width > b.width;
                  if (a.height != b.height)
                      return a.height > b.height;
                  return a.refresh > b.refresh;
              });
    info.modeCount = stored;
}

// The id of a monitor attached to each listed adapter, matched by the display device's description
// and name; the last match wins.
void FindMonitors(std::vector<AdapterInfo>& list, std::size_t first)
{
    for (std::size_t r = first; r < list.size(); ++r)
    {
        AdapterInfo& info = list[r];
        DISPLAY_DEVICEA display{};
        display.cb = sizeof display;
        for (std::uint32_t d = 0; EnumDisplayDevicesA(nullptr, d, &display, 0); ++d)
        {
            DISPLAY_DEVICEA monitor{};
            monitor.cb = sizeof monitor;
            for (std::uint32_t m = 0; EnumDisplayDevicesA(display.DeviceName, m, &monitor, 0); ++m)
            {
                if ((monitor.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) == 0 ||
                    (monitor.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) != 0)
                    continue;
                if (std::strncmp(display.DeviceString, info.description, sizeof display.DeviceString) == 0 &&
                    std::strncmp(display.DeviceName, info.deviceName, sizeof display.DeviceName) == 0)
                    CopyText(info.monitorId, 128, monitor.DeviceID, sizeof monitor.DeviceID);
            }
        }
    }
}

bool AdapterList_Enumerate()
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == nullptr)
        return false;
    std::vector<AdapterInfo>& list = TheAdapters();
    std::size_t first = list.size();
    std::uint32_t count = d3d->GetAdapterCount();
    for (std::uint32_t ordinal = 0; ordinal < count; ++ordinal)
    {
        AdapterInfo info;
        std::memset(&info, 0, sizeof info);
        D3DCAPS9 caps{};
        D3DADAPTER_IDENTIFIER9 identifier{};
        if (FAILED(d3d->GetDeviceCaps(ordinal, D3DDEVTYPE_HAL, &caps)) ||
            FAILED(d3d->GetAdapterIdentifier(ordinal, 0, &identifier)))
            continue;
        CopyText(info.deviceName, sizeof info.deviceName, identifier.DeviceName, sizeof identifier.DeviceName);
        CopyText(info.description, sizeof info.description, identifier.Description, sizeof identifier.Description);
        info.deviceIdentifier = identifier.DeviceIdentifier;
        info.vendorId = identifier.VendorId;
        info.deviceId = identifier.DeviceId;
        if (identifier.VendorId == 0x8086)
            for (std::uint32_t intel : kIntelDevices)
                info.isIntel = info.isIntel != 0 || identifier.DeviceId == intel ? 1 : 0;
        if (!PassesChecks(d3d, ordinal, caps))
            continue;
        ListMultiSampleTypes(d3d, ordinal, info);
        ListModes(d3d, ordinal, info);
        info.ordinal = ordinal;
        list.push_back(info);
    }
    FindMonitors(list, first);
    d3d->Release();
    return true;
}

} // namespace

void AdapterList_Shutdown()
{
    delete g_adapters;
    g_adapters = nullptr;
}

bool _InitialiseDirectX()
{
    return AdapterList_Enumerate();
}

int _GetNumberOfAdapters()
{
    return static_cast<int>(TheAdapters().size());
}

void _GetAdapterData(int index, AdapterInfo* out)
{
    auto& list = TheAdapters();
    if (out != nullptr && static_cast<unsigned>(index) < list.size())
        *out = list[static_cast<std::size_t>(index)];
}
