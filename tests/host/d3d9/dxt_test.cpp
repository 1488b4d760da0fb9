// Block decoding and encoding, and the texel codec of every colour format.
#include "d3d9_test_support.h"
#include "host/d3d9/dxt.h"
#include "host/d3d9/half_float.h"
#include "host/d3d9/pixel_codec.h"

#include <cmath>

namespace
{

TEST(D3D9DxtTest, Dxt1FourAndThreeColourModes)
{
    // c0 = pure red (0xF800), c1 = pure blue (0x001F); indices 0, 1, 2, 3 on the first row.
    const std::vector<std::uint8_t> four = d3d9test::Dxt1Block(0xF800, 0x001F, 0b11100100);
    std::uint32_t t[16];
    D3D9Dxt_DecodeBlock(D3DFMT_DXT1, four.data(), t);
    EXPECT_EQ(t[0], 0xFFFF0000u);
    EXPECT_EQ(t[1], 0xFF0000FFu);
    EXPECT_EQ(t[2], 0xFFAA0055u); // (2 red + blue) / 3
    EXPECT_EQ(t[3], 0xFF5500AAu);
    EXPECT_EQ(t[4], 0xFFFF0000u); // the rest use index 0
    // With c0 <= c1 the third colour is the midpoint and index 3 is transparent black.
    const std::vector<std::uint8_t> three = d3d9test::Dxt1Block(0x001F, 0xF800, 0b11100100);
    D3D9Dxt_DecodeBlock(D3DFMT_DXT1, three.data(), t);
    EXPECT_EQ(t[2], 0xFF7F007Fu);
    EXPECT_EQ(t[3], 0x00000000u);
    // End points widen by repeating their top bits: 5-bit 0b10000 becomes 0x84.
    const std::vector<std::uint8_t> grey = d3d9test::Dxt1Block(0x8410, 0x8410, 0);
    D3D9Dxt_DecodeBlock(D3DFMT_DXT1, grey.data(), t);
    EXPECT_EQ(t[0], 0xFF848284u);
}

TEST(D3D9DxtTest, Dxt5AlphaModes)
{
    // a0 > a1: eight values; index 2 = (6 a0 + a1) / 7.
    std::vector<std::uint8_t> b = d3d9test::Dxt5Block(200, 10, 2 | (1 << 3) | (7 << 6), 0xFFFF, 0xFFFF, 0);
    std::uint32_t t[16];
    D3D9Dxt_DecodeBlock(D3DFMT_DXT5, b.data(), t);
    EXPECT_EQ(t[0] >> 24, (6u * 200 + 10) / 7);
    EXPECT_EQ(t[1] >> 24, 10u);
    EXPECT_EQ(t[2] >> 24, (200u + 6 * 10) / 7);
    EXPECT_EQ(t[3] >> 24, 200u); // index 0
    EXPECT_EQ(t[0] & 0xFFFFFF, 0xFFFFFFu);
    // a0 <= a1: four interpolated values, then 0 and 255 at indices 6 and 7.
    b = d3d9test::Dxt5Block(10, 200, 6 | (7 << 3) | (2 << 6), 0, 0, 0);
    D3D9Dxt_DecodeBlock(D3DFMT_DXT5, b.data(), t);
    EXPECT_EQ(t[0] >> 24, 0u);
    EXPECT_EQ(t[1] >> 24, 255u);
    EXPECT_EQ(t[2] >> 24, (4u * 10 + 200) / 5);
    // DXT5 colour blocks are always four-colour, whatever the order of the end points.
    b = d3d9test::Dxt5Block(255, 255, 0, 0x001F, 0xF800, 3);
    D3D9Dxt_DecodeBlock(D3DFMT_DXT5, b.data(), t);
    EXPECT_EQ(t[0], 0xFFAA0055u);
}

TEST(D3D9DxtTest, Dxt3CarriesFourBitAlpha)
{
    std::vector<std::uint8_t> b(16, 0);
    b[0] = 0xF3; // texel 0: 3, texel 1: 15
    std::uint32_t t[16];
    D3D9Dxt_DecodeBlock(D3DFMT_DXT3, b.data(), t);
    EXPECT_EQ(t[0] >> 24, 3u * 17);
    EXPECT_EQ(t[1] >> 24, 255u);
    EXPECT_EQ(t[2] >> 24, 0u);
}

TEST(D3D9DxtTest, EncodedBlocksDecodeCloseToTheirTexels)
{
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5})
    {
        std::uint32_t in[16];
        for (int i = 0; i < 16; ++i)
        {
            const std::uint32_t v = static_cast<std::uint32_t>(i * 16);
            in[i] = (format == D3DFMT_DXT1 ? 0xFFu : v) << 24 | v << 16 | v << 8 | v;
        }
        std::uint8_t block[16];
        D3D9Dxt_EncodeBlock(format, in, block);
        std::uint32_t out[16];
        D3D9Dxt_DecodeBlock(format, block, out);
        for (int i = 0; i < 16; ++i)
            for (int shift = 0; shift < 32; shift += 8)
            {
                const int a = static_cast<int>((in[i] >> shift) & 0xFF);
                const int b = static_cast<int>((out[i] >> shift) & 0xFF);
                EXPECT_LE(std::abs(a - b), 48) << "format " << format << " texel " << i << " shift " << shift;
            }
    }
    // Transparent texels survive a DXT1 round trip as transparent.
    std::uint32_t in[16];
    for (int i = 0; i < 16; ++i)
        in[i] = i < 8 ? 0xFF808080u : 0x00000000u;
    std::uint8_t block[8];
    D3D9Dxt_EncodeBlock(D3DFMT_DXT1, in, block);
    std::uint32_t out[16];
    D3D9Dxt_DecodeBlock(D3DFMT_DXT1, block, out);
    EXPECT_EQ(out[15] >> 24, 0u);
    EXPECT_EQ(out[0] >> 24, 255u);
}

TEST(D3D9DxtTest, ImageDecodeClipsPartialBlocks)
{
    // A 6 x 2 DXT1 image: two blocks, the second only half used.
    std::vector<std::uint8_t> blocks = d3d9test::Dxt1Block(0xF800, 0xF800, 0);
    const std::vector<std::uint8_t> second = d3d9test::Dxt1Block(0x07E0, 0x07E0, 0);
    blocks.insert(blocks.end(), second.begin(), second.end());
    std::vector<std::uint8_t> out(6 * 4 * 2 + 4, 0xEE);
    ASSERT_TRUE(D3D9Dxt_DecodeImage(D3DFMT_DXT1, blocks.data(), 16, 6, 2, out.data(), 6 * 4));
    std::uint32_t v;
    std::memcpy(&v, out.data() + 5 * 4, 4);
    EXPECT_EQ(v, 0xFF00FF00u);
    std::memcpy(&v, out.data() + (6 + 3) * 4, 4);
    EXPECT_EQ(v, 0xFFFF0000u);
    EXPECT_EQ(out[48], 0xEE); // nothing written past the image
    EXPECT_FALSE(D3D9Dxt_DecodeImage(D3DFMT_A8R8G8B8, blocks.data(), 16, 4, 4, out.data(), 16));
}

TEST(D3D9PixelCodecTest, EveryColourFormatRoundTrips)
{
    const D3D9Texel colour{1.0f, 0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
    const struct
    {
        D3DFORMAT format;
        D3D9Texel expected; // what reading back gives
        float tolerance;
    } cases[] = {
        {D3DFMT_A8R8G8B8, colour, 1.0f / 255},
        {D3DFMT_X8R8G8B8, {1, 0, 1.0f / 3, 1}, 1.0f / 255},
        {D3DFMT_A8B8G8R8, colour, 1.0f / 255},
        {D3DFMT_R8G8B8, {1, 0, 1.0f / 3, 1}, 1.0f / 255},
        {D3DFMT_R5G6B5, {1, 0, 1.0f / 3, 1}, 1.0f / 31},
        {D3DFMT_A1R5G5B5, {1, 0, 1.0f / 3, 1}, 1.0f / 31},
        {D3DFMT_A4R4G4B4, colour, 1.0f / 15},
        {D3DFMT_A2R10G10B10, {1, 0, 1.0f / 3, 2.0f / 3}, 1.0f / 3},
        {D3DFMT_A16B16G16R16, colour, 1.0f / 65535},
        {D3DFMT_G16R16, {1, 0, 1, 1}, 1.0f / 65535},
        {D3DFMT_L8, {0, 0, 0, 1}, 1.0f / 255}, // luminance from green
        {D3DFMT_A8L8, {0, 0, 0, 2.0f / 3}, 1.0f / 255},
        {D3DFMT_A8, {0, 0, 0, 2.0f / 3}, 1.0f / 255},
        {D3DFMT_R16F, {1, 1, 1, 1}, 1e-3f},
        {D3DFMT_G16R16F, {1, 0, 1, 1}, 1e-3f},
        {D3DFMT_A16B16G16R16F, colour, 1e-3f},
        {D3DFMT_R32F, {1, 1, 1, 1}, 0},
        {D3DFMT_A32B32G32R32F, colour, 0},
    };
    for (const auto& c : cases)
    {
        std::uint8_t bytes[16] = {};
        ASSERT_TRUE(D3D9Pixels_EncodeRow(c.format, &colour, 1, bytes)) << c.format;
        D3D9Texel back{};
        ASSERT_TRUE(D3D9Pixels_DecodeRow(c.format, bytes, 1, &back));
        EXPECT_NEAR(back.r, c.expected.r, c.tolerance) << c.format;
        EXPECT_NEAR(back.g, c.expected.g, c.tolerance) << c.format;
        EXPECT_NEAR(back.b, c.expected.b, c.tolerance) << c.format;
        EXPECT_NEAR(back.a, c.expected.a, c.tolerance) << c.format;
    }
    EXPECT_FALSE(D3D9Pixels_HasCodec(D3DFMT_DXT1));
    EXPECT_FALSE(D3D9Pixels_HasCodec(D3DFMT_D24S8));
}

TEST(D3D9PixelCodecTest, SignedAndHalfValuesKeepTheirMeaning)
{
    const std::uint8_t v8u8[2] = {0x81, 0x7F}; // -127 and 127
    D3D9Texel t{};
    ASSERT_TRUE(D3D9Pixels_DecodeRow(D3DFMT_V8U8, v8u8, 1, &t));
    EXPECT_FLOAT_EQ(t.r, -1.0f);
    EXPECT_FLOAT_EQ(t.g, 1.0f);
    const struct
    {
        float value;
        std::uint16_t half;
    } halves[] = {{1.0f, 0x3C00}, {-2.0f, 0xC000},         {65504.0f, 0x7BFF},
                  {1e6f, 0x7C00}, {5.9604645e-8f, 0x0001}, {0.0f, 0x0000}};
    for (const auto& h : halves)
    {
        EXPECT_EQ(D3D9Half_FromFloat(h.value), h.half) << h.value;
        if (h.half != 0x7C00)
        {
            EXPECT_FLOAT_EQ(D3D9Half_ToFloat(h.half), h.value);
        }
    }
    EXPECT_TRUE(std::isnan(D3D9Half_ToFloat(D3D9Half_FromFloat(std::nanf("")))));
}

} // namespace
