#include "host/d3d9/shader_program.h"

#include "host/d3d9/d3d9_types.h"

#include <cstring>

namespace
{

constexpr std::uint32_t kTagConstants = D3DMakeFourCC('C', 'T', 'A', 'B');
constexpr std::uint32_t kTagInputs = D3DMakeFourCC('I', 'S', 'G', 'N');
constexpr std::uint32_t kTagOutputs = D3DMakeFourCC('O', 'S', 'G', 'N');
constexpr std::uint32_t kTagCode = D3DMakeFourCC('C', 'O', 'D', 'E');
constexpr std::uint32_t kConstantRecordBytes = 32;

std::uint32_t Word(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t Half(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

bool ValidVersion(std::uint32_t version)
{
    const std::uint32_t kind = version & 0xFFFF0000u;
    if (kind != 0xFFFE0000u && kind != 0xFFFF0000u)
        return false;
    const std::uint32_t major = (version >> 8) & 0xFF;
    const std::uint32_t minor = version & 0xFF;
    return (major == 2 && minor <= 1) || (major == 3 && minor == 0);
}

// A NUL-terminated string at `offset` inside the section, or null.
const char* SectionString(const D3D9ShaderSection& s, std::uint32_t offset)
{
    if (offset >= s.size)
        return nullptr;
    const void* end = std::memchr(s.data + offset, 0, s.size - offset);
    return end ? reinterpret_cast<const char*>(s.data + offset) : nullptr;
}

std::uint32_t RegisterLimit(std::uint32_t set, bool vertex)
{
    switch (set)
    {
    case 0:
    case 1:
        return 16;
    case 2:
        return vertex ? 256 : 224;
    case 3:
        return vertex ? 4 : 16;
    default:
        return 0;
    }
}

void Put(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Pad4(std::vector<std::uint8_t>& out)
{
    while (out.size() % 4)
        out.push_back(0);
}
void AppendSection(std::vector<std::uint8_t>& program, std::uint32_t tag, std::vector<std::uint8_t> data)
{
    Pad4(data);
    Put(program, tag);
    Put(program, static_cast<std::uint32_t>(data.size()));
    program.insert(program.end(), data.begin(), data.end());
}

std::vector<std::uint8_t> SemanticSection(const std::vector<D3D9ShaderSemantic>& list)
{
    std::vector<std::uint8_t> data;
    Put(data, static_cast<std::uint32_t>(list.size()));
    for (const D3D9ShaderSemantic& s : list)
    {
        Put(data, s.usage);
        Put(data, s.usageIndex);
    }
    return data;
}

} // namespace

HRESULT D3D9ShaderProgram_Parse(const void* function, std::size_t available, D3D9ShaderProgram* out)
{
    if (!function || !out || (reinterpret_cast<std::uintptr_t>(function) & 3) != 0 || available < 12)
        return D3DERR_INVALIDCALL;
    *out = {};
    const std::uint8_t* p = static_cast<const std::uint8_t*>(function);
    const std::uint32_t version = Word(p);
    const std::uint32_t size = Word(p + 4);
    if (!ValidVersion(version) || size < 12 || (size & 3) != 0 || size > kD3D9ShaderMaxBytes || size > available)
        return D3DERR_INVALIDCALL;
    if (Word(p + size - 4) != kD3D9ShaderEndToken)
        return D3DERR_INVALIDCALL;
    out->version = version;
    out->size = size;
    std::uint32_t at = 8;
    const std::uint32_t end = size - 4;
    while (at < end)
    {
        if (end - at < 8)
            return D3DERR_INVALIDCALL;
        const std::uint32_t tag = Word(p + at);
        const std::uint32_t bytes = Word(p + at + 4);
        at += 8;
        if ((bytes & 3) != 0 || bytes > end - at)
            return D3DERR_INVALIDCALL;
        const D3D9ShaderSection section{p + at, bytes};
        D3D9ShaderSection* slot = nullptr;
        if (tag == kTagConstants)
            slot = &out->constants;
        else if (tag == kTagInputs)
            slot = &out->inputs;
        else if (tag == kTagOutputs)
            slot = &out->outputs;
        else if (tag == kTagCode)
            slot = &out->code;
        if (slot)
        {
            if (slot->data)
                return D3DERR_INVALIDCALL; // a section given twice
            *slot = section;
        }
        at += bytes;
    }
    if (out->code.data)
    {
        if (out->code.size < 4)
            return D3DERR_INVALIDCALL;
        out->instructionSlots = Word(out->code.data);
    }
    // Check the tables now, so every later query can trust them.
    std::vector<D3D9ShaderConstant> constants;
    std::vector<D3D9ShaderSemantic> semantics;
    const char* creator = nullptr;
    if (FAILED(D3D9ShaderProgram_Constants(*out, &constants, &creator)) ||
        FAILED(D3D9ShaderProgram_Semantics(out->inputs, &semantics)) ||
        FAILED(D3D9ShaderProgram_Semantics(out->outputs, &semantics)))
        return D3DERR_INVALIDCALL;
    return S_OK;
}

HRESULT D3D9ShaderProgram_Constants(const D3D9ShaderProgram& program, std::vector<D3D9ShaderConstant>* constants,
                                    const char** creator)
{
    constants->clear();
    *creator = "";
    const D3D9ShaderSection& s = program.constants;
    if (!s.data)
        return S_OK;
    if (s.size < 8)
        return D3DERR_INVALIDCALL;
    const char* creatorText = SectionString(s, Word(s.data));
    const std::uint32_t count = Word(s.data + 4);
    if (!creatorText || count > (s.size - 8) / kConstantRecordBytes)
        return D3DERR_INVALIDCALL;
    *creator = creatorText;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint8_t* r = s.data + 8 + i * kConstantRecordBytes;
        D3D9ShaderConstant c{};
        c.name = SectionString(s, Word(r));
        c.registerSet = Half(r + 4);
        c.registerIndex = Half(r + 6);
        c.registerCount = Half(r + 8);
        c.parameterClass = Half(r + 10);
        c.parameterType = Half(r + 12);
        c.rows = Half(r + 14);
        c.columns = Half(r + 16);
        c.elements = Half(r + 18);
        const std::uint32_t defaultOffset = Word(r + 20);
        c.defaultBytes = Word(r + 24);
        if (!c.name || c.parameterClass > 5 || c.registerCount == 0 ||
            std::uint32_t{c.registerIndex} + c.registerCount > RegisterLimit(c.registerSet, program.IsVertex()))
            return D3DERR_INVALIDCALL;
        if (defaultOffset != 0)
        {
            if (defaultOffset > s.size || c.defaultBytes > s.size - defaultOffset)
                return D3DERR_INVALIDCALL;
            c.defaultValue = s.data + defaultOffset;
        }
        else
            c.defaultBytes = 0;
        constants->push_back(c);
    }
    return S_OK;
}

HRESULT D3D9ShaderProgram_Semantics(const D3D9ShaderSection& section, std::vector<D3D9ShaderSemantic>* semantics)
{
    semantics->clear();
    if (!section.data)
        return S_OK;
    if (section.size < 4)
        return D3DERR_INVALIDCALL;
    const std::uint32_t count = Word(section.data);
    if (count > (section.size - 4) / 8)
        return D3DERR_INVALIDCALL;
    for (std::uint32_t i = 0; i < count; ++i)
        semantics->push_back({Word(section.data + 4 + i * 8), Word(section.data + 8 + i * 8)});
    return S_OK;
}

std::vector<std::uint32_t> D3D9ShaderProgram_Write(const D3D9ShaderProgramDesc& desc)
{
    std::vector<std::uint8_t> program;
    Put(program, desc.version);
    Put(program, 0); // size, patched below
    if (!desc.constants.empty() || !desc.creator.empty())
    {
        const std::size_t records = 8 + desc.constants.size() * kConstantRecordBytes;
        std::vector<std::uint8_t> data(records, 0);
        auto addString = [&data](const std::string& text)
        {
            const std::uint32_t at = static_cast<std::uint32_t>(data.size());
            data.insert(data.end(), text.begin(), text.end());
            data.push_back(0);
            return at;
        };
        Put32(data, 0, addString(desc.creator));
        Put32(data, 4, static_cast<std::uint32_t>(desc.constants.size()));
        for (std::size_t i = 0; i < desc.constants.size(); ++i)
        {
            const D3D9ShaderConstantDesc& c = desc.constants[i];
            const std::size_t r = 8 + i * kConstantRecordBytes;
            Put32(data, r, addString(c.name));
            Put16(data, r + 4, c.registerSet);
            Put16(data, r + 6, c.registerIndex);
            Put16(data, r + 8, c.registerCount);
            Put16(data, r + 10, c.parameterClass);
            Put16(data, r + 12, c.parameterType);
            Put16(data, r + 14, c.rows);
            Put16(data, r + 16, c.columns);
            Put16(data, r + 18, c.elements);
            if (!c.defaultValue.empty())
            {
                Pad4(data);
                Put32(data, r + 20, static_cast<std::uint32_t>(data.size()));
                Put32(data, r + 24, static_cast<std::uint32_t>(c.defaultValue.size() * 4));
                for (float f : c.defaultValue)
                {
                    std::uint32_t bits;
                    std::memcpy(&bits, &f, 4);
                    Put(data, bits);
                }
            }
        }
        AppendSection(program, kTagConstants, std::move(data));
    }
    if (!desc.inputs.empty())
        AppendSection(program, kTagInputs, SemanticSection(desc.inputs));
    if (!desc.outputs.empty())
        AppendSection(program, kTagOutputs, SemanticSection(desc.outputs));
    std::vector<std::uint8_t> code;
    Put(code, desc.instructionSlots);
    for (std::uint32_t w : desc.code)
        Put(code, w);
    AppendSection(program, kTagCode, std::move(code));
    Put(program, kD3D9ShaderEndToken);
    Put32(program, 4, static_cast<std::uint32_t>(program.size()));
    std::vector<std::uint32_t> words(program.size() / 4);
    std::memcpy(words.data(), program.data(), program.size());
    return words;
}
