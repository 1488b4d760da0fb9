// Stand-alone render surfaces: lockable render-target surfaces (recreated after a device reset) and
// system-memory surfaces, reference counted in one global list, with a lock that counts nested locks
// so several readers may share one mapping.
//
//   RenderSurface* s = RenderSurface_CreateTargetLike(78);   // the size and format of slot 78
//   if (RenderTarget_CopyToSurface(78, &s->wrapper) >= 0)
//       if (const void* bits = RenderSurface_Lock(s)) { ... read ...; RenderSurface_Unlock(s); }
//   RenderSurface_Release(s);                                 // the last release destroys it
//
// A format of -1 means X8R8G8B8 (0x200016); slot 0 means the back buffer's size and that format.
// Thread contract: list and reference-count changes take the graphics lock; locks, copies and the
// reset pair run on the main thread.
#pragma once

#include "core/result.h"
#include "render/surface_wrapper.h"

#include <cstdint>

inline constexpr std::uint32_t kPixelFormatDefault = 0x200016;

struct RenderSurface
{
    std::int32_t refCount;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t format;    // the engine's format code
    std::uint32_t sizeClass; // bits 20..23 of the code
    bool recreate;           // a render-target surface: released and recreated around a device reset
    SurfaceWrapper wrapper;  // the Direct3D surface with its size and format (for copies)
    std::uint32_t lockCount;
    std::int32_t lockedPitch;
    void* lockedBits;
    RenderSurface* next; // the global list, newest first
};

RenderSurface* RenderSurface_CreateTarget(std::uint32_t width, std::uint32_t height, std::uint32_t format);
RenderSurface* RenderSurface_CreateSystem(std::uint32_t width, std::uint32_t height, std::uint32_t format);
// Null when the texture-table entry is missing or not loaded.
RenderSurface* RenderSurface_CreateTargetLike(std::int32_t textureIndex);
RenderSurface* RenderSurface_CreateSystemLike(std::int32_t textureIndex);
void RenderSurface_AddRef(RenderSurface* surface);
// The last release destroys the surface.
void RenderSurface_Release(RenderSurface* surface);
void RenderSurface_Destroy(RenderSurface* surface);
// The first lock maps the whole surface; later locks only count and return the same bits. Null when
// the surface has no Direct3D surface or the lock fails.
void* RenderSurface_Lock(RenderSurface* surface);
// The last unlock unmaps and forgets the bits; an unlock without a lock does nothing.
void RenderSurface_Unlock(RenderSurface* surface);
// Around a device reset: every flagged surface's Direct3D surface released, then created again.
void RenderSurface_ReleaseAll();
void RenderSurface_RecreateAll();
std::uint32_t RenderSurface_LiveCount();
