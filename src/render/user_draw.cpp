#include "render/user_draw.h"

#include "core/diagnostics.h"
#include "host/d3d9/d3d9.h"
#include "platform/platform_allocator.h"
#include "render/device/device.h"
#include "render/device/render_state_cache.h"
#include "render/device/shader_constants.h"
#include "render/gpu_index_buffer.h"
#include "render/shader_blob.h"
#include "render/vertex_decl.h"

#include <algorithm>

namespace
{

// Holds the quad pattern from program start (start-up rewrites it: triangles first, then quads).
struct QuadPattern
{
    std::uint16_t indices[kQuadIndexCount];
    QuadPattern()
    {
        static constexpr std::uint16_t kCorner[6] = {0, 1, 2, 0, 2, 3};
        for (std::uint32_t q = 0; q < kQuadIndexCount / 6; ++q)
            for (std::uint32_t k = 0; k < 6; ++k)
                indices[q * 6 + k] = static_cast<std::uint16_t>(4 * q + kCorner[k]);
    }
};
QuadPattern g_quadPattern;
std::uint16_t* const g_pattern = g_quadPattern.indices;
void* g_batchBlock = nullptr;

struct PendingBatch
{
    std::uint32_t count;
    std::uint32_t stride;
};
PendingBatch g_pending{};

struct ShaderSelection
{
    std::int32_t pixelHandle = -1;
    std::int32_t vertexSlot = 0xFFFF;
    IDirect3DPixelShader9* sentPixel = nullptr;
    IDirect3DVertexShader9* sentVertex = nullptr;
    bool sentAny = false;
};
ShaderSelection g_shaders;

constexpr std::uint32_t kMaxQuadsPerBatch = kQuadIndexCount / 6;

// What every user-pointer draw does first: pending geometry out, the stride resolved, the device's
// stream 0 and index binding forgotten (a user-pointer draw unbinds both), the state committed.
std::uint32_t BeginDraw(std::uint32_t stride)
{
    DynamicBatch_Flush();
    if (stride == 0)
        stride = Device_CurrentVertexStride();
    DeviceStreamBinding& binding = Device_StreamBinding();
    binding.stream[0] = nullptr;
    binding.indices = nullptr;
    binding.stride = stride;
    Device_CommitDraw();
    return stride;
}

const std::uint8_t* Bytes(const void* vertices, std::uint32_t first, std::uint32_t stride)
{
    return static_cast<const std::uint8_t*>(vertices) + static_cast<std::size_t>(first) * stride;
}

HRESULT DrawBatches(D3DPRIMITIVETYPE type, const void* vertices, std::uint32_t count, std::uint32_t stride,
                    std::uint32_t batch, std::uint32_t overlap, std::uint32_t minimum,
                    std::uint32_t (*primitives)(std::uint32_t))
{
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr || vertices == nullptr)
        return E_FAIL;
    stride = BeginDraw(stride);
    if (stride == 0 || batch == 0)
        return E_INVALIDARG;
    HRESULT result = S_OK;
    std::uint32_t first = 0;
    while (first < count && count - first >= minimum)
    {
        const std::uint32_t n = std::min(batch, count - first);
        const std::uint32_t prims = primitives(n);
        if (prims == 0)
            break;
        const HRESULT hr = device->DrawPrimitiveUP(type, prims, Bytes(vertices, first, stride), stride);
        if (FAILED(hr))
            result = hr;
        if (first + n >= count)
            break;
        first += n - overlap;
    }
    return result;
}

} // namespace

HRESULT BatchBlock_Create()
{
    if (g_batchBlock != nullptr)
        return S_OK;
    g_batchBlock = PlatformAllocator_Get()->AllocAligned(kBatchBlockBytes, 128);
    if (g_batchBlock == nullptr)
    {
        Diag_Print("graphics device: no memory for the dynamic batch block\n");
        return E_OUTOFMEMORY;
    }
    g_pending = {};
    return S_OK;
}

void BatchBlock_Release()
{
    if (g_batchBlock != nullptr)
        PlatformAllocator_Get()->FreeAligned(g_batchBlock);
    g_batchBlock = nullptr;
    g_pending = {};
}

void* BatchBlock_Get()
{
    return g_batchBlock;
}

std::uint16_t* QuadIndexPattern()
{
    return g_pattern;
}

void QuadIndexPattern_FillTriangles()
{
    for (std::uint32_t i = 0; i < kTriangleIndexCount; ++i)
        g_pattern[i] = static_cast<std::uint16_t>(i);
}

void QuadIndexPattern_FillQuads()
{
    g_quadPattern = QuadPattern();
}

void* DynamicBatch_Reserve(std::uint32_t stride, std::uint32_t count)
{
    DynamicBatch_Flush();
    if (stride == 0)
        stride = Device_CurrentVertexStride();
    if (g_batchBlock == nullptr || stride == 0 || count == 0 || count > kBatchBlockBytes / stride)
        return nullptr;
    // A user-pointer draw follows: stream 0 is unbound now.
    DeviceStreamBinding& binding = Device_StreamBinding();
    if (binding.stream[0] != nullptr)
    {
        if (IDirect3DDevice9* device = Device_Get())
            device->SetStreamSource(0, nullptr, 0, 0);
        binding.stream[0] = nullptr;
    }
    g_pending = {count, stride};
    return g_batchBlock;
}

void* Device_BeginUserVertices(std::uint32_t count, std::uint32_t stride)
{
    return DynamicBatch_Reserve(stride, count);
}

void Device_DrawUserVertices()
{
    const PendingBatch batch = g_pending;
    g_pending = {};
    if (batch.count != 0 && g_batchBlock != nullptr)
        Device_DrawUserPrimitives(g_batchBlock, batch.count, batch.stride);
}

void DynamicBatch_Flush()
{
    if (g_pending.count != 0)
        Device_DrawUserVertices();
}

void DynamicBatch_Reset()
{
    g_pending = {};
    Device_ForgetShaders();
}

HRESULT Device_DrawUserPrimitives(const void* vertices, std::uint32_t count, std::uint32_t stride)
{
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr || vertices == nullptr)
        return E_FAIL;
    stride = BeginDraw(stride);
    if (stride == 0)
        return E_INVALIDARG;
    const std::uint32_t quadsPerBatch = std::min(kBatchBlockBytes / (4 * stride), kMaxQuadsPerBatch);
    if (quadsPerBatch == 0)
        return E_INVALIDARG;
    // Only whole quads are drawn: a partial quad at the end would index past the caller's vertices.
    const std::uint32_t quads = count / 4;
    HRESULT result = S_OK;
    for (std::uint32_t first = 0; first < quads; first += quadsPerBatch)
    {
        const std::uint32_t n = std::min(quadsPerBatch, quads - first);
        const HRESULT hr = device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4 * n, 2 * n, g_pattern,
                                                          D3DFMT_INDEX16, Bytes(vertices, 4 * first, stride), stride);
        if (FAILED(hr))
            result = hr;
    }
    return result;
}

HRESULT Device_DrawTriangleStripUP(const void* vertices, std::uint32_t count, std::uint32_t stride)
{
    const std::uint32_t resolved = stride != 0 ? stride : Device_CurrentVertexStride();
    std::uint32_t batch = resolved != 0 ? kBatchBlockBytes / resolved : 0;
    if (batch % 2 == 0 && batch > 0)
        --batch;
    return DrawBatches(D3DPT_TRIANGLESTRIP, vertices, count, stride, batch, 2, 3,
                       [](std::uint32_t n) { return n - 2; });
}

HRESULT Device_BeginDynamicBatch(const void* vertices, std::uint32_t count, std::uint32_t stride)
{
    return Device_DrawTriangleStripUP(vertices, count, stride);
}

HRESULT Device_DrawTriangleListUP(const void* vertices, std::uint32_t count, std::uint32_t stride)
{
    const std::uint32_t resolved = stride != 0 ? stride : Device_CurrentVertexStride();
    const std::uint32_t batch = resolved != 0 ? kBatchBlockBytes / resolved / 3 * 3 : 0;
    return DrawBatches(D3DPT_TRIANGLELIST, vertices, count - count % 3, stride, batch, 0, 3,
                       [](std::uint32_t n) { return n / 3; });
}

HRESULT Device_DrawTriangleFanUP(const void* vertices, std::uint32_t count, std::uint32_t stride)
{
    return DrawBatches(D3DPT_TRIANGLEFAN, vertices, count, stride, count, 0, 3, [](std::uint32_t n) { return n - 2; });
}

HRESULT Device_DrawLineStripUP(const void* vertices, std::uint32_t count, std::uint32_t stride)
{
    const std::uint32_t resolved = stride != 0 ? stride : Device_CurrentVertexStride();
    const std::uint32_t batch = resolved != 0 ? kBatchBlockBytes / resolved : 0;
    return DrawBatches(D3DPT_LINESTRIP, vertices, count, stride, batch, 1, 2, [](std::uint32_t n) { return n - 1; });
}

HRESULT Device_DrawLineListUP(const void* vertices, std::uint32_t count, std::uint32_t stride)
{
    const std::uint32_t resolved = stride != 0 ? stride : Device_CurrentVertexStride();
    const std::uint32_t batch = resolved != 0 ? kBatchBlockBytes / resolved / 2 * 2 : 0;
    return DrawBatches(D3DPT_LINELIST, vertices, count - count % 2, stride, batch, 0, 2,
                       [](std::uint32_t n) { return n / 2; });
}

namespace
{
HRESULT DrawIndexed(D3DPRIMITIVETYPE type, std::uint32_t prims, const void* vertices, std::uint32_t count,
                    std::uint32_t stride, const std::uint16_t* indices, std::uint32_t indexCount)
{
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr || vertices == nullptr || indices == nullptr || indexCount == 0)
        return E_FAIL;
    stride = BeginDraw(stride);
    if (stride == 0 || prims == 0)
        return E_INVALIDARG;
    // Every index must name a vertex the caller gave.
    for (std::uint32_t i = 0; i < indexCount; ++i)
    {
        if (indices[i] >= count)
        {
            Diag_Print("user draw: index %u past %u vertices refused\n", static_cast<unsigned>(indices[i]),
                       static_cast<unsigned>(count));
            return E_INVALIDARG;
        }
    }
    return device->DrawIndexedPrimitiveUP(type, 0, count, prims, indices, D3DFMT_INDEX16, vertices, stride);
}
} // namespace

HRESULT Device_DrawIndexedTriangleListUP(const void* vertices, std::uint32_t count, std::uint32_t stride,
                                         const std::uint16_t* indices, std::uint32_t indexCount)
{
    return DrawIndexed(D3DPT_TRIANGLELIST, indexCount / 3, vertices, count, stride, indices, indexCount);
}

HRESULT Device_DrawIndexedTriangleStripUP(const void* vertices, std::uint32_t count, std::uint32_t stride,
                                          const std::uint16_t* indices, std::uint32_t indexCount)
{
    return DrawIndexed(D3DPT_TRIANGLESTRIP, indexCount >= 3 ? indexCount - 2 : 0, vertices, count, stride, indices,
                       indexCount);
}

HRESULT Device_DrawIndexedTriangleFanUP(const void* vertices, std::uint32_t count, std::uint32_t stride,
                                        const std::uint16_t* indices, std::uint32_t indexCount)
{
    return DrawIndexed(D3DPT_TRIANGLEFAN, indexCount >= 3 ? indexCount - 2 : 0, vertices, count, stride, indices,
                       indexCount);
}

HRESULT Device_DrawIndexedLineStripUP(const void* vertices, std::uint32_t count, std::uint32_t stride,
                                      const std::uint16_t* indices, std::uint32_t indexCount)
{
    return DrawIndexed(D3DPT_LINESTRIP, indexCount >= 2 ? indexCount - 1 : 0, vertices, count, stride, indices,
                       indexCount);
}

HRESULT Device_DrawIndexedLineListUP(const void* vertices, std::uint32_t count, std::uint32_t stride,
                                     const std::uint16_t* indices, std::uint32_t indexCount)
{
    return DrawIndexed(D3DPT_LINELIST, indexCount / 2, vertices, count, stride, indices, indexCount);
}

void Device_SelectShaders(std::int32_t pixelHandle, std::int32_t vertexSlot)
{
    g_shaders.pixelHandle = pixelHandle;
    g_shaders.vertexSlot = vertexSlot;
}

void Device_ForgetShaders()
{
    g_shaders.sentAny = false;
    g_shaders.sentPixel = nullptr;
    g_shaders.sentVertex = nullptr;
}

HRESULT RenderResource_Select(std::uint32_t word)
{
    const std::uint32_t high = word >> 16;
    if (high == 0xFFFF)
    {
        const bool same = (static_cast<std::uint32_t>(g_shaders.pixelHandle) >> 16) == 0xFFFF;
        g_shaders.pixelHandle = static_cast<std::int32_t>(0xFFFF0000u);
        return same ? 1 : E_FAIL;
    }
    const std::uint32_t slot = high & 0x7FFF;
    if ((static_cast<std::uint32_t>(g_shaders.pixelHandle) >> 16) == slot)
        return 1;
    g_shaders.pixelHandle = static_cast<std::int32_t>(slot << 16);
    return 0;
}

void Device_SelectShaderEntry(std::uint32_t entry)
{
    g_shaders.vertexSlot = static_cast<std::int32_t>(entry == 0xFFFF ? 0xFFFF : entry & 0x7FFF);
}

std::uint32_t Device_SelectedShaderEntry()
{
    return static_cast<std::uint32_t>(g_shaders.vertexSlot) & 0xFFFF;
}

std::uint32_t Device_SelectedResource()
{
    return static_cast<std::uint32_t>(g_shaders.pixelHandle) >> 16;
}

void DeviceState_ApplyOptions()
{
    IDirect3DDevice9* device = Device_Get();
    ShaderOptionWords& o = ShaderOptions();
    const std::uint32_t changedA = (o.vertex ^ o.vertexUploaded) & 0xFFFF;
    if (changedA != 0)
    {
        o.vertexUploaded = o.vertex;
        o.vertexChanged = 0;
        for (std::uint32_t group = 0; group < 16; group += 4)
        {
            const std::uint32_t bits = (changedA >> group) & 0xF;
            if (bits == 0)
                continue;
            const std::uint32_t first = group + static_cast<std::uint32_t>(__builtin_ctz(bits));
            const std::uint32_t last = group + 31 - static_cast<std::uint32_t>(__builtin_clz(bits));
            std::int32_t values[4];
            for (std::uint32_t b = first; b <= last; ++b)
                values[b - first] = static_cast<std::int32_t>((o.vertex >> b) & 1);
            if (device != nullptr)
                device->SetVertexShaderConstantB(first, values, last - first + 1);
        }
    }
    const std::uint32_t changedB = (o.pixel ^ o.pixelUploaded) & 0xFFF;
    if (changedB != 0)
    {
        o.pixelUploaded = o.pixel;
        const std::uint32_t first = static_cast<std::uint32_t>(__builtin_ctz(changedB));
        const std::uint32_t last = 31 - static_cast<std::uint32_t>(__builtin_clz(changedB));
        std::int32_t values[12];
        for (std::uint32_t b = first; b <= last; ++b)
            values[b - first] = static_cast<std::int32_t>((o.pixel >> b) & 1);
        if (device != nullptr)
            device->SetPixelShaderConstantB(first, values, last - first + 1);
    }
}

void Device_CommitDraw()
{
    Device_FlushStates();
    IDirect3DDevice9* device = Device_Get();
    if (device == nullptr)
        return;
    DeviceState_ApplyOptions();
    IDirect3DPixelShader9* pixel = nullptr;
    if ((static_cast<std::uint32_t>(g_shaders.pixelHandle) >> 16) != 0xFFFF)
    {
        if (const PixelShaderObject* object = PixelShader_Get(g_shaders.pixelHandle))
            pixel = object->variants[0];
    }
    IDirect3DVertexShader9* vertex = nullptr;
    if ((g_shaders.vertexSlot & 0xFFFF) != 0xFFFF)
    {
        if (const VertexShaderObject* object = VertexShader_Get(g_shaders.vertexSlot & 0xFFFF))
            vertex = object->shader;
    }
    if (!g_shaders.sentAny || vertex != g_shaders.sentVertex)
        device->SetVertexShader(vertex);
    if (!g_shaders.sentAny || pixel != g_shaders.sentPixel)
        device->SetPixelShader(pixel);
    g_shaders.sentVertex = vertex;
    g_shaders.sentPixel = pixel;
    g_shaders.sentAny = true;
}
