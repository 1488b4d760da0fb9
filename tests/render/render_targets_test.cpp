// The renderer's off-screen targets and the render-texture pool.
#include "render/lifecycle_test_support.h"
#include "render/render_targets.h"

#include <vector>

namespace rendertest
{
namespace
{

using RenderTargetsTest = LifecycleTest;

std::int32_t Named(const char* name)
{
    NameKey key;
    NameKey_FromString(name, &key);
    return Texture_FindByName(key, 0);
}

TEST(RenderTargetSizesTest, PoolFactorFollowsTheWidthClass)
{
    struct Case
    {
        std::uint32_t width;
        std::uint32_t factor;
    };
    const Case cases[] = {{640, 1}, {799, 1}, {800, 2}, {1280, 2}, {1399, 2}, {1400, 4}, {1920, 4}, {2048, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(RenderTargets_PoolFactor(c.width), c.factor) << c.width;
}

TEST_F(RenderTargetsTest, EveryTargetExistsWithTheSizesOfTheWidth)
{
    struct Case
    {
        std::uint32_t width;
        std::int32_t quality;
        std::uint32_t pool;   // size of "render_texture_512x512"
        std::uint32_t slot70; // width of slot 70
    };
    const Case cases[] = {{1280, 0, 512, 320}, {1920, 2, 1024, 960}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(RenderTargets_CreateWith({c.width, 512, c.quality}), S_OK) << c.width;
        const std::uint32_t h = c.width * 9 / 16;
        for (std::int32_t slot = kTargetFirst; slot <= kTargetLast; ++slot)
            EXPECT_NE(TextureSlot_Record(slot), nullptr) << "slot " << slot;
        EXPECT_EQ(TextureSlot_Width(kTargetFinal), c.width);
        EXPECT_EQ(TextureSlot_Height(kTargetFinal), h) << "H is 9/16 of the width";
        EXPECT_EQ(TextureSlot_Width(72), c.width / 6);
        EXPECT_EQ(TextureSlot_Width(70), c.slot70);
        EXPECT_EQ(TextureSlot_Width(kTargetShadowDepth0), 512u);
        EXPECT_EQ(TextureSlot_Width(78), 1u);
        EXPECT_EQ(TextureSlot_Width(92), 256u);
        EXPECT_EQ(TextureSlot_Height(92), 112u);
        const struct
        {
            const char* name;
            std::int32_t slot;
            std::uint32_t w, h;
        } pool[] = {{"render_texture_512x512", 87, c.pool, c.pool},
                    {"render_texture_512x256", 88, c.pool, c.pool / 2},
                    {"render_texture_256x256", 89, c.pool / 2, c.pool / 2},
                    {"render_texture_256x128", 90, c.pool / 2, c.pool / 4},
                    {"render_texture_128x128", 91, c.pool / 4, c.pool / 4}};
        for (const auto& p : pool)
        {
            EXPECT_EQ(Named(p.name), p.slot) << p.name;
            EXPECT_EQ(TextureSlot_Width(p.slot), p.w) << p.name;
            EXPECT_EQ(TextureSlot_Height(p.slot), p.h) << p.name;
        }
        EXPECT_EQ(RenderTargets_Sizes().pool[0], c.pool);
        EXPECT_EQ(RenderTargets_Sizes().height, h);
        // The targets draw with the depth they share.
        EXPECT_EQ(TextureSlot_Record(65)->targetSet->depthStencil, TextureSlot_Record(84)->depthStencil);
        EXPECT_EQ(TextureSlot_Record(64)->targetSet->depthStencil, nullptr);
        RenderTargets_Release();
        for (std::int32_t slot = kTargetFirst; slot <= kTargetLast; ++slot)
            EXPECT_EQ(TextureSlot_Record(slot), nullptr) << "slot " << slot;
    }
    EXPECT_EQ(TextureRecord_LiveCount(), 28) << "only the default textures and the two debug fonts are left";
}

TEST_F(RenderTargetsTest, AFailureReleasesEverythingMadeSoFar)
{
    const std::int32_t records = TextureRecord_LiveCount();
    // The first target (slot 82) fails at once: the device refuses every depth texture format.
    D3D9Host_FailNext(D3D9Call_CreateTexture, D3DERR_OUTOFVIDEOMEMORY, 16);
    EXPECT_EQ(RenderTargets_CreateWith({1280, 512, 0}), E_FAIL);
    D3D9Host_ClearFaults();
    EXPECT_EQ(TextureRecord_LiveCount(), records);
    // With every slot above the targets taken, the pool's depth target finds no slot: the creation
    // stops half-way, after slots 82..86 and 64..81 were made.
    // (The debug fonts already hold the highest slots: only the free ones are taken and given back.)
    std::vector<std::int32_t> taken;
    for (std::int32_t slot = kTargetLast + 1; slot <= kTextureSlotMax; ++slot)
        if (!TextureTable_SlotUsed(slot))
        {
            ASSERT_TRUE(TextureTable_MarkSlot(slot));
            taken.push_back(slot);
        }
    EXPECT_EQ(RenderTargets_CreateWith({1280, 512, 0}), E_FAIL);
    for (std::int32_t slot : taken)
        TextureTable_FreeSlot(slot);
    for (std::int32_t slot = kTargetFirst; slot <= kTargetLast; ++slot)
        EXPECT_EQ(TextureSlot_Record(slot), nullptr) << "slot " << slot;
    EXPECT_EQ(TextureRecord_LiveCount(), records);
    EXPECT_EQ(RenderTargets_CreateWith({0, 512, 0}), E_FAIL) << "no width";
    EXPECT_EQ(RenderTargets_CreateWith({7, 512, 0}), E_FAIL) << "an eighth of the width is 0";
    EXPECT_EQ(TextureRecord_LiveCount(), records);
    EXPECT_EQ(RenderTexturePool_Create(), S_OK) << "from the user configuration";
    RenderTexturePool_Release();
    RenderTexturePool_Release(); // harmless when nothing is left
}

} // namespace
} // namespace rendertest
