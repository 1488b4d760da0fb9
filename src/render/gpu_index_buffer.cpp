#include "render/gpu_index_buffer.h"

#include "core/diagnostics.h"
#include "host/d3d9/d3d9.h"
#include "platform/platform_allocator.h"
#include "render/device/device.h"
#include "render/device/device_object_list.h"
#include "render/device/graphics_lock.h"
#include "render/gpu_buffer_lock.h"

#include <atomic>
#include <cstring>
#include <new>

namespace
{
std::atomic<std::int32_t> g_live{0};
DeviceStreamBinding g_binding{};
} // namespace

HRESULT IndexBufferWrapper_Create(IndexBufferWrapper* wrapper, std::uint32_t indexCount)
{
    if (wrapper == nullptr)
        return E_INVALIDARG;
    if (wrapper->buffer != nullptr)
        return CO_E_ALREADYINITIALIZED;
    if (indexCount == 0 || indexCount > 0x7FFFFFFFu / 2)
        return E_INVALIDARG;
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return E_FAIL;
    IDirect3DIndexBuffer9* buffer = nullptr;
    const HRESULT hr = device->CreateIndexBuffer(indexCount * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                                 &buffer, nullptr);
    if (FAILED(hr))
        return hr;
    wrapper->buffer = buffer;
    wrapper->indexCount = indexCount;
    wrapper->node = DeviceObjectList_Add(buffer, kDeviceObjectIndexBuffer);
    return S_OK;
}

void IndexBufferWrapper_Release(IndexBufferWrapper* wrapper)
{
    if (wrapper == nullptr || wrapper->buffer == nullptr)
        return;
    if (IDirect3DDevice9* device = Device_Get())
    {
        IDirect3DIndexBuffer9* bound = nullptr;
        if (SUCCEEDED(device->GetIndices(&bound)) && bound != nullptr)
        {
            device->SetIndices(nullptr);
            bound->Release();
        }
    }
    DeviceObjectList_Unlink(wrapper->node);
    D3DObject_ReleaseFully(wrapper->buffer);
    *wrapper = IndexBufferWrapper{};
}

GpuIndexBuffer* GpuIndexBuffer_Create(std::uint32_t indexCount)
{
    void* block = PlatformAllocator_Get()->Alloc(sizeof(GpuIndexBuffer));
    if (block == nullptr)
    {
        Diag_Print("index buffers: out of memory\n");
        return nullptr;
    }
    auto* buffer = new (block) GpuIndexBuffer{};
    buffer->refCount = 1;
    ++g_live;
    HRESULT hr = E_FAIL;
    {
        GraphicsLockScope lock;
        hr = IndexBufferWrapper_Create(&buffer->embedded, indexCount);
    }
    if (FAILED(hr))
    {
        GpuIndexBuffer_Unref(buffer);
        return nullptr;
    }
    buffer->indexCount = indexCount;
    buffer->wrapper = &buffer->embedded;
    buffer->usage = kGpuBufferUsageManaged;
    return buffer;
}

std::uint16_t* GpuIndexBuffer_Lock(GpuIndexBuffer* buffer, std::int32_t flags)
{
    if (buffer == nullptr || buffer->wrapper == nullptr || buffer->wrapper->buffer == nullptr)
        return nullptr;
    return GpuBufferLock_Enter(buffer, flags == -1 ? buffer->defaultLockFlags : static_cast<std::uint32_t>(flags));
}

std::uint32_t GpuIndexBuffer_Unlock(GpuIndexBuffer* buffer)
{
    return GpuBufferLock_Leave(buffer);
}

HRESULT GpuIndexBuffer_Write(GpuIndexBuffer* buffer, const std::uint16_t* source, std::uint32_t count,
                             std::uint32_t first)
{
    if (buffer == nullptr || source == nullptr)
        return E_FAIL;
    if (count == 0)
        count = buffer->indexCount;
    if (first > buffer->indexCount || count > buffer->indexCount - first)
        return E_FAIL;
    std::uint16_t* indices = GpuIndexBuffer_Lock(buffer, -1);
    if (indices == nullptr)
        return E_FAIL;
    std::memcpy(indices + first, source, static_cast<std::size_t>(count) * 2);
    GpuIndexBuffer_Unlock(buffer);
    return S_OK;
}

std::int32_t GpuIndexBuffer_AddRef(GpuIndexBuffer* buffer)
{
    return GraphicsLock_AddRef(buffer);
}

void GpuIndexBuffer_Release(GpuIndexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    GraphicsLockScope lock;
    if (g_binding.indices == buffer)
        g_binding.indices = nullptr;
    if (buffer->lockDepth > 0 && buffer->wrapper != nullptr && buffer->wrapper->buffer != nullptr)
        buffer->wrapper->buffer->Unlock();
    buffer->lockDepth = 0;
    buffer->lockPointer = nullptr;
    IndexBufferWrapper_Release(buffer->wrapper);
    IndexBufferWrapper_Release(&buffer->embedded);
    buffer->wrapper = nullptr;
    --g_live;
}

std::int32_t GpuIndexBuffer_Unref(GpuIndexBuffer* buffer)
{
    return GpuBuffer_UnrefWith(buffer, &GpuIndexBuffer_Release);
}

std::int32_t GpuIndexBuffer_LiveCount()
{
    return g_live.load();
}

DeviceStreamBinding& Device_StreamBinding()
{
    return g_binding;
}

void Device_BindIndexBuffer(GpuIndexBuffer* buffer)
{
    if (buffer == g_binding.indices)
        return;
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return;
    if (g_binding.indices != nullptr)
        device->SetIndices(nullptr);
    device->SetIndices(buffer != nullptr && buffer->wrapper != nullptr ? buffer->wrapper->buffer : nullptr);
    g_binding.indices = buffer;
}

void Device_ResetStreams()
{
    IDirect3DDevice9* device = Device_Get();
    if (g_binding.indices != nullptr)
    {
        if (device != nullptr)
            device->SetIndices(nullptr);
        g_binding.indices = nullptr;
    }
    for (int s = 0; s < 3; ++s)
    {
        if (g_binding.stream[s] != nullptr)
        {
            if (device != nullptr)
                device->SetStreamSource(static_cast<std::uint32_t>(s), nullptr, 0, 0);
            g_binding.stream[s] = nullptr;
            g_binding.rebind[s] = 0;
        }
    }
}
