// The graphics device's life: start-up (device, device-wide defaults, default textures, shared index
// buffers, dynamic batch block), the frame end (scene end, present, lost-device survival, frame
// reset) and shutdown; and the device-side objects that application start-up creates and shutdown
// releases around it (render-texture pool, projection shaders, sprite packet buffer, shared vertex
// declaration, occlusion buffers).
//
//   DeviceStartParams start{};                   // configured size, window mode 2 or 0, window,
//   start.width = 1280; start.height = 720;      // threaded 1, debug font 1, creation word 256
//   start.windowMode = 2; start.window = mainWindow; start.threaded = 1; start.debugFont = 1;
//   start.creationWord = 256;
//   if (FAILED(Device_Initialize(&start))) ... message 5004, OcclusionBuffers_Release(), fail
//   Device_SetFrameInterval(1);
//   Device_Clear(0, 1); Device_FrameUpdate();    // one black frame
//   RenderTexturePool_Create(); ProjectionShaders_Create(); PacketBuffer_Create();
//   ... every frame: Device_FrameReset() at the start, Device_SetBackBufferTarget() and
//       Device_FrameUpdate() at the end ...
//   VertexDeclaration_ReleaseShared(); ProjectionShaders_Release();
//   RenderTexturePool_Release(); (workers stop) Device_Shutdown(); PacketBuffer_Release();
//
// Thread contract: everything here runs on the main thread, outside the frame phases.
#pragma once

#include "core/result.h"
#include "host/d3d9/d3d9_types.h"

#include <cstdint>

struct GpuIndexBuffer;

// The start record application start-up builds (all fields 32-bit in this order; the window handle
// is a pointer here).
struct DeviceStartParams
{
    std::uint32_t width;      // the configured width, else 1024
    std::uint32_t height;     // the configured height, else 768
    std::uint32_t windowMode; // 0 full screen; 2 keep the window; 3 keep its position, size the
                              // client area; other nonzero: size the client area, move to (0, 0).
                              // Bit 15 is ignored.
    HWND window;
    std::uint32_t threaded;     // nonzero: the graphics lock and a multithreaded device
    std::uint32_t debugFont;    // nonzero: the second debug font becomes the current one
    std::uint32_t creationWord; // low byte adapter ordinal, second byte device type (256 = 0, HAL)
};

// Negative: the device creation's code unchanged (nothing else was set up); else its result.
HRESULT Device_Initialize(const DeviceStartParams* params);
// Once per frame after the drawing (and once during start-up after the first clear): queued debug
// text, scene end, present, lost-device check and reset, frame-state reset. Frame statistics are
// counted while DeviceFrameInterval is 1 or less.
void Device_FrameUpdate();
// Releases the device and everything Device_Initialize made; tolerates a partial start-up.
void Device_Shutdown();
// True between a successful Device_Initialize and Device_Shutdown.
bool Device_IsStarted();

// While the query answers true, a device that can be reset is left alone (the platform state's
// reset-hold byte, wired by the application); null: never held.
void Device_SetResetHoldQuery(bool (*held)());

// The 32 texels (A8R8G8B8) of the cubic B-spline filter table of slot 24: A = g1, R = h0, G = h1,
// B = g0 for t = i / 31, in single precision, rounded to nearest even.
void CubicFilterTable_Build(std::uint32_t* texels);

// The shared index buffers of 1024 triangles and 1024 quads (null before start-up).
GpuIndexBuffer* Device_TriangleListIndices();
GpuIndexBuffer* Device_QuadListIndices();

// The frame interval word: 1 at program start, set to 1 by Device_Initialize, written every frame
// by the frame loop (1 busy frame, else 2). Every writer clamps to 1..10.
extern std::int32_t DeviceFrameInterval;
// Clamps to 1..10 and returns the previous value.
std::int32_t Device_SetFrameInterval(std::int32_t interval);

// The device layer's lost flag (DeviceLostFlag of device_reset.h): the frame loop suspends input
// while it is set. A lost device is reset inside Device_FrameUpdate once it can be.
bool DeviceLost();

// The device's once-a-second frame statistics (frames counted in windows of at least 1000 ms).
struct DeviceFrameStats
{
    std::uint32_t framesInWindow;
    std::uint64_t windowStartMs;
    float framesPerSecond;      // of the last closed window; 0 before one closed
    std::uint32_t frameUpdates; // every Device_FrameUpdate
};
const DeviceFrameStats& Device_FrameStats();
// The millisecond clock the statistics read; null restores the real one (tests inject their own).
void Device_SetStatsClock(std::uint64_t (*nowMs)());

// The device's per-frame reset at the start of every frame's phase work: the sprite packet buffer
// rewound, the dynamic batch and the per-frame counters cleared.
void Device_FrameReset();
// Device_SetRenderTarget(0, 0): the back buffer again, at the end of every frame.
void Device_SetBackBufferTarget();

// The render-texture pool and the renderer's off-screen targets in their fixed texture-table slots
// (64..94), sized from the configured width. E_FAIL releases what was made.
HRESULT RenderTexturePool_Create();
void RenderTexturePool_Release();

// The projection shader set, loaded from "shader/sh_prj_w32.par". E_FAIL when the archive or a
// shader cannot be used; the archive is unmounted and freed in every case.
HRESULT ProjectionShaders_Create();
// Releases every shader of the set; twice is harmless.
void ProjectionShaders_Release();

// The sprite packet buffer of the 2D layer (sprite records queued during the frame and drawn by the
// 2D pass). E_FAIL when it exists already or cannot be had.
HRESULT PacketBuffer_Create();
void PacketBuffer_Release();

// The shared vertex declarations built by the vertex formats (every one of them is released).
void VertexDeclaration_ReleaseShared();

// The occlusion rasterizer's buffers (made by the frame renderer's start-up); harmless without them.
void OcclusionBuffers_Release();
