// The DDS reader: layouts of 2D, cube and volume files, pixel formats, and refused files.
#include "d3d9_test_support.h"

namespace
{

using d3d9test::DdsSpec;
using d3d9test::MakeDds;
using d3d9test::Payload;

DdsSpec Dxt5(std::uint32_t w, std::uint32_t h, std::uint32_t mips)
{
    DdsSpec s;
    s.width = w;
    s.height = h;
    s.mipCount = mips;
    s.fourCC = D3DFMT_DXT5;
    return s;
}

TEST(D3D9DdsTest, LevelsOfA2DFileFollowEachOther)
{
    // 16 x 8 DXT5 with 5 levels: 8, 2, 1, 1, 1 blocks of 16 bytes.
    const std::vector<std::uint8_t> file = MakeDds(Dxt5(16, 8, 5), Payload((8 + 2 + 1 + 1 + 1) * 16));
    D3D9DdsImage image{};
    ASSERT_EQ(D3D9Dds_Parse(file.data(), file.size(), &image), S_OK);
    EXPECT_EQ(image.format, D3DFMT_DXT5);
    EXPECT_EQ(image.type, D3DRTYPE_TEXTURE);
    EXPECT_EQ(image.levels, 5u);
    const std::uint64_t offsets[] = {0, 128, 160, 176, 192};
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(image.Level(0, i).data, file.data() + 128 + offsets[i]) << "level " << i;
    EXPECT_EQ(image.Level(0, 1).width, 8u);
    EXPECT_EQ(image.Level(0, 1).rowPitch, 32u);
    EXPECT_EQ(image.Level(0, 4).width, 1u);
    EXPECT_EQ(image.Level(0, 4).size, 16u);
    // One byte short of the last level: refused.
    const std::vector<std::uint8_t> shortFile(file.begin(), file.end() - 1);
    EXPECT_EQ(D3D9Dds_Parse(shortFile.data(), shortFile.size(), &image), D3DXERR_INVALIDDATA);
}

TEST(D3D9DdsTest, CubeAndVolumeLayouts)
{
    DdsSpec cube;
    cube.width = cube.height = 4;
    cube.mipCount = 3;
    cube.caps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES;
    const std::uint64_t faceBytes = (16 + 4 + 1) * 4;
    std::vector<std::uint8_t> file = MakeDds(cube, Payload(faceBytes * 6));
    D3D9DdsImage image{};
    ASSERT_EQ(D3D9Dds_Parse(file.data(), file.size(), &image), S_OK);
    EXPECT_EQ(image.type, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(image.faces, 6u);
    EXPECT_EQ(image.Level(5, 2).data, file.data() + 128 + 5 * faceBytes + 20 * 4);

    cube.caps2 = DDSCAPS2_CUBEMAP | 0x0400; // one face only
    file = MakeDds(cube, Payload(faceBytes * 6));
    EXPECT_EQ(D3D9Dds_Parse(file.data(), file.size(), &image), D3DXERR_INVALIDDATA);

    DdsSpec volume;
    volume.width = 4;
    volume.height = 2;
    volume.depth = 4;
    volume.mipCount = 3;
    volume.caps2 = DDSCAPS2_VOLUME;
    // Levels: 4x2x4, 2x1x2, 1x1x1 texels of 4 bytes.
    file = MakeDds(volume, Payload((32 + 4 + 1) * 4));
    ASSERT_EQ(D3D9Dds_Parse(file.data(), file.size(), &image), S_OK);
    EXPECT_EQ(image.type, D3DRTYPE_VOLUMETEXTURE);
    EXPECT_EQ(image.depth, 4u);
    EXPECT_EQ(image.Level(0, 1).depth, 2u);
    EXPECT_EQ(image.Level(0, 1).slicePitch, 8u);
    EXPECT_EQ(image.Level(0, 2).data, file.data() + 128 + 36 * 4);
}

TEST(D3D9DdsTest, PixelFormatsAreRecognised)
{
    const struct
    {
        std::uint32_t flags, fourCC, bits, r, g, b, a;
        D3DFORMAT expected;
    } cases[] = {
        {DDPF_FOURCC, D3DFMT_DXT1, 0, 0, 0, 0, 0, D3DFMT_DXT1},
        {DDPF_FOURCC, D3DFMT_DXT3, 0, 0, 0, 0, 0, D3DFMT_DXT3},
        {DDPF_FOURCC, 114, 0, 0, 0, 0, 0, D3DFMT_R32F},
        {DDPF_FOURCC, 113, 0, 0, 0, 0, 0, D3DFMT_A16B16G16R16F},
        {DDPF_FOURCC, D3DMakeFourCC('D', 'X', '1', '0'), 0, 0, 0, 0, 0, D3DFMT_UNKNOWN},
        {DDPF_FOURCC, D3DMakeFourCC('I', 'N', 'T', 'Z'), 0, 0, 0, 0, 0, D3DFMT_UNKNOWN},
        {0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8},
        {0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
        {0x41, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, D3DFMT_A8B8G8R8},
        {0x40, 0, 32, 0xFFFF, 0xFFFF0000, 0, 0, D3DFMT_G16R16},
        {DDPF_BUMPDUDV, 0, 32, 0xFFFF, 0xFFFF0000, 0, 0, D3DFMT_V16U16},
        {0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0, D3DFMT_R5G6B5},
        {0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000, D3DFMT_A4R4G4B4},
        {DDPF_LUMINANCE | 1, 0, 16, 0xFF, 0, 0, 0xFF00, D3DFMT_A8L8},
        {DDPF_LUMINANCE, 0, 8, 0xFF, 0, 0, 0, D3DFMT_L8},
        // Eight bits with the four full-byte masks: still luminance.
        {0x41, 0, 8, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, D3DFMT_L8},
        {DDPF_ALPHA, 0, 8, 0, 0, 0, 0xFF, D3DFMT_A8},
        {0x40, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8},
        {0x40, 0, 12, 0xF00, 0xF0, 0xF, 0, D3DFMT_UNKNOWN},
    };
    for (const auto& c : cases)
    {
        const DdsPixelFormat pf{32, c.flags, c.fourCC, c.bits, c.r, c.g, c.b, c.a};
        EXPECT_EQ(D3D9Dds_Format(pf), c.expected) << "bits " << c.bits << " fourCC " << c.fourCC;
    }
}

TEST(D3D9DdsTest, MalformedFilesAreRefused)
{
    const std::vector<std::uint8_t> good = MakeDds(Dxt5(8, 8, 1), Payload(64));
    D3D9DdsImage image{};
    ASSERT_EQ(D3D9Dds_Parse(good.data(), good.size(), &image), S_OK);
    struct Case
    {
        const char* what;
        std::size_t offset; // byte to change, or size to cut to when value < 0
        int value;
    };
    const Case cases[] = {
        {"exactly the header", 128, -1},
        {"shorter than the header", 60, -1},
        {"wrong magic", 0, 'X'},
        {"header size 125", 4, 125},
        {"zero width", 16, 0},
        {"zero height", 12, 0},
        {"more levels than the sides allow", 28, 9},
        {"an unknown FourCC", 84, 'Q'},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bad = good;
        if (c.value < 0)
            bad.resize(c.offset);
        else
            bad[c.offset] = static_cast<std::uint8_t>(c.value);
        EXPECT_EQ(D3D9Dds_Parse(bad.data(), bad.size(), &image), D3DXERR_INVALIDDATA) << c.what;
    }
    // A huge side with a tiny payload is refused by size, not by allocation.
    DdsSpec huge = Dxt5(16384, 16384, 1);
    std::vector<std::uint8_t> file = MakeDds(huge, Payload(64));
    EXPECT_EQ(D3D9Dds_Parse(file.data(), file.size(), &image), D3DXERR_INVALIDDATA);
    huge.width = 16385;
    file = MakeDds(huge, Payload(64));
    EXPECT_EQ(D3D9Dds_Parse(file.data(), file.size(), &image), D3DXERR_INVALIDDATA);
    // Block-compressed volumes do not exist.
    DdsSpec volume = Dxt5(4, 4, 1);
    volume.depth = 4;
    volume.caps2 = DDSCAPS2_VOLUME;
    file = MakeDds(volume, Payload(64));
    EXPECT_EQ(D3D9Dds_Parse(file.data(), file.size(), &image), D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3D9Dds_Parse(nullptr, 200, &image), D3DXERR_INVALIDDATA);
}

} // namespace
