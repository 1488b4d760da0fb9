// The built-in textures: the packed data compiled into the program, the creation list per language,
// creation through the render layer's operations and the two releases.
#include "builtin_texture_art.h"
#include "builtin_texture_pack.h"
#include "core/runtime_fixture.h"
#include "host/d3d9/dds.h"
#include "platform/draw/builtin_textures.h"
#include "platform/sllz.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

struct FakeTextures
{
    std::map<std::int32_t, std::string> live; // handle -> name
    std::vector<std::string> created;
    std::vector<std::string> refused; // names whose creation fails
    std::int32_t next = 100;
};
FakeTextures g_textures;

std::int32_t CreateFake(const char* name, std::uint8_t* dds, std::size_t size)
{
    D3D9DdsImage image;
    if (FAILED(D3D9Dds_Parse(dds, size, &image)))
    {
        return -1;
    }
    if (std::find(g_textures.refused.begin(), g_textures.refused.end(), name) != g_textures.refused.end())
    {
        return -1;
    }
    g_textures.created.push_back(name);
    g_textures.live[g_textures.next] = name;
    return g_textures.next++;
}

void ReleaseFake(std::int32_t handle)
{
    g_textures.live.erase(handle);
}

class BuiltinTexturesTest : public HeapsTest
{
protected:
    void SetUp() override
    {
        HeapsTest::SetUp();
        g_textures = FakeTextures{};
        BuiltinTextures_SetOps({&CreateFake, &ReleaseFake});
    }
    void TearDown() override
    {
        BuiltinTextures_ReleaseAll();
        BuiltinTextures_SetOps({});
        HeapsTest::TearDown();
    }
};

TEST(BuiltinTextureData, MatchesItsGenerator)
{
    const BuiltinTexturePack pack = BuiltinTexturePack_Build(BuiltinTextureArt_BuildAll());
    ASSERT_EQ(pack.sizes.size(), static_cast<std::size_t>(kBuiltinTextureCount));
    ASSERT_EQ(pack.bytes.size(), kBuiltinTexturePackedBytes) << "rerun halvane-builtin-textures";
    for (int i = 0; i < kBuiltinTextureCount; ++i)
    {
        EXPECT_EQ(pack.sizes[static_cast<std::size_t>(i)], kBuiltinTexturePackedSizes[i]) << i;
    }
    EXPECT_EQ(std::memcmp(pack.bytes.data(), kBuiltinTexturePacked, pack.bytes.size()), 0);
}

TEST(BuiltinTextureData, EveryBlockUnpacksToADdsImage)
{
    const auto* packed = reinterpret_cast<const std::uint8_t*>(kBuiltinTexturePacked);
    std::vector<std::uint8_t> out(kBuiltinTextureDecodeBlock);
    std::size_t offset = 0;
    for (int i = 0; i < kBuiltinTextureCount; ++i)
    {
        SCOPED_TRACE(i);
        const std::uint32_t size = kBuiltinTexturePackedSizes[i];
        ASSERT_LE(offset + size, kBuiltinTexturePackedBytes);
        const std::int32_t n = Sllz_DecodeBlock(packed + offset, size, out.data(), out.size());
        ASSERT_GT(n, 0);
        D3D9DdsImage image;
        ASSERT_EQ(D3D9Dds_Parse(out.data(), static_cast<std::uint32_t>(n), &image), S_OK);
        offset += size;
    }
    EXPECT_EQ(offset, kBuiltinTexturePackedBytes);
}

TEST(BuiltinTextureArt, LoadingTextsDifferByLanguageAndGlowAroundTheirText)
{
    const ArtImage english = BuiltinTextureArt_Paint(2);
    const ArtImage glow = BuiltinTextureArt_Paint(3);
    EXPECT_NE(english.alpha, BuiltinTextureArt_Paint(10).alpha);
    ASSERT_EQ(english.alpha.size(), glow.alpha.size());
    int lit = 0;
    for (std::size_t i = 0; i < english.alpha.size(); ++i)
    {
        if (english.alpha[i] == 255)
        {
            ++lit;
            EXPECT_GT(glow.alpha[i], 0) << "the glow covers the text";
        }
    }
    EXPECT_GT(lit, 100);
}

struct LanguageCase
{
    std::int32_t language;
    int first;
};

TEST_F(BuiltinTexturesTest, CreatesTheLanguagesTextsAndTheSharedImages)
{
    const LanguageCase cases[] = {{0, 2}, {1, 2}, {2, 6}, {3, 4}, {4, 10}, {5, 8}, {9, 2}};
    for (const LanguageCase& c : cases)
    {
        SCOPED_TRACE(c.language);
        g_textures.created.clear();
        ASSERT_EQ(BuiltinTextures_Create(c.language), S_OK);
        std::vector<std::string> expected;
        for (int index : {c.first, c.first + 1, 1, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 27, 28, 29})
        {
            char name[32];
            std::snprintf(name, sizeof name, "tex_builtin_%02d", index);
            expected.push_back(name);
        }
        EXPECT_EQ(g_textures.created, expected);
        for (int index = 0; index < kBuiltinTextureCount; ++index)
        {
            const bool wanted = std::find(expected.begin(), expected.end(),
                                          "tex_builtin_" + std::string(index < 10 ? "0" : "") +
                                              std::to_string(index)) != expected.end();
            EXPECT_EQ(BuiltinTexture_Get(index) >= 0, wanted) << index;
        }
        BuiltinTextures_ReleaseAll();
        EXPECT_TRUE(g_textures.live.empty());
    }
}

TEST_F(BuiltinTexturesTest, BootReleaseKeepsTheLoadingAndSavingTextures)
{
    ASSERT_EQ(BuiltinTextures_Create(1), S_OK);
    EXPECT_EQ(g_textures.live.size(), 19u);
    BuiltinTextures_ReleaseBoot();
    EXPECT_EQ(g_textures.live.size(), 13u);
    for (int index : {23, 24, 25, 27, 28, 29})
    {
        EXPECT_EQ(BuiltinTexture_Get(index), -1) << index;
    }
    EXPECT_GE(BuiltinTexture_Get(12), 0);
    EXPECT_GE(BuiltinTexture_Get(21), 0);
    BuiltinTextures_ReleaseBoot(); // nothing left to release there
    EXPECT_EQ(g_textures.live.size(), 13u);
    EXPECT_EQ(BuiltinTexture_Get(-1), -1);
    EXPECT_EQ(BuiltinTexture_Get(30), -1);
}

TEST_F(BuiltinTexturesTest, ATextureThatFailsIsReportedAndTheRestAreMade)
{
    DiagCapture diag;
    g_textures.refused = {"tex_builtin_13"};
    ASSERT_EQ(BuiltinTextures_Create(1), S_OK);
    EXPECT_EQ(BuiltinTexture_Get(13), -1);
    EXPECT_GE(BuiltinTexture_Get(14), 0);
    EXPECT_EQ(g_textures.live.size(), 18u);
    EXPECT_TRUE(diag.Contains("tex_builtin_13 was not created")) << diag.text();
}

TEST_F(BuiltinTexturesTest, WithoutCreationOperationsNothingIsMade)
{
    BuiltinTextures_SetOps({});
    EXPECT_EQ(BuiltinTextures_Create(1), E_FAIL);
    EXPECT_EQ(BuiltinTexture_Get(2), -1);
}

} // namespace
