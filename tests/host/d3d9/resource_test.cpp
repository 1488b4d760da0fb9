// Resources: textures of every kind and pool, locks and pitches, surfaces, buffers, declarations,
// shaders, and the copies between them.
#include "d3d9_test_support.h"
#include "host/d3d9/pixel_store.h"

#include <cstring>
#include <vector>

namespace
{

using d3d9test::D3D9DeviceTest;

TEST_F(D3D9DeviceTest, TextureLevelCountsFollowTheRequest)
{
    const struct
    {
        std::uint32_t width, height, requested, usage, expected;
    } cases[] = {
        {1, 1, 0, 0, 1},
        {256, 64, 0, 0, 9},
        {256, 64, 3, 0, 3},
        {300, 200, 0, 0, 9},
        {256, 256, 0, D3DUSAGE_AUTOGENMIPMAP, 1},
    };
    for (const auto& c : cases)
    {
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(device->CreateTexture(c.width, c.height, c.requested, c.usage, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t,
                                        nullptr),
                  S_OK);
        EXPECT_EQ(t->GetLevelCount(), c.expected) << c.width << " x " << c.height;
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(t->GetLevelDesc(c.expected - 1, &desc), S_OK);
        EXPECT_EQ(desc.Width, std::max(c.width >> (c.expected - 1), 1u));
        EXPECT_EQ(t->GetLevelDesc(c.expected, &desc), D3DERR_INVALIDCALL);
        EXPECT_EQ(t->Release(), 0u);
    }
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(device->CreateTexture(256, 64, 10, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(D3D9DeviceTest, TextureCreationChecksPoolUsageFormatAndCaps)
{
    const struct
    {
        const char* what;
        std::uint32_t width, height, usage;
        D3DFORMAT format;
        D3DPOOL pool;
        HRESULT expected;
    } cases[] = {
        {"render target in the default pool", 64, 64, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, S_OK},
        {"managed render target", 64, 64, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"dynamic managed", 64, 64, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"depth texture INTZ", 64, 64, D3DUSAGE_DEPTHSTENCIL, D3DFMT_INTZ, D3DPOOL_DEFAULT, S_OK},
        {"depth format without depth usage", 64, 64, 0, D3DFMT_D24S8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {"block-compressed render target", 64, 64, D3DUSAGE_RENDERTARGET, D3DFMT_DXT5, D3DPOOL_DEFAULT,
         D3DERR_INVALIDCALL},
        {"larger than the adapter allows", 16384, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"zero width", 0, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"unknown format", 16, 16, 0, static_cast<D3DFORMAT>(999), D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {"scratch takes any known format", 16, 16, 0, D3DFMT_A8B8G8R8, D3DPOOL_SCRATCH, S_OK},
    };
    for (const auto& c : cases)
    {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device->CreateTexture(c.width, c.height, 1, c.usage, c.format, c.pool, &t, nullptr), c.expected)
            << c.what;
        if (t)
        {
            EXPECT_EQ(t->Release(), 0u);
        }
        else
        {
            EXPECT_EQ(t, nullptr);
        }
    }
}

TEST_F(D3D9DeviceTest, PowerOfTwoCapsRefuseOtherSizes)
{
    D3D9HostAdapter a = D3D9Host_DefaultAdapter();
    a.caps.TextureCaps |= D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_CUBEMAP_POW2;
    Recreate(a);
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(device->CreateTexture(300, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3DERR_INVALIDCALL);
    IDirect3DCubeTexture9* cube = nullptr;
    EXPECT_EQ(device->CreateCubeTexture(48, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), S_OK);
    t->Release();
}

TEST_F(D3D9DeviceTest, LockedRowsArePitchedWiderThanTheirBytes)
{
    // An 8 x 8 DXT5 level: two rows of two 16-byte blocks, each row at the adapter's 128-byte pitch.
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &t, nullptr), S_OK);
    ASSERT_EQ(t->GetLevelCount(), 4u);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), S_OK);
    EXPECT_EQ(lr.Pitch, 128);
    std::memset(lr.pBits, 0xAB, 32);
    std::memset(static_cast<std::uint8_t*>(lr.pBits) + lr.Pitch, 0xCD, 32);
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL); // already locked
    ASSERT_EQ(t->UnlockRect(0), S_OK);
    EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
    // A block-aligned part locks at its block; an unaligned one is refused.
    const RECT part{4, 4, 8, 8};
    ASSERT_EQ(t->LockRect(0, &lr, &part, D3DLOCK_READONLY), S_OK);
    EXPECT_EQ(static_cast<std::uint8_t*>(lr.pBits)[0], 0xCD);
    t->UnlockRect(0);
    const RECT unaligned{2, 0, 8, 8};
    EXPECT_EQ(t->LockRect(0, &lr, &unaligned, 0), D3DERR_INVALIDCALL);
    // Level 3 is 1 x 1 and still one whole block.
    ASSERT_EQ(t->LockRect(3, &lr, nullptr, 0), S_OK);
    EXPECT_EQ(lr.Pitch, 128);
    t->UnlockRect(3);
    EXPECT_EQ(t->Release(), 0u);

    // Extra padding makes even wide rows pitch wider.
    D3D9HostAdapter padded = D3D9Host_DefaultAdapter();
    padded.pitchPadding = 64;
    Recreate(padded);
    ASSERT_EQ(device->CreateTexture(256, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &t, nullptr), S_OK);
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), S_OK);
    EXPECT_EQ(lr.Pitch, 1024 + 64);
    t->UnlockRect(0);
    t->Release();
}

TEST_F(D3D9DeviceTest, ADiscardingLockOfAWholeLevelLeavesItsRowsToTheCaller)
{
    // A 16 x 32 DXT5 level: eight 64-byte rows at a 128-byte pitch, 1 KB, a size whose freed blocks
    // are kept. The first texture's memory is dirtied and freed; the next of its size gets its block.
    auto lockedBytes = [](IDirect3DTexture9* t, std::uint32_t flags, const RECT* rect)
    {
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(t->LockRect(0, &lr, rect, flags), S_OK);
        EXPECT_EQ(lr.Pitch, rect == nullptr ? 128 : lr.Pitch);
        return static_cast<std::uint8_t*>(lr.pBits);
    };
    auto create = [this]()
    {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device->CreateTexture(16, 32, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &t, nullptr), S_OK);
        return t;
    };
    auto dirtyAndFree = [&](std::uint8_t value)
    {
        IDirect3DTexture9* t = create();
        std::memset(lockedBytes(t, 0, nullptr), value, 1024);
        t->UnlockRect(0);
        t->Release();
    };
    dirtyAndFree(0xAB);
    IDirect3DTexture9* t = create();
    std::uint8_t* bits = lockedBytes(t, D3DLOCK_DISCARD, nullptr);
    for (int row = 0; row < 8; ++row)
    {
        EXPECT_EQ(bits[row * 128], 0xAB) << "the rows are the caller's to write: not zeroed first";
        EXPECT_EQ(bits[row * 128 + 64], 0) << "the bytes between rows are zeroed";
        std::memset(bits + row * 128, 0x10 + row, 64);
    }
    t->UnlockRect(0);
    bits = lockedBytes(t, D3DLOCK_READONLY, nullptr);
    EXPECT_EQ(bits[0], 0x10);
    EXPECT_EQ(bits[7 * 128 + 63], 0x17);
    EXPECT_EQ(bits[127], 0);
    t->UnlockRect(0);
    t->Release();

    // Discarding a part, or locking the whole without the flag, reads a new level as zero.
    const RECT part{4, 4, 8, 8};
    for (const RECT* rect : {&part, static_cast<const RECT*>(nullptr)})
    {
        dirtyAndFree(0xCD);
        t = create();
        lockedBytes(t, rect != nullptr ? D3DLOCK_DISCARD : 0u, rect);
        t->UnlockRect(0);
        bits = lockedBytes(t, D3DLOCK_READONLY, nullptr);
        EXPECT_EQ(bits[0], 0) << (rect != nullptr ? "a part" : "no flag");
        EXPECT_EQ(bits[3 * 128 + 16], 0);
        t->UnlockRect(0);
        t->Release();
    }
}

TEST_F(D3D9DeviceTest, LockRulesFollowPoolAndUsage)
{
    const struct
    {
        std::uint32_t usage;
        D3DFORMAT format;
        D3DPOOL pool;
        HRESULT expected;
    } cases[] = {
        {0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, S_OK},
        {0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, S_OK},
        {0, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, S_OK},
        {0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, S_OK},
        {D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases)
    {
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(device->CreateTexture(16, 16, 1, c.usage, c.format, c.pool, &t, nullptr), S_OK);
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), c.expected) << "usage " << c.usage << " pool " << c.pool;
        if (SUCCEEDED(c.expected))
            t->UnlockRect(0);
        t->Release();
    }
}

TEST_F(D3D9DeviceTest, LevelSurfacesLiveWithTheirTextureAndOnTheirOwnReferences)
{
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), S_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(1, &level), S_OK);
    // The engine drops the getter's reference at once and keeps the pointer: the texture keeps it.
    EXPECT_EQ(level->Release(), 0u);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(level->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Width, 8u);
    IDirect3DBaseTexture9* container = nullptr;
    ASSERT_EQ(level->GetContainer(&container), S_OK);
    EXPECT_EQ(container, t);
    EXPECT_EQ(container->Release(), 1u);

    // A level still referenced when its texture goes stays usable until its last reference.
    level->AddRef();
    EXPECT_EQ(t->Release(), 0u);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(level->LockRect(&lr, nullptr, 0), S_OK);
    level->UnlockRect();
    EXPECT_EQ(level->GetContainer(&container), D3DERR_INVALIDCALL);
    EXPECT_EQ(level->Release(), 0u);
}

TEST_F(D3D9DeviceTest, CubeAndVolumeTexturesHaveEveryFaceAndSlice)
{
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), S_OK);
    EXPECT_EQ(cube->GetLevelCount(), 6u);
    for (std::uint32_t face = 0; face < 6; ++face)
    {
        D3DLOCKED_RECT lr{};
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 5, &lr, nullptr, 0), S_OK);
        static_cast<std::uint8_t*>(lr.pBits)[0] = static_cast<std::uint8_t>(face + 1);
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 5);
    }
    IDirect3DSurface9* face3 = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 5, &face3), S_OK);
    EXPECT_EQ(face3->Store().Bits()[0], 4);
    face3->Release();
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(6), 0, &lr, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(cube->Release(), 0u);

    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(16, 8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), S_OK);
    EXPECT_EQ(volume->GetLevelCount(), 5u);
    D3DLOCKED_BOX box{};
    ASSERT_EQ(volume->LockBox(0, &box, nullptr, 0), S_OK);
    EXPECT_EQ(box.RowPitch, 128);
    EXPECT_EQ(box.SlicePitch, 128 * 8);
    volume->UnlockBox(0);
    D3DVOLUME_DESC vd{};
    ASSERT_EQ(volume->GetLevelDesc(2, &vd), S_OK);
    EXPECT_EQ(vd.Width, 4u);
    EXPECT_EQ(vd.Height, 2u);
    EXPECT_EQ(vd.Depth, 1u);
    EXPECT_EQ(volume->Release(), 0u);
    IDirect3DVolumeTexture9* bad = nullptr;
    EXPECT_EQ(device->CreateVolumeTexture(16, 16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &bad, nullptr),
              D3DERR_INVALIDCALL);
}

TEST_F(D3D9DeviceTest, UpdateTextureCopiesMatchingLevelsIntoTheDefaultPool)
{
    IDirect3DTexture9* staging = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr), S_OK);
    for (std::uint32_t level = 0; level < staging->GetLevelCount(); ++level)
    {
        D3DLOCKED_RECT lr{};
        ASSERT_EQ(staging->LockRect(level, &lr, nullptr, 0), S_OK);
        static_cast<std::uint8_t*>(lr.pBits)[0] = static_cast<std::uint8_t>(0x10 + level);
        staging->UnlockRect(level);
    }
    // An 8 x 8 destination takes the source's levels from 8 x 8 down.
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr), S_OK);
    ASSERT_EQ(device->UpdateTexture(staging, target), S_OK);
    for (std::uint32_t level = 0; level < target->GetLevelCount(); ++level)
        EXPECT_EQ(target->LevelSurface(0, level)->Store().Bits()[0], 0x11 + level);
    EXPECT_EQ(device->UpdateTexture(target, staging), D3DERR_INVALIDCALL); // wrong direction
    IDirect3DTexture9* other = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &other, nullptr), S_OK);
    EXPECT_EQ(device->UpdateTexture(staging, other), D3DERR_INVALIDCALL); // another format
    other->Release();
    target->Release();
    staging->Release();
}

TEST_F(D3D9DeviceTest, ClearWritesTheTargetInsideViewportAndScissor)
{
    IDirect3DSurface9* rt = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &rt, nullptr), S_OK);
    ASSERT_EQ(device->SetRenderTarget(0, rt), S_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0), S_OK);
    const RECT scissor{2, 2, 4, 4};
    device->SetScissorRect(&scissor);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x80FF0000u, 0.25f, 7),
              S_OK);
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), S_OK);
    ASSERT_EQ(device->GetRenderTargetData(rt, copy), S_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), S_OK);
    auto texel = [&](int x, int y)
    {
        std::uint32_t v;
        std::memcpy(&v, static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
        return v;
    };
    EXPECT_EQ(texel(0, 0), 0xFF102030u);
    EXPECT_EQ(texel(2, 2), 0x80FF0000u);
    EXPECT_EQ(texel(3, 3), 0x80FF0000u);
    EXPECT_EQ(texel(4, 4), 0xFF102030u);
    copy->UnlockRect();
    IDirect3DSurface9* depth = nullptr;
    device->GetDepthStencilSurface(&depth);
    const std::size_t at = 2 * 640 + 2;
    EXPECT_EQ(depth->Store().DepthValues()[at], 0.25f);
    EXPECT_EQ(depth->Store().StencilValues()[at], 7);
    EXPECT_EQ(depth->Store().StencilValues()[0], 0);
    depth->Release();

    EXPECT_EQ(device->SetDepthStencilSurface(nullptr), S_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Clear(0, nullptr, 8, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    copy->Release();
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    device->SetRenderTarget(0, back);
    back->Release();
    EXPECT_EQ(rt->Release(), 0u);
}

TEST_F(D3D9DeviceTest, StretchRectScalesConvertsAndRefusesWhatTheCardCannot)
{
    IDirect3DSurface9* source = nullptr;
    IDirect3DSurface9* dest = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &source, nullptr), S_OK);
    ASSERT_EQ(device->CreateRenderTarget(2, 2, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, 1, &dest, nullptr), S_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(source->LockRect(&lr, nullptr, 0), S_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const std::uint32_t v = (x < 2) ? 0xFFFFFFFFu : 0xFF000000u;
            std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &v, 4);
        }
    source->UnlockRect();
    ASSERT_EQ(device->StretchRect(source, nullptr, dest, nullptr, D3DTEXF_LINEAR), S_OK);
    ASSERT_EQ(dest->LockRect(&lr, nullptr, D3DLOCK_READONLY), S_OK);
    std::uint16_t left, right;
    std::memcpy(&left, lr.pBits, 2);
    std::memcpy(&right, static_cast<std::uint8_t*>(lr.pBits) + 2, 2);
    EXPECT_EQ(left, 0xFFFF);
    EXPECT_EQ(right, 0x0000);
    dest->UnlockRect();

    const RECT outside{0, 0, 5, 4};
    EXPECT_EQ(device->StretchRect(source, &outside, dest, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    const RECT left2{0, 0, 2, 2};
    const RECT right2{1, 0, 3, 2};
    EXPECT_EQ(device->StretchRect(source, &left2, source, &right2, D3DTEXF_NONE), D3DERR_INVALIDCALL); // overlap
    EXPECT_EQ(device->StretchRect(source, nullptr, dest, nullptr, D3DTEXF_ANISOTROPIC), D3DERR_INVALIDCALL);
    IDirect3DTexture9* plain = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &plain, nullptr),
              S_OK);
    IDirect3DSurface9* plainLevel = nullptr;
    plain->GetSurfaceLevel(0, &plainLevel);
    EXPECT_EQ(device->StretchRect(plainLevel, nullptr, dest, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->StretchRect(source, nullptr, plainLevel, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    plainLevel->Release();
    plain->Release();

    // Depth copies: whole surfaces of one format, outside a scene.
    IDirect3DSurface9* depthA = nullptr;
    IDirect3DSurface9* depthB = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(4, 4, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, 0, &depthA, nullptr), S_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(4, 4, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, 0, &depthB, nullptr), S_OK);
    depthA->Store().DepthValues()[5] = 0.5f;
    EXPECT_EQ(device->StretchRect(depthA, nullptr, depthB, nullptr, D3DTEXF_NONE), S_OK);
    EXPECT_EQ(depthB->Store().DepthValues()[5], 0.5f);
    device->BeginScene();
    EXPECT_EQ(device->StretchRect(depthA, nullptr, depthB, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    device->EndScene();
    EXPECT_EQ(device->StretchRect(depthA, nullptr, dest, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    depthA->Release();
    depthB->Release();
    source->Release();
    dest->Release();
}

TEST_F(D3D9DeviceTest, DepthSurfacesNeedADepthFormat)
{
    IDirect3DSurface9* s = nullptr;
    EXPECT_EQ(device->CreateDepthStencilSurface(64, 64, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &s, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(device->CreateRenderTarget(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, 0, &s, nullptr),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateDepthStencilSurface(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_4_SAMPLES, 0, 0, &s, nullptr),
              S_OK);
    EXPECT_EQ(device->SetRenderTarget(0, s), D3DERR_INVALIDCALL);
    EXPECT_EQ(s->Release(), 0u);
}

TEST_F(D3D9DeviceTest, BufferLocksNestAndStayInRange)
{
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr), S_OK);
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &a, 0), S_OK);
    ASSERT_EQ(vb->Lock(16, 16, &b, 0), S_OK);
    EXPECT_EQ(static_cast<std::uint8_t*>(b), static_cast<std::uint8_t*>(a) + 16);
    EXPECT_EQ(vb->LockDepth(), 2u);
    EXPECT_EQ(vb->Lock(60, 8, &b, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Unlock(), S_OK);
    EXPECT_EQ(vb->Unlock(), S_OK);
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    D3D9Host_FailNext(D3D9Call_LockBuffer, D3DERR_WASSTILLDRAWING);
    EXPECT_EQ(vb->Lock(0, 0, &a, 0), D3DERR_WASSTILLDRAWING);
    EXPECT_EQ(a, nullptr);
    vb->Release();

    IDirect3DIndexBuffer9* ib = nullptr;
    EXPECT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateIndexBuffer(0, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), S_OK);
    EXPECT_EQ(ib->IndexCount(), 6u);
    ib->Release();
}

TEST_F(D3D9DeviceTest, VertexDeclarationsAreChecked)
{
    const D3DVERTEXELEMENT9 good[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                      {1, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                      D3DDECL_END};
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(good, &decl), S_OK);
    std::uint32_t count = 0;
    ASSERT_EQ(decl->GetDeclaration(nullptr, &count), S_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(decl->StreamMask(), 3u);
    EXPECT_EQ(decl->StreamExtent(1), 16u);
    decl->Release();

    const D3DVERTEXELEMENT9 duplicate[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                           {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                           D3DDECL_END};
    const D3DVERTEXELEMENT9 misaligned[] = {{0, 2, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END};
    const D3DVERTEXELEMENT9 badType[] = {{0, 0, 40, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END};
    const D3DVERTEXELEMENT9 badStream[] = {{16, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END};
    for (const D3DVERTEXELEMENT9* bad : {duplicate, misaligned, badType, badStream})
    {
        EXPECT_EQ(device->CreateVertexDeclaration(bad, &decl), D3DERR_INVALIDCALL);
        EXPECT_EQ(decl, nullptr);
    }
}

TEST_F(D3D9DeviceTest, ShadersNeedAValidProgramOfTheirKindAndModel)
{
    const std::vector<std::uint32_t> ps = d3d9test::PixelProgram();
    const std::vector<std::uint32_t> vs = d3d9test::VertexProgram();
    IDirect3DPixelShader9* pixel = nullptr;
    IDirect3DVertexShader9* vertex = nullptr;
    ASSERT_EQ(device->CreatePixelShader(ps.data(), &pixel), S_OK);
    ASSERT_EQ(device->CreateVertexShader(vs.data(), &vertex), S_OK);
    IDirect3DPixelShader9* wrongKind = nullptr;
    EXPECT_EQ(device->CreatePixelShader(vs.data(), &wrongKind), D3DERR_INVALIDCALL);
    EXPECT_EQ(wrongKind, nullptr);
    std::uint32_t size = 0;
    ASSERT_EQ(pixel->GetFunction(nullptr, &size), S_OK);
    EXPECT_EQ(size, ps.size() * 4);
    std::vector<std::uint32_t> copy(ps.size());
    ASSERT_EQ(pixel->GetFunction(copy.data(), &size), S_OK);
    EXPECT_EQ(copy, ps);
    std::vector<std::uint32_t> broken = ps;
    broken.back() = 0; // no end token
    IDirect3DPixelShader9* bad = nullptr;
    EXPECT_EQ(device->CreatePixelShader(broken.data(), &bad), D3DERR_INVALIDCALL);
    pixel->Release();

    // A card without shader model 3.0 refuses 3.0 programs.
    D3D9HostAdapter a = D3D9Host_DefaultAdapter();
    a.caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    Recreate(a);
    EXPECT_EQ(device->CreatePixelShader(ps.data(), &pixel), D3DERR_INVALIDCALL);
    EXPECT_EQ(vertex->Release(), 0u); // an orphan of the first device
}

// Texture levels are filled through streaming stores above a size: every byte lands as memcpy puts it,
// whatever the alignment of either side and however the length ends.
TEST(D3D9StoreCopy, CopiesEveryByteAtAnyAlignmentAndLength)
{
    const std::size_t lengths[] = {0, 1, 63, 4096, 65535, 65536, 65536 + 1, 262144, 262144 + 63, 349552};
    std::vector<std::uint8_t> source(349552 + 128);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    for (const std::size_t length : lengths)
        for (const std::size_t to : {0u, 1u, 15u, 48u})
            for (const std::size_t from : {0u, 7u, 32u})
            {
                std::vector<std::uint8_t> dest(length + 128, 0xCD);
                D3D9Memory_CopyToStore(dest.data() + to, source.data() + from, length);
                ASSERT_EQ(std::memcmp(dest.data() + to, source.data() + from, length), 0)
                    << length << " bytes to +" << to << " from +" << from;
                for (std::size_t i = 0; i < to; ++i)
                    ASSERT_EQ(dest[i], 0xCD) << "before the run, " << length << " bytes";
                for (std::size_t i = to + length; i < dest.size(); ++i)
                    ASSERT_EQ(dest[i], 0xCD) << "after the run, " << length << " bytes";
            }
}

// Freed texel blocks are kept for the next block of their size, within a bound, and a trim gives them
// all back.
TEST(D3D9StoreMemory, FreedBlocksServeTheNextOfTheirSizeUntilTrimmed)
{
    D3D9StoreMemory_Trim();
    const std::uint64_t big = 256 * 1024;
    std::uint8_t* first = D3D9StoreMemory_Alloc(big);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 16, 0u);
    std::memset(first, 0x5A, big);
    D3D9StoreMemoryFree{}(first);
    EXPECT_EQ(D3D9StoreMemory_KeptBytes(), big);
    std::uint8_t* other = D3D9StoreMemory_Alloc(big + 64); // another size is not served from it
    std::uint8_t* again = D3D9StoreMemory_Alloc(big);
    EXPECT_EQ(again, first);
    EXPECT_EQ(D3D9StoreMemory_KeptBytes(), 0u);
    D3D9StoreMemoryFree{}(other);
    D3D9StoreMemoryFree{}(again);

    // Small blocks are never kept; past the bound the rest goes back at once.
    D3D9StoreMemoryFree{}(D3D9StoreMemory_Alloc(100));
    EXPECT_EQ(D3D9StoreMemory_KeptBytes(), 2 * big + 64);
    std::vector<std::uint8_t*> many;
    for (int i = 0; i < 200; ++i)
        many.push_back(D3D9StoreMemory_Alloc(big));
    for (std::uint8_t* block : many)
        D3D9StoreMemoryFree{}(block);
    EXPECT_LE(D3D9StoreMemory_KeptBytes(), std::uint64_t{48} << 20);
    EXPECT_GT(D3D9StoreMemory_KeptBytes(), std::uint64_t{40} << 20);
    D3D9StoreMemory_Trim();
    EXPECT_EQ(D3D9StoreMemory_KeptBytes(), 0u);
}

} // namespace
