// Clears and draws: Clear writes the bound targets' pixels; draws check what a strict driver checks
// and count what they would draw.
#include "host/d3d9/buffer.h"
#include "host/d3d9/d3d9_host.h"
#include "host/d3d9/device.h"
#include "host/d3d9/device_private.h"
#include "host/d3d9/format_info.h"
#include "host/d3d9/gl_back_end.h"
#include "host/d3d9/vertex_declaration.h"

#include <algorithm>
#include <cstring>

namespace
{

RECT Intersect(const RECT& a, const RECT& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool Empty(const RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

// The lowest and highest of `count` indices; false when `count` is 0.
bool IndexRange(const std::uint8_t* data, D3DFORMAT format, std::uint64_t count, std::uint32_t* low,
                std::uint32_t* high)
{
    if (count == 0)
        return false;
    std::uint32_t lo = 0xFFFFFFFFu;
    std::uint32_t hi = 0;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        std::uint32_t v;
        if (format == D3DFMT_INDEX32)
            std::memcpy(&v, data + i * 4, 4);
        else
        {
            std::uint16_t h;
            std::memcpy(&h, data + i * 2, 2);
            v = h;
        }
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    *low = lo;
    *high = hi;
    return true;
}

bool ValidPrimitive(D3DPRIMITIVETYPE type)
{
    return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN;
}

} // namespace

HRESULT IDirect3DDevice9::Clear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR colour,
                                float z, std::uint32_t stencil)
{
    CallGuard guard(this, D3D9Call_Clear);
    LogCall(D3D9Call_Clear, flags, colour, count);
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_Clear); FAILED(fault))
        return fault;
    if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 ||
        (count != 0 && !rects) || !(z >= 0.0f && z <= 1.0f))
        return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && D3D9Format_StencilBits(depthStencil_->Params().format) == 0)
        return D3DERR_INVALIDCALL;
    if (state_ != D3D9CooperativeState::Operational)
        return S_OK; // a lost device draws nothing
    if (gl_)
        gl_->Clear(count, rects, flags, colour, z, stencil,
                   [&] { FillTargets(count, rects, flags, colour, z, stencil); });
    else
        FillTargets(count, rects, flags, colour, z, stencil);
    return S_OK;
}

void IDirect3DDevice9::FillTargets(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR colour,
                                   float z, std::uint32_t stencil)
{
    // Clears are clipped to the viewport and, while the scissor test is on, to the scissor rectangle.
    RECT area{static_cast<std::int32_t>(viewport_.X), static_cast<std::int32_t>(viewport_.Y),
              static_cast<std::int32_t>(viewport_.X + viewport_.Width),
              static_cast<std::int32_t>(viewport_.Y + viewport_.Height)};
    if (renderStates_[D3DRS_SCISSORTESTENABLE])
        area = Intersect(area, scissor_);
    std::vector<RECT> regions;
    if (count == 0)
        regions.push_back(area);
    for (std::uint32_t i = 0; i < count; ++i)
        regions.push_back(Intersect(area, RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}));
    const D3D9Texel texel = D3D9Texel_FromColor(colour);
    for (const RECT& r : regions)
    {
        if (Empty(r))
            continue;
        if (flags & D3DCLEAR_TARGET)
            for (IDirect3DSurface9* target : renderTargets_)
                if (target)
                    target->Store().Fill(r, texel, 0.0f, 0, true, false, false);
        if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))
            depthStencil_->Store().Fill(r, texel, z, static_cast<std::uint8_t>(stencil), false,
                                        (flags & D3DCLEAR_ZBUFFER) != 0, (flags & D3DCLEAR_STENCIL) != 0);
    }
}

HRESULT IDirect3DDevice9::CheckDrawState(D3DPRIMITIVETYPE type, std::uint32_t primitiveCount, bool userPointer)
{
    if (!inScene_ || !ValidPrimitive(type) || primitiveCount == 0 || primitiveCount > adapter_.caps.MaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    if (!declaration_ && fvf_ == 0)
        return D3DERR_INVALIDCALL;
    // Shader model 3.0 programs pair only with each other, and a 3.0 pixel program needs a vertex one.
    const bool vs3 = vertexShader_ && D3DSHADER_VERSION_MAJOR(vertexShader_->Program().version) >= 3;
    const bool ps3 = pixelShader_ && D3DSHADER_VERSION_MAJOR(pixelShader_->Program().version) >= 3;
    if ((vs3 && pixelShader_ && !ps3) || (ps3 && !vs3))
        return D3DERR_INVALIDCALL;
    if (!userPointer)
    {
        const std::uint32_t used = declaration_ ? declaration_->StreamMask() : 1u;
        for (std::uint32_t s = 0; s < kD3DMaxStreams; ++s)
            if ((used & (1u << s)) && !streams_[s].buffer)
                return D3DERR_INVALIDCALL;
    }
    return S_OK;
}

HRESULT IDirect3DDevice9::CheckStreamRange(std::uint64_t firstVertex, std::uint64_t vertexCount)
{
    const std::uint32_t used = declaration_ ? declaration_->StreamMask() : 1u;
    for (std::uint32_t s = 0; s < kD3DMaxStreams; ++s)
    {
        if (!(used & (1u << s)))
            continue;
        const Stream& stream = streams_[s];
        // Instance data is read per instance, not per vertex.
        if (stream.frequency & D3DSTREAMSOURCE_INSTANCEDATA)
            continue;
        const std::uint64_t extent = declaration_ ? declaration_->StreamExtent(s) : stream.stride;
        if (vertexCount == 0 || (stream.stride == 0 && vertexCount > 1))
            return D3DERR_INVALIDCALL;
        const std::uint64_t end = stream.offset + (firstVertex + vertexCount - 1) * stream.stride + extent;
        if (end > stream.buffer->Length())
            return D3DERR_INVALIDCALL;
    }
    return S_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, std::uint32_t startVertex, std::uint32_t primitiveCount)
{
    CallGuard guard(this, D3D9Call_DrawPrimitive);
    LogCall(D3D9Call_DrawPrimitive, type, startVertex, primitiveCount);
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_DrawPrimitive); FAILED(fault))
        return fault;
    if (state_ != D3D9CooperativeState::Operational)
        return S_OK;
    HRESULT hr = CheckDrawState(type, primitiveCount, false);
    if (SUCCEEDED(hr))
        hr = CheckStreamRange(startVertex, D3DPrimitiveVertexCount(type, primitiveCount));
    if (FAILED(hr))
        return hr;
    CountDraw(primitiveCount);
    if (gl_)
        gl_->Draw({type, primitiveCount, false, 0, startVertex, 0, nullptr, 0, 0, nullptr, D3DFMT_UNKNOWN},
                  "DrawPrimitive");
    return S_OK;
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, std::int32_t baseVertexIndex,
                                               std::uint32_t minVertexIndex, std::uint32_t numVertices,
                                               std::uint32_t startIndex, std::uint32_t primitiveCount)
{
    CallGuard guard(this, D3D9Call_DrawIndexedPrimitive);
    LogCall(D3D9Call_DrawIndexedPrimitive, type, startIndex, primitiveCount);
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_DrawIndexedPrimitive); FAILED(fault))
        return fault;
    if (state_ != D3D9CooperativeState::Operational)
        return S_OK;
    HRESULT hr = CheckDrawState(type, primitiveCount, false);
    if (FAILED(hr))
        return hr;
    (void)minVertexIndex;
    if (!indices_ || numVertices == 0)
        return D3DERR_INVALIDCALL;
    const std::uint64_t indexCount = D3DPrimitiveVertexCount(type, primitiveCount);
    if (std::uint64_t{startIndex} + indexCount > indices_->IndexCount())
        return D3DERR_INVALIDCALL;
    // The vertices the indices actually reach must lie inside the bound streams.
    const std::uint32_t indexBytes = indices_->Format() == D3DFMT_INDEX32 ? 4 : 2;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    IndexRange(indices_->Bytes() + std::uint64_t{startIndex} * indexBytes, indices_->Format(), indexCount, &low, &high);
    const std::int64_t first = std::int64_t{baseVertexIndex} + low;
    if (first < 0)
        return D3DERR_INVALIDCALL;
    hr = CheckStreamRange(static_cast<std::uint64_t>(first), std::uint64_t{high} - low + 1);
    if (FAILED(hr))
        return hr;
    CountDraw(primitiveCount);
    if (gl_)
        gl_->Draw({type, primitiveCount, true, baseVertexIndex, 0, startIndex, nullptr, 0, 0, nullptr, D3DFMT_UNKNOWN},
                  "DrawIndexedPrimitive");
    return S_OK;
}

void IDirect3DDevice9::UnbindUserPointerInputs(bool indices)
{
    Rebind<IDirect3DVertexBuffer9>(streams_[0].buffer, nullptr);
    streams_[0].offset = 0;
    streams_[0].stride = 0;
    if (indices)
        Rebind<IDirect3DIndexBuffer9>(indices_, nullptr);
}

HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t primitiveCount, const void* vertexData,
                                          std::uint32_t stride)
{
    CallGuard guard(this, D3D9Call_DrawPrimitiveUP);
    LogCall(D3D9Call_DrawPrimitiveUP, type, primitiveCount, stride);
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_DrawPrimitiveUP); FAILED(fault))
        return fault;
    if (!vertexData || stride == 0 || stride > adapter_.caps.MaxStreamStride)
        return D3DERR_INVALIDCALL;
    if (state_ != D3D9CooperativeState::Operational)
        return S_OK;
    HRESULT hr = CheckDrawState(type, primitiveCount, true);
    if (FAILED(hr))
        return hr;
    if (gl_)
        gl_->Draw({type, primitiveCount, false, 0, 0, 0, vertexData, stride,
                   static_cast<std::uint32_t>(D3DPrimitiveVertexCount(type, primitiveCount)), nullptr, D3DFMT_UNKNOWN},
                  "DrawPrimitiveUP");
    UnbindUserPointerInputs(false);
    CountDraw(primitiveCount);
    return S_OK;
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, std::uint32_t minVertexIndex,
                                                 std::uint32_t numVertices, std::uint32_t primitiveCount,
                                                 const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                                 std::uint32_t stride)
{
    CallGuard guard(this, D3D9Call_DrawIndexedPrimitiveUP);
    LogCall(D3D9Call_DrawIndexedPrimitiveUP, type, primitiveCount, stride);
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_DrawIndexedPrimitiveUP); FAILED(fault))
        return fault;
    if (!indexData || !vertexData || stride == 0 || stride > adapter_.caps.MaxStreamStride || numVertices == 0 ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    if (state_ != D3D9CooperativeState::Operational)
        return S_OK;
    HRESULT hr = CheckDrawState(type, primitiveCount, true);
    if (FAILED(hr))
        return hr;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    IndexRange(static_cast<const std::uint8_t*>(indexData), indexFormat, D3DPrimitiveVertexCount(type, primitiveCount),
               &low, &high);
    if (low < minVertexIndex || std::uint64_t{high} >= std::uint64_t{minVertexIndex} + numVertices)
        return D3DERR_INVALIDCALL;
    if (gl_)
        gl_->Draw({type, primitiveCount, true, 0, 0, 0, vertexData, stride, minVertexIndex + numVertices, indexData,
                   indexFormat},
                  "DrawIndexedPrimitiveUP");
    UnbindUserPointerInputs(true);
    CountDraw(primitiveCount);
    return S_OK;
}
