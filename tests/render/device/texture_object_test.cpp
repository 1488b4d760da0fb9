// Texture objects: level counts, capability checks, uploads into padded pitches and through staging
// textures, readable depth formats, and unbinding at destruction.
#include "host/d3d9/d3dx9.h"
#include "render/render_test_support.h"

using namespace rendertest;

namespace
{

TEST(TextureLevelCount, FollowsTheLargestSide)
{
    struct Case
    {
        std::uint32_t requested, width, height, depth, expected;
    } cases[] = {
        {0, 1, 1, 0, 1},     {0, 256, 64, 0, 9}, {4, 256, 64, 0, 4}, {20, 256, 64, 0, 9},
        {1, 512, 512, 0, 1}, {0, 3, 5, 0, 3},    {0, 4, 4, 64, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texture_LevelCount(c.requested, c.width, c.height, c.depth), c.expected)
            << c.requested << " " << c.width << "x" << c.height << "x" << c.depth;
}

class TextureObjectTest : public DeviceTest
{
protected:
    // Starts again on an adapter changed by `edit`.
    template <typename Edit>
    void UseAdapter(Edit edit)
    {
        TextureTable_DestroyAll();
        Device_Release();
        D3D9HostAdapter a = D3D9Host_DefaultAdapter();
        edit(a);
        D3D9Host_SetAdapters({a});
        ASSERT_EQ(Device_Create(&params_), S_OK);
        device = Device_Get();
    }
};

TEST_F(TextureObjectTest, TwoDimensionalCreationRecordsWhatWasAsked)
{
    TextureObject tex{};
    std::vector<std::uint32_t> pixels(256 * 64 * 2, 0x11223344u);
    ASSERT_EQ(Texture_Create2D(&tex, pixels.data(), 256, 64, 0, 0x200015, kTextureUsagePoolManaged), S_OK);
    EXPECT_EQ(tex.levelCount, 9u);
    EXPECT_EQ(tex.width, 256u);
    EXPECT_EQ(tex.format, 0x200015u);
    EXPECT_EQ(tex.texture->GetLevelCount(), 9u);
    EXPECT_EQ(tex.trackingNode->kind, static_cast<std::uint32_t>(kDeviceObjectTexture2D));
    EXPECT_EQ(tex.sampler.magFilter, 2);
    EXPECT_EQ(tex.sampler.minMipFilter, 0x21);
    EXPECT_EQ(tex.sampler.addressW, 3);
    EXPECT_EQ(Texture_Create2D(&tex, nullptr, 4, 4, 1, 0x200015, 0), CO_E_ALREADYINITIALIZED);
    Texture_Destroy(&tex);
    EXPECT_EQ(tex.texture, nullptr);
    Texture_Destroy(&tex); // harmless
}

TEST_F(TextureObjectTest, CapabilityChecksRefuseWhatTheDeviceCannotHold)
{
    TextureObject tex{};
    EXPECT_EQ(Texture_Create2D(&tex, nullptr, 64, 64, 1, 0x200015, kTextureUsageRefused), E_INVALIDARG);
    EXPECT_EQ(Texture_CreateCube(&tex, 64, 32, 1, 0x200015, 0), E_INVALIDARG);
    EXPECT_EQ(Texture_CreateCube(&tex, 48, 48, 1, 0x200015, 0), E_INVALIDARG);
    EXPECT_EQ(Texture_CreateVolume(&tex, 16, 16, 16, 1, 0x1400035, 0), E_INVALIDARG);
    EXPECT_EQ(Texture_CreateVolume(&tex, 16, 16, 16, 1, 0x200015, kTextureUsageAutoGenMips), E_INVALIDARG);
    EXPECT_EQ(Texture_CreateVolume(&tex, 16, 16, 4096, 1, 0x200015, 0), E_INVALIDARG);
    EXPECT_EQ(Texture_Create2D(&tex, nullptr, 16384, 16, 1, 0x200015, 0), E_INVALIDARG);
    EXPECT_EQ(tex.texture, nullptr);

    UseAdapter([](D3D9HostAdapter& a) { a.caps.TextureCaps |= D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY; });
    EXPECT_EQ(Texture_Create2D(&tex, nullptr, 48, 48, 1, 0x200015, 0), E_INVALIDARG);
    EXPECT_EQ(Texture_Create2D(&tex, nullptr, 64, 32, 1, 0x200015, 0), E_INVALIDARG);
    // Square-only holds for render targets too.
    EXPECT_EQ(Texture_Create2D(&tex, nullptr, 64, 32, 1, 0x200015, kTextureUsageRenderTarget), E_INVALIDARG);
    ASSERT_EQ(Texture_Create2D(&tex, nullptr, 64, 64, 1, 0x200015, kTextureUsageRenderTarget), S_OK);
    Texture_Destroy(&tex);

    UseAdapter([](D3D9HostAdapter& a)
               { a.caps.TextureCaps &= ~(D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP); });
    EXPECT_EQ(Texture_CreateCube(&tex, 64, 64, 1, 0x200015, 0), E_NOTIMPL);
    EXPECT_EQ(Texture_CreateVolume(&tex, 16, 16, 16, 1, 0x200015, 0), E_NOTIMPL);
}

TEST_F(TextureObjectTest, Dxt5UploadCopiesBlockRowsIntoAPaddedPitch)
{
    UseAdapter(
        [](D3D9HostAdapter& a)
        {
            a.pitchAlignment = 64;
            a.pitchPadding = 16;
        });
    // 8 x 8 DXT5: level 0 two block rows of 32 bytes, then 16 bytes, then 16 bytes (4 x 4 blocks).
    std::vector<std::uint8_t> data(64 + 16 + 16 + 16);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i + 1);
    TextureObject tex{};
    ASSERT_EQ(Texture_Create2D(&tex, data.data(), 8, 8, 0, 0x1400035, kTextureUsagePoolManaged), S_OK);
    ASSERT_EQ(tex.levelCount, 4u);
    EXPECT_EQ(Texture_UploadSize(&tex), data.size());
    auto* texture = static_cast<IDirect3DTexture9*>(tex.texture);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), S_OK);
    ASSERT_GT(lr.Pitch, 32);
    const auto* bits = static_cast<const std::uint8_t*>(lr.pBits);
    EXPECT_EQ(std::memcmp(bits, data.data(), 32), 0);
    EXPECT_EQ(std::memcmp(bits + lr.Pitch, data.data() + 32, 32), 0);
    texture->UnlockRect(0);
    ASSERT_EQ(texture->LockRect(1, &lr, nullptr, D3DLOCK_READONLY), S_OK);
    EXPECT_EQ(std::memcmp(lr.pBits, data.data() + 64, 16), 0);
    texture->UnlockRect(1);
    Texture_Destroy(&tex);
}

TEST_F(TextureObjectTest, AutomaticMipGenerationUploadsOnlyTheTopLevel)
{
    std::vector<std::uint32_t> data(64 * 64 + 32 * 32, 0xFF00FF00u);
    TextureObject tex{};
    D3D9Host_SetCallLog(device, true);
    ASSERT_EQ(
        Texture_Create2D(&tex, data.data(), 64, 64, 0, 0x200015, kTextureUsagePoolManaged | kTextureUsageAutoGenMips),
        S_OK);
    int locks = 0;
    for (const D3D9LoggedCall& c : D3D9Host_CallLog(device))
        locks += c.call == D3D9Call_LockRect;
    D3D9Host_SetCallLog(device, false);
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(Texture_UploadSize(&tex), 64u * 64u * 4u);
    Texture_Destroy(&tex);
}

TEST_F(TextureObjectTest, DefaultPoolTexturesAreFilledThroughAStagingTexture)
{
    std::vector<std::uint32_t> data(16 * 16, 0xFF336699u);
    const std::size_t liveBefore = D3D9Host_LiveObjects(device);
    const std::uint32_t createsBefore = Calls(D3D9Call_CreateTexture);
    TextureObject tex{};
    ASSERT_EQ(Texture_Create2D(&tex, data.data(), 16, 16, 1, 0x200015, 0), S_OK);
    EXPECT_EQ(Calls(D3D9Call_CreateTexture) - createsBefore, 2u);
    EXPECT_EQ(Calls(D3D9Call_UpdateTexture), 1u);
    EXPECT_EQ(D3D9Host_LiveObjects(device), liveBefore + 2); // the texture and its level; no staging
    // Read it back into system memory.
    IDirect3DTexture9* copy = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), S_OK);
    IDirect3DSurface9* from = Texture_GetLevelSurface(&tex, 0, nullptr, nullptr);
    IDirect3DSurface9* to = nullptr;
    copy->GetSurfaceLevel(0, &to);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, D3DX_FILTER_NONE, 0), S_OK);
    D3DLOCKED_RECT lr{};
    copy->LockRect(0, &lr, nullptr, D3DLOCK_READONLY);
    EXPECT_EQ(*static_cast<const std::uint32_t*>(lr.pBits), 0xFF336699u);
    copy->UnlockRect(0);
    to->Release();
    copy->Release();
    Texture_Destroy(&tex);
}

TEST_F(TextureObjectTest, ReadableDepthTexturesTryIntzThenDf24ThenDf16)
{
    struct Case
    {
        std::vector<D3DFORMAT> missing;
        D3DFORMAT expected;
    } cases[] = {
        {{}, D3DFMT_INTZ},
        {{D3DFMT_INTZ}, D3DFMT_DF24},
        {{D3DFMT_INTZ, D3DFMT_DF24}, D3DFMT_DF16},
    };
    for (const Case& c : cases)
    {
        UseAdapter(
            [&](D3D9HostAdapter& a)
            {
                for (D3DFORMAT f : c.missing)
                    a.SetFormatSupport(f, 0);
            });
        TextureObject tex{};
        ASSERT_EQ(Texture_Create2D(&tex, nullptr, 256, 256, 1, 0x220004B, 1), S_OK);
        EXPECT_EQ(tex.texture->Format(), c.expected);
        EXPECT_EQ(tex.format, 0x220004Bu); // the word keeps the format asked for
        Texture_Destroy(&tex);
    }
    UseAdapter(
        [](D3D9HostAdapter& a)
        {
            for (D3DFORMAT f : {D3DFMT_INTZ, D3DFMT_DF24, D3DFMT_DF16})
                a.SetFormatSupport(f, 0);
        });
    TextureObject tex{};
    EXPECT_LT(Texture_Create2D(&tex, nullptr, 256, 256, 1, 0x220004B, 1), 0);
    EXPECT_EQ(tex.texture, nullptr);
}

TEST_F(TextureObjectTest, DestroyingABoundTextureUnbindsItsStage)
{
    TextureObject tex{};
    ASSERT_EQ(Texture_Create2D(&tex, nullptr, 8, 8, 1, 0x200015, kTextureUsagePoolManaged), S_OK);
    ASSERT_EQ(device->SetTexture(3, tex.texture), S_OK);
    const std::size_t liveBefore = D3D9Host_LiveObjects(device);
    Texture_Destroy(&tex);
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(3, &bound);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(D3D9Host_LiveObjects(device), liveBefore - 2); // the texture and its level
}

TEST_F(TextureObjectTest, LockAndSurfacesOfLevels)
{
    TextureObject tex{};
    ASSERT_EQ(Texture_Create2D(&tex, nullptr, 32, 16, 0, 0x200015, kTextureUsagePoolManaged), S_OK);
    std::int32_t w = 0, h = 0, pitch = 0;
    void* bits = Texture_LockLevel0(&tex, 0, &w, &h, &pitch);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    EXPECT_GE(pitch, 128);
    Texture_UnlockLevel0(&tex);
    std::uint32_t lw = 0, lh = 0;
    EXPECT_NE(Texture_GetLevelSurface(&tex, 5, &lw, &lh), nullptr);
    EXPECT_EQ(lw, 1u);
    EXPECT_EQ(lh, 1u);
    EXPECT_EQ(Texture_GetLevelSurface(&tex, 6, &lw, &lh), nullptr);
    EXPECT_EQ(Texture_GetCubeFaceSurface(&tex, 0, nullptr, nullptr), nullptr);
    Texture_Destroy(&tex);

    ASSERT_EQ(Texture_CreateCube(&tex, 16, 16, 0, 0x200015, kTextureUsagePoolManaged), S_OK);
    EXPECT_NE(tex.usage & kTextureUsageCube, 0u);
    EXPECT_NE(Texture_GetCubeFaceSurface(&tex, 5, &lw, &lh), nullptr);
    EXPECT_EQ(Texture_LockLevel0(&tex, 0, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(Texture_Upload(&lw, &tex), E_INVALIDARG); // cube contents come from their loader
    Texture_DestroyCube(&tex);

    ASSERT_EQ(Texture_CreateVolume(&tex, 8, 8, 4, 0, 0x200015, kTextureUsagePoolManaged), S_OK);
    EXPECT_EQ(tex.depth, 4u);
    EXPECT_EQ(tex.levelCount, 4u);
    EXPECT_EQ(tex.trackingNode->kind, static_cast<std::uint32_t>(kDeviceObjectVolumeTexture));
    Texture_DestroyVolume(&tex);
}

TEST_F(TextureObjectTest, AFailedLockStopsTheUploadWithUnexpected)
{
    TextureObject tex{};
    std::vector<std::uint32_t> data(16, 0);
    D3D9Host_FailNext(D3D9Call_LockRect, D3DERR_INVALIDCALL);
    EXPECT_EQ(Texture_Create2D(&tex, data.data(), 4, 4, 1, 0x200015, kTextureUsagePoolManaged), E_UNEXPECTED);
    EXPECT_EQ(tex.texture, nullptr);
}

} // namespace
