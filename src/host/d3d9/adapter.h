// The display adapters the software graphics device offers, and the switches tests use to script
// them: identity, display modes per format, capabilities, supported formats, multisampling.
//
//   D3D9HostAdapter a = D3D9Host_DefaultAdapter();
//   a.caps.PixelShaderVersion = D3DPS_VERSION(2, 0);         // a card without shader model 3.0
//   a.SetFormatSupport(D3DFMT_INTZ, 0);                      // no readable depth format "INTZ"
//   D3D9Host_SetAdapters({D3D9Host_DefaultAdapter(), a});
//   IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);      // sees both adapters
//   ...
//   D3D9Host_ResetAdapters();                                // back to the one default adapter
//
// A Direct3D object takes a snapshot of the adapter list when it is created, as the real system
// enumerates adapters once per object. Thread contract: the adapter list is guarded by a lock;
// script it before creating the objects that should see it.
#pragma once

#include "host/d3d9/d3d9_caps.h"
#include "host/d3d9/d3d9_types.h"

#include <cstdint>
#include <utility>
#include <vector>

// What an adapter can do with a format (bits of D3D9HostFormat::support).
inline constexpr std::uint32_t kD3D9HostTexture = 1u << 0; // 2D textures
inline constexpr std::uint32_t kD3D9HostCubeTexture = 1u << 1;
inline constexpr std::uint32_t kD3D9HostVolumeTexture = 1u << 2;
inline constexpr std::uint32_t kD3D9HostSurface = 1u << 3; // plain and render surfaces
inline constexpr std::uint32_t kD3D9HostRenderTarget = 1u << 4;
inline constexpr std::uint32_t kD3D9HostDepthStencil = 1u << 5;
inline constexpr std::uint32_t kD3D9HostAutoGenMipMap = 1u << 6;
inline constexpr std::uint32_t kD3D9HostFilter = 1u << 7;
inline constexpr std::uint32_t kD3D9HostVertexTexture = 1u << 8;
inline constexpr std::uint32_t kD3D9HostBlending = 1u << 9;
inline constexpr std::uint32_t kD3D9HostDisplay = 1u << 10; // display and back-buffer format

struct D3D9HostFormat
{
    D3DFORMAT format;
    std::uint32_t support;
};

struct D3D9HostAdapter
{
    D3DADAPTER_IDENTIFIER9 identifier;
    // DeviceType and AdapterOrdinal are filled in when the caps are read.
    D3DCAPS9 caps;
    // The current display mode of the desktop; windowed devices present in its format.
    D3DDISPLAYMODE desktopMode;
    // Every display mode in the order the adapter reports it; the Format field names the list.
    std::vector<D3DDISPLAYMODE> modes;
    std::vector<D3D9HostFormat> formats;
    // Bit n set: multisample type n works with every render-target and depth format listed here
    // (bit 0, no multisampling, is always honoured).
    std::uint32_t multiSampleTypes;
    // Quality levels reported for the maskable types and for D3DMULTISAMPLE_NONMASKABLE.
    std::uint32_t nonMaskableQualityLevels;
    // (render-target format, depth format) pairs that do not work together.
    std::vector<std::pair<D3DFORMAT, D3DFORMAT>> depthMismatches;
    // Memory for default-pool resources; creations past it fail with D3DERR_OUTOFVIDEOMEMORY.
    std::uint64_t videoMemoryBytes;
    // Locked rows of textures and surfaces start every `pitchAlignment` bytes (a power of two), plus
    // `pitchPadding` extra bytes, so pitches wider than a row are the rule rather than a surprise.
    std::uint32_t pitchAlignment;
    std::uint32_t pitchPadding;

    // The support bits of a format (0 when not listed).
    std::uint32_t FormatSupport(D3DFORMAT format) const;
    // Replaces the support bits of a format; 0 removes the format.
    void SetFormatSupport(D3DFORMAT format, std::uint32_t support);
    // Display modes of one format, in reported order.
    std::vector<D3DDISPLAYMODE> ModesOf(D3DFORMAT format) const;
};

// One plausible adapter: shader model 3.0, 8192-texel textures, cube and volume textures, the
// readable depth formats "INTZ", "DF24" and "DF16", 2/4/8-sample multisampling, display modes from
// 640 x 480 to 1920 x 1080 in X8R8G8B8 and R5G6B5. The ordinal only varies the identity
// (device name "\\.\DISPLAY<n+1>", GUID, device id), so several defaults can be told apart.
D3D9HostAdapter D3D9Host_DefaultAdapter(std::uint32_t ordinal = 0);

// The adapter list that Direct3D objects created from now on enumerate.
void D3D9Host_SetAdapters(std::vector<D3D9HostAdapter> adapters);
std::vector<D3D9HostAdapter> D3D9Host_Adapters();
// Back to the single default adapter.
void D3D9Host_ResetAdapters();

// The locked pitch the adapter gives a row of that many bytes.
std::uint32_t D3D9Host_Pitch(const D3D9HostAdapter& adapter, std::uint32_t rowBytes);
