#include "render/render_surface.h"

#include "core/heap.h"
#include "host/d3d9/d3d9.h"
#include "render/device/device.h"
#include "render/device/graphics_lock.h"
#include "render/texture_format.h"
#include "render/texture_record.h"
#include "render/texture_table.h"

#include <cmath>
#include <cstring>
#include <new>

namespace render_surface_cpp
{

RenderSurface* g_head = nullptr;
std::uint32_t g_live = 0;

HRESULT CreateDeviceSurface(RenderSurface* s)
{
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return E_FAIL;
    const D3DFORMAT format = TextureFormat_ToD3D(s->format);
    if (format == D3DFMT_UNKNOWN)
        return E_FAIL;
    IDirect3DSurface9* surface = nullptr;
    const HRESULT hr =
        s->recreate
            ? device->CreateRenderTarget(s->width, s->height, format, D3DMULTISAMPLE_NONE, 0, 1, &surface, nullptr)
            : device->CreateOffscreenPlainSurface(s->width, s->height, format, D3DPOOL_SYSTEMMEM, &surface, nullptr);
    if (FAILED(hr) || surface == nullptr)
        return E_FAIL;
    s->wrapper.surface = surface;
    s->wrapper.width = s->width;
    s->wrapper.height = s->height;
    s->wrapper.format = s->format;
    return S_OK;
}

void ReleaseDeviceSurface(RenderSurface* s)
{
    if (s->lockCount != 0 && s->wrapper.surface != nullptr)
        s->wrapper.surface->UnlockRect();
    s->lockCount = 0;
    s->lockedBits = nullptr;
    if (s->wrapper.surface != nullptr)
        s->wrapper.surface->Release();
    s->wrapper.surface = nullptr;
}

RenderSurface* Create(std::uint32_t width, std::uint32_t height, std::uint32_t format, bool target)
{
    if (width == 0 || height == 0)
        return nullptr;
    auto* s = static_cast<RenderSurface*>(Mem_Alloc(sizeof(RenderSurface)));
    if (s == nullptr)
        return nullptr;
    std::memset(s, 0, sizeof *s);
    s->refCount = 1;
    s->width = width;
    s->height = height;
    s->format = format == 0xFFFFFFFFu ? kPixelFormatDefault : format;
    s->sizeClass = (s->format >> 20) & 0xF;
    s->recreate = target;
    if (FAILED(CreateDeviceSurface(s)))
    {
        Mem_Free(s);
        return nullptr;
    }
    GraphicsLockScope lock;
    s->next = g_head;
    g_head = s;
    ++g_live;
    return s;
}

RenderSurface* CreateLike(std::int32_t index, bool target)
{
    if (index == 0)
    {
        const DeviceGlobals& g = Device_Globals();
        return Create(g.width, g.height, kPixelFormatDefault, target);
    }
    if (!TextureSlot_IsValid(index))
        return nullptr;
    const TextureRecord* record = TextureSlot_Record(index);
    if (record == nullptr)
        return nullptr;
    return Create(record->width, record->height, record->format, target);
}

} // namespace render_surface_cpp

RenderSurface* RenderSurface_CreateTarget(std::uint32_t width, std::uint32_t height, std::uint32_t format)
{
    return render_surface_cpp::Create(width, height, format, true);
}

RenderSurface* RenderSurface_CreateSystem(std::uint32_t width, std::uint32_t height, std::uint32_t format)
{
    return render_surface_cpp::Create(width, height, format, false);
}

RenderSurface* RenderSurface_CreateTargetLike(std::int32_t textureIndex)
{
    return render_surface_cpp::CreateLike(textureIndex, true);
}

RenderSurface* RenderSurface_CreateSystemLike(std::int32_t textureIndex)
{
    return render_surface_cpp::CreateLike(textureIndex, false);
}

void RenderSurface_AddRef(RenderSurface* surface)
{
    if (surface == nullptr)
        return;
    GraphicsLockScope lock;
    ++surface->refCount;
}

void RenderSurface_Release(RenderSurface* surface)
{
    if (surface == nullptr)
        return;
    {
        GraphicsLockScope lock;
        if (--surface->refCount > 0)
            return;
    }
    RenderSurface_Destroy(surface);
}

void RenderSurface_Destroy(RenderSurface* surface)
{
    if (surface == nullptr)
        return;
    {
        GraphicsLockScope lock;
        for (RenderSurface** link = &render_surface_cpp::g_head; *link != nullptr; link = &(*link)->next)
        {
            if (*link == surface)
            {
                *link = surface->next;
                --render_surface_cpp::g_live;
                break;
            }
        }
    }
    render_surface_cpp::ReleaseDeviceSurface(surface);
    Mem_Free(surface);
}

void* RenderSurface_Lock(RenderSurface* surface)
{
    if (surface == nullptr || surface->wrapper.surface == nullptr)
        return nullptr;
    if (surface->lockCount == 0)
    {
        D3DLOCKED_RECT locked{};
        if (FAILED(surface->wrapper.surface->LockRect(&locked, nullptr, D3DLOCK_NOSYSLOCK)))
            return nullptr;
        surface->lockedPitch = locked.Pitch;
        surface->lockedBits = locked.pBits;
    }
    ++surface->lockCount;
    return surface->lockedBits;
}

void RenderSurface_Unlock(RenderSurface* surface)
{
    if (surface == nullptr || surface->lockCount == 0)
        return;
    if (--surface->lockCount == 0)
    {
        if (surface->wrapper.surface != nullptr)
            surface->wrapper.surface->UnlockRect();
        surface->lockedBits = nullptr;
    }
}

void RenderSurface_ReleaseAll()
{
    GraphicsLockScope lock;
    for (RenderSurface* s = render_surface_cpp::g_head; s != nullptr; s = s->next)
        if (s->recreate)
            render_surface_cpp::ReleaseDeviceSurface(s);
}

void RenderSurface_RecreateAll()
{
    GraphicsLockScope lock;
    for (RenderSurface* s = render_surface_cpp::g_head; s != nullptr; s = s->next)
        if (s->recreate && s->wrapper.surface == nullptr)
            render_surface_cpp::CreateDeviceSurface(s);
}

std::uint32_t RenderSurface_LiveCount()
{
    return render_surface_cpp::g_live;
}
