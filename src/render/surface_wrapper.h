// Surface wrappers of the graphics layer: created depth-stencil and colour render-target surfaces,
// views that borrow a surface from a texture or another wrapper, the binding of up to four colour
// targets and one depth-stencil surface, and whole-surface copies.
//
//   SurfaceWrapper depth{};
//   DepthSurface_Create({1024, 1024, kSurfaceFormatDefault, 0}, &depth);   // the default depth format
//   SurfaceWrapper view{};
//   SurfaceView_InitFromTextureLevel(0, &view, &texture);                    // level 0 of a texture
//   RenderTargets_SetCount(1);
//   RenderTargets_SetColor(&view, 0);
//   RenderTargets_SetDepth(&depth);
//   RenderTargets_Apply();
//   SurfaceView_Release(&view);
//   Surface_Release(&depth);
//
// Where a wrapper is accepted, kSurfaceBackBuffer (-1) names the device's back buffer and
// kSurfaceDefaultDepth (-2) its default depth-stencil surface. The binding keeps raw surface
// pointers: callers keep the wrappers alive while they are bound.
// Thread contract: creation and release may run on the mesh loader thread (the tracking list takes
// the graphics lock); the binding and copies run on the main thread.
#pragma once

#include "core/result.h"
#include "host/d3d9/d3d9_states.h"
#include "host/d3d9/d3d9_types.h"
#include "render/device/device_object_list.h"

#include <cstdint>

struct TextureObject;

// A surface pointer value that stands for the back buffer inside a view.
inline IDirect3DSurface9* const kSurfaceIsBackBuffer = reinterpret_cast<IDirect3DSurface9*>(~std::uintptr_t{0});

struct SurfaceWrapper
{
    IDirect3DSurface9* surface; // null when empty; kSurfaceIsBackBuffer in a view of the back buffer
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t format; // TextureFormatCode
    std::uint32_t flags;  // bits 20-22 the multisample type
    DeviceObjectNode* trackingNode;
    const void* source; // views only: the wrapper or texture object the surface was borrowed from
};

// Wrapper arguments that stand for the device's own surfaces.
inline SurfaceWrapper* const kSurfaceBackBuffer = reinterpret_cast<SurfaceWrapper*>(~std::uintptr_t{0});
inline SurfaceWrapper* const kSurfaceDefaultDepth = reinterpret_cast<SurfaceWrapper*>(~std::uintptr_t{1});

// A format of -1 takes the device's default (depth or back-buffer) format.
inline constexpr std::uint32_t kSurfaceFormatDefault = 0xFFFFFFFFu;

struct SurfaceDesc
{
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t format;
    std::uint32_t flags; // bits 20-22 the multisample type; bits 24-25 are cleared before creation
};

inline constexpr std::uint32_t SurfaceFlags_Multisample(std::uint32_t type)
{
    return (type & 7u) << 20;
}

HRESULT DepthSurface_Create(const SurfaceDesc& desc, SurfaceWrapper* wrapper);
HRESULT ColorSurface_Create(const SurfaceDesc& desc, SurfaceWrapper* wrapper);
// Owned surfaces: unlinks the tracking node, releases until no reference remains, clears the wrapper.
void Surface_Release(SurfaceWrapper* wrapper);

HRESULT SurfaceView_InitFromWrapper(SurfaceWrapper* view, const SurfaceWrapper* source);
HRESULT SurfaceView_InitFromTextureLevel(std::uint32_t level, SurfaceWrapper* view, const TextureObject* texture);
HRESULT SurfaceView_InitFromTexture(const TextureObject* texture, SurfaceWrapper* view);
// A view of a cube texture's face (top level).
HRESULT SurfaceView_InitFromCubeFace(std::uint32_t face, SurfaceWrapper* view, const TextureObject* texture);
// Releases the borrowed reference (nothing for a view of the back buffer) and clears the view.
void SurfaceView_Release(SurfaceWrapper* view);

// CO_E_NOTINITIALIZED (outputs null / 0) for an empty wrapper.
HRESULT Surface_GetInfo(const SurfaceWrapper* wrapper, IDirect3DSurface9** surface, std::uint32_t* width,
                        std::uint32_t* height, std::uint32_t* flags);

// The colour-target binding of the device (one per device).
struct RenderTargetBinding
{
    IDirect3DSurface9* colour[4];
    IDirect3DSurface9* depth;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t count;
};
RenderTargetBinding& RenderTargets_Binding();

HRESULT RenderTargets_SetCount(std::uint32_t count);
HRESULT RenderTargets_SetColor(const SurfaceWrapper* wrapper, std::uint32_t index);
HRESULT RenderTargets_SetColor0(const SurfaceWrapper* wrapper);
HRESULT RenderTargets_SetDepth(const SurfaceWrapper* wrapper);
HRESULT RenderTargets_Apply();

// Whole-surface StretchRect with the filter (D3DTEXF_NONE for resolves, D3DTEXF_LINEAR for copies).
HRESULT Surface_Copy(const SurfaceWrapper* destination, const SurfaceWrapper* source, D3DTEXTUREFILTERTYPE filter);
