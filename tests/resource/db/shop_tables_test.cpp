#include "db_test_support.h"
#include "resource/db/shop_tables.h"

#include <vector>

using dbtest::Parse;

namespace shop_tables_test
{

DbRow Level(std::uint8_t level, std::uint8_t rank, std::uint32_t threshold)
{
    return {DbByte(level), DbByte(rank), DbByte(0), DbByte(0), DbWord(threshold)};
}

TEST(ShopTables, SkillAndShopLookupsByIdAndTheMenuLists)
{
    const DbTableFile& shopFile = dbtest::DemoTable("db/shop_parameter.bin");
    auto shop = Parse<ShopParamDb>(shopFile.rows, true);
    ASSERT_EQ(shop->result(), S_OK);
    ASSERT_NE(ShopParamDb_Find(shop->get(), 1002), nullptr);
    EXPECT_EQ(ShopParamDb_Find(shop->get(), 1002)->price, 800u);
    EXPECT_EQ(ShopParamDb_Find(shop->get(), 1002)->value6, 6);
    EXPECT_EQ(ShopParamDb_Find(shop->get(), 1003), nullptr);
    auto skills = Parse<SkillParamDb>(dbtest::DemoTable("db/skill_parameter.bin").rows, true);
    EXPECT_EQ(SkillParamDb_Find(skills->get(), 2)->word2, 21u);
    EXPECT_EQ(SkillParamDb_Find(skills->get(), 0xFFFF), nullptr);

    auto lists = Parse<Fixed12Db>(
        {
            {DbWord(47), DbWord(1002), DbBytes({0, 0, 0, 0})},
            {DbWord(41), DbWord(1001), DbBytes({0, 0, 0, 0})},
            {DbWord(43), DbWord(1001), DbBytes({0, 0, 0, 0})},
            {DbWord(41), DbWord(9999), DbBytes({0, 0, 0, 0})},
        },
        true);
    const ShopParam* menu[8] = {};
    ASSERT_EQ(ShopItemList_CollectMenu(lists->get(), shop->get(), menu, 8), 2u);
    EXPECT_EQ(menu[0]->itemId, 1001u) << "list 41 first, unknown items left out";
    EXPECT_EQ(menu[1]->itemId, 1002u);
    std::uint32_t first = 0, count = 0;
    auto equip = Parse<Fixed12Db>(dbtest::DemoTable("db/default_equip_param.bin").rows, true);
    ASSERT_TRUE(DefaultEquip_FindSet(equip->get(), 1, &first, &count));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(count, 2u);
    EXPECT_FALSE(DefaultEquip_FindSet(equip->get(), 2, &first, &count));
}

TEST(ShopTables, TutorialValueAndTextUnderTheSelectorWord)
{
    auto t = Parse<TutorialDataDb>(dbtest::DemoTable("db/tutorial_data.bin").rows, true);
    ASSERT_EQ(t->result(), S_OK);
    EXPECT_EQ(TutorialData_Value(t->get(), 0), 66) << "-1 stands for 66";
    EXPECT_EQ(TutorialData_Value(t->get(), 1), 12);
    EXPECT_EQ(TutorialData_TextId(t->get(), 0), 32152u) << "no game state: unchanged";
    static std::uint32_t selector = 6;
    ResourceServiceHooks hooks;
    hooks.gameSelectorWord = [] { return selector; };
    dbtest::ScopedHooks scoped(hooks);
    EXPECT_EQ(TutorialData_TextId(t->get(), 0), 32110u);
    selector = 4;
    EXPECT_EQ(TutorialData_TextId(t->get(), 0), 32151u);
    selector = 5;
    EXPECT_EQ(TutorialData_TextId(t->get(), 0), 32152u);
    EXPECT_EQ(TutorialData_TextId(t->get(), 1), 32000u);
    EXPECT_EQ(TutorialData_TextId(t->get(), 2), 0u);
}

TEST(ShopTables, NetgameLevelThresholdProgressAndRankPost)
{
    auto t = Parse<NetgameLevelDb>({Level(1, 0, 0), Level(2, 3, 100), Level(4, 5, 400)}, true);
    ASSERT_EQ(t->result(), S_OK);
    EXPECT_EQ(NetgameLevel_Threshold(t->get(), 0), 0u);
    EXPECT_EQ(NetgameLevel_Threshold(t->get(), 99), 0u);
    EXPECT_EQ(NetgameLevel_Threshold(t->get(), 100), 100u);
    EXPECT_EQ(NetgameLevel_Threshold(t->get(), 399), 100u) << "level 3 has no record and is skipped";
    EXPECT_EQ(NetgameLevel_Threshold(t->get(), 5000), 400u);
    EXPECT_EQ(NetgameLevel_Progress(t->get(), 50, 1), 50u);
    EXPECT_EQ(NetgameLevel_Progress(t->get(), 150, 2), 100u) << "level 3 has no record";
    static std::vector<std::uint32_t> posted;
    ResourceServiceHooks hooks;
    hooks.hudMessagePost = [](std::uint32_t op, std::uint32_t arg, std::uint32_t payload) {
        posted.insert(posted.end(), {op, arg, payload});
    };
    dbtest::ScopedHooks scoped(hooks);
    EXPECT_TRUE(NetgameLevel_PostLevelChange(t->get(), 2));
    EXPECT_TRUE(NetgameLevel_PostLevelChange(t->get(), 1));
    EXPECT_FALSE(NetgameLevel_PostLevelChange(t->get(), 3));
    EXPECT_EQ(posted, (std::vector<std::uint32_t>{49, 1, 2, 49, 1, 0}));
}

TEST(ShopTables, StageSettingsByNameKeyOrDefaults)
{
    auto t = Parse<StageParamDb>({{DbText("ST_Dock"), DbWord(2), DbWord(3), DbWord(4), DbByte(16), DbByte(1)},
                                  {DbText("st_dock"), DbWord(9), DbWord(9), DbWord(9), DbByte(9), DbByte(9)}},
                                 true);
    NameKey dock, other;
    NameKey_FromString("st_dock", &dock);
    NameKey_FromString("st_yard", &other);
    std::uint32_t settings[4];
    StageParam_Settings(t->get(), dock, settings);
    EXPECT_EQ(std::vector<std::uint32_t>(settings, settings + 4), (std::vector<std::uint32_t>{2, 3, 4, 16}));
    StageParam_Settings(t->get(), other, settings);
    EXPECT_EQ(std::vector<std::uint32_t>(settings, settings + 4), (std::vector<std::uint32_t>{1, 1, 1, 32}));
}

TEST(ShopTables, ScoringRecordsSwapTheirWordsAndHalves)
{
    auto challenge = Parse<ExpPointChallengeDb>(dbtest::DemoTable("db/exp_point_challenge.bin").rows, true);
    EXPECT_EQ(ExpPointChallenge_Points(challenge->get(), 1), 100u);
    EXPECT_EQ(ExpPointChallenge_Points(challenge->get(), 2), 0u);
    auto net = Parse<ExpPointNetgameDb>(dbtest::DemoTable("db/exp_point_netgame.bin").rows, true);
    EXPECT_EQ(net->get()->Record<ExpPointNetgame>(0)->points, 30);
    EXPECT_EQ(net->get()->Record<ExpPointNetgame>(0)->words[2], 3u);
}

} // namespace shop_tables_test
