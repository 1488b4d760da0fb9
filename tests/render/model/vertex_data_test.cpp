// Vertex data byte swapping and layout conversion between vertex format codes.
#include "core/half_float.h"
#include "render/model/vertex_data.h"
#include "render/vertex_format.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{

std::uint64_t VertexTestCode(const char* name)
{
    std::uint64_t codes[2] = {};
    EXPECT_EQ(VertexFormat_ParseName(name, codes, 2), 1) << name;
    return codes[0];
}

template <typename T>
T VertexTestAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

TEST(VertexDataConvert, MissingComponentsAndAttributesComeFromTheDefaults)
{
    // float3 position -> half4 position + float3 normal + bytes diffuse.
    const float source[2][3] = {{1.0f, -2.0f, 0.5f}, {0.0f, 4.0f, -0.25f}};
    const std::uint64_t to = VertexTestCode("GSP4hNDVTX0");
    std::vector<std::uint8_t> out(2 * VertexFormat_Stride(to), 0xCD);
    ASSERT_EQ(VertexFormat_Stride(to), 8u + 12u + 4u);
    ASSERT_TRUE(VertexData_Convert(out.data(), to, source, VertexTestCode("GSP3VTX0"), 2));
    for (int v = 0; v < 2; ++v)
    {
        const std::size_t base = static_cast<std::size_t>(v) * 24;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(VertexTestAt<std::uint16_t>(out, base + 2 * k), FloatToHalf(source[v][k]));
        EXPECT_EQ(VertexTestAt<std::uint16_t>(out, base + 6), 0x3C00) << "w defaults to 1";
        EXPECT_EQ(VertexTestAt<float>(out, base + 8), 0.0f);
        EXPECT_EQ(VertexTestAt<float>(out, base + 12), 1.0f) << "normal defaults to (0, 1, 0)";
        EXPECT_EQ(VertexTestAt<float>(out, base + 16), 0.0f);
        EXPECT_EQ(VertexTestAt<std::uint32_t>(out, base + 20), 0xFFFFFFFFu) << "diffuse defaults to white";
    }
}

TEST(VertexDataConvert, PackedNormalsReadAsSignedAndWriteBackUnchanged)
{
    const std::uint64_t packed = VertexTestCode("GSP0NsVTX0");
    const std::uint64_t floats = VertexTestCode("GSP0NVTX0");
    const std::uint8_t bytes[4] = {0xFF, 0x7F, 0x00, 0x40};
    float normal[3] = {};
    ASSERT_TRUE(VertexData_Convert(normal, floats, bytes, packed, 1));
    EXPECT_NEAR(normal[0], 255.0f / 127.0f - 1.0f, 1e-6f);
    EXPECT_NEAR(normal[0], 1.0079f, 1e-4f);
    EXPECT_NEAR(normal[1], 0.0f, 1e-6f);
    EXPECT_NEAR(normal[2], -1.0f, 1e-6f);
    std::uint8_t back[4] = {};
    ASSERT_TRUE(VertexData_Convert(back, packed, normal, floats, 1));
    EXPECT_EQ(back[0], 0xFF);
    EXPECT_EQ(back[1], 0x7F);
    EXPECT_EQ(back[2], 0x00);
}

TEST(VertexDataConvert, ColoursPackAndUnpackByComponent)
{
    const float colour[4] = {1.0f, 0.5f, 2.0f, -1.0f}; // clamped to the byte range
    std::uint32_t packed = 0;
    ASSERT_TRUE(VertexData_Convert(&packed, VertexTestCode("GSP0DVTX0"), colour, VertexTestCode("GSP0DfVTX0"), 1));
    EXPECT_EQ(packed, 0x00FF80FFu);
    float back[4] = {};
    ASSERT_TRUE(VertexData_Convert(back, VertexTestCode("GSP0DfVTX0"), &packed, VertexTestCode("GSP0DVTX0"), 1));
    EXPECT_FLOAT_EQ(back[0], 1.0f);
    EXPECT_FLOAT_EQ(back[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(back[3], 0.0f);
}

TEST(VertexDataConvert, EqualCodesCopyAndInvalidCodesWriteNothing)
{
    const std::uint64_t code = VertexTestCode("GSP3NDVTX1");
    std::vector<std::uint8_t> in(3 * VertexFormat_Stride(code));
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<std::uint8_t>(i * 7 + 1);
    std::vector<std::uint8_t> out(in.size(), 0);
    ASSERT_TRUE(VertexData_Convert(out.data(), code, in.data(), code, 3));
    EXPECT_EQ(out, in);

    const std::uint64_t invalid = 0x3 | (2ull << kVfDiffuseTypeShift) | kVfDiffuse; // colour type 2
    std::vector<std::uint8_t> untouched(in.size(), 0x11);
    EXPECT_FALSE(VertexData_Convert(untouched.data(), invalid, in.data(), code, 3));
    EXPECT_FALSE(VertexData_Convert(untouched.data(), code, in.data(), invalid, 3));
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(in.size(), 0x11));
}

TEST(VertexDataByteSwap, SwapsFloatsAndHalvesButNotBytes)
{
    // float3 position, packed-byte normal, half4 binormal, float2 texture set.
    const std::uint64_t code = VertexTestCode("GSP3NsBhVTX1");
    ASSERT_EQ(VertexFormat_Stride(code), 12u + 4u + 8u + 8u);
    std::vector<std::uint8_t> data(2 * 32);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    const std::vector<std::uint8_t> original = data;

    EXPECT_EQ(VertexData_ByteSwap(4, data.data(), code, 2), 2u);
    EXPECT_EQ(data, original) << "mode 4 only walks";
    EXPECT_EQ(VertexData_ByteSwap(0, data.data(), code, 2), 0u);
    EXPECT_EQ(data, original);

    EXPECT_EQ(VertexData_ByteSwap(1, data.data(), code, 2), 2u);
    for (std::size_t v = 0; v < 2; ++v)
    {
        const std::size_t b = 32 * v;
        EXPECT_EQ(data[b + 0], original[b + 3]) << "float position words swap";
        EXPECT_EQ(data[b + 12], original[b + 12]) << "packed normal bytes stay";
        EXPECT_EQ(data[b + 16], original[b + 17]) << "half binormal components swap";
        EXPECT_EQ(data[b + 24], original[b + 27]) << "texture set words swap";
    }
    VertexData_ByteSwap(1, data.data(), code, 2);
    EXPECT_EQ(data, original) << "swapping twice restores";
}

TEST(VertexDataByteSwap, LongStreamsSwapLikeSingleVertices)
{
    // Long streams take the wide path; one vertex at a time takes the word-by-word one.
    for (const char* layout : {"GSP3NsBhVTX1", "GSP3NVTX2", "GSP4hW4nINsDVTX1"})
    {
        const std::uint64_t code = VertexTestCode(layout);
        const std::uint32_t stride = VertexFormat_Stride(code);
        const std::uint32_t count = 157;
        std::vector<std::uint8_t> data(std::size_t{count} * stride);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 31 + 7);
        std::vector<std::uint8_t> expected = data;
        for (std::uint32_t v = 0; v < count; ++v)
            VertexData_ByteSwap(1, expected.data() + std::size_t{v} * stride, code, 1);
        ASSERT_EQ(VertexData_ByteSwap(1, data.data(), code, count), count);
        EXPECT_EQ(data, expected) << layout;
    }
}

} // namespace
