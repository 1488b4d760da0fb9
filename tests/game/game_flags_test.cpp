// The game flags on the game state's banks: bit positions, ignored ids, names and ranges from a
// written "global_flags.gfl", the HUD notices of a first set, backup and restore.
#include "game/game_flags.h"
#include "game_state_fixture.h"

#include <cstring>

namespace
{

using gstest::FlagId;
using gstest::GameStateTest;
using gstest::HudCall;

std::string TextOf(const HudCall& call, std::size_t offset)
{
    return std::string(reinterpret_cast<const char*>(call.payload.data() + offset));
}

TEST_F(GameStateTest, FlagsLieAtTheirBits)
{
    struct Case
    {
        GameFlagId id;
        int word;
        std::uint32_t bit;
    };
    for (const Case& c :
         {Case{FlagId(0, 0), 0, 0x80000000u}, Case{FlagId(1, 31), 8, 0x1u}, Case{FlagId(1, 32), 9, 0x80000000u},
          Case{FlagId(63, 255), 511, 0x1u}, Case{0x0100FF05, 8, 0x04000000u}})
    {
        GameFlags_Set(state, c.id);
        EXPECT_EQ(state->flags[c.word], c.bit) << std::hex << c.id;
        EXPECT_TRUE(GameFlags_Test(state, c.id));
        GameFlags_Clear(state, c.id);
        EXPECT_EQ(state->flags[c.word], 0u);
    }
}

TEST_F(GameStateTest, NoFlagAndCategoriesPastTheBankAreIgnored)
{
    for (GameFlagId id : {kNoGameFlag, FlagId(64, 0), FlagId(255, 255)})
    {
        GameFlags_Set(state, id);
        EXPECT_FALSE(GameFlags_Test(state, id));
    }
    for (std::uint32_t word : state->flags)
        ASSERT_EQ(word, 0u);
    for (std::uint32_t word : state->flagBackup)
        ASSERT_EQ(word, 0u);
}

TEST_F(GameStateTest, NamesAndRangesFollowTheFlagFile)
{
    LoadFlags(gstest::SampleFlags());
    EXPECT_EQ(GameFlags_FindIdByName(state, "door_open"), 0x02000010u);
    // Only the first 31 characters of a name count.
    EXPECT_EQ(GameFlags_FindIdByName(state, "a_forty_character_flag_name_abcXXXXXXXXX"), 0x03000001u);
    EXPECT_EQ(GameFlags_FindIdByName(state, "missing"), kNoGameFlag);

    // Declaration order: door_open, (none), story_intro, beta, zeta_end, alpha.
    EXPECT_EQ(GameFlags_SetRange(state, 0x02000010, 0x02000000), 3u);
    EXPECT_TRUE(GameFlags_Test(state, 0x02000010));
    EXPECT_TRUE(GameFlags_Test(state, 0x01000003));
    EXPECT_TRUE(GameFlags_Test(state, 0x02000000));
    EXPECT_FALSE(GameFlags_Test(state, 0x010000FF));
    EXPECT_EQ(GameFlags_ResetRange(state, 0x02000000, 0x02000010), 0u) << "reversed";
    EXPECT_TRUE(GameFlags_Test(state, 0x02000010));
    EXPECT_EQ(GameFlags_ResetRange(state, 0x02000010, 0x02000010), 1u);
    EXPECT_FALSE(GameFlags_Test(state, 0x02000010));
    EXPECT_EQ(GameFlags_SetRange(state, 0x02000010, 0x41000001), 0u) << "a name outside the order";
}

TEST_F(GameStateTest, AnOldFlagFileHasNoRangesAndAMissingOneNoNames)
{
    LoadFlags(gstest::SampleFlags(), 0x10000);
    EXPECT_EQ(GameFlags_FindIdByName(state, "beta"), 0x02000000u);
    EXPECT_EQ(GameFlags_SetRange(state, 0x02000010, 0x02000000), 0u);
    for (std::uint32_t word : state->flags)
        ASSERT_EQ(word, 0u);

    GameState fresh;
    EXPECT_EQ(GameFlags_FindIdByName(&fresh, "beta"), kNoGameFlag);
    GameFlags_Set(&fresh, 0x02000000);
    GameFlags_ResetCategory(&fresh, 2);
    EXPECT_TRUE(GameFlags_Test(&fresh, 0x02000000)) << "without names the category keeps its flags";
}

TEST_F(GameStateTest, ResetForNewGameKeepsCategoryOneAndTheHighCategories)
{
    GflbSpec spec = gstest::SampleFlags();
    spec.flags.push_back({"kept_high", 0x27000002});
    spec.flags.push_back({"gone", 0x26000004});
    LoadFlags(spec);
    for (GameFlagId id : {0x01000003u, 0x02000010u, 0x27000002u, 0x26000004u, 0x02000011u})
        GameFlags_Set(state, id);
    state->flagRestorePending = 1;
    GameFlags_ResetForNewGame(state);
    EXPECT_EQ(state->flagRestorePending, 0u);
    EXPECT_TRUE(GameFlags_Test(state, 0x01000003));
    EXPECT_TRUE(GameFlags_Test(state, 0x27000002));
    EXPECT_FALSE(GameFlags_Test(state, 0x02000010));
    EXPECT_FALSE(GameFlags_Test(state, 0x26000004));
    EXPECT_TRUE(GameFlags_Test(state, 0x02000011)) << "a flag without a name keeps its value";
}

TEST_F(GameStateTest, BackupRestoreAndClearAll)
{
    LinkAll();
    GameFlags_Set(state, FlagId(3, 4));
    GameFlags_Backup(state);
    GameFlags_Set(state, FlagId(3, 5));
    gstest::g_hud.clear();
    GameFlags_Restore(state);
    EXPECT_TRUE(GameFlags_Test(state, FlagId(3, 4)));
    EXPECT_FALSE(GameFlags_Test(state, FlagId(3, 5)));

    GameFlags_Set(state, FlagId(40, 1));
    gstest::g_hud.clear();
    GameFlags_ClearAll(state);
    for (int i = 0; i < kGameFlagBankWords; ++i)
    {
        ASSERT_EQ(state->flags[i], 0u);
        ASSERT_EQ(state->flagBackup[i], 0u);
    }
    ASSERT_EQ(gstest::g_hud.size(), 1u) << "only the hide command";
    EXPECT_EQ(gstest::g_hud[0].opcode, 15);
    EXPECT_EQ(gstest::g_hud[0].argument, 4);
    EXPECT_TRUE(gstest::g_hud[0].payload.empty());
}

TEST_F(GameStateTest, RestorePostsTheFirstPendingItem)
{
    LinkAll();
    SlotCharacter(0, 106);
    SlotCharacter(1, 3);
    state->party[1] = {3, 1};
    GameFlags_Set(state, FlagId(33, 4));  // item 2 available
    GameFlags_Set(state, FlagId(33, 5));  // and seen
    GameFlags_Set(state, FlagId(33, 10)); // item 5 available
    GameFlags_Set(state, FlagId(33, 14)); // item 7 available
    GameFlags_Backup(state);
    gstest::g_hud.clear();
    GameFlags_Restore(state);
    ASSERT_EQ(gstest::g_hud.size(), 2u);
    EXPECT_EQ(gstest::g_hud[0].argument, 4);
    const HudCall& item = gstest::g_hud[1];
    EXPECT_EQ(item.opcode, 15);
    EXPECT_EQ(item.argument, 2);
    ASSERT_EQ(item.payload.size(), 75u);
    EXPECT_EQ(TextOf(item, 0), "msg10060");
    EXPECT_EQ(item.payload[64], 2) << "class 3 shows icon 2; the player (class 0) is skipped";
    EXPECT_EQ(item.payload[65], 8);
    EXPECT_EQ(item.payload[69], 0) << "levels stay 0 after a restore";
    EXPECT_EQ(item.payload[74], 1);
}

TEST_F(GameStateTest, AFirstSetOfAnItemFlagPostsItsNotice)
{
    LinkAll();
    SlotCharacter(0, 106);
    SlotCharacter(1, 2);
    SlotCharacter(2, 5);
    state->party[1] = {2, 1};
    state->party[2] = {5, 2};
    gstest::g_trust = {{2, 15000}, {5, 30000}};

    GameFlags_Set(state, FlagId(33, 6)); // item 3, available
    ASSERT_EQ(gstest::g_hud.size(), 2u);
    EXPECT_EQ(gstest::g_hud[0].opcode, 12);
    EXPECT_EQ(gstest::g_hud[0].argument, 0);
    ASSERT_EQ(gstest::g_hud[0].payload.size(), 68u);
    EXPECT_EQ(gstest::g_hud[0].payload[0], 0);
    EXPECT_EQ(TextOf(gstest::g_hud[0], 4), "msg10040");
    const HudCall& item = gstest::g_hud[1];
    EXPECT_EQ(item.opcode, 15);
    EXPECT_EQ(item.argument, 2);
    ASSERT_EQ(item.payload.size(), 75u);
    const std::vector<std::uint8_t> icons(item.payload.begin() + 64, item.payload.begin() + 69);
    const std::vector<std::uint8_t> levels(item.payload.begin() + 69, item.payload.begin() + 74);
    EXPECT_EQ(icons, (std::vector<std::uint8_t>{1, 4, 8, 8, 8}));
    EXPECT_EQ(levels, (std::vector<std::uint8_t>{2, 4, 0, 0, 0}));

    gstest::g_hud.clear();
    GameFlags_Set(state, FlagId(33, 7)); // item 3, seen
    ASSERT_EQ(gstest::g_hud.size(), 2u);
    EXPECT_EQ(gstest::g_hud[0].opcode, 12);
    EXPECT_EQ(gstest::g_hud[0].argument, 2);
    EXPECT_EQ(gstest::g_hud[0].payload[0], 1);
    EXPECT_EQ(gstest::g_hud[1].opcode, 15);
    EXPECT_EQ(gstest::g_hud[1].argument, 4);

    gstest::g_hud.clear();
    GameFlags_Set(state, FlagId(33, 6));   // set already
    GameFlags_Set(state, FlagId(33, 138)); // past the 69 items
    GameFlags_Set(state, FlagId(33, 200));
    EXPECT_TRUE(gstest::g_hud.empty());
}

TEST_F(GameStateTest, ActionNoticesOfCategories34To38)
{
    LinkAll();
    struct Case
    {
        std::uint32_t category;
        std::uint32_t index;
        std::size_t calls;
        std::int32_t textArgument;
        std::uint8_t action;
        std::string text;
    };
    for (const Case& c : {Case{34, 0, 2, 0, 3, "msg11010"}, Case{34, 1, 0, 0, 0, ""}, Case{35, 6, 2, 2, 0, "msg11100"},
                          Case{38, 51, 2, 2, 1, "msg11540"}, Case{38, 52, 0, 0, 0, ""}, Case{36, 16, 0, 0, 0, ""}})
    {
        gstest::g_hud.clear();
        GameFlags_Set(state, FlagId(c.category, c.index));
        ASSERT_EQ(gstest::g_hud.size(), c.calls) << c.category << "/" << c.index;
        if (c.calls == 0)
            continue;
        EXPECT_EQ(gstest::g_hud[0].argument, c.textArgument);
        EXPECT_EQ(TextOf(gstest::g_hud[0], 4), c.text);
        ASSERT_EQ(gstest::g_hud[1].payload.size(), 65u);
        EXPECT_EQ(gstest::g_hud[1].argument, 3);
        EXPECT_EQ(gstest::g_hud[1].payload[64], c.action);
    }
}

int g_layoutFlagClears = 0;

TEST_F(GameStateTest, ReservedBulletIdsAndTheScriptRestore)
{
    GameStateLinks links;
    links.clearLayoutFlag31 = [] { ++g_layoutFlagClears; };
    GameStateLinks_Set(links);
    g_layoutFlagClears = 0;
    EXPECT_FALSE(GameFlags_TestReservedBulletIds(state));
    GameFlags_Set(state, FlagId(17, 110));
    GameFlags_Set(state, FlagId(9, 99));
    EXPECT_TRUE(GameFlags_TestReservedBulletIds(state));
    GameFlags_Set(state, FlagId(17, 111));
    EXPECT_FALSE(GameFlags_TestReservedBulletIds(state));

    GameFlags_Backup(state);
    GameFlags_Clear(state, FlagId(9, 99));
    state->flagRestorePending = 1;
    GameFlags_ScriptRestore(state);
    EXPECT_TRUE(GameFlags_Test(state, FlagId(9, 99)));
    EXPECT_EQ(state->flagRestorePending, 0u);
    EXPECT_NE(state->milestoneTask, nullptr) << "the progress watcher starts";
    EXPECT_EQ(g_layoutFlagClears, 1) << "bit 31 of the 2D layout flags is cleared";
}

} // namespace
