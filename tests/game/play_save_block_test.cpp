// The play save block: the writer's fixed part, the reader's checks (sizes, version, CRC), the
// failure report, and the layout records and streams a read puts into the store.
#include "game/layout_state_store.h"
#include "game/play_records_service.h"
#include "game/play_save_block.h"
#include "game/save_data_thread.h"
#include "game_state_fixture.h"

#include <cstring>

namespace
{

class PlaySaveBlockTest : public gstest::GameStateTest
{
protected:
    void SetUp() override
    {
        gstest::GameStateTest::SetUp();
        LayoutState_ResetAll(state);
        SaveData_Control().statusFlags.store(0);
        SaveData_Control().result.store(0);
        SaveData_Control().currentSlot.store(5);
    }
    // The outgoing block written with no layout group, copied to the incoming buffer.
    std::uint32_t WriteAndCopy()
    {
        const std::uint32_t total = GameState_WritePlayBlock(state, nullptr);
        std::memcpy(state->saveBlockIn, state->saveBlockOut, kPlayBlockMaxSize);
        return total;
    }
    void PutWord(std::uint32_t offset, std::uint32_t value) { std::memcpy(state->saveBlockIn + offset, &value, 4); }
    std::uint32_t InWord(std::uint32_t offset) const
    {
        std::uint32_t value;
        std::memcpy(&value, state->saveBlockIn + offset, 4);
        return value;
    }
};

TEST_F(PlaySaveBlockTest, ABlockWithoutLayoutsIsTheFixedPartAndReadsBack)
{
    state->flagBackup[3] = 0xABCDEF01u;
    std::strcpy(PlayBlock_Flow().sequenceName, "act02_harbour");
    PlayBlock_Flow().sequenceNumber = 11;
    EXPECT_EQ(WriteAndCopy(), kPlayBlockFixedSize);
    EXPECT_EQ(std::memcmp(state->saveBlockIn, "SVPG", 4), 0);
    EXPECT_EQ(GameState_CheckPlayBlock(state->saveBlockIn, kPlayBlockMaxSize), kPlayBlockFixedSize);

    state->flagBackup[3] = 0;
    std::memset(PlayBlock_Flow().sequenceName, 0, 64);
    for (std::int32_t withLayouts : {0, 1})
    {
        ASSERT_EQ(GameState_ReadPlayBlock(state, withLayouts), S_OK);
        EXPECT_EQ(state->flagBackup[3], 0xABCDEF01u);
        EXPECT_STREQ(PlayBlock_Flow().sequenceName, "act02_harbour");
        EXPECT_EQ(state->layoutStateRecords.count, 0u);
        EXPECT_NE(ClassState_Find(state, 0), nullptr);
        EXPECT_EQ(state->singletonStates.count, 4u);
    }
}

TEST_F(PlaySaveBlockTest, SizesVersionsAndEveryCheckedByte)
{
    WriteAndCopy();
    const std::vector<std::uint8_t> good(state->saveBlockIn, state->saveBlockIn + kPlayBlockMaxSize);
    struct Case
    {
        std::uint32_t offset;
        std::uint32_t value;
        bool accepted;
    } cases[] = {{16, 0x40000, true},  {16, 0x40001, false},  {16, kPlayBlockFixedSize - 1, false},
                 {12, 0x10002, false}, {12, 0x10003, true},   {12, 0x10004, true},
                 {4, 77125, false},    {0, 0x47505654, false}};
    for (const Case& c : cases)
    {
        std::memcpy(state->saveBlockIn, good.data(), good.size());
        PutWord(c.offset, c.value);
        PlayBlock_Seal(state->saveBlockIn);
        EXPECT_EQ(GameState_ReadPlayBlock(state, 1) == S_OK, c.accepted) << c.offset << " " << std::hex << c.value;
    }
    for (std::uint32_t offset : {16u, 20u, 132u, 2948u, 77123u})
    {
        std::memcpy(state->saveBlockIn, good.data(), good.size());
        state->saveBlockIn[offset] ^= 0x10;
        EXPECT_EQ(GameState_ReadPlayBlock(state, 1), E_FAIL) << offset;
    }
    EXPECT_EQ(SaveData_Control().result.load(), kSaveResultDamaged);
    EXPECT_EQ(SaveData_Control().statusFlags.load(), 1u << 23) << "slot 5: bit 28 - 5";
    EXPECT_EQ(state->singletonStates.count, 0u) << "a refused block leaves the store empty";
}

TEST_F(PlaySaveBlockTest, LayoutRecordsRefillTheStoreAndNeverReadPastTheTotal)
{
    WriteAndCopy();
    std::uint32_t at = kPlayBlockFixedSize;
    std::memcpy(state->saveBlockIn + at, "Harbour_Obj.iel", 15);
    at += 32;
    const std::uint32_t chunks[][3] = {{7, 8, 0x11111111u}, {3, 4, 0x22222222u}};
    for (const auto& chunk : chunks)
    {
        PutWord(at, chunk[0]);
        PutWord(at + 4, chunk[1]);
        for (std::uint32_t i = 0; i < chunk[1]; i += 4)
            PutWord(at + 8 + i, chunk[2]);
        at += 8 + chunk[1];
    }
    PutWord(at, 0xFFFFFFFFu);
    at += 4 + 32;
    PutWord(16, at);
    PlayBlock_Seal(state->saveBlockIn);
    ASSERT_EQ(GameState_ReadPlayBlock(state, 1), S_OK);
    NameKey key;
    NameKey_FromString("harbour_obj.iel", &key);
    LayoutStateRecord* record = LayoutState_FindRecord(state, key);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->size, 12u);
    const SaveSectionEntry* seven = PlaySave_FindSection(&record->chunks, 7);
    ASSERT_NE(seven, nullptr);
    std::uint32_t word;
    std::memcpy(&word, record->chunks.blockBase + seven->offset, 4);
    EXPECT_EQ(word, 0x11111111u);

    // A chunk that claims more than the block holds stops the records there.
    PutWord(kPlayBlockFixedSize + 32 + 4, 0x7FFFFFF0u);
    PlayBlock_Seal(state->saveBlockIn);
    ASSERT_EQ(GameState_ReadPlayBlock(state, 1), S_OK);
    record = LayoutState_FindRecord(state, key);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(PlaySave_FindSection(&record->chunks, 7), nullptr);
}

TEST_F(PlaySaveBlockTest, ThePlayerStateKeepsTheStatusWordsOverWeaponSlotOne)
{
    WriteAndCopy();
    PutWord(2940 + 8, 0x1234);    // weapon slot 1's type id, also the Status word at 2948
    PutWord(2940 + 16, 0x55);     // slot 2
    state->saveBlockIn[2954] = 9; // slot 1's count B, also a Status byte
    PlayBlock_Seal(state->saveBlockIn);
    ASSERT_EQ(GameState_ReadPlayBlock(state, 1), S_OK);
    const ClassStateRecord* player = ClassState_Find(state, 0);
    ASSERT_NE(player, nullptr);
    std::uint32_t words[19];
    ASSERT_GE(player->statusSize, sizeof words);
    std::memcpy(words, player->status, sizeof words);
    EXPECT_EQ(words[11], 0x1234u);
    EXPECT_EQ(words[12], 0x55u);
    EXPECT_EQ(words[16], 9u);
    EXPECT_EQ(player->weapons[0], nullptr);
    ASSERT_NE(player->weapons[1], nullptr);
    EXPECT_EQ(player->weapons[1]->reserve, 9u);
}

} // namespace
