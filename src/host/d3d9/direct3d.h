// The Direct3D object of the software graphics device: adapter enumeration (identity, display
// modes per format, capabilities), the format, depth, device-type and multisample checks, and device
// creation.
//
//   IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);       // null when it cannot be created
//   for (std::uint32_t a = 0; a < d3d->GetAdapterCount(); ++a)
//   {
//       D3DADAPTER_IDENTIFIER9 id{};
//       d3d->GetAdapterIdentifier(a, 0, &id);
//       std::uint32_t modes = d3d->GetAdapterModeCount(a, D3DFMT_X8R8G8B8);
//       ...
//   }
//   d3d->Release();
//
// The adapters are the scripted ones of adapter.h, copied when the object is created. Answers:
// D3DERR_INVALIDCALL for an adapter ordinal out of range, an invalid display format or a bad
// argument; D3DERR_NOTAVAILABLE for a device type other than D3DDEVTYPE_HAL and for anything the
// adapter cannot do; D3DOK_NOAUTOGEN (a success) when only automatic mip generation is missing.
// Direct3DCreate9 answers null for another SDK version or a scripted failure of
// D3D9Call_Direct3DCreate9.
//
// Thread contract: the object is immutable after creation; any thread may query it.
#pragma once

#include "host/d3d9/adapter.h"
#include "host/d3d9/d3d9_caps.h"
#include "host/d3d9/d3d9_types.h"
#include "host/d3d9/unknown.h"

#include <cstdint>
#include <vector>

class IDirect3DDevice9;

class IDirect3D9 : public D3D9Unknown
{
public:
    std::uint32_t GetAdapterCount();
    HRESULT GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags, D3DADAPTER_IDENTIFIER9* identifier);
    std::uint32_t GetAdapterModeCount(std::uint32_t adapter, D3DFORMAT format);
    HRESULT EnumAdapterModes(std::uint32_t adapter, D3DFORMAT format, std::uint32_t mode, D3DDISPLAYMODE* out);
    HRESULT GetAdapterDisplayMode(std::uint32_t adapter, D3DDISPLAYMODE* mode);
    HRESULT CheckDeviceType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            std::int32_t windowed);
    HRESULT CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, std::uint32_t usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat);
    HRESULT CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                       std::int32_t windowed, D3DMULTISAMPLE_TYPE multiSample,
                                       std::uint32_t* qualityLevels);
    HRESULT CheckDepthStencilMatch(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat);
    HRESULT CheckDeviceFormatConversion(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT sourceFormat,
                                        D3DFORMAT targetFormat);
    HRESULT GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE type, D3DCAPS9* caps);
    HRESULT CreateDevice(std::uint32_t adapter, D3DDEVTYPE type, HWND focusWindow, std::uint32_t behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device);

    // The scripted adapter behind an ordinal (null when out of range).
    const D3D9HostAdapter* HostAdapter(std::uint32_t adapter) const;

private:
    friend IDirect3D9* Direct3DCreate9(std::uint32_t sdkVersion);
    explicit IDirect3D9(std::vector<D3D9HostAdapter> adapters);

    std::vector<D3D9HostAdapter> adapters_;
};

IDirect3D9* Direct3DCreate9(std::uint32_t sdkVersion);

// The format check of one adapter (shared by the object and its devices): `usage` holds
// D3DUSAGE_* creation and query bits.
HRESULT D3D9Adapter_CheckFormat(const D3D9HostAdapter& adapter, D3DFORMAT adapterFormat, std::uint32_t usage,
                                D3DRESOURCETYPE resourceType, D3DFORMAT format);
HRESULT D3D9Adapter_CheckMultiSample(const D3D9HostAdapter& adapter, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                     std::uint32_t* qualityLevels);
HRESULT D3D9Adapter_CheckDepthMatch(const D3D9HostAdapter& adapter, D3DFORMAT renderTargetFormat,
                                    D3DFORMAT depthFormat);
