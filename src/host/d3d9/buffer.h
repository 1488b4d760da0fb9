// Vertex and index buffers of the software graphics device: bytes in memory, locked by byte range.
//
//   IDirect3DVertexBuffer9* vb = nullptr;
//   device->CreateVertexBuffer(1024, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr);
//   void* bytes = nullptr;
//   vb->Lock(0, 0, &bytes, 0);        // size 0: the whole buffer
//   ...
//   vb->Unlock();
//
// Locks nest: each Lock needs one Unlock, and the bytes stay valid until the last. A range past the
// end of the buffer is refused. Thread contract: calls take the owning device's lock.
#pragma once

#include "host/d3d9/pixel_store.h"
#include "host/d3d9/surface.h"

#include <cstdint>
#include <memory>

class D3D9BufferBase : public IDirect3DResource9
{
public:
    HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
    HRESULT Unlock();

    std::uint32_t Length() const { return length_; }
    const std::uint8_t* Bytes() const { return bytes_.get(); }
    std::uint32_t LockDepth() const { return lockDepth_; }
    // Advances with every lock, so the GL back end knows when to upload the bytes again.
    std::uint64_t Revision() const { return revision_; }

protected:
    D3D9BufferBase(IDirect3DDevice9* device, D3DRESOURCETYPE type, D3DPOOL pool, std::uint32_t usage);
    HRESULT Allocate(std::uint32_t length);
    // Allocates a buffer object of type T and its bytes; a failure destroys the half-made object.
    template <typename T, typename... Args>
    static HRESULT Make(std::uint32_t length, T** out, Args... args);

private:
    D3D9DriverArray<std::uint8_t> bytes_;
    std::uint32_t length_ = 0;
    std::uint32_t lockDepth_ = 0;
    std::uint64_t revision_ = 1;
};

class IDirect3DVertexBuffer9 : public D3D9BufferBase
{
public:
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc);
    static HRESULT Create(IDirect3DDevice9* device, std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                          D3DPOOL pool, IDirect3DVertexBuffer9** out);

private:
    friend class D3D9BufferBase;
    IDirect3DVertexBuffer9(IDirect3DDevice9* device, D3DPOOL pool, std::uint32_t usage, std::uint32_t fvf);
    std::uint32_t fvf_;
};

class IDirect3DIndexBuffer9 : public D3D9BufferBase
{
public:
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc);
    D3DFORMAT Format() const { return format_; }
    // Indices the buffer holds (length / 2 or / 4).
    std::uint32_t IndexCount() const { return Length() / (format_ == D3DFMT_INDEX32 ? 4 : 2); }
    static HRESULT Create(IDirect3DDevice9* device, std::uint32_t length, std::uint32_t usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DIndexBuffer9** out);

private:
    friend class D3D9BufferBase;
    IDirect3DIndexBuffer9(IDirect3DDevice9* device, D3DPOOL pool, std::uint32_t usage, D3DFORMAT format);
    D3DFORMAT format_;
};
