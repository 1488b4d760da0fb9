// Texture format codes, DDS pixel formats and the level and mip-chain size rules.
#include "render/texture_format.h"

#include <gtest/gtest.h>

namespace
{

TEST(TextureFormat, CodesAndDirect3DFormatsMapByTheFirstMatchingRow)
{
    struct Case
    {
        D3DFORMAT format;
        std::uint32_t code;
    } cases[] = {
        {D3DFMT_DXT1, 0x1300031},    {D3DFMT_DXT5, 0x1400035},  {D3DFMT_R32F, 0x200072},
        {D3DFMT_A8R8G8B8, 0x200015}, {D3DFMT_D24S8, 0x220004B}, {D3DFMT_L8, 0x32},
        {D3DFMT_A8L8, 0x100033},     {D3DFMT_D16, 0x2100050},   {D3DFMT_A32B32G32R32F, 0x400074},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TextureFormat_FromD3D(c.format), c.code) << c.format;
        EXPECT_EQ(TextureFormat_ToD3D(c.code), c.format) << c.code;
    }
    EXPECT_EQ(TextureFormat_FromD3D(D3DFMT_A2R10G10B10), 0u);
    EXPECT_EQ(TextureFormat_ToD3D(0x12345), D3DFMT_UNKNOWN);
}

TEST(TextureFormat, DdsPixelFormatsMapByFourCCOrMasks)
{
    struct Case
    {
        const char* what;
        DdsPixelFormat pf;
        D3DFORMAT expected;
    } cases[] = {
        {"FourCC", {32, DDPF_FOURCC, D3DFMT_DXT3, 0, 0, 0, 0, 0}, D3DFMT_DXT3},
        {"A8R8G8B8", {32, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, D3DFMT_A8R8G8B8},
        {"R5G6B5", {32, 0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0}, D3DFMT_R5G6B5},
        {"G16R16 with RGB", {32, DDPF_RGB, 0, 32, 0xFFFF, 0xFFFF0000u, 0, 0}, D3DFMT_G16R16},
        {"G16R16 masks without RGB", {32, 0x80000, 0, 32, 0xFFFF, 0xFFFF0000u, 0, 0}, D3DFMT_V16U16},
        {"L8 with four masks", {32, 0, 0, 8, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u}, D3DFMT_L8},
        {"24 bits is not a power of two", {32, 0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0}, D3DFMT_UNKNOWN},
        {"unknown masks", {32, 0x40, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0}, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextureFormat_FromDdsPixelFormat(c.pf), c.expected) << c.what;
}

TEST(TextureFormat, LevelSizeCountsWholeBlocks)
{
    EXPECT_EQ(Texture_LevelSize(512, 512, 0x1400035), 262144u);
    EXPECT_EQ(Texture_LevelSize(2, 2, 0x1400035), 16u);
    EXPECT_EQ(Texture_LevelSize(8, 8, 0x1300031), 32u);
    EXPECT_EQ(Texture_LevelSize(16, 4, 0x200015), 256u);
    EXPECT_EQ(Texture_LevelSize(16, 4, 0x32), 64u);
}

TEST(TextureFormat, MipCountFollowsTheLimitByte)
{
    struct Case
    {
        std::uint8_t limit;
        std::uint32_t w, h, count, code, expected;
    } cases[] = {
        {0, 512, 512, 10, 0x1400035, 4},                                      // block-compressed: down to 64 x 64
        {0x21, 512, 512, 10, 0x1400035, 9}, {0, 1024, 1024, 11, 0x200015, 6}, // down to 32 x 32
        {0, 1024, 1024, 11, 0x1300031, 5},                                    // down to 64 x 64
        {0, 64, 64, 1, 0x200015, 1},                                          // a count below 2 is kept
        {0, 64, 64, 0, 0x200015, 0},        {0x0F, 300, 200, 9, 0x200015, 1}, // 512 >> 15 has no bits
        {0x30, 256, 128, 3, 0x200015, 3},                                     // the file's count is the limit
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texture_MipCount(c.limit, c.w, c.h, c.count, c.code), c.expected)
            << int(c.limit) << " " << c.w << " " << c.count;
}

TEST(TextureFormat, RecordSizesRoundUpByKind)
{
    EXPECT_EQ(TextureFormat_RoundedLevelSize(4, 4, 0x1400035), 8192u);
    EXPECT_EQ(TextureFormat_RoundedLevelSize(4, 4, 0x400074), 1024u);
    EXPECT_EQ(TextureFormat_RoundedLevelSize(4, 4, 0x200015), 4096u);
    EXPECT_EQ(TextureFormat_RoundedLevelSize(64, 64, 0x200015), 16384u);
}

} // namespace
