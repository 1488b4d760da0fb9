// Vertex declarations and shader objects of the software graphics device.
//
//   const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END};
//   IDirect3DVertexDeclaration9* decl = nullptr;
//   device->CreateVertexDeclaration(elements, &decl);
//   device->SetVertexDeclaration(decl);        // the device holds its own reference
//   decl->Release();
//
// A declaration is checked when created: streams below 16, known types, methods and usages, offsets
// on 4-byte boundaries, no usage and index twice, at most 64 elements before the end marker.
// Shader objects keep a copy of their program (shader_program.h).
// Thread contract: immutable after creation.
#pragma once

#include "host/d3d9/d3d9_states.h"
#include "host/d3d9/shader_program.h"
#include "host/d3d9/unknown.h"

#include <cstdint>
#include <memory>
#include <vector>

class IDirect3DVertexDeclaration9 : public D3D9DeviceChild
{
public:
    // Copies the elements including the end marker; with a null array only the count is written.
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, std::uint32_t* count);

    static HRESULT Create(IDirect3DDevice9* device, const D3DVERTEXELEMENT9* elements,
                          IDirect3DVertexDeclaration9** out);

    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return elements_; } // without the end marker
    // Bytes a vertex of `stream` reaches (the largest offset plus element size); 0 when unused.
    std::uint32_t StreamExtent(std::uint32_t stream) const;
    std::uint32_t StreamMask() const { return streamMask_; }

private:
    using D3D9DeviceChild::D3D9DeviceChild;
    std::vector<D3DVERTEXELEMENT9> elements_;
    std::uint32_t streamMask_ = 0;
};

// Shared body of the two shader objects.
class D3D9ShaderBase : public D3D9DeviceChild
{
public:
    // Copies the program; with null data only its size is written.
    HRESULT GetFunction(void* data, std::uint32_t* size);
    const D3D9ShaderProgram& Program() const { return program_; }

protected:
    using D3D9DeviceChild::D3D9DeviceChild;
    HRESULT Init(const std::uint32_t* function, bool vertex);

private:
    std::unique_ptr<std::uint32_t[]> words_;
    D3D9ShaderProgram program_{};
};

class IDirect3DVertexShader9 : public D3D9ShaderBase
{
public:
    static HRESULT Create(IDirect3DDevice9* device, const std::uint32_t* function, IDirect3DVertexShader9** out);

private:
    using D3D9ShaderBase::D3D9ShaderBase;
};

class IDirect3DPixelShader9 : public D3D9ShaderBase
{
public:
    static HRESULT Create(IDirect3DDevice9* device, const std::uint32_t* function, IDirect3DPixelShader9** out);

private:
    using D3D9ShaderBase::D3D9ShaderBase;
};
