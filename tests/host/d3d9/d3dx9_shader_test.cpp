// The shader program format and the D3DX shader queries over it.
#include "d3d9_test_support.h"

#include <cstring>
#include <string>

namespace
{

TEST(D3D9ShaderProgramTest, WrittenProgramsParseBack)
{
    D3D9ShaderProgramDesc desc;
    desc.version = D3DVS_VERSION(3, 0);
    desc.instructionSlots = 77;
    desc.code = {1, 2, 3};
    desc.constants.push_back({"g_bias", D3DXRS_FLOAT4, 71, 1, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 1, {0.5f, 0, 0, 1}});
    desc.inputs = {{D3DDECLUSAGE_POSITION, 0}};
    const std::vector<std::uint32_t> words = D3D9ShaderProgram_Write(desc);
    D3D9ShaderProgram program{};
    ASSERT_EQ(D3D9ShaderProgram_Parse(words.data(), words.size() * 4, &program), S_OK);
    EXPECT_TRUE(program.IsVertex());
    EXPECT_EQ(program.size, words.size() * 4);
    EXPECT_EQ(program.instructionSlots, 77u);
    std::vector<D3D9ShaderConstant> constants;
    const char* creator = nullptr;
    ASSERT_EQ(D3D9ShaderProgram_Constants(program, &constants, &creator), S_OK);
    EXPECT_STREQ(creator, "Halvane shader tools");
    ASSERT_EQ(constants.size(), 1u);
    EXPECT_STREQ(constants[0].name, "g_bias");
    EXPECT_EQ(constants[0].registerIndex, 71u);
    ASSERT_EQ(constants[0].defaultBytes, 16u);
    float value[4];
    std::memcpy(value, constants[0].defaultValue, 16);
    EXPECT_EQ(value[0], 0.5f);
    EXPECT_EQ(value[3], 1.0f);
}

TEST(D3D9ShaderProgramTest, MalformedProgramsAreRefusedWithoutReadingPastThem)
{
    const std::vector<std::uint32_t> good = d3d9test::PixelProgram();
    D3D9ShaderProgram program{};
    ASSERT_EQ(D3D9ShaderProgram_Parse(good.data(), good.size() * 4, &program), S_OK);
    struct Case
    {
        const char* what;
        std::size_t word;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"unknown version", 0, 0xFFFF0400u},
        {"shader model 1", 0, 0xFFFF0104u},
        {"size past the buffer", 1, static_cast<std::uint32_t>(good.size() * 4 + 4)},
        {"size not whole words", 1, static_cast<std::uint32_t>(good.size() * 4 - 2)},
        {"section past the end", 3, 0x10000u},
        {"constant count past the section", 5, 1000u},
        {"creator offset past the section", 4, 0x10000u},
        {"no end token", good.size() - 1, 0u},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint32_t> bad = good;
        bad[c.word] = c.value;
        EXPECT_EQ(D3D9ShaderProgram_Parse(bad.data(), bad.size() * 4, &program), D3DERR_INVALIDCALL) << c.what;
    }
    // A register range past the shader model.
    D3D9ShaderProgramDesc desc;
    desc.version = D3DPS_VERSION(3, 0);
    desc.constants.push_back({"g_far", D3DXRS_FLOAT4, 223, 2, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 1, {}});
    const std::vector<std::uint32_t> far = D3D9ShaderProgram_Write(desc);
    EXPECT_EQ(D3D9ShaderProgram_Parse(far.data(), far.size() * 4, &program), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3D9ShaderProgram_Parse(good.data(), 8, &program), D3DERR_INVALIDCALL);
    EXPECT_EQ(
        D3D9ShaderProgram_Parse(reinterpret_cast<const std::uint8_t*>(good.data()) + 2, good.size() * 4, &program),
        D3DERR_INVALIDCALL); // not on a word boundary
}

TEST(D3D9D3DXShaderTest, ConstantTableDescribesTheConstants)
{
    const std::vector<std::uint32_t> ps = d3d9test::PixelProgram();
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(ps.data(), &table), S_OK);
    D3DXCONSTANTTABLE_DESC desc{};
    ASSERT_EQ(table->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Constants, 2u);
    EXPECT_EQ(desc.Version, D3DPS_VERSION(3, 0));
    EXPECT_STREQ(desc.Creator, "Halvane shader tools");
    D3DXHANDLE colour = table->GetConstantByName(nullptr, "g_colour");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(table->GetConstant(nullptr, 0), colour);
    EXPECT_EQ(table->GetConstant(nullptr, 2), nullptr);
    D3DXCONSTANT_DESC c{};
    std::uint32_t count = 1;
    ASSERT_EQ(table->GetConstantDesc(colour, &c, &count), S_OK);
    EXPECT_EQ(c.RegisterSet, D3DXRS_FLOAT4);
    EXPECT_EQ(c.RegisterIndex, 35u);
    EXPECT_EQ(c.Bytes, 16u);
    // Names work as handles too.
    ASSERT_EQ(table->GetConstantDesc("g_diffuse", &c, &count), S_OK);
    EXPECT_EQ(c.Type, D3DXPT_SAMPLER2D);
    EXPECT_EQ(table->GetSamplerIndex("g_diffuse"), 0u);
    EXPECT_EQ(table->GetSamplerIndex(colour), 0xFFFFFFFFu);
    EXPECT_EQ(table->GetConstantDesc("missing", &c, &count), D3DERR_INVALIDCALL);
    EXPECT_EQ(table->Release(), 0u);

    D3D9Host_FailNext(D3D9Call_D3DXShader, E_OUTOFMEMORY);
    EXPECT_EQ(D3DXGetShaderConstantTable(ps.data(), &table), E_OUTOFMEMORY);
    EXPECT_EQ(table, nullptr);
    const std::uint32_t garbage[4] = {0xFFFF0300u, 16, 0, 0}; // no end token
    EXPECT_EQ(D3DXGetShaderConstantTable(garbage, &table), D3DXERR_INVALIDDATA);
}

TEST(D3D9D3DXShaderTest, DisassemblyNamesTheInstructionCount)
{
    const std::vector<std::uint32_t> ps = d3d9test::PixelProgram(37);
    ID3DXBuffer* text = nullptr;
    ASSERT_EQ(D3DXDisassembleShader(ps.data(), 0, nullptr, &text), S_OK);
    const std::string disassembly(static_cast<const char*>(text->GetBufferPointer()));
    const std::size_t at = disassembly.find("approximately");
    ASSERT_NE(at, std::string::npos);
    int count = 0;
    ASSERT_EQ(std::sscanf(disassembly.c_str() + at, "approximately %d instruction", &count), 1);
    EXPECT_EQ(count, 37);
    EXPECT_NE(disassembly.find("ps_3_0"), std::string::npos);
    EXPECT_NE(disassembly.find("g_colour"), std::string::npos);
    EXPECT_EQ(text->Release(), 0u);
}

TEST(D3D9D3DXShaderTest, SemanticsSamplersVersionAndSize)
{
    const std::vector<std::uint32_t> vs = d3d9test::VertexProgram();
    std::uint32_t count = 0;
    ASSERT_EQ(D3DXGetShaderInputSemantics(vs.data(), nullptr, &count), S_OK);
    ASSERT_EQ(count, 2u);
    D3DXSEMANTIC semantics[2]{};
    ASSERT_EQ(D3DXGetShaderOutputSemantics(vs.data(), semantics, &count), S_OK);
    EXPECT_EQ(semantics[1].Usage, static_cast<std::uint32_t>(D3DDECLUSAGE_TEXCOORD));

    D3D9ShaderProgramDesc desc;
    desc.version = D3DPS_VERSION(3, 0);
    desc.constants.push_back({"g_shadow", D3DXRS_SAMPLER, 12, 1, D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 1, 1, 1, {}});
    desc.constants.push_back({"g_pair", D3DXRS_SAMPLER, 2, 2, D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 1, 1, 2, {}});
    const std::vector<std::uint32_t> ps = D3D9ShaderProgram_Write(desc);
    ASSERT_EQ(D3DXGetShaderSamplers(ps.data(), nullptr, &count), S_OK);
    ASSERT_EQ(count, 13u);
    const char* samplers[13] = {};
    ASSERT_EQ(D3DXGetShaderSamplers(ps.data(), samplers, &count), S_OK);
    EXPECT_STREQ(samplers[12], "g_shadow");
    EXPECT_STREQ(samplers[3], "g_pair");
    EXPECT_EQ(samplers[0], nullptr);

    EXPECT_EQ(D3DXGetShaderVersion(ps.data()), D3DPS_VERSION(3, 0));
    EXPECT_EQ(D3DXGetShaderSize(ps.data()), ps.size() * 4);
    EXPECT_EQ(D3DXGetShaderVersion(nullptr), 0u);
}

} // namespace
