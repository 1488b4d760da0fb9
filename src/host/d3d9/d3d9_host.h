// Test controls of the software graphics device: scripted failures, device loss, the per-frame
// call counters and call log, and a reset of everything scripted.
//
//   D3D9Host_FailNext(D3D9Call_CreateTexture, D3DERR_OUTOFVIDEOMEMORY);   // the next creation fails
//   D3D9Host_LoseDevice(device);          // TestCooperativeLevel and Present: D3DERR_DEVICELOST
//   D3D9Host_AllowReset(device);          // TestCooperativeLevel: D3DERR_DEVICENOTRESET until Reset
//   const D3D9FrameCounters& frame = D3D9Host_LastFrameCounters(device);
//   D3D9Host_Reset();                     // adapters and failures back to their defaults
//
// D3D9Host_CurrentDevice gives tests the device the program under test created, without a reference.
// Thread contract: failures are guarded by a lock and may be scripted from any thread; the device
// controls take the device lock.
#pragma once

#include "host/d3d9/call_counters.h"
#include "host/d3d9/d3d9_types.h"
#include "host/d3d9/device.h"

#include <cstdint>
#include <vector>

// The next `times` calls of kind `call` (on any device or object) fail with `result`.
void D3D9Host_FailNext(D3D9Call call, HRESULT result, std::uint32_t times = 1);
void D3D9Host_ClearFaults();
// Consumes one scripted failure of `call`: its result, or S_OK when none is scripted.
HRESULT D3D9Host_TakeFault(D3D9Call call);

// Presents wait for the display's next refresh (on by default; see present_pacing.h). Tests whose
// subject is not the frame rhythm turn it off for their process; D3D9Host_Reset leaves it as it is.
void D3D9Host_SetPresentPacing(bool on);

// The most recently created device that still exists (no reference added), or null.
IDirect3DDevice9* D3D9Host_CurrentDevice();

void D3D9Host_LoseDevice(IDirect3DDevice9* device);
void D3D9Host_AllowReset(IDirect3DDevice9* device);
D3D9CooperativeState D3D9Host_CooperativeState(IDirect3DDevice9* device);

// Counters of the frame being recorded and of the last presented one.
const D3D9FrameCounters& D3D9Host_FrameCounters(IDirect3DDevice9* device);
const D3D9FrameCounters& D3D9Host_LastFrameCounters(IDirect3DDevice9* device);
void D3D9Host_ResetCounters(IDirect3DDevice9* device);
// Records state, draw and lock calls with their arguments while on (off by default).
void D3D9Host_SetCallLog(IDirect3DDevice9* device, bool on);
std::vector<D3D9LoggedCall> D3D9Host_CallLog(IDirect3DDevice9* device, bool lastFrame = false);

std::uint64_t D3D9Host_PresentCount(IDirect3DDevice9* device);
// Objects the device created that still exist (textures, surfaces, buffers, ...).
std::size_t D3D9Host_LiveObjects(IDirect3DDevice9* device);
std::uint32_t D3D9Host_CrossThreadCalls(IDirect3DDevice9* device);

// Adapters back to the default one, no scripted failures.
void D3D9Host_Reset();

// Internal: devices announce their creation (live) and destruction.
void D3D9Host_RegisterDevice(IDirect3DDevice9* device, bool live);
