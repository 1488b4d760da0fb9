#include "game/statics/static_keys.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

// Built by the compiler: a key the program reads before its first frame is a constant.
static_assert(NameKey_Make("G").sum == 103 && NameKey_Make("G").name[0] == 'g' && NameKey_Make("G").name[1] == 0);
static_assert(statickeys::resource_types::kButtonDecide.name[0] == 'b');

bool AllZero(const char* bytes, int from)
{
    for (int i = from; i < kNameKeyLength; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

TEST(StaticKeys, BuildRuleOfLiterals)
{
    constexpr NameKey g = NameKey_Make("G");
    EXPECT_EQ(g.sum, 103);
    EXPECT_EQ(g.name[0], 'g');
    EXPECT_TRUE(AllZero(g.name, 1));

    EXPECT_EQ(std::memcmp(statickeys::resource_types::kButtonDecide.name, "btn_decide", 11), 0);

    constexpr NameKey empty = NameKey_Make("");
    EXPECT_EQ(empty.sum, 0);
    EXPECT_TRUE(AllZero(empty.name, 0));

    // 30 or more single-byte characters fill all 30 bytes and are cut there.
    constexpr NameKey longName = NameKey_Make("abcdefghijklmnopqrstuvwxyzABCDEFGH");
    EXPECT_EQ(std::memcmp(longName.name, "abcdefghijklmnopqrstuvwxyzabcd", 30), 0);

    // A two-byte character whose lead byte would fall on the last position ends the name.
    char text[40] = {};
    std::memset(text, 'a', 29);
    text[29] = static_cast<char>(0x82);
    text[30] = static_cast<char>(0xA0);
    const NameKey cut = NameKey_Make(text);
    EXPECT_EQ(cut.name[29], 0);
    EXPECT_EQ(cut.sum, 29 * 'a');
    // Elsewhere it is kept whole, both bytes in the sum.
    const NameKey wide = NameKey_Make("\x82\xA0z");
    EXPECT_EQ(static_cast<unsigned char>(wide.name[0]), 0x82);
    EXPECT_EQ(wide.sum, 0x82 + 0xA0 + 'z');

    // The constant builder and the run-time builder agree.
    NameKey runtime;
    NameKey_FromString("BTN_DECIDE", &runtime);
    EXPECT_TRUE(NameKey_Equal(runtime, statickeys::resource_types::kButtonDecide));
}

TEST(StaticKeys, EqualNamesAtDifferentSitesAreEqualSeparateObjects)
{
    const NameKey* centers[] = {&statickeys::resource_types::kCenter, &statickeys::reactor_collision::kCenter,
                                &statickeys::reactor_draw::kCenter, &statickeys::scene_nodes::kCenter};
    for (const NameKey* key : centers)
    {
        EXPECT_TRUE(NameKey_Equal(*key, *centers[0]));
        EXPECT_FALSE(NameKey_Less(*key, *centers[0]));
    }
    EXPECT_NE(centers[0], centers[1]);
    EXPECT_TRUE(NameKey_Equal(statickeys::light_manager::kUpperHighway, statickeys::reactor_entities::kTrackStage));
    EXPECT_TRUE(NameKey_Equal(statickeys::light_manager::kUpperHighway, statickeys::vending_machine::kUpperHighway));
    EXPECT_TRUE(NameKey_Equal(statickeys::walker_motion::kObject0, statickeys::reactor_draw::kObject0));
    EXPECT_TRUE(NameKey_Equal(statickeys::hologram::kStage[1], statickeys::weapons::kOdaiba));
    EXPECT_TRUE(NameKey_Equal(statickeys::entity_modules::kOdaiba, statickeys::weapons::kOdaiba));
}

TEST(StaticKeys, ArraysInReaderIndexOrder)
{
    NameKey key;
    NameKey_FromString("mngcarhitsparklb", &key);
    EXPECT_TRUE(NameKey_Equal(statickeys::movement_van::kHitSpark[3], key));
    NameKey_FromString("FULLWIDTH", &key);
    EXPECT_TRUE(NameKey_Equal(statickeys::font_markup::kTag[2], key));
    NameKey_FromString("_eyebrow3_r_n", &key);
    EXPECT_TRUE(NameKey_Equal(statickeys::auto_wrinkle::kFacePart[11], key));
    NameKey_FromString("mngJetFrontSplashPlayR01", &key);
    EXPECT_TRUE(NameKey_Equal(statickeys::character_physics::kJetFrontSplash[3][1], key));
    NameKey_FromString("-NO NAME-", &key);
    EXPECT_TRUE(NameKey_Equal(kNameKeyNoName, key));
}

} // namespace
