// The texture table and its records: slots, sharing by name, releases, render textures, depth
// targets, sampler settings and the vertex texture stages.
#include "render/device/depth_stencil.h"
#include "render/render_test_support.h"
#include "render/texture_desc.h"

#include <algorithm>
#include <thread>

using namespace rendertest;

namespace
{

class TextureTableTest : public DeviceTest
{
protected:
    std::vector<std::uint8_t> Dds(std::uint32_t size = 8)
    {
        DdsSpec spec;
        spec.width = size;
        spec.height = size;
        return MakeDds(spec);
    }
};

TEST_F(TextureTableTest, ReservationTakesTheHighestFreeSlot)
{
    EXPECT_EQ(TextureTable_ReserveSlot(), 16383);
    EXPECT_EQ(TextureTable_ReserveSlot(), 16382);
    EXPECT_EQ(TextureTable_ReserveSlot(), 16381);
    TextureTable_FreeSlot(16382);
    EXPECT_EQ(TextureTable_ReserveSlot(), 16382);
    std::vector<std::int32_t> taken;
    for (std::int32_t s; (s = TextureTable_ReserveSlot()) >= 0;)
        taken.push_back(s);
    EXPECT_EQ(taken.back(), 1); // slot 0 holds the white texture
    EXPECT_EQ(TextureTable_ReserveSlot(), -1);
    for (std::int32_t s : taken)
        TextureTable_FreeSlot(s);
    for (std::int32_t s : {16381, 16382, 16383})
        TextureTable_FreeSlot(s);
}

TEST_F(TextureTableTest, TheSameNameSharesOneSlotWhateverItsFolderAndExtension)
{
    std::vector<std::uint8_t> a = Dds();
    std::vector<std::uint8_t> b = Dds();
    const std::int32_t first =
        TextureSlot_CreateFromDdsPatched("2d/menu/Cursor.dds", a.data(), static_cast<std::uint32_t>(a.size()), 1);
    ASSERT_GE(first, 0);
    const std::int32_t second =
        TextureSlot_CreateFromDdsPatched("cursor", b.data(), static_cast<std::uint32_t>(b.size()), 1);
    EXPECT_EQ(second, first);
    EXPECT_EQ(TextureSlot_Record(first)->refCount, 2);
    const std::int32_t otherGroup =
        TextureSlot_CreateFromDdsPatched("cursor", b.data(), static_cast<std::uint32_t>(b.size()), 2);
    EXPECT_NE(otherGroup, first); // names are shared within a group only
    const std::int32_t live = TextureRecord_LiveCount();
    RenderResource_Release(first);
    EXPECT_TRUE(TextureSlot_IsValid(first));
    RenderResource_Release(first);
    EXPECT_FALSE(TextureSlot_IsValid(first));
    EXPECT_FALSE(TextureTable_SlotUsed(first));
    EXPECT_EQ(TextureRecord_LiveCount(), live - 1);
    NameKey key;
    NameKey_FromString("cursor", &key);
    EXPECT_EQ(Texture_FindByName(key, 1), -1);
}

TEST_F(TextureTableTest, ReleasesOfHandlesOutsideTheTableAreIgnored)
{
    const std::int32_t live = TextureRecord_LiveCount();
    for (std::int32_t handle : {0x4000, -1, 0x3FFF, 12345})
    {
        RenderResource_Release(handle);
        EXPECT_EQ(TextureSlot_ReleaseFull(handle), 0) << handle;
    }
    EXPECT_EQ(TextureRecord_LiveCount(), live);
    EXPECT_EQ(TextureSlot_AddRef(0x4000), 0);
    EXPECT_EQ(TextureSlot_AddRef(500), 0);
    EXPECT_TRUE(TextureSlot_IsValid(0));
}

TEST_F(TextureTableTest, ReleasingABoundTextureLeavesTheWhiteTextureOnItsStage)
{
    std::vector<std::uint8_t> file = Dds();
    const std::int32_t slot =
        TextureSlot_CreateFromDdsPatched("bound", file.data(), static_cast<std::uint32_t>(file.size()), 0);
    ASSERT_GE(slot, 0);
    Device_BindSamplerTexture(1, slot, 5, 1, 1, 1);
    EXPECT_EQ(PixelStageBoundId[5], slot);
    RenderResource_Release(slot);
    EXPECT_EQ(PixelStageBoundId[5], 0);
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(5, &bound);
    EXPECT_EQ(bound, TextureSlot_Object(0)->texture);
    if (bound != nullptr)
        bound->Release();
}

TEST_F(TextureTableTest, FullReleaseForgetsTheStageIds)
{
    std::vector<std::uint8_t> file = Dds();
    const std::int32_t slot =
        TextureSlot_CreateFromDdsPatched("full", file.data(), static_cast<std::uint32_t>(file.size()), 0);
    ASSERT_GE(slot, 0);
    TextureSlot_AddRef(slot);
    Device_BindSamplerTexture(1, slot, 9, 1, 1, 1);
    EXPECT_EQ(TextureSlot_ReleaseFull(slot), 1);
    EXPECT_EQ(PixelStageBoundId[9], slot);
    EXPECT_EQ(TextureSlot_ReleaseFull(slot), 0);
    EXPECT_EQ(PixelStageBoundId[9], -1);
    EXPECT_FALSE(TextureSlot_IsValid(slot));
}

TEST_F(TextureTableTest, RenderTexturesDoubleTheirTextureForMultisampling)
{
    struct Case
    {
        std::uint32_t flags;
        std::uint32_t texWidth, texHeight, samples, recordFlags;
    } cases[] = {
        {0x200, 512, 256, 4, kTextureRecordRenderTexture | kTextureRecordDoubleBoth},
        {0x100, 512, 128, 2, kTextureRecordRenderTexture | kTextureRecordDoubleWidth},
    };
    for (const Case& c : cases)
    {
        const std::int32_t slot =
            TextureSlot_CreateRenderTarget(-1, 0xFFFFFFFFu, 256, 128, kDepthStencilDefault, c.flags);
        ASSERT_GE(slot, 0);
        const TextureRecord* record = TextureSlot_Record(slot);
        EXPECT_EQ(record->width, 256);
        EXPECT_EQ(record->height, 128);
        EXPECT_EQ(record->texture.width, c.texWidth);
        EXPECT_EQ(record->texture.height, c.texHeight);
        EXPECT_EQ(record->flags, c.recordFlags);
        EXPECT_EQ(record->format, 0x200015u);
        ASSERT_NE(record->renderSurface, nullptr);
        D3DSURFACE_DESC sd{};
        record->renderSurface->surface->GetDesc(&sd);
        EXPECT_EQ(sd.MultiSampleType, static_cast<D3DMULTISAMPLE_TYPE>(c.samples));
        EXPECT_EQ(sd.Width, 256u);
        ASSERT_NE(record->targetSet, nullptr);
        EXPECT_NE(record->targetSet->flags & kTargetSetStandAlone, 0u);
        EXPECT_EQ(record->byteSize, 0u);
        RenderResource_Release(slot);
        EXPECT_FALSE(TextureSlot_IsValid(slot));
    }
}

TEST_F(TextureTableTest, PlainRenderTargetsAndTexturesGetOneSurfacePerLevel)
{
    const std::int32_t slot = TextureSlot_CreateTexture(-1, 0, 64, 32, nullptr, 0x200015, 0);
    ASSERT_GE(slot, 0);
    const TextureRecord* record = TextureSlot_Record(slot);
    EXPECT_EQ(record->flags, kTextureRecordRenderTexture);
    EXPECT_EQ(record->targetSet->levelCount, 7u);
    EXPECT_NE(record->targetSet->surfaces[6][0], nullptr);
    EXPECT_EQ(record->targetSet->depthStencil, nullptr);
    EXPECT_EQ(record->byteSize, 8192u);
    RenderResource_Release(slot);
}

TEST_F(TextureTableTest, AFailedCreationLeavesTheSlotFree)
{
    D3D9Host_FailNext(D3D9Call_CreateTexture, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(TextureSlot_CreateRenderTarget(700, 0xFFFFFFFFu, 64, 64, nullptr, 0), -1);
    EXPECT_FALSE(TextureTable_SlotUsed(700));
    D3D9Host_FailNext(D3D9Call_CreateRenderTarget, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(TextureSlot_CreateRenderTarget(-1, 0xFFFFFFFFu, 64, 64, nullptr, 0x200), -1);
    EXPECT_EQ(TextureSlot_CreateRenderTarget(0x4000, 0xFFFFFFFFu, 64, 64, nullptr, 0), -1);
    EXPECT_EQ(TextureTable_ReserveSlot(), 16383);
    TextureTable_FreeSlot(16383);
}

TEST_F(TextureTableTest, DepthTargetsCarryADepthStencilCountedWithTheRecord)
{
    DepthTargetOptionByte = 1;
    const std::int32_t slot = TextureSlot_CreateDepthTarget(256, 256, 900);
    DepthTargetOptionByte = 0;
    ASSERT_EQ(slot, 900);
    TextureRecord* record = TextureSlot_Record(slot);
    ASSERT_NE(record->depthStencil, nullptr);
    DepthStencil* ds = record->depthStencil;
    EXPECT_EQ(record->flags & kTextureRecordDepthTarget, kTextureRecordDepthTarget);
    EXPECT_EQ(record->texture.texture->Format(), D3DFMT_INTZ);
    EXPECT_EQ(ds->flags, kDepthStencilTextureBacked);
    EXPECT_NE(ds->depthSurface.surface, nullptr);
    EXPECT_NE(ds->colourTexture.texture, nullptr);
    EXPECT_EQ(ds->slot, 900);
    // A render target drawing with it holds one reference of both.
    const std::int32_t target = TextureSlot_CreateRenderTarget(-1, 0xFFFFFFFFu, 256, 256, ds, 0);
    ASSERT_GE(target, 0);
    EXPECT_EQ(record->refCount, 2);
    EXPECT_EQ(ds->refCount, 2);
    TextureSlot_AddRef(slot);
    EXPECT_EQ(ds->refCount, 3);
    RenderResource_Release(slot);
    RenderResource_Release(slot);
    EXPECT_TRUE(TextureSlot_IsValid(slot)); // the target still holds it
    const std::uint32_t before = DepthStencil_Count();
    RenderResource_Release(target);
    EXPECT_FALSE(TextureSlot_IsValid(slot));
    EXPECT_EQ(DepthStencil_Count(), before - 1);
}

TEST_F(TextureTableTest, DepthStencilsRefuseWhatIsNotADepthTarget)
{
    DepthStencil* ds = DepthStencil_New();
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(DepthStencil_CreateFromTexture(ds, 0x4000), E_FAIL);
    EXPECT_EQ(DepthStencil_CreateFromTexture(ds, 3000), E_FAIL); // empty
    EXPECT_EQ(DepthStencil_CreateFromTexture(ds, 0), E_FAIL);    // a colour texture
    DepthStencil_Release(ds);
}

TEST_F(TextureTableTest, NamingASlot)
{
    const std::uint32_t texel = 0xFF00FF00u;
    const std::int32_t slot = TextureSlot_CreateWithPixels(-1, 0, 1, 1, 0x200015, &texel);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(TextureSlot_SetName(slot, "Green_Dot"), S_OK);
    EXPECT_EQ(TextureSlot_SetName(slot, "again"), E_FAIL);
    EXPECT_EQ(TextureSlot_SetName(4000, "empty"), E_FAIL);
    NameKey key;
    NameKey_FromString("green_dot", &key);
    EXPECT_EQ(Texture_FindByNameAddRef(key, 0), slot);
    EXPECT_EQ(TextureSlot_Record(slot)->refCount, 2);
    EXPECT_EQ(TextureSlot_Record(slot)->usage & 0x40000000u, 0x40000000u);
}

TEST_F(TextureTableTest, SamplerSettingsOfRecordsAndStages)
{
    const std::uint32_t texel = 0;
    const std::int32_t slot = TextureSlot_CreateWithPixels(-1, 0, 1, 1, 0x200015, &texel);
    TextureSlot_SetFilterPreset(5, slot);
    TextureSlot_SetAddressModes(slot, 0, 2, -1);
    const SamplerDesc& s = TextureSlot_Record(slot)->texture.sampler;
    EXPECT_EQ(s.magFilter, D3DTEXF_LINEAR);
    EXPECT_EQ(s.minMipFilter, D3DTEXF_POINT | (D3DTEXF_POINT << 4));
    EXPECT_EQ(s.addressU, D3DTADDRESS_CLAMP);
    EXPECT_EQ(s.addressV, D3DTADDRESS_BORDER);
    EXPECT_EQ(s.addressW, D3DTADDRESS_CLAMP);

    // Border colours: bytes R, G, B, A; nothing requested when equal to the cached value.
    Sampler_SetBorderColorRgba(0x44332211u, 2);
    EXPECT_EQ(SamplerState_Requested(D3DSAMP_BORDERCOLOR, 2), 0x44112233u);
    Device_FlushStates();
    Sampler_SetBorderColorRgba(0x44332211u, 2);
    EXPECT_FALSE(SamplerState_IsDirty(D3DSAMP_BORDERCOLOR, 2));
    SamplerCache_SetBorderColor(0x44112233u, 2);
    EXPECT_FALSE(SamplerState_IsDirty(D3DSAMP_BORDERCOLOR, 2));

    // Bias: a change in the low half only is remembered but not requested.
    EXPECT_EQ(Sampler_SetMipLodBias(1, -0.5f), 0.0f);
    Device_FlushStates();
    EXPECT_EQ(Sampler_SetMipLodBias(1, -0.50001f), -0.5f);
    EXPECT_FALSE(SamplerState_IsDirty(D3DSAMP_MIPMAPLODBIAS, 1));
    EXPECT_EQ(Sampler_SetMipLodBias(1, 0.0f), -0.50001f);

    SamplerDesc_ApplyPointFilters();
    EXPECT_EQ(SamplerState_Requested(D3DSAMP_MIPFILTER, 0), static_cast<std::uint32_t>(D3DTEXF_POINT));
    SamplerCache_SetMaxAnisotropy(4, 3);
    EXPECT_EQ(SamplerState_Requested(D3DSAMP_MAXANISOTROPY, 3), 4u);
}

TEST_F(TextureTableTest, VertexTextureBindingOfSlotZeroUnbindsOnce)
{
    const std::uint32_t texel = 0;
    const std::int32_t slot = TextureSlot_CreateWithPixels(-1, 0, 1, 1, 0x200015, &texel);
    VertexTexture_Bind(slot, 2);
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(D3DVERTEXTEXTURESAMPLER0 + 2, &bound);
    EXPECT_EQ(bound, TextureSlot_Object(slot)->texture);
    if (bound != nullptr)
        bound->Release();
    const std::uint32_t before = Calls(D3D9Call_SetTexture);
    VertexTexture_Bind(slot, 2); // already bound: nothing
    EXPECT_EQ(Calls(D3D9Call_SetTexture), before);
    VertexTexture_Bind(0, 2);
    EXPECT_EQ(Calls(D3D9Call_SetTexture), before + 1);
    VertexTexture_Bind(0, 2);
    EXPECT_EQ(Calls(D3D9Call_SetTexture), before + 1);
    VertexTexture_Bind(4000, 2); // an empty slot changes nothing
    EXPECT_EQ(Calls(D3D9Call_SetTexture), before + 1);
}

TEST_F(TextureTableTest, LockingASlot)
{
    const std::uint32_t texels[4] = {1, 2, 3, 4};
    const std::int32_t slot = TextureSlot_CreateWithPixels(-1, 0, 2, 2, 0x200015, texels);
    TextureLockInfo info{};
    ASSERT_EQ(TextureSlot_Lock(slot, &info), S_OK);
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(static_cast<const std::uint32_t*>(info.bits)[1], 2u);
    TextureSlot_Unlock(slot);
    EXPECT_EQ(TextureSlot_Lock(3333, &info), E_FAIL);
}

} // namespace

namespace
{

class ThreadedTextureTableTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        params_.flags |= kDeviceFlagMultithreaded;
        DeviceTest::SetUp();
        GraphicsLock_Init(true);
    }
};

// The mesh loader thread creates textures while the main thread does: under the graphics lock every
// creation gets a slot of its own.
TEST_F(ThreadedTextureTableTest, CreationsFromTwoThreadsTakeDistinctSlots)
{
    constexpr int kPerThread = 40;
    std::vector<std::int32_t> slots[2];
    auto work = [&](int t)
    {
        const std::uint32_t texel = 0xFF000000u | static_cast<std::uint32_t>(t);
        for (int i = 0; i < kPerThread; ++i)
            slots[t].push_back(TextureSlot_CreateWithPixels(-1, 0, 1, 1, 0x200015, &texel));
    };
    std::thread other(work, 1);
    work(0);
    other.join();
    std::vector<std::int32_t> all(slots[0]);
    all.insert(all.end(), slots[1].begin(), slots[1].end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_GE(all.front(), 1);
    for (std::int32_t s : all)
        EXPECT_TRUE(TextureSlot_IsValid(s));
    EXPECT_EQ(DeviceThreadedFlag, 1);
}

} // namespace
