// The checkpoint and record functions of the game libraries, called from Lua: their defaults and
// what each changes in the records.
#include "app/game_difficulty.h"
#include "game/play_records_service.h"
#include "game/system_save_block.h"
#include "script_test_support.h"

namespace
{

class SaveBindingsTest : public stest::ScriptTest
{
protected:
    void SetUp() override
    {
        stest::ScriptTest::SetUp();
        game_ = ScriptHost_GetContext(host_, 0, 0);
        ASSERT_NE(game_, nullptr);
        SaveData_ValidNameWords() = 0;
        SaveData_PlayNameWords() = 0;
    }
    void TearDown() override
    {
        ScriptContext_Release(game_);
        GameDifficulty_Set(kGameDifficultyDefault);
        stest::ScriptTest::TearDown();
    }
    ScriptContext* game_ = nullptr;
};

TEST_F(SaveBindingsTest, DifficultyAndKnownNames)
{
    GameDifficulty_Set(7);
    ASSERT_EQ(Run(game_, "d = System.GetDifficulty()"), 1) << game_->lastMessage;
    EXPECT_EQ(GlobalNumber(game_, "d"), 3.0) << "the setter clamps to 0..3";

    ASSERT_EQ(Run(game_, "Script.SetValidNameWord(4) Script.SetValidNameWord() Script.SetValidNameWord(11)"), 1)
        << game_->lastMessage;
    EXPECT_EQ(SaveData_ValidNameWords(), 0x11u) << "person 4, then person 0 without an argument; 11 is no person";
    EXPECT_EQ(SaveData_PlayNameWords(), 0x11u);
}

// Without a game state or play record the functions do nothing; with a record they report into it.
TEST_F(SaveBindingsTest, RecordsTakeTheReportsAndAMissingGameStateIsNoError)
{
    ASSERT_EQ(Run(game_, "Sequence.BackupGameInfo('act01', 0, 0) System.UnlockTrophyAllMember(3)"), 1)
        << game_->lastMessage;
    ASSERT_GE(BootStep_PlayRecords(), 0);
    PlayRecords* record = PlayRecord_Get();
    ASSERT_NE(record, nullptr);
    record->sectionIndex = 4;
    record->sectionTime = 2.5f;
    GameDifficulty_Set(2);
    ASSERT_EQ(Run(game_, "System.UnlockTrophyAllMember(3) Sequence.SectionEnd()"), 1) << game_->lastMessage;
    EXPECT_EQ(PlayRecord_ProgressWord(record, PlayProgressView::memberMask), 1u << 2);
    EXPECT_EQ(PlayRecord_ProgressWord(record, PlayProgressView::hardSections), 1u << (31 - 4));
    EXPECT_EQ(record->bestTimes[4 * kDifficultyCount + 2], 2500u);
}

} // namespace
