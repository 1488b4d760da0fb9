#include "render/model/gpu_buffer.h"

#include "core/diagnostics.h"
#include "host/d3d9/d3d9.h"
#include "platform/platform_allocator.h"
#include "render/device/device.h"
#include "render/device/device_lifecycle.h"
#include "render/device/device_object_list.h"
#include "render/device/graphics_lock.h"
#include "render/gpu_buffer_lock.h"
#include "render/gpu_index_buffer.h"
#include "render/model/gsgm.h"
#include "render/model/vertex_data.h"
#include "render/user_draw.h"
#include "render/vertex_format.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace gpu_buffer_cpp
{

std::atomic<std::int32_t> g_live{0};
// The vertex count the indexed draws may reach: the largest bound stream's, at least 256.
std::uint32_t g_vertexCapacity = 256;

constexpr int kStreams = 16;
constexpr std::uint32_t kQuadBatch = 4096;

// Binds stream 0 when it changed (or a rebind is due) and flushes what the draw needs.
void BindStream(GpuBuffer* buffer)
{
    DeviceStreamBinding& binding = Device_StreamBinding();
    IDirect3DDevice9* device = Device_Get();
    if (device != nullptr && (binding.stream[0] != buffer || binding.rebind[0] != 0))
    {
        device->SetStreamSource(0, buffer->wrapper->buffer, 0, buffer->stride);
        binding.stream[0] = buffer;
        binding.stride = buffer->stride;
        binding.rebind[0] = 0;
        g_vertexCapacity = std::max<std::uint32_t>(256, buffer->vertexCount);
    }
    Device_CommitDraw();
}

bool Usable(const GpuBuffer* buffer)
{
    return buffer != nullptr && buffer->wrapper != nullptr && buffer->wrapper->buffer != nullptr &&
           Device_Get() != nullptr;
}

HRESULT Plain(D3DPRIMITIVETYPE type, GpuBuffer* buffer, std::uint32_t count, std::uint32_t start,
              std::uint32_t (*primitives)(std::uint32_t))
{
    if (!Usable(buffer))
        return E_FAIL;
    if (count == 0)
        count = buffer->vertexCount;
    BindStream(buffer);
    return Device_Get()->DrawPrimitive(type, start, primitives(count));
}

HRESULT Indexed(D3DPRIMITIVETYPE type, GpuBuffer* buffer, GpuIndexBuffer* indices, std::uint32_t count,
                std::uint32_t start, std::int32_t baseVertex, std::uint32_t (*primitives)(std::uint32_t))
{
    if (indices == nullptr && buffer != nullptr)
        indices = buffer->indexBuffer;
    if (!Usable(buffer) || indices == nullptr)
        return E_FAIL;
    if (count == 0)
        count = indices->indexCount;
    Device_BindIndexBuffer(indices);
    BindStream(buffer);
    DeviceStreamBinding& binding = Device_StreamBinding();
    binding.baseVertex = baseVertex;
    const auto capacity = static_cast<std::int64_t>(g_vertexCapacity) - baseVertex;
    return Device_Get()->DrawIndexedPrimitive(
        type, baseVertex, 0, static_cast<std::uint32_t>(std::max<std::int64_t>(capacity, 0)), start, primitives(count));
}

std::uint32_t MinusOne(std::uint32_t n)
{
    return n == 0 ? 0 : n - 1;
}
std::uint32_t Half(std::uint32_t n)
{
    return n / 2;
}
std::uint32_t MinusTwo(std::uint32_t n)
{
    return n < 2 ? 0 : n - 2;
}
std::uint32_t Third(std::uint32_t n)
{
    return n / 3;
}

} // namespace gpu_buffer_cpp

HRESULT VertexBufferWrapper_Create(VertexBufferWrapper* wrapper, std::uint32_t length)
{
    if (wrapper == nullptr)
        return E_INVALIDARG;
    if (wrapper->buffer != nullptr)
        return CO_E_ALREADYINITIALIZED;
    if (length == 0)
        return E_INVALIDARG;
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return E_FAIL;
    IDirect3DVertexBuffer9* buffer = nullptr;
    const HRESULT hr = device->CreateVertexBuffer(length, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, nullptr);
    if (FAILED(hr))
        return hr;
    wrapper->buffer = buffer;
    wrapper->length = length;
    wrapper->node = DeviceObjectList_Add(buffer, kDeviceObjectVertexBuffer);
    return S_OK;
}

void VertexBufferWrapper_Release(VertexBufferWrapper* wrapper)
{
    if (wrapper == nullptr || wrapper->buffer == nullptr)
        return;
    if (IDirect3DDevice9* device = Device_Get())
    {
        for (int s = 0; s < gpu_buffer_cpp::kStreams; ++s)
        {
            IDirect3DVertexBuffer9* bound = nullptr;
            std::uint32_t offset = 0;
            std::uint32_t stride = 0;
            if (FAILED(device->GetStreamSource(static_cast<std::uint32_t>(s), &bound, &offset, &stride)) ||
                bound == nullptr)
                continue;
            if (bound == wrapper->buffer)
                device->SetStreamSource(static_cast<std::uint32_t>(s), nullptr, 0, 0);
            bound->Release();
        }
    }
    DeviceObjectList_Unlink(wrapper->node);
    D3DObject_ReleaseFully(wrapper->buffer);
    *wrapper = VertexBufferWrapper{};
}

GpuBuffer* GpuBuffer_Create(std::uint32_t codeLow, std::uint32_t codeHigh, std::uint32_t vertexCount)
{
    const std::uint64_t code = codeLow | (static_cast<std::uint64_t>(codeHigh) << 32);
    const std::uint32_t stride = VertexFormat_Stride(code);
    const std::uint64_t length = std::uint64_t{stride} * vertexCount;
    if (length == 0 || length > 0x7FFFFFFFu)
        return nullptr;
    void* block = PlatformAllocator_Get()->Alloc(sizeof(GpuBuffer));
    if (block == nullptr)
    {
        Diag_Print("vertex buffers: out of memory\n");
        return nullptr;
    }
    auto* buffer = new (block) GpuBuffer{};
    buffer->refCount = 1;
    ++gpu_buffer_cpp::g_live;
    HRESULT hr = E_FAIL;
    {
        GraphicsLockScope lock;
        hr = VertexBufferWrapper_Create(&buffer->embedded, static_cast<std::uint32_t>(length));
    }
    if (FAILED(hr))
    {
        GpuBuffer_Unref(buffer);
        return nullptr;
    }
    buffer->stride = static_cast<std::uint16_t>(stride);
    buffer->vertexCount = vertexCount;
    buffer->code = code;
    buffer->wrapper = &buffer->embedded;
    buffer->usage = kGpuBufferUsageManaged;
    return buffer;
}

std::uint8_t* GpuBuffer_Lock(GpuBuffer* buffer, std::int32_t flags)
{
    if (buffer == nullptr || buffer->wrapper == nullptr || buffer->wrapper->buffer == nullptr)
        return nullptr;
    return GpuBufferLock_Enter(buffer, flags == -1 ? 0 : static_cast<std::uint32_t>(flags));
}

std::uint32_t GpuBuffer_Unlock(GpuBuffer* buffer)
{
    return GpuBufferLock_Leave(buffer);
}

HRESULT GpuBuffer_Upload(GpuBuffer* buffer, std::int32_t lockFlags, const void* source, std::uint64_t sourceCode,
                         std::uint32_t count, std::uint32_t firstVertex)
{
    if (buffer == nullptr || source == nullptr)
        return E_FAIL;
    if (sourceCode == 0)
        sourceCode = buffer->code;
    if (count == 0)
        count = buffer->vertexCount;
    if (firstVertex > buffer->vertexCount || count > buffer->vertexCount - firstVertex ||
        VertexFormat_Stride(sourceCode) == 0)
        return E_FAIL;
    std::uint8_t* data = GpuBuffer_Lock(buffer, lockFlags);
    if (data == nullptr)
        return E_FAIL;
    std::uint8_t* destination = data + static_cast<std::size_t>(firstVertex) * buffer->stride;
    if (sourceCode == buffer->code)
        std::memcpy(destination, source, static_cast<std::size_t>(count) * buffer->stride);
    else
        VertexData_Convert(destination, buffer->code, source, sourceCode, count);
    GpuBuffer_Unlock(buffer);
    return S_OK;
}

void GpuBuffer_SetIndexBuffer(GpuBuffer* buffer, GpuIndexBuffer* indices)
{
    if (buffer == nullptr || buffer->indexBuffer == indices)
        return;
    GraphicsLock_Replace(buffer->indexBuffer, indices, &GpuIndexBuffer_Unref);
}

std::int32_t GpuBuffer_AddRef(GpuBuffer* buffer)
{
    return GraphicsLock_AddRef(buffer);
}

void GpuBuffer_Release(GpuBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    GraphicsLockScope lock;
    GpuIndexBuffer* indices = buffer->indexBuffer;
    buffer->indexBuffer = nullptr;
    GpuIndexBuffer_Unref(indices);
    DeviceStreamBinding& binding = Device_StreamBinding();
    for (int s = 0; s < 3; ++s)
    {
        if (binding.stream[s] == buffer)
            binding.stream[s] = nullptr;
    }
    if (buffer->lockDepth > 0 && buffer->wrapper != nullptr && buffer->wrapper->buffer != nullptr)
        buffer->wrapper->buffer->Unlock();
    buffer->lockDepth = 0;
    buffer->lockPointer = nullptr;
    VertexBufferWrapper_Release(buffer->wrapper);
    VertexBufferWrapper_Release(&buffer->embedded);
    buffer->wrapper = nullptr;
    --gpu_buffer_cpp::g_live;
}

std::int32_t GpuBuffer_Unref(GpuBuffer* buffer)
{
    return GpuBuffer_UnrefWith(buffer, &GpuBuffer_Release);
}

std::int32_t GpuBuffer_LiveCount()
{
    return gpu_buffer_cpp::g_live.load();
}

GpuBuffer* GpuBuffer_CreateForSection(const GsgmVertexStream* section, std::uint32_t codeLow, std::uint32_t codeHigh)
{
    if (section == nullptr)
        return nullptr;
    if (codeLow == 0 && codeHigh == 0)
    {
        codeLow = section->codeLow;
        codeHigh = section->codeHigh;
    }
    return GpuBuffer_Create(codeLow, codeHigh, section->vertexCount);
}

HRESULT GpuBuffer_UploadSection(const GsgmVertexStream* section, GpuBuffer* buffer, const GsgmHeader* model)
{
    if (section == nullptr || buffer == nullptr || model == nullptr || model->vertexData.Get() == nullptr)
        return E_FAIL;
    const std::uint32_t count = std::min(section->vertexCount, buffer->vertexCount);
    if (count == 0)
        return S_OK;
    return GpuBuffer_Upload(buffer, 0, model->vertexData.Get() + section->dataOffset, GsgmStream_Code(*section), count,
                            0);
}

GpuBuffer* GpuBuffer_CreateFromSection(const GsgmVertexStream* section, const GsgmHeader* model, std::uint32_t codeLow,
                                       std::uint32_t codeHigh)
{
    GpuBuffer* buffer = GpuBuffer_CreateForSection(section, codeLow, codeHigh);
    if (buffer != nullptr && FAILED(GpuBuffer_UploadSection(section, buffer, model)))
    {
        GpuBuffer_Unref(buffer);
        return nullptr;
    }
    return buffer;
}

HRESULT Draw_LineStrip(GpuBuffer* buffer, std::uint32_t count, std::uint32_t startVertex)
{
    return gpu_buffer_cpp::Plain(D3DPT_LINESTRIP, buffer, count, startVertex, gpu_buffer_cpp::MinusOne);
}
HRESULT Draw_LineList(GpuBuffer* buffer, std::uint32_t count, std::uint32_t startVertex)
{
    return gpu_buffer_cpp::Plain(D3DPT_LINELIST, buffer, count, startVertex, gpu_buffer_cpp::Half);
}
HRESULT Draw_TriangleFan(GpuBuffer* buffer, std::uint32_t count, std::uint32_t startVertex)
{
    return gpu_buffer_cpp::Plain(D3DPT_TRIANGLEFAN, buffer, count, startVertex, gpu_buffer_cpp::MinusTwo);
}
HRESULT Draw_TriangleStrip(GpuBuffer* buffer, std::uint32_t count, std::uint32_t startVertex)
{
    return gpu_buffer_cpp::Plain(D3DPT_TRIANGLESTRIP, buffer, count, startVertex, gpu_buffer_cpp::MinusTwo);
}
HRESULT Draw_TriangleList(GpuBuffer* buffer, std::uint32_t count, std::uint32_t startVertex)
{
    return gpu_buffer_cpp::Plain(D3DPT_TRIANGLELIST, buffer, count, startVertex, gpu_buffer_cpp::Third);
}
HRESULT DrawIndexed_LineStrip(GpuBuffer* buffer, GpuIndexBuffer* indices, std::uint32_t count, std::uint32_t start,
                              std::int32_t baseVertex)
{
    return gpu_buffer_cpp::Indexed(D3DPT_LINESTRIP, buffer, indices, count, start, baseVertex,
                                   gpu_buffer_cpp::MinusOne);
}
HRESULT DrawIndexed_LineList(GpuBuffer* buffer, GpuIndexBuffer* indices, std::uint32_t count, std::uint32_t start,
                             std::int32_t baseVertex)
{
    return gpu_buffer_cpp::Indexed(D3DPT_LINELIST, buffer, indices, count, start, baseVertex, gpu_buffer_cpp::Half);
}
HRESULT DrawIndexed_TriangleFan(GpuBuffer* buffer, GpuIndexBuffer* indices, std::uint32_t count, std::uint32_t start,
                                std::int32_t baseVertex)
{
    return gpu_buffer_cpp::Indexed(D3DPT_TRIANGLEFAN, buffer, indices, count, start, baseVertex,
                                   gpu_buffer_cpp::MinusTwo);
}
HRESULT DrawIndexed_TriangleStrip(GpuBuffer* buffer, GpuIndexBuffer* indices, std::uint32_t count, std::uint32_t start,
                                  std::int32_t baseVertex)
{
    return gpu_buffer_cpp::Indexed(D3DPT_TRIANGLESTRIP, buffer, indices, count, start, baseVertex,
                                   gpu_buffer_cpp::MinusTwo);
}
HRESULT DrawIndexed_TriangleList(GpuBuffer* buffer, GpuIndexBuffer* indices, std::uint32_t count, std::uint32_t start,
                                 std::int32_t baseVertex)
{
    return gpu_buffer_cpp::Indexed(D3DPT_TRIANGLELIST, buffer, indices, count, start, baseVertex,
                                   gpu_buffer_cpp::Third);
}
HRESULT DrawIndexed_Triangles(GpuBuffer* buffer, GpuIndexBuffer* indices, std::uint32_t count, std::uint32_t start,
                              std::int32_t baseVertex, bool strip)
{
    return strip ? DrawIndexed_TriangleStrip(buffer, indices, count, start, baseVertex)
                 : DrawIndexed_TriangleList(buffer, indices, count, start, baseVertex);
}

HRESULT Draw_Quads(GpuBuffer* buffer, std::uint32_t count, std::uint32_t firstVertex)
{
    GpuIndexBuffer* quads = Device_QuadListIndices();
    if (buffer == nullptr || quads == nullptr)
        return E_FAIL;
    if (count == 0)
        count = buffer->vertexCount;
    HRESULT result = S_OK;
    for (std::uint32_t done = 0; done < count;)
    {
        const std::uint32_t n = std::min(gpu_buffer_cpp::kQuadBatch, count - done);
        const HRESULT hr =
            DrawIndexed_TriangleList(buffer, quads, n / 2 * 3, 0, static_cast<std::int32_t>(firstVertex + done));
        if (FAILED(hr))
            result = hr;
        done += n;
    }
    return result;
}
