#include "shader_blob_writer.h"

#include "host/d3d9/d3d9_caps.h"
#include "host/d3d9/d3dx9.h"
#include "host/d3d9/shader_program.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mojoshader/mojoshader.h>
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

// The first register of the constant `name`, or -1.
int ConstantRegister(const ShaderProgramSpec& spec, const char* name)
{
    for (const ShaderConstantSpec& c : spec.constants)
        if (c.name == name)
            return c.firstRegister;
    return -1;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The debug shapes' program: position and normal through the world and view-projection matrices;
// the material colour (c32) as the flat colour and, shaded by the world normal against a fixed light,
// as the second colour.
std::string ShapeAssembly(int material, int viewProjection, int world)
{
    char text[640];
    std::snprintf(text, sizeof text,
                  "vs_2_0\ndef c255, 0, 0, 0, 1\ndef c254, 0.3, 0.8, 0.5, 0.5\ndcl_position v0\ndcl_normal v1\n"
                  "m4x4 r0, v0, c%d\nm4x4 oPos, r0, c%d\nm3x3 r1.xyz, v1, c%d\ndp3 r1.w, r1, c254\n"
                  "max r1.w, r1.w, c255.x\nmad r1.w, r1.w, c254.w, c254.w\nmul r2.xyz, c%d, r1.w\n"
                  "mov r2.w, c%d.w\nmov oD0, c%d\nmov oD1, r2\n",
                  world, viewProjection, world, material, material, material);
    return text;
}

// A vertex program for its layout: the position through the 2D projection (c = scale.xy,
// offset.zw), the view-projection (and world) matrices, or as it comes; the colour (white without
// one) and every texture set passed on.
std::string VertexAssembly(const ShaderProgramSpec& spec)
{
    if (const int material = ConstantRegister(spec, "g_material"); material >= 0)
        return ShapeAssembly(material, ConstantRegister(spec, "g_view_projection"), ConstantRegister(spec, "g_world"));
    const std::size_t vtx = spec.layout.find("VTX");
    const std::string prefix = spec.layout.substr(0, vtx == std::string::npos ? 0 : vtx);
    const bool colour = prefix.find('D', 2) != std::string::npos;
    int sets = 1;
    if (vtx != std::string::npos && vtx + 3 < spec.layout.size() && std::isdigit(spec.layout[vtx + 3]))
        sets = spec.layout[vtx + 3] - '0';
    std::string a = "vs_2_0\ndef c255, 0, 0, 0, 1\ndcl_position v0\n";
    if (colour)
        a += "dcl_color v1\n";
    char line[96];
    for (int i = 0; i < sets; ++i)
    {
        std::snprintf(line, sizeof line, "dcl_texcoord%d v%d\n", i, 2 + i);
        a += line;
    }
    const int projection2d = ConstantRegister(spec, "g_projection2d");
    const int viewProjection = ConstantRegister(spec, "g_view_projection");
    const int world = ConstantRegister(spec, "g_world");
    if (projection2d >= 0)
    {
        std::snprintf(line, sizeof line, "mad r0.xy, v0.xy, c%d.xy, c%d.zw\n", projection2d, projection2d);
        a += line;
        a += "mov r0.z, v0.z\nmov r0.w, c255.w\nmov oPos, r0\n";
    }
    else if (viewProjection >= 0 && world >= 0)
    {
        std::snprintf(line, sizeof line, "m4x4 r0, v0, c%d\nm4x4 oPos, r0, c%d\n", world, viewProjection);
        a += line;
    }
    else if (viewProjection >= 0)
    {
        std::snprintf(line, sizeof line, "m4x4 oPos, v0, c%d\n", viewProjection);
        a += line;
    }
    else
        a += "mov oPos, v0\n";
    a += colour ? "mov oD0, v1\n" : "mov oD0, c255.w\n";
    for (int i = 0; i < sets; ++i)
    {
        std::snprintf(line, sizeof line, "mov oT%d, v%d\n", i, 2 + i);
        a += line;
    }
    return a;
}

// A pixel program: the first texture (times the second for two-set programs), tinted by the vertex
// colour for the colour and 2D programs; the vertex colour alone without samplers.
std::string PixelAssembly(const ShaderProgramSpec& spec)
{
    // The shaded debug shapes: the second colour the vertex program shaded.
    if (Contains(spec.name, "shaded"))
        return "ps_2_0\ndcl v1\nmov oC0, v1\n";
    std::string a = "ps_2_0\ndcl v0\n";
    char line[64];
    for (std::uint32_t i = 0; i < spec.samplers; ++i)
    {
        std::snprintf(line, sizeof line, "dcl t%u.xy\ndcl_2d s%u\n", i, i);
        a += line;
    }
    if (spec.samplers == 0)
        return a + "mov oC0, v0\n";
    a += "texld r0, t0, s0\n";
    if (spec.samplers >= 2 && Contains(spec.name, "uv2"))
        a += "texld r1, t1, s1\nmul r0, r0, r1\n";
    if (Contains(spec.name, "colour") || Contains(spec.name, "2d") || Contains(spec.name, "font") ||
        Contains(spec.name, "particle"))
        a += "mul r0, r0, v0\n";
    return a + "mov oC0, r0\n";
}

// Shader-model 2.0 instruction tokens of `source`, assembled by MojoShader: the words between the
// version token and the end token, without the assembler's comment blocks.
std::vector<std::uint32_t> Assemble(const std::string& source)
{
    const MOJOSHADER_parseData* data =
        MOJOSHADER_assemble(nullptr, source.c_str(), static_cast<unsigned int>(source.size()), nullptr, 0, nullptr, 0,
                            nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<std::uint32_t> body;
    if (data->error_count == 0)
    {
        std::vector<std::uint32_t> words(static_cast<std::size_t>(data->output_len) / 4);
        std::memcpy(words.data(), data->output, words.size() * 4);
        for (std::size_t i = 1; i < words.size(); ++i)
        {
            if ((words[i] & 0xFFFF) == 0xFFFE)
            {
                i += words[i] >> 16;
                continue;
            }
            if (words[i] == kD3D9ShaderEndToken)
                break;
            body.push_back(words[i]);
        }
    }
    else
        std::fprintf(stderr, "shader tools: cannot assemble:\n%s%s\n", source.c_str(), data->errors[0].error);
    MOJOSHADER_freeParseData(data);
    return body;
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
    desc.code = Assemble(!spec.assembly.empty() ? spec.assembly
                         : spec.vertex          ? VertexAssembly(spec)
                                                : PixelAssembly(spec));
    // A comment block with the program's name, so that two programs with the same instructions
    // stay two programs (their blobs' signatures differ).
    const std::uint32_t words = static_cast<std::uint32_t>((spec.name.size() + 4) / 4);
    desc.code.insert(desc.code.begin(), 0xFFFEu | words << 16);
    std::vector<std::uint32_t> text(words, 0);
    std::memcpy(text.data(), spec.name.data(), spec.name.size());
    desc.code.insert(desc.code.begin() + 1, text.begin(), text.end());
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
