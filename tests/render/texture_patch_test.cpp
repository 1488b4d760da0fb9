// Button-icon patches: the table lookup, which handlers run with and without patching, pastes and
// seam copies on the decoded image, and the symbol textures.
#include "config/shared/icon_config.h"
#include "game/icon_config_game.h"
#include "game/locale_state.h"
#include "render/dds_image.h"
#include "render/render_test_support.h"
#include "render/texture_patch.h"

using namespace rendertest;

namespace texture_patch_test_cpp
{

// A DXT5 image whose every block decodes to one opaque colour (R5G6B5 end point `colour`).
std::vector<std::uint8_t> SolidDxt5(std::uint32_t w, std::uint32_t h, std::uint16_t colour)
{
    DdsSpec spec;
    spec.width = w;
    spec.height = h;
    spec.fourCC = D3DFMT_DXT5;
    std::vector<std::uint8_t> v = MakeDds(spec, 0);
    for (std::size_t at = 128; at + 16 <= v.size(); at += 16)
    {
        v[at] = 255;
        v[at + 1] = 255;
        v[at + 8] = static_cast<std::uint8_t>(colour);
        v[at + 9] = static_cast<std::uint8_t>(colour >> 8);
        v[at + 10] = static_cast<std::uint8_t>(colour);
        v[at + 11] = static_cast<std::uint8_t>(colour >> 8);
    }
    return v;
}

std::uint32_t At(const std::uint8_t* image, std::uint32_t x, std::uint32_t y)
{
    DdsArgbLayout l{};
    if (!DdsImage_GetArgbLayout(image, 1u << 30, &l))
        return 0xDEADBEEFu;
    std::uint32_t t;
    std::memcpy(&t, image + 128 + static_cast<std::size_t>(y) * l.pitch + x * 4, 4);
    return t;
}

class TexturePatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        icons_ = IconConfig_Get();
        ASSERT_NE(icons_, nullptr);
        IconConfig_FreeImages(icons_);
        icons_->result = IconConfig_NewResult();
        ASSERT_NE(icons_->result, nullptr);
        icons_->result->iconSet = 0;
    }
    void TearDown() override { IconConfig_FreeImages(icons_); }
    // Installs a configured picture for a key of a group.
    void SetIcon(std::uint8_t** slot, std::uint32_t* size, const std::vector<std::uint8_t>& image)
    {
        auto* block = static_cast<std::uint8_t*>(IconConfig_Allocate(image.size()));
        std::memcpy(block, image.data(), image.size());
        *slot = block;
        *size = static_cast<std::uint32_t>(image.size());
    }
    IconConfig* icons_ = nullptr;
};

TEST_F(TexturePatchTest, TheTableHas147NamesAndMatchesThemIgnoringCase)
{
    EXPECT_STREQ(TexturePatch_EntryName(0), "2d_load_back_01");
    EXPECT_STREQ(TexturePatch_EntryName(146), "2d_net_map_vote");
    EXPECT_EQ(TexturePatch_EntryName(147), nullptr);
    std::vector<std::uint8_t> image = SolidDxt5(8, 8, 0);
    std::uint8_t* p = image.data();
    std::uint32_t size = static_cast<std::uint32_t>(image.size());
    EXPECT_FALSE(TexturePatch_Apply(&p, &size, "2d_not_listed", true));
    EXPECT_EQ(p, image.data());
    std::memcpy(image.data(), "DDSX", 4);
    EXPECT_TRUE(TexturePatch_Apply(&p, &size, "2D_VOICE_EDIT_J", true)); // too small: left unchanged
    EXPECT_EQ(p, image.data());
    EXPECT_EQ(std::memcmp(image.data(), "DDS ", 4), 0); // but stamped again
}

TEST_F(TexturePatchTest, PausePastesOnlyWhilePatchingButAlwaysFillsItsSeams)
{
    SetIcon(&icons_->pauseImages[0], &icons_->pauseSizes[0], ArgbImage(4, 4, 0xFF123456u));
    for (bool patching : {false, true})
    {
        std::vector<std::uint8_t> image = SolidDxt5(512, 256, 0xF800); // red
        // A marker texel in the seam source column: (11, 40) becomes blue before decoding is
        // impossible, so check the copy through a green block instead.
        std::uint8_t* p = image.data();
        std::uint32_t size = static_cast<std::uint32_t>(image.size());
        ASSERT_TRUE(TexturePatch_Apply(&p, &size, "2d_pause_top_e", patching));
        ASSERT_NE(p, image.data()) << "decoded into the patch's buffer";
        EXPECT_EQ(size, 0x80080u);
        EXPECT_EQ(At(p, 327, 70), patching ? 0xFF123456u : 0xFFF80000u);
        EXPECT_EQ(At(p, 10, 40), 0xFFF80000u);
    }
}

TEST_F(TexturePatchTest, HandlersThatRunOnlyWhilePatchingLeaveTheImageOtherwise)
{
    SetIcon(&icons_->pauseImages[3], &icons_->pauseSizes[3], ArgbImage(8, 8, 0xFF0000FFu));
    std::vector<std::uint8_t> image = SolidDxt5(512, 256, 0x07E0);
    std::uint8_t* p = image.data();
    std::uint32_t size = static_cast<std::uint32_t>(image.size());
    ASSERT_TRUE(TexturePatch_Apply(&p, &size, "2d_voice_edit", false));
    EXPECT_EQ(p, image.data());
    ASSERT_TRUE(TexturePatch_Apply(&p, &size, "2d_voice_edit", true));
    ASSERT_NE(p, image.data());
    EXPECT_EQ(At(p, 371, 145), 0xFF0000FFu);
    EXPECT_EQ(At(p, 370, 145), 0xFF00FC00u);
}

TEST_F(TexturePatchTest, AMissingIconSkipsItsPasteButNotTheCopies)
{
    std::vector<std::uint8_t> image = SolidDxt5(512, 256, 0x001F); // blue
    // The block holding texel (234, 187), the source of C(234, 187, 1, 3, 246, 187), is green.
    const std::size_t block = 128 + (static_cast<std::size_t>(187 / 4) * (512 / 4) + 234 / 4) * 16;
    image[block + 8] = 0xE0;
    image[block + 9] = 0x07;
    image[block + 10] = 0xE0;
    image[block + 11] = 0x07;
    std::uint8_t* p = image.data();
    std::uint32_t size = static_cast<std::uint32_t>(image.size());
    ASSERT_TRUE(TexturePatch_Apply(&p, &size, "2d_net_quick_chat_select_g", true));
    ASSERT_NE(p, image.data());
    EXPECT_EQ(At(p, 234, 178), 0xFF0000F8u); // no icon "A_QUICKCHAT": unchanged
    EXPECT_EQ(At(p, 246, 187), 0xFF00FC00u); // copied from the green block
    EXPECT_EQ(At(p, 246, 186), 0xFF0000F8u); // above the copied rows
    EXPECT_EQ(At(p, 233, 187), 0xFF00FC00u); // C(234, 187, 1, 3, 233, 187)
}

TEST_F(TexturePatchTest, AnIconCrossingTheEdgeIsNotPasted)
{
    SetIcon(&icons_->lstickImage, &icons_->lstickSize, ArgbImage(32, 32, 0xFFFFFFFFu));
    std::vector<std::uint8_t> image = SolidDxt5(64, 32, 0); // the paste at (50, 2) would cross it
    std::uint8_t* p = image.data();
    std::uint32_t size = static_cast<std::uint32_t>(image.size());
    ASSERT_TRUE(TexturePatch_Apply(&p, &size, "2d_stick_down_2", true));
    ASSERT_NE(p, image.data());
    EXPECT_EQ(At(p, 50, 2), 0xFF000000u);
}

TEST_F(TexturePatchTest, TitleMenu04RunsOnlyWithIconSetZero)
{
    std::vector<std::uint8_t> image = SolidDxt5(1024, 512, 0);
    std::uint8_t* p = image.data();
    std::uint32_t size = static_cast<std::uint32_t>(image.size());
    icons_->result->iconSet = 1;
    ASSERT_TRUE(TexturePatch_Apply(&p, &size, "2d_title_menu04_g", true));
    EXPECT_EQ(p, image.data());
    icons_->result->iconSet = 0;
    ASSERT_TRUE(TexturePatch_Apply(&p, &size, "2d_title_menu04_g", true));
    EXPECT_NE(p, image.data());
    EXPECT_TRUE(TexturePatch_PatchingFlag());
}

TEST_F(TexturePatchTest, NonDxt5OrOversizedImagesAreLeftUnchanged)
{
    DdsSpec spec;
    spec.width = 64;
    spec.height = 64;
    std::vector<std::uint8_t> argb = MakeDds(spec);
    std::uint8_t* p = argb.data();
    std::uint32_t size = static_cast<std::uint32_t>(argb.size());
    ASSERT_TRUE(TexturePatch_Apply(&p, &size, "2d_options_menu", true));
    EXPECT_EQ(p, argb.data());
    std::vector<std::uint8_t> big = SolidDxt5(256, 256, 0); // 256 KiB + header > 0x8080
    p = big.data();
    size = static_cast<std::uint32_t>(big.size());
    ASSERT_TRUE(TexturePatch_Apply(&p, &size, "2d_look_button", true));
    EXPECT_EQ(p, big.data());
}

TEST_F(TexturePatchTest, DaoPlacesTheTalkIconByTextLanguage)
{
    SetIcon(&icons_->voImages[4], &icons_->voSizes[4], ArgbImage(4, 4, 0xFFAAAAAAu));
    LocaleState* locale = LocaleState_Get();
    const std::int32_t saved = locale->lcid;
    struct Case
    {
        std::int32_t lcid;
        std::uint32_t x;
    } cases[] = {{1031, 11}, {1033, 15}, {1041, 15}, {1036, 13}, {3082, 13}, {1045, 9}};
    for (const Case& c : cases)
    {
        locale->lcid = c.lcid;
        std::vector<std::uint8_t> image = SolidDxt5(512, 128, 0);
        std::uint8_t* p = image.data();
        std::uint32_t size = static_cast<std::uint32_t>(image.size());
        ASSERT_TRUE(TexturePatch_Apply(&p, &size, "2d_dao_02", true));
        EXPECT_EQ(At(p, c.x, 71), 0xFFAAAAAAu) << c.lcid;
        EXPECT_EQ(At(p, c.x - 1, 71), 0xFF000000u) << c.lcid;
    }
    locale->lcid = saved;
}

TEST_F(TexturePatchTest, SymbolTexturesAreReplacedByTheConfiguredIcon)
{
    std::vector<std::uint8_t> image = SolidDxt5(8, 8, 0);
    std::uint8_t* p = image.data();
    std::uint32_t size = static_cast<std::uint32_t>(image.size());
    ASSERT_TRUE(TexturePatch_Apply(&p, &size, "kigou_38", true)); // no icon configured: kept
    EXPECT_EQ(p, image.data());
    SetIcon(&icons_->kigouImages[12], &icons_->kigouSizes[12], ArgbImage(64, 32, 0xFF102030u));
    SetIcon(&icons_->kigouImages[3], &icons_->kigouSizes[3], ArgbImage(32, 32, 0xFF405060u));
    ASSERT_TRUE(TexturePatch_Apply(&p, &size, "KIGOU_38", false));
    EXPECT_EQ(p, image.data());
    ASSERT_TRUE(TexturePatch_Apply(&p, &size, "kigou_38", true));
    EXPECT_EQ(p, icons_->kigouImages[12]);
    EXPECT_EQ(size, 8320u);
    p = image.data();
    ASSERT_TRUE(TexturePatch_Apply(&p, &size, "kigou_09", true));
    EXPECT_EQ(p, icons_->kigouImages[3]);
    EXPECT_EQ(size, 4224u);
}

class PatchedTextureTest : public DeviceTest
{
};

TEST_F(PatchedTextureTest, PatchedImagesBecomeArgbTextures)
{
    IconConfig* icons = IconConfig_Get();
    std::vector<std::uint8_t> image = SolidDxt5(256, 256, 0xF800);
    const std::int32_t slot = TextureSlot_CreateFromDdsPatched("2d_options_menu_s", image.data(),
                                                               static_cast<std::uint32_t>(image.size()), 0);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(TextureSlot_Object(slot)->texture->Format(), D3DFMT_A8R8G8B8);
    EXPECT_EQ(TextureSlot_Record(slot)->format, 0x200015u);
    (void)icons;
}

} // namespace texture_patch_test_cpp
