#include "shader_blob_writer.h"

#include "host/d3d9/d3d9_caps.h"
#include "host/d3d9/d3dx9.h"
#include "host/d3d9/shader_program.h"

#include <cstring>
#include <zlib.h>

namespace
{

constexpr std::size_t kHeaderBytes = 112;

void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value)
{
    std::memcpy(v.data() + at, &value, 4);
}

std::uint32_t Crc(std::uint32_t seed, const void* data, std::size_t size)
{
    return static_cast<std::uint32_t>(crc32(seed, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

// 27 hash bytes, then the constant count and the instruction count high byte first, then 0.
void WriteSignature(std::uint8_t* out, const std::string& kind, const std::string& name,
                    const std::vector<std::uint32_t>& program, std::uint32_t constants, std::uint32_t instructions)
{
    std::uint32_t h = Crc(0, kind.data(), kind.size());
    h = Crc(h, name.data(), name.size());
    h = Crc(h, program.data(), program.size() * 4);
    for (int i = 0; i < 27; ++i)
    {
        const std::uint8_t round = static_cast<std::uint8_t>(i);
        h = Crc(h, &round, 1);
        out[i] = static_cast<std::uint8_t>(h >> 8);
    }
    out[27] = static_cast<std::uint8_t>(constants >> 8);
    out[28] = static_cast<std::uint8_t>(constants);
    out[29] = static_cast<std::uint8_t>(instructions >> 8);
    out[30] = static_cast<std::uint8_t>(instructions);
    out[31] = 0;
}

std::uint32_t InstructionCount(const ShaderProgramSpec& spec)
{
    return 4 + static_cast<std::uint32_t>(spec.constants.size()) + spec.samplers;
}

std::vector<std::uint8_t> Header(const char* magic, std::size_t programBytes)
{
    std::vector<std::uint8_t> blob(kHeaderBytes + programBytes, 0);
    std::memcpy(blob.data(), magic, 4);
    Put32(blob, 8, kShaderBlobVersion);
    return blob;
}

} // namespace

std::vector<std::uint32_t> ShaderProgram_Build(const ShaderProgramSpec& spec)
{
    D3D9ShaderProgramDesc desc;
    desc.version = spec.vertex ? D3DVS_VERSION(2, 0) : D3DPS_VERSION(2, 0);
    for (const ShaderConstantSpec& c : spec.constants)
    {
        D3D9ShaderConstantDesc constant;
        constant.name = c.name;
        constant.registerSet = D3DXRS_FLOAT4;
        constant.registerIndex = c.firstRegister;
        constant.registerCount = c.registerCount;
        constant.parameterClass = D3DXPC_VECTOR;
        constant.parameterType = D3DXPT_FLOAT;
        constant.rows = 1;
        constant.columns = 4;
        constant.elements = 1;
        desc.constants.push_back(constant);
    }
    for (std::uint32_t s = 0; s < spec.samplers; ++s)
    {
        D3D9ShaderConstantDesc sampler;
        sampler.name = "g_sampler" + std::to_string(s);
        sampler.registerSet = D3DXRS_SAMPLER;
        sampler.registerIndex = static_cast<std::uint16_t>(s);
        sampler.registerCount = 1;
        sampler.parameterClass = D3DXPC_OBJECT;
        sampler.parameterType = D3DXPT_SAMPLER2D;
        sampler.rows = 1;
        sampler.columns = 1;
        sampler.elements = 1;
        desc.constants.push_back(sampler);
    }
    desc.instructionSlots = InstructionCount(spec);
    // The program's body: a hash of its name, so that every program is its own.
    desc.code.push_back(Crc(0, spec.name.data(), spec.name.size()));
    return D3D9ShaderProgram_Write(desc);
}

std::vector<std::uint8_t> ShaderBlob_Vertex(const ShaderProgramSpec& spec)
{
    const std::vector<std::uint32_t> program = ShaderProgram_Build(spec);
    std::vector<std::uint8_t> blob = Header("GSVS", program.size() * 4);
    WriteSignature(blob.data() + 16, "vs", spec.name, program, static_cast<std::uint32_t>(spec.constants.size()),
                   InstructionCount(spec));
    std::strncpy(reinterpret_cast<char*>(blob.data() + 48), spec.layout.c_str(), 63);
    std::memcpy(blob.data() + kHeaderBytes, program.data(), program.size() * 4);
    return blob;
}

std::vector<std::uint8_t> ShaderBlob_Pixel(const ShaderProgramSpec& spec)
{
    const std::vector<std::uint32_t> program = ShaderProgram_Build(spec);
    std::vector<std::uint8_t> blob = Header("GSPS", program.size() * 4);
    WriteSignature(blob.data() + 16, "ps", spec.name, program, static_cast<std::uint32_t>(spec.constants.size()),
                   InstructionCount(spec));
    // Variant 0 is the program; the other fifteen share it.
    Put32(blob, 48, static_cast<std::uint32_t>(kHeaderBytes));
    for (std::size_t i = 1; i < 16; ++i)
        Put32(blob, 48 + 4 * i, 0);
    std::memcpy(blob.data() + kHeaderBytes, program.data(), program.size() * 4);
    return blob;
}

std::vector<std::uint8_t> ShaderBlob_Effect(const std::vector<std::uint8_t>& vertexBlob,
                                            const std::vector<std::uint8_t>& pixelBlob)
{
    constexpr std::size_t kEffectHeader = 64;
    const std::size_t vertexAt = kEffectHeader;
    const std::size_t pixelAt = vertexAt + ((vertexBlob.size() + 3) & ~std::size_t{3});
    std::vector<std::uint8_t> blob(pixelAt + pixelBlob.size(), 0);
    std::memcpy(blob.data(), "GSGX", 4);
    Put32(blob, 8, kShaderBlobVersion);
    Put32(blob, 16, static_cast<std::uint32_t>(vertexAt));
    Put32(blob, 24, static_cast<std::uint32_t>(pixelAt));
    std::uint32_t h = Crc(0, vertexBlob.data() + 16, 32);
    h = Crc(h, pixelBlob.data() + 16, 32);
    for (int i = 0; i < 32; ++i)
    {
        const std::uint8_t round = static_cast<std::uint8_t>(i);
        h = Crc(h, &round, 1);
        blob[32 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h >> 16);
    }
    std::memcpy(blob.data() + vertexAt, vertexBlob.data(), vertexBlob.size());
    std::memcpy(blob.data() + pixelAt, pixelBlob.data(), pixelBlob.size());
    return blob;
}

std::vector<std::uint8_t> ShaderBlob_NamedEffect(const std::string& name, const std::string& layout)
{
    ShaderProgramSpec vs;
    vs.name = "fx_" + name;
    vs.vertex = true;
    vs.layout = layout;
    ShaderProgramSpec ps;
    ps.name = "fx_" + name;
    ps.samplers = 2;
    return ShaderBlob_Effect(ShaderBlob_Vertex(vs), ShaderBlob_Pixel(ps));
}
