#include "render/model/instance_set.h"

#include "host/d3d9/d3d9.h"
#include "platform/platform_allocator.h"
#include "render/device/device.h"
#include "render/device/device_lifecycle.h"
#include "render/device/graphics_lock.h"
#include "render/gpu_index_buffer.h"
#include "render/model/gpu_buffer.h"
#include "render/model/render_model_draw.h"
#include "render/shader_blob.h"
#include "render/user_draw.h"
#include "render/vertex_decl.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace instance_set_cpp
{

std::atomic<std::int32_t> g_live{0};

constexpr std::int32_t kNoEffect = -1;
constexpr std::uint32_t kQuadFlagUnset = 0x7FFFFFFF;

bool ValidStream(std::uint32_t stream)
{
    return stream == 1 || stream == 2;
}

// Drops the vertex shader and declaration the set holds for its effect.
void ReleaseEffect(InstanceSet* set)
{
    if (set->effectId != kNoEffect)
        VertexShader_Release(set->effectId & 0xFFFF);
    set->effectId = kNoEffect;
    if (set->decl != nullptr)
        VertexDecl_Release(set->decl);
    set->decl = nullptr;
}

} // namespace instance_set_cpp

InstanceSet* InstanceSet_Create(std::int32_t effectId)
{
    void* block = PlatformAllocator_Get()->Alloc16(sizeof(InstanceSet));
    if (block == nullptr)
        return nullptr;
    auto* set = new (block) InstanceSet{};
    set->refCount = 1;
    set->effectId = instance_set_cpp::kNoEffect;
    set->quadFlag = instance_set_cpp::kQuadFlagUnset;
    ++instance_set_cpp::g_live;
    HRESULT hr = E_FAIL;
    {
        GraphicsLockScope lock;
        hr = InstanceSet_SetEffect(set, effectId);
    }
    if (FAILED(hr))
    {
        InstanceSet_Release(set);
        return nullptr;
    }
    return set;
}

HRESULT InstanceSet_SetEffect(InstanceSet* set, std::int32_t effectId)
{
    if (set == nullptr)
        return E_FAIL;
    const std::uint32_t slot = static_cast<std::uint32_t>(effectId) & 0xFFFF;
    if (slot >= kInstanceEffectLimit)
        return E_FAIL;
    const VertexShaderObject* shader = VertexShader_Get(static_cast<std::int32_t>(slot));
    if (shader == nullptr || shader->decl == nullptr || shader->decl->streamCount != 2)
        return E_FAIL;
    VertexShader_AddRef(static_cast<std::int32_t>(slot));
    GraphicsLockScope lock;
    VertexDecl_AddRef(shader->decl);
    VertexDecl* decl = shader->decl;
    instance_set_cpp::ReleaseEffect(set);
    set->effectId = effectId;
    set->decl = decl;
    return S_OK;
}

HRESULT InstanceSet_SetGeometry(InstanceSet* set, std::uint32_t quadFlag, GpuBuffer* geometry,
                                std::uint32_t vertexCount)
{
    if (set == nullptr || geometry == nullptr || vertexCount == 0)
        return E_INVALIDARG;
    // The shared index buffers bound what one instance may draw, and a partial primitive would
    // run the indices past the instance's vertices.
    const bool fits = quadFlag != 0 ? vertexCount <= kInstanceQuadVerticesMax && vertexCount % 4 == 0
                                    : vertexCount <= kInstanceTriangleVerticesMax && vertexCount % 3 == 0;
    if (!fits || vertexCount > geometry->vertexCount)
        return E_INVALIDARG;
    GraphicsLockScope lock;
    GpuBuffer_AddRef(geometry);
    GpuBuffer* previous = set->geometry;
    set->quadFlag = quadFlag;
    set->geometry = geometry;
    set->vertexCount = vertexCount;
    GpuBuffer_Unref(previous);
    return S_OK;
}

void InstanceSet_SetInstanceData(InstanceSet* set, GpuBuffer* buffer)
{
    if (set == nullptr)
        return;
    GraphicsLock_Replace(set->instanceData, buffer, &GpuBuffer_Unref);
}

std::int32_t InstanceSet_AddRef(InstanceSet* set)
{
    return GraphicsLock_AddRef(set);
}

std::int32_t InstanceSet_Release(InstanceSet* set)
{
    if (set == nullptr)
        return 0;
    GraphicsLockScope lock;
    if (--set->refCount > 0)
        return set->refCount;
    InstanceSet_Destroy(set);
    set->~InstanceSet();
    PlatformAllocator_Get()->Free16(set);
    return 0;
}

void InstanceSet_Destroy(InstanceSet* set)
{
    if (set == nullptr)
        return;
    GraphicsLockScope lock;
    instance_set_cpp::ReleaseEffect(set);
    GpuBuffer_Unref(set->geometry);
    set->geometry = nullptr;
    GpuBuffer_Unref(set->instanceData);
    set->instanceData = nullptr;
    --instance_set_cpp::g_live;
}

std::int32_t InstanceSet_LiveCount()
{
    return instance_set_cpp::g_live.load();
}

void InstanceSet_DrawGeometry(InstanceSet* set, std::uint32_t instanceCount)
{
    IDirect3DDevice9* device = Device_Get();
    if (set == nullptr || instanceCount == 0 || device == nullptr || set->geometry == nullptr ||
        set->instanceData == nullptr || set->quadFlag == instance_set_cpp::kQuadFlagUnset)
        return;
    // Stream 1 is read once per instance: more instances than the buffer holds would read past it.
    instanceCount = std::min(instanceCount, set->instanceData->vertexCount);
    GpuIndexBuffer* indices = set->quadFlag != 0 ? Device_QuadListIndices() : Device_TriangleListIndices();
    if (indices == nullptr)
        return;
    // The pixel shader stays as it is: the set names only the instancing vertex shader.
    Effect_SelectVertexShader(set->effectId, set->decl);
    DeviceStreamBinding& binding = Device_StreamBinding();
    if (binding.stream[1] != set->instanceData || binding.rebind[1] != 0)
        GpuBuffer_BindStream(1, set->instanceData);
    device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | instanceCount);
    device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1u);
    const std::uint32_t v = set->vertexCount;
    DrawIndexed_TriangleList(set->geometry, indices, set->quadFlag != 0 ? v + v / 2 : v, 0, 0);
    device->SetStreamSourceFreq(0, 1);
    device->SetStreamSourceFreq(1, 1);
    GpuBuffer_UnbindStream(1);
}

void GpuBuffer_BindStream(std::uint32_t stream, GpuBuffer* buffer)
{
    if (!instance_set_cpp::ValidStream(stream))
        return;
    DeviceStreamBinding& binding = Device_StreamBinding();
    IDirect3DDevice9* device = Device_Get();
    if (buffer != nullptr && device != nullptr && buffer->wrapper != nullptr && buffer->wrapper->buffer != nullptr)
    {
        device->SetStreamSource(stream, buffer->wrapper->buffer, 0, buffer->stride);
        binding.instanceStrides[stream - 1] = buffer->stride;
    }
    binding.stream[stream] = buffer;
    binding.rebind[stream] = 0;
}

void GpuBuffer_UnbindStream(std::uint32_t stream)
{
    if (!instance_set_cpp::ValidStream(stream))
        return;
    DeviceStreamBinding& binding = Device_StreamBinding();
    if (binding.stream[stream] == nullptr)
        return;
    if (IDirect3DDevice9* device = Device_Get())
        device->SetStreamSource(stream, nullptr, 0, 0);
    binding.stream[stream] = nullptr;
    binding.rebind[stream] = 0;
    binding.instanceStrides[stream - 1] = 0;
}
