// The D3DX shader queries over the program format of shader_program.h.
#include "host/d3d9/d3d9_host.h"
#include "host/d3d9/d3dx9.h"
#include "host/d3d9/shader_program.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>

namespace
{

HRESULT Parse(const std::uint32_t* function, D3D9ShaderProgram* program)
{
    if (!function)
        return D3DERR_INVALIDCALL;
    return FAILED(D3D9ShaderProgram_Parse(function, SIZE_MAX, program)) ? D3DXERR_INVALIDDATA : S_OK;
}

// A parsed program and its constants.
HRESULT ReadConstants(const std::uint32_t* function, D3D9ShaderProgram* program,
                      std::vector<D3D9ShaderConstant>* constants, const char** creator)
{
    HRESULT hr = Parse(function, program);
    if (SUCCEEDED(hr))
        D3D9ShaderProgram_Constants(*program, constants, creator);
    return hr;
}

std::uint32_t ConstantBytes(const D3D9ShaderConstant& c)
{
    if (c.registerSet == D3DXRS_SAMPLER || c.parameterClass == D3DXPC_OBJECT)
        return 4 * (c.elements ? c.elements : 1);
    return 4u * c.rows * c.columns * (c.elements ? c.elements : 1);
}

char RegisterLetter(std::uint32_t set)
{
    switch (set)
    {
    case D3DXRS_BOOL:
        return 'b';
    case D3DXRS_INT4:
        return 'i';
    case D3DXRS_FLOAT4:
        return 'c';
    default:
        return 's';
    }
}

HRESULT Semantics(const std::uint32_t* function, bool inputs, D3DXSEMANTIC* semantics, std::uint32_t* count)
{
    if (!count)
        return D3DERR_INVALIDCALL;
    D3D9ShaderProgram program{};
    HRESULT hr = Parse(function, &program);
    if (FAILED(hr))
        return hr;
    std::vector<D3D9ShaderSemantic> list;
    D3D9ShaderProgram_Semantics(inputs ? program.inputs : program.outputs, &list);
    *count = static_cast<std::uint32_t>(list.size());
    if (semantics)
        for (std::size_t i = 0; i < list.size(); ++i)
            semantics[i] = {list[i].usage, list[i].usageIndex};
    return S_OK;
}

} // namespace

ID3DXBuffer::ID3DXBuffer(std::uint32_t size)
    : D3D9Unknown(1), bytes_(new (std::nothrow) std::uint8_t[size]()), size_(size)
{
}

HRESULT D3DXCreateBuffer(std::uint32_t size, ID3DXBuffer** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = new (std::nothrow) ID3DXBuffer(size);
    if (*buffer && !(*buffer)->bytes_ && size != 0)
    {
        (*buffer)->Release();
        *buffer = nullptr;
    }
    return *buffer ? S_OK : E_OUTOFMEMORY;
}

HRESULT ID3DXConstantTable::GetDesc(D3DXCONSTANTTABLE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {creator_, version_, static_cast<std::uint32_t>(constants_.size())};
    return S_OK;
}

const D3DXCONSTANT_DESC* ID3DXConstantTable::Resolve(D3DXHANDLE handle) const
{
    if (!handle || constants_.empty())
        return nullptr;
    // Our own handles point at the description records; anything else is a name.
    const auto address = reinterpret_cast<std::uintptr_t>(handle);
    const auto first = reinterpret_cast<std::uintptr_t>(constants_.data());
    const auto end = reinterpret_cast<std::uintptr_t>(constants_.data() + constants_.size());
    if (address >= first && address < end && (address - first) % sizeof(D3DXCONSTANT_DESC) == 0)
        return reinterpret_cast<const D3DXCONSTANT_DESC*>(handle);
    for (const D3DXCONSTANT_DESC& c : constants_)
        if (std::strcmp(c.Name, handle) == 0)
            return &c;
    return nullptr;
}

HRESULT ID3DXConstantTable::GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* descs, std::uint32_t* count)
{
    const D3DXCONSTANT_DESC* c = Resolve(constant);
    if (!c || !count)
        return D3DERR_INVALIDCALL;
    if (descs)
    {
        if (*count < 1)
            return D3DERR_INVALIDCALL;
        descs[0] = *c;
    }
    *count = 1;
    return S_OK;
}

std::uint32_t ID3DXConstantTable::GetSamplerIndex(D3DXHANDLE constant)
{
    const D3DXCONSTANT_DESC* c = Resolve(constant);
    return c && c->RegisterSet == D3DXRS_SAMPLER ? c->RegisterIndex : 0xFFFFFFFFu;
}

D3DXHANDLE ID3DXConstantTable::GetConstant(D3DXHANDLE parent, std::uint32_t index)
{
    if (parent || index >= constants_.size())
        return nullptr;
    return reinterpret_cast<D3DXHANDLE>(&constants_[index]);
}

D3DXHANDLE ID3DXConstantTable::GetConstantByName(D3DXHANDLE parent, const char* name)
{
    if (parent || !name)
        return nullptr;
    for (const D3DXCONSTANT_DESC& c : constants_)
        if (std::strcmp(c.Name, name) == 0)
            return reinterpret_cast<D3DXHANDLE>(&c);
    return nullptr;
}

HRESULT D3DXGetShaderConstantTable(const std::uint32_t* function, ID3DXConstantTable** table)
{
    if (!table)
        return D3DERR_INVALIDCALL;
    *table = nullptr;
    if (HRESULT fault = D3D9Host_TakeFault(D3D9Call_D3DXShader); FAILED(fault))
        return fault;
    D3D9ShaderProgram program{};
    HRESULT hr = Parse(function, &program);
    if (FAILED(hr))
        return hr;
    ID3DXConstantTable* t = new (std::nothrow) ID3DXConstantTable();
    if (!t)
        return E_OUTOFMEMORY;
    // The table keeps its own copy of the section; its names and defaults point into the copy.
    t->section_.assign(program.constants.data, program.constants.data + program.constants.size);
    t->version_ = program.version;
    if (!t->section_.empty())
    {
        D3D9ShaderProgram copy = program;
        copy.constants = {t->section_.data(), static_cast<std::uint32_t>(t->section_.size())};
        std::vector<D3D9ShaderConstant> constants;
        D3D9ShaderProgram_Constants(copy, &constants, &t->creator_);
        for (const D3D9ShaderConstant& c : constants)
            t->constants_.push_back({c.name, static_cast<D3DXREGISTER_SET>(c.registerSet), c.registerIndex,
                                     c.registerCount, static_cast<D3DXPARAMETER_CLASS>(c.parameterClass),
                                     static_cast<D3DXPARAMETER_TYPE>(c.parameterType), c.rows, c.columns,
                                     c.elements ? c.elements : 1u, 0, ConstantBytes(c), c.defaultValue});
    }
    *table = t;
    return S_OK;
}

HRESULT D3DXDisassembleShader(const std::uint32_t* function, std::int32_t /*enableColorCode*/, const char* comments,
                              ID3DXBuffer** disassembly)
{
    if (!disassembly)
        return D3DERR_INVALIDCALL;
    *disassembly = nullptr;
    D3D9ShaderProgram program{};
    std::vector<D3D9ShaderConstant> constants;
    const char* creator = "";
    HRESULT hr = ReadConstants(function, &program, &constants, &creator);
    if (FAILED(hr))
        return hr;
    std::string text;
    if (comments && *comments)
        text += std::string("// ") + comments + "\n";
    text += "//\n// Generated by ";
    text += *creator ? creator : "an unknown tool";
    text += "\n//\n";
    if (!constants.empty())
    {
        text += "// Registers:\n//\n//   Name                 Reg   Size\n";
        for (const D3D9ShaderConstant& c : constants)
        {
            char line[160];
            std::snprintf(line, sizeof(line), "//   %-20s %c%-4u %4u\n", c.name, RegisterLetter(c.registerSet),
                          static_cast<unsigned>(c.registerIndex), static_cast<unsigned>(c.registerCount));
            text += line;
        }
        text += "//\n";
    }
    char line[96];
    std::snprintf(line, sizeof(line), "\n    %s_%u_%s\n", program.IsVertex() ? "vs" : "ps",
                  static_cast<unsigned>((program.version >> 8) & 0xFF), (program.version & 0xFF) ? "x" : "0");
    text += line;
    std::snprintf(line, sizeof(line), "\n// approximately %u instruction slots used\n",
                  static_cast<unsigned>(program.instructionSlots));
    text += line;
    ID3DXBuffer* buffer = nullptr;
    hr = D3DXCreateBuffer(static_cast<std::uint32_t>(text.size() + 1), &buffer);
    if (FAILED(hr))
        return hr;
    std::memcpy(buffer->GetBufferPointer(), text.c_str(), text.size() + 1);
    *disassembly = buffer;
    return S_OK;
}

HRESULT D3DXGetShaderInputSemantics(const std::uint32_t* function, D3DXSEMANTIC* semantics, std::uint32_t* count)
{
    return Semantics(function, true, semantics, count);
}

HRESULT D3DXGetShaderOutputSemantics(const std::uint32_t* function, D3DXSEMANTIC* semantics, std::uint32_t* count)
{
    return Semantics(function, false, semantics, count);
}

HRESULT D3DXGetShaderSamplers(const std::uint32_t* function, const char** samplers, std::uint32_t* count)
{
    if (!count)
        return D3DERR_INVALIDCALL;
    D3D9ShaderProgram program{};
    std::vector<D3D9ShaderConstant> constants;
    const char* creator = "";
    HRESULT hr = ReadConstants(function, &program, &constants, &creator);
    if (FAILED(hr))
        return hr;
    std::uint32_t used = 0;
    for (const D3D9ShaderConstant& c : constants)
        if (c.registerSet == D3DXRS_SAMPLER)
            used = std::max<std::uint32_t>(used, c.registerIndex + c.registerCount);
    if (samplers)
    {
        for (std::uint32_t i = 0; i < used; ++i)
            samplers[i] = nullptr;
        for (const D3D9ShaderConstant& c : constants)
            if (c.registerSet == D3DXRS_SAMPLER)
                for (std::uint32_t r = c.registerIndex; r < std::uint32_t{c.registerIndex} + c.registerCount; ++r)
                    samplers[r] = c.name;
    }
    *count = used;
    return S_OK;
}

std::uint32_t D3DXGetShaderVersion(const std::uint32_t* function)
{
    D3D9ShaderProgram program{};
    return SUCCEEDED(Parse(function, &program)) ? program.version : 0;
}

std::uint32_t D3DXGetShaderSize(const std::uint32_t* function)
{
    D3D9ShaderProgram program{};
    return SUCCEEDED(Parse(function, &program)) ? program.size : 0;
}
