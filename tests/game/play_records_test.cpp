// The play record's counters and achievements, and the score board's credits, popups and kill bonus.
#include "core/service_table.h"
#include "core/task_registry.h"
#include "game/play_records_service.h"
#include "game/score_board.h"
#include "game/trust_block.h"
#include "player/item_services.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

bool g_startupFinished = false;
bool StartupFinished()
{
    return g_startupFinished;
}

std::uint64_t Reached(const PlayRecords* record)
{
    std::uint64_t reached;
    std::memcpy(&reached, record->progress + PlayProgressView::reached, sizeof reached);
    return reached;
}

class PlayRecordsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ServiceTable_Forget();
        TaskRegistry_Init();
        ASSERT_GE(BootStep_PlayRecords(), 0);
        record = PlayRecord_Get();
        ASSERT_NE(record, nullptr);
        g_startupFinished = true;
        Achievement_SetStartupQuery(&StartupFinished);
    }
    void TearDown() override
    {
        Achievement_SetStartupQuery(nullptr);
        Services_Release(kServiceSlotScoreBoard);
        Services_Release(kServiceSlotPlayRecords);
        ServiceTable_Forget();
    }
    PlayRecords* record = nullptr;
};

TEST_F(PlayRecordsTest, PendingCountersFoldInWithTheirCapsAndReport)
{
    for (int i = 0; i < 130; ++i)
        PlayRecord_AddShooterKill(record);
    for (int i = 0; i < 49; ++i)
        PlayRecord_AddTacticKill(record);
    PlayRecord_Update(record, 0.5f, 0);
    EXPECT_EQ(PlayRecord_ProgressWord(record, PlayProgressView::shooterKills), 100u);
    EXPECT_EQ(PlayRecord_ProgressWord(record, PlayProgressView::tacticKills), 49u);
    EXPECT_EQ(Reached(record), 1ull << 29);
    PlayRecord_AddTacticKill(record);
    PlayRecord_Update(record, 0.5f, 0);
    EXPECT_EQ(Reached(record), (1ull << 29) | (1ull << 30));
    EXPECT_FLOAT_EQ(record->sectionTime, 1.0f);
    EXPECT_EQ(record->pendingShooterKills.load(), 0);
}

// Every skill owned is reported once per run, tested each frame until then.
TEST_F(PlayRecordsTest, AllSkillsReportOncePerRun)
{
    PlayRecord_Update(record, 0.0f, 0);
    EXPECT_EQ(Reached(record), 0u) << "no item inventory";
    ASSERT_GE(BootStep_ItemInventory(), 0);
    PlayRecord_Update(record, 0.0f, 0);
    EXPECT_EQ(Reached(record), 0u);
    ItemInventory_Get()->allSkillsOwned = 1;
    PlayRecord_Update(record, 0.0f, 0);
    EXPECT_EQ(Reached(record), 1ull << 41);
    PlayRecord_SetAchieved(record, 41);
    std::memset(record->progress + PlayProgressView::reached, 0, 8);
    PlayRecord_Update(record, 0.0f, 0);
    EXPECT_EQ(Reached(record), 0u) << "not reported a second time in the same run";
    Services_Release(kServiceSlotItemOwnership);
}

// A new record carries the squad's default trust rows behind a version-1 ".TRS" header.
TEST_F(PlayRecordsTest, TheTrustBlockStartsWithTheDefaultRows)
{
    std::uint32_t header[5];
    std::memcpy(header, record->trustBlock, sizeof header);
    EXPECT_EQ(std::memcmp(record->trustBlock, ".TRS", 4), 0);
    EXPECT_EQ(header[2], 1u);
    EXPECT_EQ(header[3], 448u);
    EXPECT_EQ(header[4], 64u);
    struct Expected
    {
        int person;
        std::int32_t trust;
        float gain;
        float loss;
    };
    for (const Expected& e : {Expected{0, 0, 1.0f, 1.0f}, Expected{1, 18000, 0.9f, 0.8f},
                              Expected{3, 12000, 0.95f, 1.05f}, Expected{7, 13000, 1.5f, 1.5f}})
    {
        TrustRow row;
        std::memcpy(&row, record->trustBlock + 64 + e.person * sizeof row, sizeof row);
        EXPECT_EQ(row.trust, e.trust) << e.person;
        EXPECT_EQ(row.counterD, 10000) << e.person;
        EXPECT_EQ(row.gainFactor, e.gain) << e.person;
        EXPECT_EQ(row.lossFactor, e.loss) << e.person;
    }
    // A reset through the null block rewrites the record's own rows.
    std::memset(record->trustBlock + 64, 0x33, 48);
    TrustBlock_Reset(nullptr);
    TrustRow row;
    std::memcpy(&row, record->trustBlock + 64, sizeof row);
    EXPECT_EQ(row.trust, 0);
    EXPECT_EQ(row.counterD, 10000);
    EXPECT_EQ(record->trustBlock[448], 0) << "past the rows nothing is written";
}

TEST_F(PlayRecordsTest, SectionsBestTimesAndTheHardClear)
{
    record->sectionIndex = 4;
    record->sectionTime = 12.5f;
    PlayRecord_EndSection(record, 1);
    EXPECT_EQ(record->highestSection, 4);
    EXPECT_EQ(record->bestTimes[4 * 4 + 1], 12500u);
    record->sectionTime = 20.0f;
    PlayRecord_EndSection(record, 1);
    EXPECT_EQ(record->bestTimes[4 * 4 + 1], 12500u) << "the smaller time stays";
    record->sectionTime = 10.0f;
    PlayRecord_EndSection(record, 1);
    EXPECT_EQ(record->bestTimes[4 * 4 + 1], 10000u);
    record->sectionIndex = 2;
    PlayRecord_EndSection(record, 1);
    EXPECT_EQ(record->highestSection, 4);
    EXPECT_EQ(record->clearedSections, (1u << 27) | (1u << 29));

    std::uint32_t almost = 0xFFFFFC00u; // all but section 22
    std::memcpy(record->progress + PlayProgressView::hardSections, &almost, 4);
    record->sectionIndex = 22;
    PlayRecord_EndSection(record, 2);
    PlayRecord_Update(record, 0.0f, 2);
    EXPECT_EQ(PlayRecord_IsHardCleared(record), 1);
    EXPECT_EQ(Reached(record), 1ull << 42);
}

TEST_F(PlayRecordsTest, DataVendorsSpendingAndMembers)
{
    PlayRecord_CollectData(record, 0x05C8345A);
    PlayRecord_CollectData(record, 0x05C8345A);
    EXPECT_EQ(record->dataCount, 1u) << "collected twice counts once";
    EXPECT_NE(record->changes & kPlayChangeData, 0u);
    PlayRecord_Update(record, 0.0f, 0);
    PlayRecord_CollectData(record, 0x05C8345A);
    EXPECT_NE(record->changes & kPlayChangeData, 0u) << "each pickup marks the change";
    PlayRecord_CollectData(record, 0x12345678);
    EXPECT_EQ(PlayRecord_IsDataCollected(record, 0x05C8345A), 1);
    EXPECT_EQ(PlayRecord_IsDataCollected(record, 0x12345678), 0);

    for (std::uint32_t id : {0x3A033BFEu, 0x3AC82939u})
        PlayRecord_MarkVendor(record, id);
    EXPECT_EQ(PlayRecord_ProgressWord(record, PlayProgressView::vendorMaskLow), 1u);
    EXPECT_EQ(record->progress[PlayProgressView::vendorMaskHigh], 1u << 5);

    EXPECT_EQ(PlayRecord_AddSpent(record, 9000), 9000u);
    EXPECT_EQ(PlayRecord_AddSpent(record, 5000), 10000u);
    for (std::uint32_t id = 0; id <= 7; ++id)
        PlayRecord_MarkMember(record, id);
    PlayRecord_Update(record, 0.0f, 0);
    EXPECT_EQ(Reached(record), (1ull << 28) | (1ull << 12));
    EXPECT_EQ(PlayRecord_MarkCollected(record, 49), 1);
    EXPECT_EQ(PlayRecord_MarkCollected(record, 49), 0);
    EXPECT_EQ(record->weaponMask, 2u);
}

TEST_F(PlayRecordsTest, AchievementsWaitForStartUpAndStayInsideTheirRange)
{
    g_startupFinished = false;
    EXPECT_EQ(Achievement_Unlock(5), 5);
    EXPECT_EQ(Reached(record), 0u);
    g_startupFinished = true;
    for (std::int32_t n : {0, 50, 64, 200, -3})
        Achievement_Unlock(n);
    EXPECT_EQ(Reached(record), 0u);
    Achievement_Unlock(5); // the service refuses here (not started): the bit is set all the same
    Achievement_Unlock(49);
    EXPECT_EQ(Reached(record), (1ull << 5) | (1ull << 49));
    EXPECT_EQ(PlayRecord_IsAchieved(record, 49), 1);
    EXPECT_EQ(PlayRecord_IsAchieved(record, 64), 0);
}

TEST_F(PlayRecordsTest, TheScoreBoardCapsCreditsReplacesPopupsAndPaysKillBonuses)
{
    ASSERT_EQ(GameStartStep_ScoreBoard(), 0);
    ScoreBoard* board = ScoreBoard_Get();
    ASSERT_NE(board, nullptr);
    ScoreBoard_Add(board, Vec4{}, 99999990, 1, 0xFFFFFFFFu);
    ScoreBoard_Add(board, Vec4{}, 20, 1, 0xFFFFFFFFu);
    EXPECT_EQ(board->credits, kCreditsMax);
    EXPECT_EQ(board->score, 100000010);
    EXPECT_EQ(ScoreBoard_Spend(board, kCreditsMax + 1), 0);
    EXPECT_EQ(ScoreBoard_Spend(board, kCreditsMax), 1);
    EXPECT_EQ(board->credits, 0);

    // Sixteen popups with different times left; the 17th replaces the one closest to expiring.
    board->popupCount = 0;
    for (int i = 0; i < kScorePopupCapacity; ++i)
    {
        ScoreBoard_Add(board, Vec4{}, i, 1, 0xFFFFFFFFu);
        board->popups[i].timeLeft = i == 9 ? 0.25f : 1.0f + static_cast<float>(i) * 0.01f;
    }
    ScoreBoard_Add(board, Vec4{}, 77, 1, 0xFFFFFFFFu);
    EXPECT_EQ(board->popupCount, kScorePopupCapacity);
    for (int i = 0; i < board->popupCount; ++i)
        EXPECT_NE(board->popups[i].amount, 9);
    EXPECT_EQ(board->popups[kScorePopupCapacity - 1].amount, 77);

    board->popupCount = 0;
    struct Case
    {
        std::uint32_t kills;
        std::int32_t bonus;
        std::int32_t multiKills;
    } cases[] = {{1, 0, 0}, {2, 200, 0}, {3, 400, 0}, {4, 600, 1}, {7, 600, 1}};
    for (const Case& c : cases)
    {
        board->popupCount = 0;
        record->pendingMultiKill.store(0);
        const std::int32_t before = board->score;
        ScoreBoard_AddKills(board, c.kills);
        ScoreBoard_Update(board, 0.0f);
        EXPECT_EQ(board->score - before, c.bonus) << c.kills;
        EXPECT_EQ(board->popupCount, c.bonus != 0 ? 1 : 0);
        ScoreBoard_Update(board, 0.1f); // the bonus popup is handed over and counted
        EXPECT_EQ(record->pendingMultiKill.load(), c.multiKills) << c.kills;
    }
}

TEST_F(PlayRecordsTest, OnlyOneExpiredPopupLeavesPerFrame)
{
    ASSERT_EQ(GameStartStep_ScoreBoard(), 0);
    ScoreBoard* board = ScoreBoard_Get();
    for (int i = 0; i < 3; ++i)
        ScoreBoard_Add(board, Vec4{}, 10, 1, 0xFFFFFFFFu);
    ScoreBoard_Update(board, 2.5f);
    EXPECT_EQ(board->popupCount, 2);
    EXPECT_FLOAT_EQ(board->popups[0].timeLeft, 2.0f) << "the walk stopped before the older ones";
    ScoreBoard_Update(board, 2.5f);
    EXPECT_EQ(board->popupCount, 1);
}

} // namespace
