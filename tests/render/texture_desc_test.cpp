// DDS descriptions, the platform header, and texture creation from descriptions, DDS data and files,
// with the special encodings and the replacement of textures whose sides are not powers of two.
#include "core/name_key.h"
#include "host/d3d9/d3dx9.h"
#include "render/render_test_support.h"
#include "render/texture_desc.h"
#include "render/texture_format.h"
#include "support/files.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace rendertest;

namespace texture_desc_test_cpp
{

TEST(TextureDescRead, RefusesMalformedFiles)
{
    DdsSpec good;
    good.width = 8;
    good.height = 8;
    std::vector<std::uint8_t> file = MakeDds(good);
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"exactly 128 bytes", std::vector<std::uint8_t>(file.begin(), file.begin() + 128)});
    std::vector<std::uint8_t> magic = file;
    magic[0] = 'X';
    cases.push_back({"wrong magic", magic});
    std::vector<std::uint8_t> header = file;
    Put32(header, 4, 120);
    cases.push_back({"header size 120", header});
    cases.push_back({"levels past the end", std::vector<std::uint8_t>(file.begin(), file.end() - 1)});
    DdsSpec mips = good;
    mips.mips = 4;
    std::vector<std::uint8_t> shortChain = MakeDds(mips);
    shortChain.resize(shortChain.size() - 4);
    cases.push_back({"last level cut", shortChain});
    DdsSpec volume;
    volume.width = 8;
    volume.height = 8;
    volume.depth = 4;
    volume.fourCC = D3DFMT_DXT5;
    volume.caps2 = 0x200000;
    cases.push_back({"block-compressed volume", MakeDds(volume)});
    DdsSpec tooMany = good;
    tooMany.mips = 40;
    cases.push_back({"more levels than a description holds", MakeDds(tooMany)});
    for (const Case& c : cases)
        EXPECT_EQ(TextureDesc_FromBytes(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())), nullptr) << c.what;
    EXPECT_EQ(TextureDesc_FromBytes(nullptr, 0), nullptr);
}

TEST(TextureDescRead, LevelPointersWalkEveryFaceAndLevel)
{
    DdsSpec cube;
    cube.width = 16;
    cube.height = 16;
    cube.mips = 3;
    cube.caps2 = 0x200 | 0xFC00;
    std::vector<std::uint8_t> file = MakeDds(cube);
    TextureDesc* desc = TextureDesc_FromBytes(file.data(), static_cast<std::uint32_t>(file.size()));
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->kind, kTextureDescCube);
    EXPECT_EQ(desc->faceCount, 6u);
    EXPECT_EQ(desc->code, 0x200015u);
    const std::size_t face = 16 * 16 * 4 + 8 * 8 * 4 + 4 * 4 * 4;
    EXPECT_EQ(desc->levels[0][0], file.data() + 128);
    EXPECT_EQ(desc->levels[0][1], file.data() + 128 + 16 * 16 * 4);
    EXPECT_EQ(desc->levels[5][2], file.data() + 128 + 5 * face + 16 * 16 * 4 + 8 * 8 * 4);
    TextureDesc_Release(desc);

    DdsSpec dxt;
    dxt.width = 8;
    dxt.height = 8;
    dxt.mips = 4; // 8, 4, 2 and 1 texels: the last two still take a whole block
    dxt.fourCC = D3DFMT_DXT1;
    file = MakeDds(dxt);
    ASSERT_EQ(file.size(), 128u + 32 + 8 + 8 + 8);
    desc = TextureDesc_FromBytes(file.data(), static_cast<std::uint32_t>(file.size()));
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->levels[0][3], file.data() + 128 + 32 + 8 + 8);
    TextureDesc_Release(desc);

    DdsSpec volume;
    volume.width = 4;
    volume.height = 4;
    volume.depth = 4;
    volume.mips = 2;
    volume.caps2 = 0x200000;
    file = MakeDds(volume);
    desc = TextureDesc_FromBytes(file.data(), static_cast<std::uint32_t>(file.size()));
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->kind, kTextureDescVolume);
    EXPECT_EQ(desc->depth, 4u);
    EXPECT_EQ(desc->levels[0][1], file.data() + 128 + 4 * 4 * 4 * 4);
    TextureDesc_Release(desc);
}

TEST(TextureDescRead, AFormatWithoutCodeComesBackUnparsed)
{
    DdsSpec spec;
    spec.bitCount = 16;
    spec.masks[0] = 0xF00;
    spec.masks[1] = 0xF0;
    spec.masks[2] = 0xF;
    spec.masks[3] = 0; // X4R4G4B4 has no code
    std::vector<std::uint8_t> file = MakeDds(spec);
    TextureDesc* desc = TextureDesc_FromBytes(file.data(), static_cast<std::uint32_t>(file.size()));
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->kind, kTextureDescUnparsed);
    TextureDesc_Release(desc);
}

TEST(TextureDescRead, FileDescriptionsHoldOneReferenceOfTheirFile)
{
    DdsSpec spec;
    std::vector<std::uint8_t> bytes = MakeDds(spec);
    FileImage* file = FileImage_Alloc(bytes.size());
    ASSERT_NE(file, nullptr);
    std::memcpy(file->data, bytes.data(), bytes.size());
    TextureDesc* desc = TextureDesc_FromDds(file);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(file->refCount, 2);
    TextureDesc_Release(desc);
    EXPECT_EQ(file->refCount, 1);
    FileImage_Release(file);
}

TEST(TextureDescRead, PlatformHeaderSelectsFilterAndAddressing)
{
    struct Case
    {
        bool present;
        std::uint8_t filter;
        int preset;
    } presets[] = {
        {false, 0x09, 1}, {true, 0x09, 5}, {true, 0x0A, 3}, {true, 0x10, 2},
        {true, 0x01, 0},  {true, 0x00, 1}, {true, 0x1B, 1},
    };
    for (const Case& c : presets)
    {
        DdsPlatformInfo info{c.present, c.filter, 0, 0};
        EXPECT_EQ(DdsPlatform_FilterPreset(info), c.preset) << int(c.filter);
    }
    std::int32_t u = -1, v = -1, w = -1;
    DdsPlatform_Addressing({true, 0, 0x11, 0}, false, &u, &v, &w); // U and W clamp
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(w, 0);
    DdsPlatform_Addressing({false, 0, 0x11, 0}, false, &u, &v, &w);
    EXPECT_EQ(u, 1);
    EXPECT_EQ(w, 1);
    DdsPlatform_Addressing({true, 0, 0, 0}, true, &u, &v, &w); // a cube always clamps
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(w, 0);
}

class TextureCreateTest : public DeviceTest
{
protected:
    std::int32_t FromDds(const char* name, std::vector<std::uint8_t>& file, std::uint32_t group = 0)
    {
        return TextureSlot_CreateFromDdsPatched(name, file.data(), static_cast<std::uint32_t>(file.size()), group);
    }
    // Texel (x, y) of level 0 of a slot's texture, read into an A8R8G8B8 system copy.
    std::uint32_t Texel(std::int32_t slot, std::uint32_t x, std::uint32_t y)
    {
        const TextureObject* tex = TextureSlot_Object(slot);
        IDirect3DSurface9* from = Texture_GetLevelSurface(tex, 0, nullptr, nullptr);
        IDirect3DTexture9* copy = nullptr;
        device->CreateTexture(tex->width, tex->height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        IDirect3DSurface9* to = nullptr;
        copy->GetSurfaceLevel(0, &to);
        D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, D3DX_FILTER_NONE, 0);
        D3DLOCKED_RECT lr{};
        copy->LockRect(0, &lr, nullptr, D3DLOCK_READONLY);
        std::uint32_t texel = 0;
        std::memcpy(&texel, static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
        copy->UnlockRect(0);
        to->Release();
        copy->Release();
        return texel;
    }
};

TEST_F(TextureCreateTest, MipLimitDecidesTheLevelsOfADxt5File)
{
    DdsSpec spec;
    spec.width = 512;
    spec.height = 512;
    spec.mips = 10;
    spec.fourCC = D3DFMT_DXT5;
    std::vector<std::uint8_t> plain = MakeDds(spec);
    spec.mipLimit = 0x21;
    std::vector<std::uint8_t> limited = MakeDds(spec);
    const std::int32_t a = FromDds("plain", plain);
    const std::int32_t b = FromDds("limited", limited);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(TextureSlot_Object(a)->levelCount, 4u);
    EXPECT_EQ(TextureSlot_Object(b)->levelCount, 9u);
    const TextureRecord* record = TextureSlot_Record(a);
    EXPECT_EQ(record->format, 0x1400035u);
    EXPECT_EQ(record->byteSize, 262144u);
    EXPECT_EQ(record->kind, kTextureKind2D);
    // Preset 1 with more than one level becomes trilinear; wrap everywhere without a platform header.
    EXPECT_EQ(record->texture.sampler.minMipFilter, D3DTEXF_LINEAR | (D3DTEXF_LINEAR << 4));
    EXPECT_EQ(record->texture.sampler.addressU, D3DTADDRESS_WRAP);
    // The source data is marked as used.
    EXPECT_EQ(std::memcmp(plain.data(), "DDSX", 4), 0);
}

TEST_F(TextureCreateTest, SidesThatAreNotPowersOfTwoGiveTheOneTexelBlueTexture)
{
    DdsSpec spec;
    spec.width = 300;
    spec.height = 200;
    std::vector<std::uint8_t> argb = MakeDds(spec, 0x55);
    const std::int32_t slot = FromDds("odd_argb", argb);
    ASSERT_GE(slot, 0);
    const TextureRecord* record = TextureSlot_Record(slot);
    EXPECT_EQ(record->width, 300);
    EXPECT_EQ(record->height, 200);
    EXPECT_EQ(record->texture.width, 1u);
    EXPECT_EQ(record->texture.height, 1u);
    EXPECT_EQ(Texel(slot, 0, 0), 0xFF0000FFu); // A 0xFF, R 0, G 0, B 0xFF: opaque blue

    DdsSpec floats = spec;
    floats.fourCC = D3DFMT_R32F;
    std::vector<std::uint8_t> r32f = MakeDds(floats, 0);
    const std::int32_t kept = FromDds("odd_r32f", r32f);
    ASSERT_GE(kept, 0);
    EXPECT_EQ(TextureSlot_Object(kept)->width, 300u);
}

TEST_F(TextureCreateTest, SwizzledNormalMapsBecomeArgbWithBlueAndAlphaFull)
{
    DdsSpec spec;
    spec.width = 4;
    spec.height = 4;
    spec.fourCC = D3DFMT_DXT5;
    spec.bitCount = D3DMakeFourCC('x', 'G', 'x', 'R');
    std::vector<std::uint8_t> file = MakeDds(spec, 0);
    // One block: alpha 200 everywhere, colour end points both pure green (6-bit 63).
    std::uint8_t* block = file.data() + 128;
    block[0] = 200;
    block[1] = 200;
    block[8] = 0xE0;
    block[9] = 0x07;
    block[10] = 0xE0;
    block[11] = 0x07;
    const std::int32_t slot = FromDds("normal_map", file);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(TextureSlot_Object(slot)->texture->Format(), D3DFMT_A8R8G8B8);
    EXPECT_EQ(TextureSlot_Record(slot)->format, 0x1400035u);
    const std::uint32_t texel = Texel(slot, 1, 2);
    EXPECT_EQ(texel >> 24, 255u);          // alpha
    EXPECT_EQ((texel >> 16) & 0xFF, 200u); // red from the old alpha
    EXPECT_EQ((texel >> 8) & 0xFF, 255u);  // green kept
    EXPECT_EQ(texel & 0xFF, 255u);         // blue
}

TEST_F(TextureCreateTest, LuminanceEncodingsKeepTheirStoredCode)
{
    DdsSpec dxt1;
    dxt1.width = 4;
    dxt1.height = 4;
    dxt1.fourCC = D3DFMT_DXT1;
    dxt1.bitCount = D3DMakeFourCC('x', 'L', 'x', 'x');
    std::vector<std::uint8_t> file = MakeDds(dxt1, 0);
    const std::int32_t lum = FromDds("lum", file);
    ASSERT_GE(lum, 0);
    EXPECT_EQ(TextureSlot_Object(lum)->texture->Format(), D3DFMT_L8);
    EXPECT_EQ(TextureSlot_Record(lum)->format, 0x1300031u);

    DdsSpec l8;
    l8.width = 4;
    l8.height = 4;
    l8.bitCount = 8;
    l8.masks[0] = 0xFF;
    l8.masks[1] = 0xFF00;
    l8.masks[2] = 0xFF0000;
    l8.masks[3] = 0xFF000000u;
    std::vector<std::uint8_t> l8file = MakeDds(l8, 0x80);
    const std::int32_t la = FromDds("luminance_alpha", l8file);
    ASSERT_GE(la, 0);
    EXPECT_EQ(TextureSlot_Object(la)->texture->Format(), D3DFMT_A8L8);
    EXPECT_EQ(TextureSlot_Record(la)->format, 0x32u);
    EXPECT_EQ(Texel(la, 2, 2) >> 24, 0x80u); // alpha = luminance
}

TEST_F(TextureCreateTest, CubeMapsClampAndVolumesKeepTheirDepth)
{
    DdsSpec cube;
    cube.width = 8;
    cube.height = 8;
    cube.caps2 = 0x200 | 0xFC00;
    cube.platform = true;
    cube.addressByte = 0;
    std::vector<std::uint8_t> file = MakeDds(cube);
    const std::int32_t slot = FromDds("sky", file);
    ASSERT_GE(slot, 0);
    const TextureRecord* record = TextureSlot_Record(slot);
    EXPECT_EQ(record->kind, kTextureKindCube);
    EXPECT_EQ(record->texture.sampler.addressU, D3DTADDRESS_CLAMP);
    EXPECT_EQ(record->texture.sampler.addressV, D3DTADDRESS_CLAMP);

    DdsSpec volume;
    volume.width = 4;
    volume.height = 4;
    volume.depth = 8;
    volume.caps2 = 0x200000;
    file = MakeDds(volume);
    TextureDesc* desc = TextureDesc_FromBytes(file.data(), static_cast<std::uint32_t>(file.size()));
    ASSERT_NE(desc, nullptr);
    const std::int32_t vol = TextureSlot_CreateFromDescByName("fog_volume", desc, 0);
    ASSERT_GE(vol, 0);
    EXPECT_EQ(TextureSlot_Record(vol)->kind, kTextureKindVolume);
    EXPECT_EQ(TextureSlot_Record(vol)->depth, 8);
    EXPECT_EQ(TextureSlot_Object(vol)->depth, 8u);
    TextureDesc_Release(desc);
}

TEST_F(TextureCreateTest, DescriptionsFillTheDeviceTextureWithTheFileLevels)
{
    DdsSpec spec;
    spec.width = 8;
    spec.height = 8;
    spec.mips = 2;
    spec.platform = true;
    spec.filterByte = 0x01; // point
    spec.addressByte = 0x05;
    std::vector<std::uint8_t> file = MakeDds(spec, 0x3C);
    TextureDesc* desc = TextureDesc_FromBytes(file.data(), static_cast<std::uint32_t>(file.size()));
    ASSERT_NE(desc, nullptr);
    const std::int32_t slot = TextureSlot_CreateFromDescByName("gauge", desc, 2);
    ASSERT_GE(slot, 0);
    EXPECT_NE(Texel(slot, 7, 7), 0x3C3C3C3Cu) << "the record gets its texture object only";
    ASSERT_EQ(Texture_CreateFromDesc(desc, TextureSlot_Record(slot)), S_OK);
    EXPECT_EQ(Texel(slot, 7, 7), 0x3C3C3C3Cu);
    const SamplerDesc& s = TextureSlot_Record(slot)->texture.sampler;
    EXPECT_EQ(s.magFilter, D3DTEXF_POINT);
    EXPECT_EQ(s.addressU, D3DTADDRESS_CLAMP);
    EXPECT_EQ(s.addressV, D3DTADDRESS_CLAMP);
    EXPECT_EQ(s.addressW, D3DTADDRESS_WRAP);
    NameKey key;
    NameKey_FromString("gauge", &key);
    EXPECT_EQ(Texture_FindByName(key, 2), slot);
    EXPECT_EQ(Texture_FindByName(key, 0), -1);
    TextureDesc_Release(desc);
}

// Every byte of every face and level of a slot's texture, read through locks.
std::vector<std::uint8_t> TextureBytes(std::int32_t slot)
{
    const TextureObject* object = TextureSlot_Object(slot);
    const bool cube = (object->usage & kTextureUsageCube) != 0;
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t face = 0; face < (cube ? 6u : 1u); ++face)
        for (std::uint32_t level = 0; level < object->levelCount; ++level)
        {
            D3DSURFACE_DESC sd{};
            D3DLOCKED_RECT lr{};
            const auto faceId = static_cast<D3DCUBEMAP_FACES>(face);
            IDirect3DBaseTexture9* texture = object->texture;
            EXPECT_EQ(cube ? static_cast<IDirect3DCubeTexture9*>(texture)->GetLevelDesc(level, &sd)
                           : static_cast<IDirect3DTexture9*>(texture)->GetLevelDesc(level, &sd),
                      S_OK);
            EXPECT_EQ(cube ? static_cast<IDirect3DCubeTexture9*>(texture)->LockRect(faceId, level, &lr, nullptr,
                                                                                    D3DLOCK_READONLY)
                           : static_cast<IDirect3DTexture9*>(texture)->LockRect(level, &lr, nullptr, D3DLOCK_READONLY),
                      S_OK);
            const std::uint32_t rowBytes = Texture_RowBytes(object->format, sd.Width);
            for (std::uint32_t row = 0; row < Texture_RowCount(object->format, sd.Height); ++row)
            {
                const auto* p = static_cast<const std::uint8_t*>(lr.pBits) + std::size_t{row} * lr.Pitch;
                bytes.insert(bytes.end(), p, p + rowBytes);
            }
            cube ? static_cast<IDirect3DCubeTexture9*>(texture)->UnlockRect(faceId, level)
                 : static_cast<IDirect3DTexture9*>(texture)->UnlockRect(level);
        }
    return bytes;
}

TEST_F(TextureCreateTest, DescriptionFillsMatchTheSystemCopyLoadByteForByte)
{
    // A description's levels go straight into the device texture; a texture made from the same DDS
    // data goes through a system-memory copy. Both must hold the same bytes.
    struct Case
    {
        const char* name;
        DdsSpec spec;
    };
    std::vector<Case> cases = {
        {"dxt5_chain_to_1x1", DdsSpecOf(16, 8, 5, D3DFMT_DXT5)},
        {"dxt1", DdsSpecOf(8, 8, 3, D3DFMT_DXT1)},
        {"argb", DdsSpecOf(8, 4, 4, 0)},
        {"r32f", DdsSpecOf(4, 4, 3, D3DFMT_R32F)},
        {"a32b32g32r32f", DdsSpecOf(4, 2, 2, D3DFMT_A32B32G32R32F)},
        // Levels of 64 KB and more are filled with streaming stores.
        {"dxt5_streamed", DdsSpecOf(256, 256, 9, D3DFMT_DXT5)},
        {"argb_streamed", DdsSpecOf(256, 128, 3, 0)},
    };
    Case limited{"dxt5_mip_limited", DdsSpecOf(64, 64, 7, D3DFMT_DXT5)};
    limited.spec.mipLimit = 0x21;
    cases.push_back(limited);
    Case luminance{"l8", DdsSpecOf(8, 8, 2, 0, 8)};
    luminance.spec.masks[0] = 0xFF;
    luminance.spec.masks[1] = luminance.spec.masks[2] = luminance.spec.masks[3] = 0;
    cases.push_back(luminance);
    Case cube{"cube", DdsSpecOf(8, 8, 2, 0)};
    cube.spec.caps2 = 0x200 | 0xFC00;
    cases.push_back(cube);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> file = MakeDds(c.spec);
        std::vector<std::uint8_t> copy = file;
        TextureDesc* desc = TextureDesc_FromBytes(file.data(), static_cast<std::uint32_t>(file.size()));
        ASSERT_NE(desc, nullptr);
        ASSERT_NE(desc->kind, kTextureDescUnparsed);
        const std::int32_t direct = TextureSlot_CreateFromDescByName((std::string(c.name) + "_desc").c_str(), desc, 0);
        ASSERT_GE(direct, 0);
        const std::uint32_t made = Calls(D3D9Call_CreateTexture) + Calls(D3D9Call_CreateCubeTexture);
        ASSERT_EQ(Texture_CreateFromDesc(desc, TextureSlot_Record(direct)), S_OK);
        EXPECT_EQ(Calls(D3D9Call_CreateTexture) + Calls(D3D9Call_CreateCubeTexture), made)
            << "filled without a system-memory copy";
        TextureDesc_Release(desc);
        const std::int32_t loaded = FromDds((std::string(c.name) + "_data").c_str(), copy);
        ASSERT_GE(loaded, 0);
        EXPECT_EQ(TextureSlot_Object(direct)->levelCount, TextureSlot_Object(loaded)->levelCount);
        const std::vector<std::uint8_t> a = TextureBytes(direct);
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == TextureBytes(loaded));
    }
}

TEST_F(TextureCreateTest, FilesReadStraightIntoLockedLevelsHoldWhatTheDescriptionFillWrites)
{
    // A texture registered from the header alone, its levels locked and the file's bytes after the
    // header poured into the pieces in order (as one scattered read does), against the fill from the
    // whole file. Rows narrower than the adapter's 128-byte pitch take a piece each.
    struct Case
    {
        const char* name;
        DdsSpec spec;
    };
    std::vector<Case> cases = {
        {"dxt5_chain_to_1x1", DdsSpecOf(16, 8, 5, D3DFMT_DXT5)},
        {"dxt1", DdsSpecOf(8, 8, 3, D3DFMT_DXT1)},
        {"argb_padded_rows", DdsSpecOf(8, 4, 4, 0)},
        {"r32f", DdsSpecOf(4, 4, 3, D3DFMT_R32F)},
        {"dxt5_large", DdsSpecOf(256, 256, 9, D3DFMT_DXT5)},
        {"argb_wide", DdsSpecOf(256, 128, 3, 0)},
    };
    Case limited{"dxt5_mip_limited", DdsSpecOf(64, 64, 7, D3DFMT_DXT5)};
    limited.spec.mipLimit = 0x21;
    cases.push_back(limited);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> file = MakeDds(c.spec);
        const auto size = static_cast<std::uint32_t>(file.size());
        TextureDesc* header = TextureDesc_FromHeader(file.data(), size);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->levels[0][0], nullptr) << "no level was read";
        const std::int32_t read = TextureSlot_CreateFromDescByName((std::string(c.name) + "_read").c_str(), header, 0);
        ASSERT_GE(read, 0);
        EXPECT_EQ(Texture_CreateFromDesc(header, TextureSlot_Record(read)), E_INVALIDARG)
            << "a description without its levels fills nothing";
        TextureFileTarget target{};
        TextureObject* object = &TextureSlot_Record(read)->texture;
        ASSERT_EQ(Texture_LockForFile(header, object, &target), S_OK);
        EXPECT_EQ(target.lockedLevels, object->levelCount);
        std::size_t at = 128;
        for (std::uint32_t i = 0; i < target.pieceCount; ++i)
        {
            ASSERT_LE(at + target.pieces[i].bytes, file.size());
            std::memcpy(target.pieces[i].to, file.data() + at, target.pieces[i].bytes);
            at += target.pieces[i].bytes;
        }
        EXPECT_EQ(at - 128, target.bytes);
        Texture_UnlockForFile(object, &target);
        EXPECT_EQ(target.lockedLevels, 0u);
        TextureDesc_Release(header);

        TextureDesc* whole = TextureDesc_FromBytes(file.data(), size);
        ASSERT_NE(whole, nullptr);
        const std::int32_t filled = TextureSlot_CreateFromDescByName((std::string(c.name) + "_fill").c_str(), whole, 0);
        ASSERT_GE(filled, 0);
        ASSERT_EQ(Texture_CreateFromDesc(whole, TextureSlot_Record(filled)), S_OK);
        TextureDesc_Release(whole);
        const std::vector<std::uint8_t> a = TextureBytes(read);
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == TextureBytes(filled));
    }
}

TEST_F(TextureCreateTest, FilesThatATextureDoesNotHoldAsTheyAreLockNothing)
{
    DdsSpec swizzled;
    swizzled.width = swizzled.height = 8;
    swizzled.fourCC = D3DFMT_DXT5;
    swizzled.bitCount = D3DMakeFourCC('x', 'G', 'x', 'R');
    DdsSpec odd;
    odd.width = 12;
    odd.height = 8;
    DdsSpec cube;
    cube.width = cube.height = 8;
    cube.caps2 = 0x200 | 0xFC00;
    DdsSpec other;
    other.width = other.height = 16;
    const DdsSpec specs[] = {swizzled, odd, cube, other};
    for (const DdsSpec& s : specs)
    {
        SCOPED_TRACE(s.width);
        const std::vector<std::uint8_t> file = MakeDds(s);
        TextureDesc* header = TextureDesc_FromHeader(file.data(), static_cast<std::uint32_t>(file.size()));
        ASSERT_NE(header, nullptr);
        // The last one is locked into a texture of another size, as a texture found by its name may be.
        std::vector<std::uint8_t> eight = MakeDds(DdsSpec{.width = 8, .height = 8});
        TextureDesc* made =
            &s == &specs[3] ? TextureDesc_FromBytes(eight.data(), static_cast<std::uint32_t>(eight.size())) : header;
        const std::int32_t slot = TextureSlot_CreateFromDescByName(
            ("refused_" + std::to_string(s.width) + "_" + std::to_string(s.caps2)).c_str(), made, 0);
        ASSERT_GE(slot, 0);
        TextureObject* object = &TextureSlot_Record(slot)->texture;
        TextureFileTarget target{};
        EXPECT_EQ(Texture_LockForFile(header, object, &target), S_FALSE);
        EXPECT_EQ(target.lockedLevels, 0u);
        EXPECT_EQ(target.pieceCount, 0u);
        if ((object->usage & kTextureUsageCube) == 0)
        {
            D3DLOCKED_RECT lr{};
            EXPECT_EQ(static_cast<IDirect3DTexture9*>(object->texture)->LockRect(0, &lr, nullptr, 0), S_OK)
                << "nothing was left locked";
            static_cast<IDirect3DTexture9*>(object->texture)->UnlockRect(0);
        }
        if (made != header)
            TextureDesc_Release(made);
        TextureDesc_Release(header);
    }
    // A format only the whole-file path loads has no description from its header.
    DdsSpec unknown;
    unknown.bitCount = 16;
    unknown.masks[0] = 0x7C00;
    unknown.masks[1] = 0x3E0;
    unknown.masks[2] = 0x1F;
    unknown.masks[3] = 0;
    std::vector<std::uint8_t> file = MakeDds(unknown);
    TextureDesc* whole = TextureDesc_FromBytes(file.data(), static_cast<std::uint32_t>(file.size()));
    if (whole != nullptr && whole->kind == kTextureDescUnparsed)
    {
        EXPECT_EQ(TextureDesc_FromHeader(file.data(), static_cast<std::uint32_t>(file.size())), nullptr);
    }
    TextureDesc_Release(whole);
}

TEST_F(TextureCreateTest, TextureFilesAreReadWhole)
{
    // Content paths are relative to the installation folder: the working folder of the test.
    const std::filesystem::path path = "halvane_render_test_tex.dds";
    DdsSpec spec;
    spec.width = 16;
    spec.height = 16;
    std::vector<std::uint8_t> file = MakeDds(spec, 0x11);
    testfiles::WriteFile(path.string(), file);
    const std::int32_t slot = TextureSlot_CreateFromFileByName(path.c_str(), 0);
    std::filesystem::remove(path);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(TextureSlot_Width(slot), 16u);
    EXPECT_EQ(TextureSlot_CreateFromFileByName("missing/nothing_here.dds", 0), -1);
}

TEST_F(TextureCreateTest, MalformedDataCreatesNothing)
{
    std::vector<std::uint8_t> junk(300, 0xAB);
    const std::int32_t freeBefore = TextureTable_ReserveSlot();
    TextureTable_FreeSlot(freeBefore);
    EXPECT_EQ(FromDds("junk", junk), -1);
    const std::int32_t freeAfter = TextureTable_ReserveSlot();
    EXPECT_EQ(freeAfter, freeBefore); // the slot went back
    TextureTable_FreeSlot(freeAfter);
    DdsSpec spec;
    std::vector<std::uint8_t> file = MakeDds(spec);
    EXPECT_EQ(FromDds("bad_group", file, kTextureNameGroups), -1);
}

} // namespace texture_desc_test_cpp
