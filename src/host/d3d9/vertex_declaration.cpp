#include "host/d3d9/vertex_declaration.h"

#include "host/d3d9/d3d9_types.h"

#include <cstring>
#include <new>

namespace
{

bool IsEnd(const D3DVERTEXELEMENT9& e)
{
    return e.Stream == 0xFF && e.Type == D3DDECLTYPE_UNUSED;
}

} // namespace

HRESULT IDirect3DVertexDeclaration9::Create(IDirect3DDevice9* device, const D3DVERTEXELEMENT9* elements,
                                            IDirect3DVertexDeclaration9** out)
{
    *out = nullptr;
    if (!elements)
        return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> list;
    for (std::uint32_t i = 0;; ++i)
    {
        if (i > MAXD3DDECLLENGTH)
            return D3DERR_INVALIDCALL; // no end marker within the limit
        const D3DVERTEXELEMENT9& e = elements[i];
        if (IsEnd(e))
            break;
        if (e.Stream >= kD3DMaxStreams || e.Type >= D3DDECLTYPE_UNUSED || e.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED ||
            e.Usage > D3DDECLUSAGE_SAMPLE || (e.Offset & 3) != 0)
            return D3DERR_INVALIDCALL;
        for (const D3DVERTEXELEMENT9& other : list)
            if (other.Usage == e.Usage && other.UsageIndex == e.UsageIndex)
                return D3DERR_INVALIDCALL;
        list.push_back(e);
    }
    IDirect3DVertexDeclaration9* decl = new (std::nothrow) IDirect3DVertexDeclaration9(device, 1);
    if (!decl)
        return E_OUTOFMEMORY;
    decl->elements_ = std::move(list);
    for (const D3DVERTEXELEMENT9& e : decl->elements_)
        decl->streamMask_ |= 1u << e.Stream;
    *out = decl;
    return S_OK;
}

HRESULT IDirect3DVertexDeclaration9::GetDeclaration(D3DVERTEXELEMENT9* elements, std::uint32_t* count)
{
    if (!count)
        return D3DERR_INVALIDCALL;
    *count = static_cast<std::uint32_t>(elements_.size() + 1);
    if (elements)
    {
        std::memcpy(elements, elements_.data(), elements_.size() * sizeof(D3DVERTEXELEMENT9));
        elements[elements_.size()] = D3DDECL_END;
    }
    return S_OK;
}

std::uint32_t IDirect3DVertexDeclaration9::StreamExtent(std::uint32_t stream) const
{
    std::uint32_t extent = 0;
    for (const D3DVERTEXELEMENT9& e : elements_)
        if (e.Stream == stream)
        {
            const std::uint32_t end = e.Offset + D3DDeclTypeSize(e.Type);
            extent = end > extent ? end : extent;
        }
    return extent;
}

HRESULT D3D9ShaderBase::Init(const std::uint32_t* function, bool vertex)
{
    D3D9ShaderProgram parsed{};
    HRESULT hr = D3D9ShaderProgram_Parse(function, SIZE_MAX, &parsed);
    if (FAILED(hr) || parsed.IsVertex() != vertex)
        return D3DERR_INVALIDCALL;
    words_.reset(new (std::nothrow) std::uint32_t[parsed.size / 4]);
    if (!words_)
        return E_OUTOFMEMORY;
    std::memcpy(words_.get(), function, parsed.size);
    return D3D9ShaderProgram_Parse(words_.get(), parsed.size, &program_);
}

HRESULT D3D9ShaderBase::GetFunction(void* data, std::uint32_t* size)
{
    if (!size)
        return D3DERR_INVALIDCALL;
    if (data)
    {
        if (*size < program_.size)
            return D3DERR_INVALIDCALL;
        std::memcpy(data, words_.get(), program_.size);
    }
    *size = program_.size;
    return S_OK;
}

HRESULT IDirect3DVertexShader9::Create(IDirect3DDevice9* device, const std::uint32_t* function,
                                       IDirect3DVertexShader9** out)
{
    *out = nullptr;
    IDirect3DVertexShader9* shader = new (std::nothrow) IDirect3DVertexShader9(device, 1);
    if (!shader)
        return E_OUTOFMEMORY;
    HRESULT hr = shader->Init(function, true);
    if (FAILED(hr))
    {
        shader->Release();
        return hr;
    }
    *out = shader;
    return S_OK;
}

HRESULT IDirect3DPixelShader9::Create(IDirect3DDevice9* device, const std::uint32_t* function,
                                      IDirect3DPixelShader9** out)
{
    *out = nullptr;
    IDirect3DPixelShader9* shader = new (std::nothrow) IDirect3DPixelShader9(device, 1);
    if (!shader)
        return E_OUTOFMEMORY;
    HRESULT hr = shader->Init(function, false);
    if (FAILED(hr))
    {
        shader->Release();
        return hr;
    }
    *out = shader;
    return S_OK;
}
