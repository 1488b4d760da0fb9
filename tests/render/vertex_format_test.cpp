// Vertex layout names, codes, strides and element lists, and the shared declaration cache.
#include "render/render_test_support.h"
#include "render/vertex_decl.h"
#include "render/vertex_format.h"

#include <ostream>
#include <vector>

namespace rendertest
{
namespace
{

struct ElementExpect
{
    std::uint32_t usage; // usage | index << 8
    std::uint32_t type;
    std::uint32_t offset;
};

struct NameCase
{
    const char* name;
    int codes;
    std::uint32_t stride; // of the first code
    std::vector<ElementExpect> elements;
};

// Keeps the discovered test names readable and the same from one run to the next.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << '"' << c.name << '"';
}

class VertexNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(VertexNameTest, ParsesToTheLayoutOfTheName)
{
    const NameCase& c = GetParam();
    std::uint64_t codes[2] = {};
    ASSERT_EQ(VertexFormat_ParseName(c.name, codes, 2), c.codes) << c.name;
    if (c.codes == 0)
        return;
    EXPECT_EQ(VertexFormat_Stride(codes[0]), c.stride) << c.name;
    VertexElement elements[kVertexElementsMax + 1];
    std::uint32_t stride = 0;
    ASSERT_EQ(VertexFormat_BuildElements(codes[0], elements, &stride), static_cast<int>(c.elements.size())) << c.name;
    EXPECT_EQ(stride, c.stride);
    for (std::size_t i = 0; i < c.elements.size(); ++i)
    {
        EXPECT_EQ(elements[i].usage, c.elements[i].usage) << c.name << " element " << i;
        EXPECT_EQ(elements[i].type & 0xFFFF, c.elements[i].type) << c.name << " element " << i;
        EXPECT_EQ(elements[i].offset, c.elements[i].offset) << c.name << " element " << i;
        EXPECT_EQ(elements[i].type >> 16, D3DDeclTypeSize(c.elements[i].type));
    }
    EXPECT_EQ(elements[c.elements.size()].usage, kVertexElementEnd);
}

constexpr std::uint32_t kTex = D3DDECLUSAGE_TEXCOORD;
INSTANTIATE_TEST_SUITE_P(
    Names, VertexNameTest,
    ::testing::Values(
        NameCase{"GSP3NVTX1",
                 1,
                 32,
                 {{D3DDECLUSAGE_POSITION, D3DDECLTYPE_FLOAT3, 0},
                  {D3DDECLUSAGE_NORMAL, D3DDECLTYPE_FLOAT3, 12},
                  {kTex, D3DDECLTYPE_FLOAT2, 24}}},
        NameCase{"GSVTX0", 1, 12, {{D3DDECLUSAGE_POSITION, D3DDECLTYPE_FLOAT3, 0}}},
        NameCase{"GSP4hW4nINsDVTX2_2h4n",
                 1,
                 32,
                 {{D3DDECLUSAGE_POSITION, D3DDECLTYPE_FLOAT16_4, 0},
                  {D3DDECLUSAGE_BLENDWEIGHT, D3DDECLTYPE_UBYTE4N, 8},
                  {D3DDECLUSAGE_BLENDINDICES, D3DDECLTYPE_UBYTE4, 12},
                  {D3DDECLUSAGE_NORMAL, D3DDECLTYPE_UBYTE4N, 16},
                  {D3DDECLUSAGE_COLOR, D3DDECLTYPE_UBYTE4N, 20},
                  {kTex, D3DDECLTYPE_FLOAT16_2, 24},
                  {kTex | 1u << 8, D3DDECLTYPE_UBYTE4N, 28}}},
        NameCase{"GSP3VTX1_04",
                 1,
                 28,
                 {{D3DDECLUSAGE_POSITION, D3DDECLTYPE_FLOAT3, 0}, {kTex | 1u << 8, D3DDECLTYPE_FLOAT4, 12}}},
        NameCase{"GSDVTX1",
                 1,
                 24,
                 {{D3DDECLUSAGE_POSITION, D3DDECLTYPE_FLOAT3, 0},
                  {D3DDECLUSAGE_COLOR, D3DDECLTYPE_UBYTE4N, 12},
                  {kTex, D3DDECLTYPE_FLOAT2, 16}}},
        NameCase{"GSP0W2hBhZFSfVTX0",
                 1,
                 36,
                 {{D3DDECLUSAGE_BLENDWEIGHT, D3DDECLTYPE_FLOAT16_2, 0},
                  {D3DDECLUSAGE_BINORMAL, D3DDECLTYPE_FLOAT16_4, 4},
                  {D3DDECLUSAGE_PSIZE, D3DDECLTYPE_FLOAT1, 12},
                  {D3DDECLUSAGE_TESSFACTOR, D3DDECLTYPE_FLOAT1, 16},
                  {D3DDECLUSAGE_COLOR | 1u << 8, D3DDECLTYPE_FLOAT4, 20}}},
        NameCase{
            "GSP3VTX1GSNVTX0", 2, 20, {{D3DDECLUSAGE_POSITION, D3DDECLTYPE_FLOAT3, 0}, {kTex, D3DDECLTYPE_FLOAT2, 12}}},
        // Refused: no "GS", no "VTX", a missing second set, a descriptor that is not a digit 0..4.
        NameCase{"XSP3VTX1", 0, 0, {}}, NameCase{"GSP3N", 0, 0, {}}, NameCase{"GSP3VTX2_04", 0, 0, {}},
        NameCase{"GSP3VTX1_9", 0, 0, {}}, NameCase{"", 0, 0, {}}));

TEST(VertexFormatTest, InvalidCombinationsHaveNoStrideAndNoElements)
{
    const std::uint64_t invalid[] = {
        0x1 | kVfPositionHalf,                                              // half position with one component
        0x5,                                                                // five position components
        0x3 | (2ull << kVfWeightCountShift) | (2ull << kVfWeightTypeShift), // weight type 2
        0x3 | (3ull << kVfWeightCountShift) | (1ull << kVfWeightTypeShift), // half weights, three
        0x3 | kVfDiffuse | (2ull << kVfDiffuseTypeShift),                   // colour type 2
        0x3 | kVfTexDescriptors | (1ull << kVfTexCountShift) | (0xFFFFFFF5ull << 32), // half with 3 components
    };
    for (std::uint64_t code : invalid)
    {
        VertexElement elements[kVertexElementsMax + 1];
        std::uint32_t stride = 99;
        EXPECT_EQ(VertexFormat_Stride(code), 0u) << std::hex << code;
        EXPECT_EQ(VertexFormat_BuildElements(code, elements, &stride), 0) << std::hex << code;
        EXPECT_EQ(stride, 0u);
    }
}

using VertexDeclTest = DeviceTest;

TEST_F(VertexDeclTest, EqualCodesShareOneDeclarationUntilTheLastRelease)
{
    const std::uint32_t live = VertexDecl_LiveCount();
    VertexDecl* a = VertexDecl_FromCode(kVertexFormat2D);
    VertexDecl* b = VertexDecl_FromCode(kVertexFormat2D);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->refCount, 2);
    EXPECT_EQ(a->strides[0], 24u);
    EXPECT_EQ(Calls(D3D9Call_CreateVertexDeclaration), 1u);
    EXPECT_EQ(VertexDecl_Release(a), 1);
    EXPECT_EQ(VertexDecl_Release(b), 0);
    EXPECT_EQ(VertexDecl_LiveCount(), live);
}

TEST_F(VertexDeclTest, TwoLayoutsMakeATwoStreamDeclaration)
{
    std::uint64_t codes[2];
    ASSERT_EQ(VertexFormat_ParseName("GSP3VTX1GSP0NDVTX0", codes, 2), 2);
    VertexDecl* decl = VertexDecl_FromCodes(codes, 2);
    ASSERT_NE(decl, nullptr);
    EXPECT_EQ(decl->streamCount, 2u);
    EXPECT_EQ(decl->strides[0], 20u);
    EXPECT_EQ(decl->strides[1], 16u);
    ASSERT_EQ(decl->elementCount, 4u);
    EXPECT_EQ(decl->elements[1].stream, 0u);
    EXPECT_EQ(decl->elements[2].stream, 1u);
    EXPECT_EQ(decl->elements[2].usage, static_cast<std::uint32_t>(D3DDECLUSAGE_NORMAL));
    EXPECT_EQ(decl->elements[2].offset, 0u);
    EXPECT_EQ(decl->elements[3].offset, 12u);
    EXPECT_EQ(VertexDecl_FromCodes(codes, 2), decl) << "the same pair of codes shares it";
    VertexDecl_Release(decl);
    VertexDecl_Release(decl);
    // Both layouts with a position: the device refuses the repeated usage, nothing is kept.
    const std::uint32_t live = VertexDecl_LiveCount();
    ASSERT_EQ(VertexFormat_ParseName("GSP3VTX1GSNVTX0", codes, 2), 2);
    EXPECT_EQ(VertexDecl_FromCodes(codes, 2), nullptr);
    EXPECT_EQ(VertexDecl_LiveCount(), live);
}

TEST_F(VertexDeclTest, ReducedDeclarationKeepsTheDepthOnlyElementsOfTheLayout)
{
    std::uint64_t code = 0;
    ASSERT_EQ(VertexFormat_ParseName("GSW4nINTDVTX2", &code, 1), 1);
    VertexDecl* reduced = VertexDecl_Reduced(code);
    ASSERT_NE(reduced, nullptr);
    // Position, weights, indices, normal and texture set 0; the tangent, colour and set 1 go.
    ASSERT_EQ(reduced->elementCount, 5u);
    EXPECT_EQ(reduced->elements[4].usage, static_cast<std::uint32_t>(D3DDECLUSAGE_TEXCOORD));
    EXPECT_EQ(reduced->elements[4].offset, 12u + 4 + 4 + 12 + 12 + 4);
    EXPECT_EQ(reduced->strides[0], 12u + 4 + 4 + 12 + 8);
    VertexDecl_Release(reduced);
}

TEST_F(VertexDeclTest, SettingNoDeclarationTwiceSendsOneFixedFormat)
{
    VertexDecl* decl = VertexDecl_FromCode(kVertexFormat2D);
    Device_SetVertexFormat(decl);
    Device_SetVertexFormat(nullptr);
    Device_SetVertexFormat(nullptr);
    EXPECT_EQ(Calls(D3D9Call_SetFVF), 1u);
    EXPECT_EQ(Calls(D3D9Call_SetVertexDeclaration), 1u);
    EXPECT_EQ(Device_CurrentVertexStride(), 0u);
    VertexDecl_Release(decl);
}

TEST_F(VertexDeclTest, TheDeviceBuilderRefusesEmptyAndOverlongLists)
{
    VertexElement elements[kVertexElementsMax + 1] = {};
    VertexDeclHolder holder{};
    EXPECT_EQ(D3DVertexDecl_Create(elements, &holder, 0), E_INVALIDARG);
    EXPECT_EQ(D3DVertexDecl_Create(elements, &holder, kVertexElementsMax + 1), E_INVALIDARG);
    EXPECT_EQ(VertexDecl_FromCode(0x5), nullptr);
}

} // namespace
} // namespace rendertest
