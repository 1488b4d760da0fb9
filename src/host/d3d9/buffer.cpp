#include "host/d3d9/buffer.h"

#include "host/d3d9/d3d9_host.h"
#include "host/d3d9/device.h"
#include "host/d3d9/device_private.h"

#include <new>

D3D9BufferBase::D3D9BufferBase(IDirect3DDevice9* device, D3DRESOURCETYPE type, D3DPOOL pool, std::uint32_t usage)
    : IDirect3DResource9(device, type, pool, usage, 1)
{
}

HRESULT D3D9BufferBase::Allocate(std::uint32_t length)
{
    bytes_.reset(D3D9DriverArray_Alloc<std::uint8_t>(length));
    if (!bytes_)
        return E_OUTOFMEMORY;
    length_ = length;
    return ChargeMemory(length);
}

HRESULT D3D9BufferBase::Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags)
{
    if (!Device() || !data)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    IDirect3DDevice9::CallGuard guard(Device(), D3D9Call_LockBuffer);
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_LockBuffer); FAILED(fault))
        return fault;
    Device()->LogCall(D3D9Call_LockBuffer, offset, size, flags);
    if (std::uint64_t{offset} + size > length_ || (size == 0 && offset != 0 && offset >= length_))
        return D3DERR_INVALIDCALL;
    *data = bytes_.get() + offset;
    ++lockDepth_;
    ++revision_;
    return S_OK;
}

HRESULT D3D9BufferBase::Unlock()
{
    if (!Device())
        return D3DERR_INVALIDCALL;
    IDirect3DDevice9::CallGuard guard(Device(), D3D9Call_UnlockBuffer);
    if (lockDepth_ == 0)
        return D3DERR_INVALIDCALL;
    --lockDepth_;
    ++revision_;
    return S_OK;
}

template <typename T, typename... Args>
HRESULT D3D9BufferBase::Make(std::uint32_t length, T** out, Args... args)
{
    *out = nullptr;
    T* buffer = new (std::nothrow) T(args...);
    if (!buffer)
        return E_OUTOFMEMORY;
    HRESULT hr = buffer->Allocate(length);
    if (FAILED(hr))
    {
        buffer->Release();
        return hr;
    }
    *out = buffer;
    return S_OK;
}

IDirect3DVertexBuffer9::IDirect3DVertexBuffer9(IDirect3DDevice9* device, D3DPOOL pool, std::uint32_t usage,
                                               std::uint32_t fvf)
    : D3D9BufferBase(device, D3DRTYPE_VERTEXBUFFER, pool, usage), fvf_(fvf)
{
}

HRESULT IDirect3DVertexBuffer9::Create(IDirect3DDevice9* device, std::uint32_t length, std::uint32_t usage,
                                       std::uint32_t fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out)
{
    return Make(length, out, device, pool, usage, fvf);
}

HRESULT IDirect3DVertexBuffer9::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, Usage(), Pool(), Length(), fvf_};
    return S_OK;
}

IDirect3DIndexBuffer9::IDirect3DIndexBuffer9(IDirect3DDevice9* device, D3DPOOL pool, std::uint32_t usage,
                                             D3DFORMAT format)
    : D3D9BufferBase(device, D3DRTYPE_INDEXBUFFER, pool, usage), format_(format)
{
}

HRESULT IDirect3DIndexBuffer9::Create(IDirect3DDevice9* device, std::uint32_t length, std::uint32_t usage,
                                      D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** out)
{
    return Make(length, out, device, pool, usage, format);
}

HRESULT IDirect3DIndexBuffer9::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {format_, D3DRTYPE_INDEXBUFFER, Usage(), Pool(), Length()};
    return S_OK;
}
