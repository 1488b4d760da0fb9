// The D3DX image calls: image information, textures from DDS files and surface and volume loads.
#include "d3d9_test_support.h"

#include <algorithm>
#include <cstring>

namespace
{

using d3d9test::D3D9DeviceTest;
using d3d9test::DdsSpec;
using d3d9test::MakeDds;
using d3d9test::Payload;

std::uint32_t Texel32(IDirect3DSurface9* surface, std::uint32_t x, std::uint32_t y)
{
    std::uint32_t v;
    std::memcpy(&v, surface->Store().Address(x, y, 0), 4);
    return v;
}

// A 4 x 4 A8R8G8B8 file with `mips` levels, every texel of level i being `colours[i]`.
std::vector<std::uint8_t> SolidArgb(std::uint32_t size, std::uint32_t mips, const std::uint32_t* colours)
{
    DdsSpec spec;
    spec.width = spec.height = size;
    spec.mipCount = mips;
    std::vector<std::uint8_t> payload;
    for (std::uint32_t i = 0; i < mips; ++i)
    {
        const std::uint32_t side = std::max(size >> i, 1u);
        for (std::uint32_t t = 0; t < side * side; ++t)
            for (int b = 0; b < 4; ++b)
                payload.push_back(static_cast<std::uint8_t>(colours[i] >> (8 * b)));
    }
    return MakeDds(spec, payload);
}

TEST_F(D3D9DeviceTest, ImageInfoDescribesTheFile)
{
    DdsSpec spec;
    spec.width = 8;
    spec.height = 4;
    spec.mipCount = 2;
    spec.fourCC = D3DFMT_DXT1;
    const std::vector<std::uint8_t> file = MakeDds(spec, Payload(2 * 8 + 8));
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<std::uint32_t>(file.size()), &info), S_OK);
    EXPECT_EQ(info.Width, 8u);
    EXPECT_EQ(info.Height, 4u);
    EXPECT_EQ(info.Depth, 1u);
    EXPECT_EQ(info.MipLevels, 2u);
    EXPECT_EQ(info.Format, D3DFMT_DXT1);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
    const char notDds[200] = "\x89PNG";
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(notDds, sizeof(notDds), &info), D3DXERR_INVALIDDATA);
}

TEST_F(D3D9DeviceTest, TexturesLoadTheFileLevelsInTheirOwnFormat)
{
    const struct
    {
        D3DFORMAT format;
        std::uint32_t fourCC, bits, masks[4], flags, blockOrTexel;
    } cases[] = {
        {D3DFMT_A8R8G8B8, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x41, 4},
        {D3DFMT_L8, 0, 8, {0xFF, 0, 0, 0}, DDPF_LUMINANCE, 1},
        {D3DFMT_R32F, 114, 0, {}, 0, 4},
        {D3DFMT_DXT1, D3DFMT_DXT1, 0, {}, 0, 8},
        {D3DFMT_DXT3, D3DFMT_DXT3, 0, {}, 0, 16},
        {D3DFMT_DXT5, D3DFMT_DXT5, 0, {}, 0, 16},
    };
    for (const auto& c : cases)
    {
        DdsSpec spec;
        spec.width = 16;
        spec.height = 8;
        spec.mipCount = 5;
        spec.fourCC = c.fourCC;
        spec.bitCount = c.bits;
        std::memcpy(spec.masks, c.masks, sizeof(spec.masks));
        spec.pixelFlags = c.flags;
        const bool block = c.fourCC >= D3DFMT_DXT1;
        std::uint64_t bytes = 0;
        for (std::uint32_t i = 0; i < 5; ++i)
        {
            const std::uint32_t w = std::max(16u >> i, 1u);
            const std::uint32_t h = std::max(8u >> i, 1u);
            bytes += block ? std::uint64_t{(w + 3) / 4} * ((h + 3) / 4) * c.blockOrTexel
                           : std::uint64_t{w} * h * c.blockOrTexel;
        }
        const std::vector<std::uint8_t> file = MakeDds(spec, Payload(bytes));
        D3D9DdsImage parsed{};
        ASSERT_EQ(D3D9Dds_Parse(file.data(), file.size(), &parsed), S_OK) << c.format;
        IDirect3DTexture9* t = nullptr;
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<std::uint32_t>(file.size()),
                                                      D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN,
                                                      D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr,
                                                      &t),
                  S_OK)
            << c.format;
        EXPECT_EQ(info.Format, c.format);
        ASSERT_EQ(t->GetLevelCount(), 5u);
        for (std::uint32_t level = 0; level < 5; ++level)
        {
            // Each row of the level holds the file's bytes of that row, whatever the pitch.
            const D3D9DdsLevel& from = parsed.Level(0, level);
            D3D9PixelStore& to = t->LevelSurface(0, level)->Store();
            EXPECT_EQ(to.Format(), c.format);
            for (std::uint32_t row = 0; row < to.RowCount(); ++row)
                EXPECT_EQ(std::memcmp(to.Bits() + row * to.RowPitch(), from.data + row * from.rowPitch, from.rowPitch),
                          0)
                    << "format " << c.format << " level " << level << " row " << row;
        }
        t->Release();
    }
}

TEST_F(D3D9DeviceTest, MissingLevelsAreMadeFromTheOneAbove)
{
    const std::uint32_t colours[] = {0xFF204060u};
    const std::vector<std::uint8_t> file = SolidArgb(8, 1, colours);
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<std::uint32_t>(file.size()), 0, 0, 0,
                                                  0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  nullptr, nullptr, &t),
              S_OK);
    ASSERT_EQ(t->GetLevelCount(), 4u); // full chain
    for (std::uint32_t level = 0; level < 4; ++level)
        EXPECT_EQ(Texel32(t->LevelSurface(0, level), 0, 0), 0xFF204060u) << level;
    t->Release();

    // With no mip filter the made levels stay black.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<std::uint32_t>(file.size()), 0, 0, 2,
                                                  0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_FILTER_NONE, 0,
                                                  nullptr, nullptr, &t),
              S_OK);
    EXPECT_EQ(Texel32(t->LevelSurface(0, 1), 0, 0), 0u);
    t->Release();
}

TEST_F(D3D9DeviceTest, RequestedFormatsAndSizesConvertAndScale)
{
    const std::uint32_t colours[] = {0x80FF0000u, 0x80FF0000u, 0x80FF0000u};
    const std::vector<std::uint8_t> file = SolidArgb(4, 3, colours);
    IDirect3DTexture9* t = nullptr;
    // Into R5G6B5 at 8 x 8: scaled up, alpha dropped.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<std::uint32_t>(file.size()), 8, 8, 1,
                                                  0, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, D3DX_FILTER_POINT, D3DX_DEFAULT,
                                                  0, nullptr, nullptr, &t),
              S_OK);
    D3DSURFACE_DESC desc{};
    t->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(desc.Width, 8u);
    std::uint16_t v;
    std::memcpy(&v, t->LevelSurface(0, 0)->Store().Address(7, 7, 0), 2);
    EXPECT_EQ(v, 0xF800);
    t->Release();
    // A format the device cannot hold falls back to one it can; "from file" insists and fails.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<std::uint32_t>(file.size()), 0, 0, 1,
                                                  0, D3DFMT_A8B8G8R8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  nullptr, nullptr, &t),
              S_OK);
    t->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    t->Release();
    DdsSpec spec;
    spec.masks[0] = 0xFF;
    spec.masks[2] = 0xFF0000; // A8B8G8R8 in the file
    const std::vector<std::uint8_t> abgr = MakeDds(spec, Payload(64));
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, abgr.data(), static_cast<std::uint32_t>(abgr.size()), 0, 0, 1,
                                                  0, D3DFMT_FROM_FILE, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  nullptr, nullptr, &t),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(t, nullptr);
}

TEST_F(D3D9DeviceTest, ColourKeyTurnsMatchingTexelsTransparent)
{
    const std::uint32_t colours[] = {0xFFFF00FFu};
    const std::vector<std::uint8_t> file = SolidArgb(4, 1, colours);
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<std::uint32_t>(file.size()), 0, 0, 1,
                                                  0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT,
                                                  0xFFFF00FFu, nullptr, nullptr, &t),
              S_OK);
    EXPECT_EQ(Texel32(t->LevelSurface(0, 0), 1, 1), 0u);
    t->Release();
}

TEST_F(D3D9DeviceTest, CubeAndVolumeTexturesLoadEveryFaceAndSlice)
{
    DdsSpec cube;
    cube.width = cube.height = 2;
    cube.mipCount = 2;
    cube.caps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_CUBEMAP_ALLFACES;
    std::vector<std::uint8_t> payload;
    for (std::uint32_t face = 0; face < 6; ++face)
        for (std::uint32_t texel = 0; texel < 4 + 1; ++texel)
            for (int b = 0; b < 4; ++b)
                payload.push_back(static_cast<std::uint8_t>(face * 16 + (texel < 4 ? 0 : 1)));
    std::vector<std::uint8_t> file = MakeDds(cube, payload);
    IDirect3DCubeTexture9* c = nullptr;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(
                  device, file.data(), static_cast<std::uint32_t>(file.size()), D3DX_DEFAULT, D3DX_FROM_FILE, 0,
                  D3DFMT_UNKNOWN, D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &c),
              S_OK);
    ASSERT_EQ(c->GetLevelCount(), 2u);
    for (std::uint32_t face = 0; face < 6; ++face)
    {
        EXPECT_EQ(c->LevelSurface(face, 0)->Store().Bits()[0], face * 16);
        EXPECT_EQ(c->LevelSurface(face, 1)->Store().Bits()[0], face * 16 + 1);
    }
    c->Release();
    IDirect3DVolumeTexture9* v = nullptr;
    EXPECT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(device, file.data(), static_cast<std::uint32_t>(file.size()),
                                                        D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                                        D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                        nullptr, &v),
              D3DXERR_INVALIDDATA);

    DdsSpec volume;
    volume.width = 2;
    volume.height = 2;
    volume.depth = 2;
    volume.mipCount = 2;
    volume.caps2 = DDSCAPS2_VOLUME;
    file = MakeDds(volume, Payload((8 + 1) * 4));
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(device, file.data(), static_cast<std::uint32_t>(file.size()),
                                                        D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE, 0,
                                                        D3DFMT_UNKNOWN, D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT,
                                                        0, nullptr, nullptr, &v),
              S_OK);
    ASSERT_EQ(v->GetLevelCount(), 2u);
    D3D9PixelStore& slices = v->LevelVolume(0)->Store();
    EXPECT_EQ(slices.Address(0, 0, 1)[0], 16); // the second slice starts 16 bytes into the file data
    EXPECT_EQ(v->LevelVolume(1)->Store().Bits()[0], 32);
    v->Release();
}

TEST_F(D3D9DeviceTest, LoadSurfaceConvertsBlockToColourToLuminance)
{
    // A DXT1 block whose texels are green 0x3F (full) or 0: luminance follows the green channel.
    DdsSpec spec;
    spec.fourCC = D3DFMT_DXT1;
    const std::vector<std::uint8_t> file = MakeDds(spec, d3d9test::Dxt1Block(0x07E0, 0x0000, 0x55555555));
    IDirect3DTexture9* dxt = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<std::uint32_t>(file.size()), 0, 0, 1,
                                                  0, D3DFMT_UNKNOWN, D3DPOOL_SYSTEMMEM, D3DX_FILTER_NONE, D3DX_DEFAULT,
                                                  0, nullptr, nullptr, &dxt),
              S_OK);
    IDirect3DTexture9* argb = nullptr;
    IDirect3DTexture9* lum = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &argb, nullptr), S_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_L8, D3DPOOL_SYSTEMMEM, &lum, nullptr), S_OK);
    IDirect3DSurface9* s0 = dxt->LevelSurface(0, 0);
    IDirect3DSurface9* s1 = argb->LevelSurface(0, 0);
    IDirect3DSurface9* s2 = lum->LevelSurface(0, 0);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(s1, nullptr, nullptr, s0, nullptr, nullptr, D3DX_FILTER_NONE, 0), S_OK);
    EXPECT_EQ(Texel32(s1, 0, 0), 0xFF000000u); // index 1: c1 = black
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(s2, nullptr, nullptr, s1, nullptr, nullptr, D3DX_FILTER_NONE, 0), S_OK);
    EXPECT_EQ(s2->Store().Bits()[0], 0);

    // Green texels: index 0 everywhere.
    const std::vector<std::uint8_t> green = MakeDds(spec, d3d9test::Dxt1Block(0x07E0, 0x0000, 0));
    IDirect3DTexture9* greenTexture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, green.data(), static_cast<std::uint32_t>(green.size()), 0, 0,
                                                  1, 0, D3DFMT_L8, D3DPOOL_SYSTEMMEM, D3DX_FILTER_NONE, D3DX_DEFAULT, 0,
                                                  nullptr, nullptr, &greenTexture),
              S_OK);
    EXPECT_EQ(greenTexture->LevelSurface(0, 0)->Store().Bits()[0], 0xFF);
    greenTexture->Release();

    // Refused: a locked destination, a depth surface, a rectangle outside the source.
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(s2->LockRect(&lr, nullptr, 0), S_OK);
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(s2, nullptr, nullptr, s1, nullptr, nullptr, D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    s2->UnlockRect();
    IDirect3DSurface9* depth = nullptr;
    device->GetDepthStencilSurface(&depth);
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(depth, nullptr, nullptr, s1, nullptr, nullptr, D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    depth->Release();
    const RECT outside{0, 0, 5, 5};
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(s2, nullptr, nullptr, s1, nullptr, &outside, D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(s2, nullptr, nullptr, s1, nullptr, nullptr, 9, 0), D3DERR_INVALIDCALL);
    dxt->Release();
    argb->Release();
    lum->Release();
}

TEST_F(D3D9DeviceTest, LoadWithoutFilterCopiesTheOverlapAndBlanksTheRest)
{
    IDirect3DTexture9* small = nullptr;
    IDirect3DTexture9* big = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &small, nullptr), S_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &big, nullptr), S_OK);
    const RECT all{0, 0, 2, 2};
    small->LevelSurface(0, 0)->Store().Fill(all, D3D9Texel_FromColor(0xFF112233u), 0, 0, true, false, false);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(big->LevelSurface(0, 0), nullptr, nullptr, small->LevelSurface(0, 0), nullptr,
                                         nullptr, D3DX_FILTER_NONE, 0),
              S_OK);
    EXPECT_EQ(Texel32(big->LevelSurface(0, 0), 1, 1), 0xFF112233u);
    EXPECT_EQ(Texel32(big->LevelSurface(0, 0), 3, 3), 0xFF000000u); // X8R8G8B8 keeps its unused byte set
    small->Release();
    big->Release();
}

TEST_F(D3D9DeviceTest, LoadFromMemoryCopiesSameFormatsAndConvertsOthers)
{
    // Two DXT5 levels, 8 x 8 and 4 x 4, whose blocks are numbered byte patterns.
    IDirect3DTexture9* dxt = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 2, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &dxt, nullptr), S_OK);
    std::vector<std::uint8_t> blocks(4 * 16);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<std::uint8_t>(i * 3 + 1);
    const RECT whole{0, 0, 8, 8};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(dxt->LevelSurface(0, 0), nullptr, nullptr, blocks.data(), D3DFMT_DXT5, 32,
                                        nullptr, &whole, D3DX_FILTER_NONE, 0),
              S_OK);
    const D3D9PixelStore& top = dxt->LevelSurface(0, 0)->Store();
    for (std::uint32_t row = 0; row < 2; ++row)
        EXPECT_EQ(std::memcmp(top.Bits() + row * top.RowPitch(), blocks.data() + row * 32, 32), 0) << row;
    // The level nothing was loaded into still reads as zero.
    const D3D9PixelStore& second = dxt->LevelSurface(0, 1)->Store();
    EXPECT_TRUE(std::all_of(second.Bits(), second.Bits() + 16, [](std::uint8_t b) { return b == 0; }));

    // A block-aligned part: the second block row of the source into the top row of level 1.
    const RECT lowerLeft{0, 4, 4, 8};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(dxt->LevelSurface(0, 1), nullptr, nullptr, blocks.data(), D3DFMT_DXT5, 32,
                                        nullptr, &lowerLeft, D3DX_FILTER_NONE, 0),
              S_OK);
    EXPECT_EQ(std::memcmp(second.Bits(), blocks.data() + 32, 16), 0);

    // Into part of a plain surface, the rest staying zero; a different format is converted.
    IDirect3DTexture9* argb = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &argb, nullptr), S_OK);
    const std::uint32_t texels[4] = {0xFF102030u, 0x80405060u, 0x11223344u, 0xFFFFFFFFu};
    const RECT two{0, 0, 2, 2};
    const RECT target{2, 2, 4, 4};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(argb->LevelSurface(0, 0), nullptr, &target, texels, D3DFMT_A8R8G8B8, 8, nullptr,
                                        &two, D3DX_FILTER_NONE, 0),
              S_OK);
    EXPECT_EQ(Texel32(argb->LevelSurface(0, 0), 3, 2), 0x80405060u);
    EXPECT_EQ(Texel32(argb->LevelSurface(0, 0), 2, 3), 0x11223344u);
    EXPECT_EQ(Texel32(argb->LevelSurface(0, 0), 0, 0), 0u);
    const std::uint8_t luminance[4] = {0x00, 0x40, 0x80, 0xFF};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(argb->LevelSurface(0, 0), nullptr, &two, luminance, D3DFMT_L8, 2, nullptr, &two,
                                        D3DX_FILTER_NONE, 0),
              S_OK);
    EXPECT_EQ(Texel32(argb->LevelSurface(0, 0), 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Texel32(argb->LevelSurface(0, 0), 0, 1), 0xFF808080u);

    // Refused: no source rectangle, a pitch shorter than a row, blocks off the grid, an unknown filter.
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(argb->LevelSurface(0, 0), nullptr, nullptr, texels, D3DFMT_A8R8G8B8, 8, nullptr,
                                        nullptr, D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(argb->LevelSurface(0, 0), nullptr, &two, texels, D3DFMT_A8R8G8B8, 4, nullptr,
                                        &two, D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    const RECT offGrid{2, 0, 6, 4};
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(dxt->LevelSurface(0, 1), nullptr, nullptr, blocks.data(), D3DFMT_DXT5, 32,
                                        nullptr, &offGrid, D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(argb->LevelSurface(0, 0), nullptr, &two, texels, D3DFMT_A8R8G8B8, 8, nullptr,
                                        &two, 9, 0),
              D3DERR_INVALIDCALL);
    dxt->Release();
    argb->Release();
}

TEST_F(D3D9DeviceTest, LoadVolumeCopiesBoxes)
{
    IDirect3DVolumeTexture9* a = nullptr;
    IDirect3DVolumeTexture9* b = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &a, nullptr), S_OK);
    ASSERT_EQ(device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &b, nullptr), S_OK);
    a->LevelVolume(0)->Store().Address(1, 2, 3)[0] = 0x77;
    const D3DBOX box{1, 2, 2, 3, 3, 4};
    const D3DBOX to{0, 0, 1, 1, 0, 1};
    ASSERT_EQ(D3DXLoadVolumeFromVolume(b->LevelVolume(0), nullptr, &to, a->LevelVolume(0), nullptr, &box,
                                       D3DX_FILTER_NONE, 0),
              S_OK);
    EXPECT_EQ(b->LevelVolume(0)->Store().Bits()[0], 0x77);
    const D3DBOX outside{0, 0, 1, 1, 3, 5};
    EXPECT_EQ(D3DXLoadVolumeFromVolume(b->LevelVolume(0), nullptr, nullptr, a->LevelVolume(0), nullptr, &outside,
                                       D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    a->Release();
    b->Release();
}

TEST_F(D3D9DeviceTest, BadFilesAndArgumentsCreateNothing)
{
    const std::vector<std::uint8_t> header(128, 0);
    IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, header.data(), 128, 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &t),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(t, nullptr);
    const std::uint32_t colours[] = {0xFFFFFFFFu};
    const std::vector<std::uint8_t> file = SolidArgb(4, 1, colours);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<std::uint32_t>(file.size()), 0, 0, 0,
                                                  0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0x1234, D3DX_DEFAULT, 0, nullptr,
                                                  nullptr, &t),
              D3DERR_INVALIDCALL);
    D3D9Host_FailNext(D3D9Call_D3DXLoad, E_OUTOFMEMORY);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<std::uint32_t>(file.size()), 0, 0, 0,
                                                  0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  nullptr, nullptr, &t),
              E_OUTOFMEMORY);
    EXPECT_EQ(D3D9Host_LiveObjects(device), 2u); // only the swap chain
}

} // namespace
