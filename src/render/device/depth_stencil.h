// Depth-stencil objects: the depth surface a render-target set draws with, either a created surface
// or a view of a depth texture of the texture table (a depth target, texture_record.h), with a
// companion one-level colour target of the same size.
//
//   auto* ds = DepthStencil_New();                       // reference 1, linked into the device's list
//   if (FAILED(DepthStencil_CreateFromTexture(ds, slot))) ...
//   DepthStencil_AddRef(ds);                              // a texture-backed object counts its record too
//   DepthStencil_Release(ds);
//
// Thread contract: every operation takes the graphics lock.
#pragma once

#include "core/result.h"
#include "render/device/texture_object.h"
#include "render/surface_wrapper.h"

#include <cstdint>

// Flag of an object whose depth surface is a view of a texture-table texture.
inline constexpr std::uint32_t kDepthStencilTextureBacked = 0x40000000u;

struct DepthStencil
{
    std::int32_t refCount;
    std::int32_t slot; // texture slot of a texture-backed object, -1 otherwise
    std::uint32_t flags;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t usage;
    SurfaceWrapper depthSurface;  // the depth surface (a view of the slot's texture level 0)
    TextureObject colourTexture;  // the companion colour target
    SurfaceWrapper colourSurface; // a view of the companion's level 0
    DepthStencil* next;
    DepthStencil* previous;
};

// Reference 1, slot -1, flags and sizes 0, surfaces cleared; linked at the tail of the device's list
// of depth-stencil objects and counted. Returns the object.
DepthStencil* DepthStencil_Construct(DepthStencil* object);
// Allocates (32-byte aligned, platform allocator) and constructs one; null when out of memory.
DepthStencil* DepthStencil_New();
// E_FAIL for a slot above 0x3FFF, an empty slot, a record without its depth flag or a format that
// is not a depth format.
HRESULT DepthStencil_CreateFromTexture(DepthStencil* object, std::int32_t slot);
// Releases the surface views and device objects and unlinks the object; the caller frees the block.
void DepthStencil_Destroy(DepthStencil* object);
void DepthStencil_Free(DepthStencil* object);
void DepthStencil_AddRef(DepthStencil* object);
// Drops one reference; a texture-backed object drops one of its record too, and the record's last
// reference tears both down. A plain object is destroyed and freed at zero.
void DepthStencil_Release(DepthStencil* object);
// Around a device reset: the device objects go and come back, the object stays.
void DepthStencil_ReleaseDeviceObjects(DepthStencil* object);
HRESULT DepthStencil_RecreateDeviceObjects(DepthStencil* object);
// Objects in the device's list.
std::uint32_t DepthStencil_Count();
