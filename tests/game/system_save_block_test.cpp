// The system save block: its check, the clamps and overrides of applying it, and building it from
// the live options and records.
#include "core/crc32.h"
#include "core/service_table.h"
#include "game/game_options.h"
#include "game/launcher_config.h"
#include "game/play_records_service.h"
#include "game/save_data_thread.h"
#include "game/system_save_block.h"
#include "player/item_services.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{

class SystemSaveBlockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ServiceTable_Forget();
        ASSERT_GE(BootStep_PlayRecords(), 0);
        options_ = GameOptions_Get();
        SaveData_Control().state.store(0);
        SaveData_Control().statusFlags.store(0);
        std::memset(SaveData_Control().systemBlock, 0, kSystemSaveBlockSize);
        LauncherConfig* launcher = LauncherConfig_Get();
        ASSERT_NE(launcher, nullptr);
        launcher->config.inversion = 0;
        launcher->config.control_layout = 0;
        launcher->config.vibration = 1;
    }
    void TearDown() override
    {
        GameOptions_Get() = options_;
        SaveData_Control().state.store(0);
        Services_Release(kServiceSlotPlayRecords);
        ServiceTable_Forget();
        // Made on first use from the file of the current folder: the next test reads its own.
        LauncherConfig_Destroy();
    }
    std::uint8_t* Block() { return SaveData_Control().systemBlock; }

    GameOptions options_;
};

TEST_F(SystemSaveBlockTest, TheCheckTestsMagicSizeCheckWordAndVersion)
{
    ASSERT_EQ(SaveData_BuildSystemBlock(), 0);
    std::vector<std::uint8_t> good(Block(), Block() + kSystemSaveBlockSize);
    ASSERT_TRUE(SaveData_CheckSystemBlock(good.data()));
    EXPECT_EQ(std::memcmp(good.data(), "SVSY", 4), 0);
    std::uint32_t crc;
    std::memcpy(&crc, good.data() + 8, 4);
    EXPECT_EQ(crc, Crc32(good.data() + 16, kSystemSaveBlockSize - 16));

    struct Case
    {
        std::uint32_t offset;
        std::uint32_t value;
        bool reseal;
    } cases[] = {{0, 0x59535654, true}, {4, 6913, true}, {8, crc ^ 1, false}, {12, 0x10005, true}, {16, 1, false}};
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bad = good;
        std::memcpy(bad.data() + c.offset, &c.value, 4);
        if (c.reseal)
            SystemBlock_Seal(bad.data());
        EXPECT_FALSE(SaveData_CheckSystemBlock(bad.data())) << c.offset;
    }
}

TEST_F(SystemSaveBlockTest, ADamagedBlockChangesNothing)
{
    ASSERT_EQ(SaveData_BuildSystemBlock(), 0);
    Block()[18] = 2;
    GameOptions_Get().cameraSensitivity = 6;
    EXPECT_EQ(SaveData_ApplySystemBlock(), E_FAIL);
    EXPECT_EQ(SaveData_Control().result.load(), kSaveResultDamaged);
    EXPECT_NE(SaveData_Control().statusFlags.load() & kSaveStatusSystemDamaged, 0u);
    EXPECT_EQ(GameOptions_Get().cameraSensitivity, 6);
}

TEST_F(SystemSaveBlockTest, ValuesOutOfRangeAreClampedAndTheUserConfigurationDecidesThree)
{
    struct Case
    {
        std::uint32_t offset;
        std::int32_t stored;
        int size;
        std::int32_t expected;
        std::int32_t (*read)();
    } cases[] = {
        {18, 9, 1, 8, [] { return std::int32_t{GameOptions_Get().cameraSensitivity}; }},
        {22, 20, 1, 75, [] { return std::int32_t{GameOptions_Get().displayScalePercent}; }},
        {22, 200, 1, 125, [] { return std::int32_t{GameOptions_Get().displayScalePercent}; }},
        {28, 40, 1, 18, [] { return std::int32_t{GameOptions_Get().settings18}; }},
        {30, 2, 2, 5, [] { return std::int32_t{GameOptions_Get().recognitionTableA[0]}; }},
        {32, 5000, 2, 1000, [] { return std::int32_t{GameOptions_Get().recognitionTableA[1]}; }},
        {44, -5, 2, 0, [] { return std::int32_t{GameOptions_Get().recognitionTableB[0]}; }},
        {46, 300, 2, 200, [] { return std::int32_t{GameOptions_Get().recognitionTableB[1]}; }},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(SaveData_BuildSystemBlock(), 0);
        std::memcpy(Block() + c.offset, &c.stored, static_cast<std::size_t>(c.size));
        SystemBlock_Seal(Block());
        ASSERT_EQ(SaveData_ApplySystemBlock(), S_OK) << c.offset;
        EXPECT_EQ(c.read(), c.expected) << c.offset << " " << c.stored;
    }

    LauncherConfig* launcher = LauncherConfig_Get();
    launcher->config.inversion = 2;
    launcher->config.control_layout = 1;
    launcher->config.vibration = 0;
    ASSERT_EQ(SaveData_BuildSystemBlock(), 0);
    Block()[16] = 0;
    Block()[17] = 1;
    Block()[19] = 0;
    SystemBlock_Seal(Block());
    ASSERT_EQ(SaveData_ApplySystemBlock(), S_OK);
    EXPECT_EQ(GameOptions_Get().invertX, 0);
    EXPECT_EQ(GameOptions_Get().invertY, 1);
    EXPECT_EQ(GameOptions_Get().controlLayout, 1);
    EXPECT_EQ(GameOptions_Get().vibrationOff, 1);
}

TEST_F(SystemSaveBlockTest, AnUnchangedRebuildKeepsTheStoredBlockOnceSaveDataExists)
{
    EXPECT_EQ(SaveData_BuildSystemBlock(), 0);
    EXPECT_EQ(SaveData_BuildSystemBlock(), 0) << "before the first check every build stores";
    SaveData_Control().state.store(3);
    const std::vector<std::uint8_t> stored(Block(), Block() + kSystemSaveBlockSize);
    EXPECT_EQ(SaveData_BuildSystemBlock(), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(Block(), Block() + kSystemSaveBlockSize), stored);
    GameOptions_Get().displayAdjustA = 7;
    EXPECT_EQ(SaveData_BuildSystemBlock(), 0);
    EXPECT_EQ(Block()[20], 7);
}

TEST_F(SystemSaveBlockTest, TheRecordsTravelThroughTheBlockAndTheDirectoryIsKept)
{
    PlayRecords* record = PlayRecord_Get();
    record->bestTimes[5] = 123456;
    record->weaponMask = 0x3;
    record->highestSection = 7;
    record->hintFlags = 0x105;
    const std::uint64_t collected = 0x7;
    std::memcpy(record->progress + 8, &collected, 8);
    record->netStats[740] = 9;
    record->netStats[308] = 0x8;                               // unlock bit of level 9
    Block()[kSlotDirectoryOffset + 4 * kSlotRecordSize] = 'A'; // a slot already in the directory
    ASSERT_EQ(SaveData_BuildSystemBlock(), 0);
    EXPECT_EQ(Block()[kSlotDirectoryOffset + 4 * kSlotRecordSize], 'A');
    EXPECT_EQ(Block()[5304 + 740], 10) << "the block's copy is promoted";
    EXPECT_EQ(record->netStats[740], 9);

    Services_Release(kServiceSlotPlayRecords);
    ServiceTable_Forget();
    ASSERT_GE(BootStep_PlayRecords(), 0);
    record = PlayRecord_Get();
    ASSERT_EQ(SaveData_ApplySystemBlock(), S_OK);
    EXPECT_EQ(record->bestTimes[5], 123456u);
    EXPECT_EQ(record->weaponMask, 3u);
    EXPECT_EQ(record->highestSection, 7);
    EXPECT_EQ(record->hintFlags, 5u) << "only the low byte is kept";
    EXPECT_EQ(record->dataMask, collected);
    EXPECT_EQ(record->dataCount, 3u);
    EXPECT_EQ(record->netStats[740], 10);
}

// The loadout table goes out word for word and comes back with its empty entries (0 in an even word)
// read as 0xFFFF; without an inventory the stored table is carried over untouched.
TEST_F(SystemSaveBlockTest, TheLoadoutTableTravelsAndItsZeroEntriesComeBackEmpty)
{
    ASSERT_GE(BootStep_ItemInventory(), 0);
    ItemInventory* items = ItemInventory_Get();
    ASSERT_NE(items, nullptr);
    items->loadout[0][0] = 0;
    items->loadout[0][1] = 0;
    items->loadout[0][2] = 438;
    items->loadout[11][10] = 0;
    items->loadout[11][11] = 7;
    items->loadout[3][4] = 0xFFFF;
    ASSERT_EQ(SaveData_BuildSystemBlock(), 0);
    std::uint16_t stored[12 * 12];
    std::memcpy(stored, Block() + 5016, sizeof stored);
    EXPECT_EQ(stored[2], 438);
    EXPECT_EQ(stored[11 * 12 + 11], 7);
    EXPECT_EQ(stored[3 * 12 + 4], 0xFFFF);

    std::memset(items->loadout, 0x5A, sizeof items->loadout);
    ASSERT_EQ(SaveData_ApplySystemBlock(), S_OK);
    EXPECT_EQ(items->loadout[0][0], 0xFFFF) << "an even word of 0 is an empty entry";
    EXPECT_EQ(items->loadout[0][1], 0) << "odd words come back as they are";
    EXPECT_EQ(items->loadout[0][2], 438);
    EXPECT_EQ(items->loadout[11][10], 0xFFFF);
    EXPECT_EQ(items->loadout[11][11], 7);
    EXPECT_EQ(items->loadout[5][6], 0xFFFF);

    Services_Release(kServiceSlotItemOwnership);
    Block()[5016 + 100] = 0x42;
    SystemBlock_Seal(Block());
    ASSERT_EQ(SaveData_BuildSystemBlock(), 0);
    EXPECT_EQ(Block()[5016 + 100], 0x42) << "no inventory: the stored table stays";
}

TEST_F(SystemSaveBlockTest, NetworkLevelsRiseOnlyWithTheirUnlockBit)
{
    struct Case
    {
        std::uint8_t levels[3];
        std::uint32_t offset;
        std::uint8_t bits;
        std::uint8_t expected[3];
    } cases[] = {{{4, 4, 2}, 308, 0x4, {5, 5, 2}},
                 {{4, 4, 2}, 308, 0x8, {4, 4, 2}},
                 {{49, 3, 49}, 316, 0x8, {50, 3, 50}},
                 {{5, 0, 0}, 308, 0xFF, {5, 0, 0}}};
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> net(kNetStatsSize);
        net[740] = c.levels[0];
        net[748] = c.levels[1];
        net[756] = c.levels[2];
        net[c.offset] = c.bits;
        SaveData_NetStatsPromote(net.data());
        EXPECT_EQ(net[740], c.expected[0]);
        EXPECT_EQ(net[748], c.expected[1]);
        EXPECT_EQ(net[756], c.expected[2]);
    }
}

} // namespace
