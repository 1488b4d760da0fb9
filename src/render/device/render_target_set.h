// Render-target sets and target binding: the surfaces of every mip level or cube face of a render
// resource (a texture record), or one stand-alone surface, with the depth-stencil surface that goes
// with them; the switch between the back buffer (id 0) and such resources, which also brackets
// drawing into Direct3D scenes; clears, the scissor rectangle and copies between targets.
//
//   std::int32_t slot = TextureSlot_CreateRenderTarget(-1, -1, 256, 128, kDepthStencilDefaultId, 0);
//   Device_SetRenderTarget(slot, 0);          // ends the current scene, begins one on the target
//   Device_Clear(0x000000FF, 1);              // red (bytes R, G, B, A from the lowest)
//   Device_SetRenderTarget(0, 0);             // back to the back buffer
//
// Thread contract: set creation and release take the graphics lock (the mesh loader thread creates
// texture records); binding, clears and copies run on the main thread.
#pragma once

#include "core/result.h"
#include "host/d3d9/d3d9_types.h"
#include "render/surface_wrapper.h"

#include <cstdint>

struct DepthStencil;
struct TextureRecord;

// Depth-stencil arguments and ids beside real objects.
inline DepthStencil* const kDepthStencilDefault = reinterpret_cast<DepthStencil*>(~std::uintptr_t{1}); // -2
inline constexpr std::intptr_t kDepthStencilIdDefault = -2;
inline constexpr std::intptr_t kDepthStencilIdNone = 0;

// Set flags: bits 8-9 resolve into the texture after drawing; bit 30 a stand-alone surface.
inline constexpr std::uint32_t kTargetSetResolveBits = 0x300;
inline constexpr std::uint32_t kTargetSetStandAlone = 0x40000000u;

inline constexpr int kTargetSetRows = 12;
inline constexpr int kTargetSetColumns = 4;

struct RenderTargetSet
{
    std::int32_t refCount;
    std::uint32_t flags;
    DepthStencil* depthStencil; // kDepthStencilDefault: the device's own; null: none
    std::uint16_t colourCount;
    std::uint16_t faceCount;
    std::uint32_t levelCount;
    std::uint32_t width;
    std::uint32_t height;
    SurfaceWrapper* resolveSurface;
    SurfaceWrapper* surfaces[kTargetSetRows][kTargetSetColumns];
};

RenderTargetSet* RenderTargetSet_Create(TextureRecord* record, DepthStencil* depthStencil, std::uint32_t flags);
// The teardown when the last reference went (callers decrement the count); frees the set.
void RenderTargetSet_Release(RenderTargetSet* set);
// Drops one reference; at zero releases the set.
void RenderTargetSet_Drop(RenderTargetSet* set);
void RenderTargetSet_ReleaseSurfaces(RenderTargetSet* set);
HRESULT RenderTargetSet_Rebuild(RenderTargetSet* set, TextureRecord* record);
void RenderTargetSet_Apply(RenderTargetSet* set, std::uint32_t level);

void Device_SetRenderTarget(std::int32_t id, std::uint16_t level);
HRESULT Device_CopyTargetToTexture(std::int32_t id);
HRESULT RenderTarget_CopyToSurface(std::int32_t id, const SurfaceWrapper* destination);
void Device_Clear(std::uint32_t colour, std::uint32_t flags);
void Device_SetScissorRect(const RECT* rect);

// The binding state of the device.
struct TargetBindingState
{
    RenderTargetSet* currentSet;  // null: the back buffer
    std::intptr_t depthStencilId; // -2 default, 0 none, else the set's depth-stencil object
    std::int32_t cachedId;        // of Device_SetRenderTarget; -1 before the first call
    std::int32_t cachedLevel;
    std::uint8_t inScene;
    RECT scissor;
};
TargetBindingState& TargetBinding_State();
// Back to program start (no set, no scene, nothing cached).
void TargetBinding_Reset();
// Device_BeginScene / Device_EndScene: only when the scene flag says so.
void Device_BeginScene();
void Device_EndScene();
