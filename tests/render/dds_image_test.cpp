// The CPU operations on 32-bit DDS images: layout, DXT5 decoding, paste and rectangle copy.
#include "render/dds_image.h"
#include "render/render_test_support.h"

#include <gtest/gtest.h>

using namespace rendertest;

namespace
{

std::uint32_t At(const std::vector<std::uint8_t>& v, std::uint32_t w, std::uint32_t x, std::uint32_t y)
{
    std::uint32_t t;
    std::memcpy(&t, v.data() + 128 + (static_cast<std::size_t>(y) * w + x) * 4, 4);
    return t;
}

TEST(DdsImage, Dxt5BlockWithTheSmallerFirstAlphaUsesFourInterpolatedValues)
{
    std::uint8_t block[16] = {10, 200};
    // Alpha indices of texels 0..7: 0 1 2 3 4 5 6 7.
    const std::uint64_t indices =
        0 | (1ull << 3) | (2ull << 6) | (3ull << 9) | (4ull << 12) | (5ull << 15) | (6ull << 18) | (7ull << 21);
    for (int i = 0; i < 6; ++i)
        block[2 + i] = static_cast<std::uint8_t>(indices >> (8 * i));
    block[8] = 0x1F; // colour 0: blue 31 -> 248, no bit replication
    block[10] = 0x00;
    block[11] = 0xF8; // colour 1: red 31 -> 248
    block[12] = 0xE4; // row 0: indices 0, 1, 2, 3
    std::uint8_t out[4][16];
    std::uint8_t* const rows[4] = {out[0], out[1], out[2], out[3]};
    Dxt5_DecodeBlock(block, rows);
    const std::uint8_t alphas[8] = {10, 200, 48, 86, 124, 162, 0, 255};
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(out[t / 4][(t % 4) * 4 + 3], alphas[t]) << t;
    EXPECT_EQ(out[0][0], 248); // texel 0: colour 0, blue
    EXPECT_EQ(out[0][2], 0);
    EXPECT_EQ(out[0][4 + 2], 248);                // texel 1: colour 1, red
    EXPECT_EQ(out[0][8 + 0], (2 * 248 + 0) / 3);  // texel 2: (2 c0 + c1) / 3
    EXPECT_EQ(out[0][12 + 2], (0 + 2 * 248) / 3); // texel 3: (c0 + 2 c1) / 3
}

TEST(DdsImage, Dxt5BlockWithTheLargerFirstAlphaUsesSixInterpolatedValues)
{
    std::uint8_t block[16] = {200, 10};
    const std::uint64_t indices = (2ull << 0) | (7ull << 3);
    for (int i = 0; i < 6; ++i)
        block[2 + i] = static_cast<std::uint8_t>(indices >> (8 * i));
    std::uint8_t out[4][16];
    std::uint8_t* const rows[4] = {out[0], out[1], out[2], out[3]};
    Dxt5_DecodeBlock(block, rows);
    EXPECT_EQ(out[0][3], (6 * 200 + 10) / 7);
    EXPECT_EQ(out[0][7], (200 + 6 * 10) / 7);
}

TEST(DdsImage, DecodingWritesTheArgbHeaderAndChecksEverySize)
{
    DdsSpec spec;
    spec.width = 8;
    spec.height = 4;
    spec.fourCC = D3DFMT_DXT5;
    std::vector<std::uint8_t> dxt = MakeDds(spec, 0);
    std::vector<std::uint8_t> out(128 + 8 * 4 * 4);
    ASSERT_TRUE(DdsImage_DecodeDxt5IfFits(dxt.data(), dxt.size(), out.data(), out.size()));
    DdsArgbLayout layout{};
    ASSERT_TRUE(DdsImage_GetArgbLayout(out.data(), out.size(), &layout));
    EXPECT_EQ(layout.width, 8u);
    EXPECT_EQ(layout.height, 4u);
    EXPECT_EQ(layout.pitch, 32u);
    EXPECT_FALSE(DdsImage_DecodeDxt5IfFits(dxt.data(), dxt.size(), out.data(), out.size() - 1));
    EXPECT_FALSE(DdsImage_DecodeDxt5IfFits(dxt.data(), dxt.size() - 1, out.data(), out.size()));
    spec.width = 6;
    std::vector<std::uint8_t> odd = MakeDds(spec, 0);
    EXPECT_FALSE(DdsImage_DecodeDxt5IfFits(odd.data(), odd.size(), out.data(), out.size()));
    spec.width = 8;
    spec.fourCC = D3DFMT_DXT1;
    std::vector<std::uint8_t> dxt1 = MakeDds(spec, 0);
    EXPECT_FALSE(DdsImage_DecodeDxt5IfFits(dxt1.data(), dxt1.size(), out.data(), out.size()));
}

TEST(DdsImage, LinearSizeGivesThePitch)
{
    std::vector<std::uint8_t> v = ArgbImage(4, 4, 0);
    Put32(v, 8, 0x81007);
    Put32(v, 20, 64); // linear size of the whole level
    DdsArgbLayout layout{};
    ASSERT_TRUE(DdsImage_GetArgbLayout(v.data(), v.size(), &layout));
    EXPECT_EQ(layout.pitch, 16u);
    Put32(v, 20, 48); // a pitch narrower than a row
    EXPECT_FALSE(DdsImage_GetArgbLayout(v.data(), v.size(), &layout));
    std::vector<std::uint8_t> cut = ArgbImage(4, 4, 0);
    EXPECT_FALSE(DdsImage_GetArgbLayout(cut.data(), cut.size() - 1, &layout));
}

TEST(DdsImage, PasteNeedsTheWholeIconInside)
{
    std::vector<std::uint8_t> image = ArgbImage(8, 8, 0x11111111u);
    std::vector<std::uint8_t> icon = ArgbImage(2, 2, 0xFFABCDEFu);
    ASSERT_TRUE(DdsImage_Paste(image.data(), image.size(), icon.data(), icon.size(), 6, 6));
    EXPECT_EQ(At(image, 8, 7, 7), 0xFFABCDEFu);
    EXPECT_EQ(At(image, 8, 5, 6), 0x11111111u);
    EXPECT_FALSE(DdsImage_Paste(image.data(), image.size(), icon.data(), icon.size(), 7, 0));
    EXPECT_FALSE(DdsImage_Paste(image.data(), image.size(), icon.data(), icon.size(), -1, 0));
    EXPECT_EQ(At(image, 8, 7, 0), 0x11111111u);
    std::vector<std::uint8_t> notArgb = icon;
    Put32(notArgb, 88, 16);
    EXPECT_FALSE(DdsImage_Paste(image.data(), image.size(), notArgb.data(), notArgb.size(), 0, 0));
}

TEST(DdsImage, OverlappingCopiesRepeatTexels)
{
    std::vector<std::uint8_t> image = ArgbImage(8, 1, 0);
    for (std::uint32_t x = 0; x < 8; ++x)
        std::memcpy(image.data() + 128 + 4 * x, &x, 4);
    ASSERT_TRUE(DdsPatch_CopyRect(image.data(), image.size(), 0, 0, 4, 1, 1, 0));
    for (std::uint32_t x = 1; x <= 4; ++x)
        EXPECT_EQ(At(image, 8, x, 0), 0u) << x;
    EXPECT_EQ(At(image, 8, 5, 0), 5u);
    EXPECT_FALSE(DdsPatch_CopyRect(image.data(), image.size(), 0, 0, 4, 1, 5, 0));
    EXPECT_FALSE(DdsPatch_CopyRect(image.data(), image.size(), 0, 0, 4, 2, 0, 0));
}

} // namespace
