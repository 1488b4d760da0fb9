// The Direct3D 9 device of the game window: creation on the configured adapter with the chosen
// back-buffer and depth formats, the per-frame present, the reset with the saved presentation
// parameters, the back buffer and depth surface re-acquired after each present, the full-target
// viewport and scissor helpers, and the release of everything at shutdown.
//
//   DeviceCreateParams params{};
//   params.window = mainWindow;  params.width = 1280;  params.height = 720;  params.colourBits = 32;
//   params.flags = kDeviceFlagImmediate | kDeviceFlagNoInitialClear | kDeviceFlagKeepWindowSize;
//   params.backBufferCount = 1;  params.deviceType = D3DDEVTYPE_HAL;
//   if (FAILED(Device_Create(&params))) ... fatal: the graphics device is invalid
//   ...
//   Device_Present();                 // every frame, after the scene was ended
//   Device_Release();                 // shutdown
//
// The adapter is the first one whose identifier matches the user configuration's adapter device
// name and description (game/launcher_config.h); none is E_INVALIDARG. The device's texture limits are
// handed to that configuration, which fits its render width to them.
// Thread contract: main thread only.
#pragma once

#include "core/result.h"
#include "host/d3d9/d3d9_caps.h"
#include "host/d3d9/d3d9_types.h"
#include "render/surface_wrapper.h"

#include <cstdint>

// Flags of the creation record.
inline constexpr std::uint32_t kDeviceFlagIntervalMask = 0x8000000Fu; // a presentation interval
inline constexpr std::uint32_t kDeviceFlagImmediate = 0x80000000u;    // D3DPRESENT_INTERVAL_IMMEDIATE
inline constexpr std::uint32_t kDeviceFlagKeepWindowSize = 0x100u;    // do not resize the window
inline constexpr std::uint32_t kDeviceFlagNoInitialClear = 0x200u;    // skip the initial clears
inline constexpr std::uint32_t kDeviceFlagMultithreaded = 0x400u;     // multithreaded device
inline constexpr std::uint32_t kDeviceFlagFullScreen = 0x40000000u;   // clear: windowed

struct DeviceCreateParams
{
    HWND window;              // null: the foreground window
    std::uint32_t width;      // 800 by default
    std::uint32_t height;     // 600 by default
    std::uint32_t colourBits; // 32 or 16
    std::uint32_t flags;
    std::uint32_t backBufferCount; // 0 is taken as 1
    std::uint8_t adapter;          // replaced by the configured adapter
    std::uint8_t deviceType;       // D3DDEVTYPE_HAL = 1 by default
};

// Device state flags (DeviceCapsFlags).
inline constexpr std::uint32_t kDeviceCapsWindowed = 0x10000;
inline constexpr std::uint32_t kDeviceCapsVSync = 0x20000;
inline constexpr std::uint32_t kDeviceCapsCopyPresent = 0x40000;
inline constexpr std::uint32_t kDeviceCapsHardwareTnL = 0x4;
inline constexpr std::uint32_t kDeviceCapsVertexShader20 = 0x8;
inline constexpr std::uint32_t kDeviceCapsPixelShader20 = 0x10;
inline constexpr std::uint32_t kDeviceCapsCubeTextures = 0x20;
inline constexpr std::uint32_t kDeviceCapsVolumeTextures = 0x40;
inline constexpr std::uint32_t kDeviceCapsPointSize = 0x80;
inline constexpr std::uint32_t kDeviceCapsSeparateAlpha = 0x100;

// Format words of the back-buffer and depth candidates: the TextureFormatCode of the format (low
// byte the Direct3D format, bits 20-23 the size class, bit 25 depth).
inline constexpr std::uint32_t kFormatWordX8R8G8B8 = 0x200016;
inline constexpr std::uint32_t kFormatWordR5G6B5 = 0x100017;
inline constexpr std::uint32_t kFormatWordX1R5G5B5 = 0x100018;
inline constexpr std::uint32_t kFormatWordD24S8 = 0x220004B;
inline constexpr std::uint32_t kFormatWordD32 = 0x2200047;
inline constexpr std::uint32_t kFormatWordD24X8 = 0x220004D;
inline constexpr std::uint32_t kFormatWordD15S1 = 0x2100049;
inline constexpr std::uint32_t kFormatWordD16 = 0x2100050;

// The device globals (one instance).
struct DeviceGlobals
{
    IDirect3D9* d3d;
    IDirect3DDevice9* device;
    std::uint32_t adapter;
    std::uint32_t deviceType;
    HWND window;
    std::uint32_t requestedWidth;
    std::uint32_t requestedHeight;
    std::uint32_t width; // current target size
    std::uint32_t height;
    D3DCAPS9 caps;
    std::uint32_t capsFlags;        // DeviceCapsFlags
    std::uint32_t backBufferFormat; // format word
    std::uint32_t depthFormat;      // format word
    std::uint32_t stencilBits;
    D3DPRESENT_PARAMETERS presentParams; // saved for Reset
    SurfaceWrapper backBuffer;           // no reference held: the device keeps its surfaces alive
    SurfaceWrapper depthSurface;
    IDirect3DSurface9* currentTarget0;
    IDirect3DSurface9* currentDepth;
    D3DCOLOR clearColour;
    float clearDepth;
    std::uint32_t clearStencil;
    std::uint64_t presentCount;
    RECT fullRect; // {0, 0, width, height} of the last full-target viewport
    std::uint32_t refreshRate;
};

DeviceGlobals& Device_Globals();
// The device, or null before creation.
inline IDirect3DDevice9* Device_Get()
{
    return Device_Globals().device;
}

// The creation record start-up builds: the configured size (1024 x 768 when none is configured),
// 32-bit colour, one back buffer in a window and two in full screen, the adapter and device type
// from the creation word (low byte, second byte), and the flags: a window (window mode nonzero)
// presents immediately without initial clears; full screen presents with vertical sync when the
// configuration asks for it; the window size is always left alone; threaded adds a multithreaded device.
DeviceCreateParams Device_ParamsFromConfig(HWND window, std::uint32_t windowMode, bool threaded,
                                           std::uint32_t creationWord);
HRESULT Device_Create(const DeviceCreateParams* params);
// The creation record of a device that draws off-screen (benchmarks, fuzz targets): the size, 32-bit
// colour, one back buffer, immediate presents without initial clears and a placeholder window handle,
// since the device only keeps it.
DeviceCreateParams Device_OffscreenParams(std::uint32_t width, std::uint32_t height);
// Points the user configuration at the adapter of this identity, which Device_Create then picks.
void Device_ConfigureAdapter(const char* deviceName, const char* description);
// Sets the adapter index from the user configuration (the adapter count when none matches).
void Device_SelectConfiguredAdapter();
// Format word or 0.
std::uint32_t Device_ChooseBackBufferFormat(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                                            std::uint32_t flags);
std::uint32_t Device_ChooseDepthFormat(std::uint32_t backBufferFormat, std::uint32_t* stencilBits);

HRESULT Device_Present();
HRESULT Device_Reset();
void Device_AcquireSurfaces();
// With a rectangle: that viewport and scissor; null: the whole current target. The rectangle is
// clamped to the target and written back.
void Device_SetViewport(RECT* rect);
void Device_SetFullScissor();

void Device_Release();
void Device_ResetGlobals();
void Device_ResetSize();
