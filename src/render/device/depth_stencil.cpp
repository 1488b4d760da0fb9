#include "render/device/depth_stencil.h"

#include "core/diagnostics.h"
#include "platform/platform_allocator.h"
#include "render/device/graphics_lock.h"
#include "render/texture_format.h"
#include "render/texture_table.h"

#include <cstring>

namespace depth_stencil_cpp
{

DepthStencil* g_head = nullptr;
DepthStencil* g_tail = nullptr;
std::uint32_t g_count = 0;

void Unlink(DepthStencil* object)
{
    bool listed = false;
    for (DepthStencil* d = g_head; d != nullptr; d = d->next)
        if (d == object)
        {
            listed = true;
            break;
        }
    if (!listed)
        return;
    if (object->previous != nullptr)
        object->previous->next = object->next;
    else
        g_head = object->next;
    if (object->next != nullptr)
        object->next->previous = object->previous;
    else
        g_tail = object->previous;
    object->next = object->previous = nullptr;
    --g_count;
}

HRESULT MakeTextureViews(DepthStencil* object, TextureRecord* record)
{
    HRESULT hr = SurfaceView_InitFromTexture(&record->texture, &object->depthSurface);
    if (FAILED(hr))
        return hr;
    if (SUCCEEDED(Texture_Create2D(&object->colourTexture, nullptr, object->width, object->height, 1,
                                   kFormatCodeA8R8G8B8, kTextureUsageRenderTarget)))
        SurfaceView_InitFromTexture(&object->colourTexture, &object->colourSurface);
    return hr;
}

} // namespace depth_stencil_cpp

DepthStencil* DepthStencil_Construct(DepthStencil* object)
{
    GraphicsLockScope lock;
    std::memset(object, 0, sizeof(*object));
    object->refCount = 1;
    object->slot = -1;
    object->previous = depth_stencil_cpp::g_tail;
    if (depth_stencil_cpp::g_tail != nullptr)
        depth_stencil_cpp::g_tail->next = object;
    else
        depth_stencil_cpp::g_head = object;
    depth_stencil_cpp::g_tail = object;
    ++depth_stencil_cpp::g_count;
    return object;
}

DepthStencil* DepthStencil_New()
{
    void* block = PlatformAllocator_Get()->AllocAligned(sizeof(DepthStencil), 32);
    if (block == nullptr)
    {
        Diag_Print("depth-stencil: out of memory\n");
        return nullptr;
    }
    return DepthStencil_Construct(static_cast<DepthStencil*>(block));
}

HRESULT DepthStencil_CreateFromTexture(DepthStencil* object, std::int32_t slot)
{
    GraphicsLockScope lock;
    if (slot < 0 || slot > kTextureSlotMax)
        return E_FAIL;
    TextureRecord* record = TextureSlot_Record(slot);
    if (record == nullptr || (record->flags & kTextureRecordDepthTarget) == 0 ||
        (record->format != kFormatCodeD24S8 && record->format != kFormatCodeD24X8))
        return E_FAIL;
    object->flags = kDepthStencilTextureBacked;
    object->width = record->width;
    object->height = record->height;
    object->usage = kTextureUsageRenderTarget;
    object->slot = slot;
    return depth_stencil_cpp::MakeTextureViews(object, record);
}

void DepthStencil_ReleaseDeviceObjects(DepthStencil* object)
{
    GraphicsLockScope lock;
    SurfaceView_Release(&object->colourSurface);
    Texture_Destroy(&object->colourTexture);
    if (object->flags & kDepthStencilTextureBacked)
        SurfaceView_Release(&object->depthSurface);
    else
        Surface_Release(&object->depthSurface);
}

HRESULT DepthStencil_RecreateDeviceObjects(DepthStencil* object)
{
    GraphicsLockScope lock;
    if ((object->flags & kDepthStencilTextureBacked) == 0)
        return S_OK;
    TextureRecord* record = TextureSlot_Record(object->slot);
    if (record == nullptr || record->texture.texture == nullptr)
        return E_FAIL;
    return depth_stencil_cpp::MakeTextureViews(object, record);
}

void DepthStencil_Destroy(DepthStencil* object)
{
    if (object == nullptr)
        return;
    GraphicsLockScope lock;
    DepthStencil_ReleaseDeviceObjects(object);
    depth_stencil_cpp::Unlink(object);
}

void DepthStencil_Free(DepthStencil* object)
{
    if (object != nullptr)
        PlatformAllocator_Get()->FreeAligned(object);
}

void DepthStencil_AddRef(DepthStencil* object)
{
    if (object == nullptr)
        return;
    GraphicsLockScope lock;
    ++object->refCount;
    if ((object->flags & kDepthStencilTextureBacked) && object->slot >= 0 && object->slot < 0x4000)
        if (TextureRecord* record = TextureSlot_Record(object->slot))
            ++record->refCount;
}

void DepthStencil_Release(DepthStencil* object)
{
    if (object == nullptr)
        return;
    GraphicsLockScope lock;
    if ((object->flags & kDepthStencilTextureBacked) && object->slot >= 0 && object->slot < 0x4000)
    {
        TextureRecord* record = TextureSlot_Record(object->slot);
        if (record != nullptr && record->depthStencil == object)
        {
            // The record counts for both: its release drops one of each and tears both down at zero.
            TextureRecord_Release(record);
            return;
        }
    }
    if (--object->refCount <= 0)
    {
        DepthStencil_Destroy(object);
        DepthStencil_Free(object);
    }
}

std::uint32_t DepthStencil_Count()
{
    return depth_stencil_cpp::g_count;
}
