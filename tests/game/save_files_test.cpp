// The save files over the real save thread in a fresh working folder: the first saves, the slot
// protocol, free space, and saving that never loses a slot (failed and killed writes, damaged and
// missing files).
#include "core/service_table.h"
#include "game/play_records_service.h"
#include "game/save_data_thread.h"
#include "game/save_files.h"
#include "game/system_save_block.h"
#include "host/state_file.h"
#include "support/temp_folder.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

bool WaitDone()
{
    for (int i = 0; i < 20000; ++i)
    {
        if (SaveData_IsDone() && SaveData_GetRequest() == kSaveRequestNone)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::vector<std::uint8_t> PlayImage(std::uint8_t seed)
{
    std::vector<std::uint8_t> image(kSaveWorkBufferSize);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(seed + i * 7);
    return image;
}

// The summary the next play save puts in the directory: a title and a time stamp.
void SetSummary(const char* title, std::uint16_t minute)
{
    PlayRecords* record = PlayRecord_Get();
    std::memset(record->summary, 0, sizeof record->summary);
    std::strncpy(reinterpret_cast<char*>(record->summary), title, 63);
    const std::uint16_t stamp[6] = {2026, 12, 17, 7, minute, 0};
    std::memcpy(record->summary + 72, stamp, sizeof stamp);
}

class SaveFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ServiceTable_Forget();
        ASSERT_GE(BootStep_PlayRecords(), 0);
        SaveData_SetOperations(SaveFile_Operations());
        ASSERT_EQ(SaveData_StartThread(), S_OK);
        ASSERT_TRUE(WaitDone());
        SaveData_Control().statusFlags.store(0);
        SaveData_Control().latestSlot.store(0);
    }
    void TearDown() override
    {
        HostFile_SetFaultHook(nullptr);
        SaveData_StopThread();
        Services_Release(kServiceSlotPlayRecords);
        ServiceTable_Forget();
    }

    void Check()
    {
        SaveData_PostCreate();
        ASSERT_TRUE(WaitDone());
    }
    // A play save as the application makes it: the slot, the block with its summary, the play file,
    // then the system file.
    std::int32_t SavePlay(std::int32_t slot, const std::vector<std::uint8_t>& image, const char* title,
                          std::uint16_t minute)
    {
        SetSummary(title, minute);
        SaveData_SelectSlot(slot);
        SaveData_BuildSystemBlockForPlaySave();
        SaveData_RequestWritePlay(slot, const_cast<std::uint8_t*>(image.data()));
        EXPECT_TRUE(WaitDone());
        const std::int32_t result = SaveData_GetResult();
        if (result >= 0)
        {
            SaveData_PostRequest5();
            EXPECT_TRUE(WaitDone());
        }
        return result;
    }

    TempWorkFolder folder_;
};

TEST_F(SaveFilesTest, AFreshFolderGetsEveryFileWithTheFirstPlaySaveAndAScanFindsTheSlot)
{
    Check();
    EXPECT_TRUE(folder_.Exists("savedata"));
    EXPECT_EQ(SaveData_GetState(), 2);

    const std::vector<std::uint8_t> image = PlayImage(3);
    ASSERT_EQ(SavePlay(3, image, "Harbour", 10), 0);
    EXPECT_EQ(SaveData_GetState(), 4);
    const std::string system = folder_.Read("savedata/sysdata.cfg");
    ASSERT_EQ(system.size(), kSystemSaveBlockSize);
    EXPECT_TRUE(SaveData_CheckSystemBlock(reinterpret_cast<const std::uint8_t*>(system.data())));
    EXPECT_EQ(std::memcmp(system.data(), SaveData_Control().systemBlock, kSystemSaveBlockSize), 0);
    for (int s = 0; s < kSaveSlotCount; ++s)
    {
        char name[32];
        std::snprintf(name, sizeof name, "savedata/playdata%02d.pp", s);
        const std::string play = folder_.Read(name);
        ASSERT_EQ(play.size(), kSaveWorkBufferSize) << name;
        if (s == 3)
            EXPECT_EQ(std::memcmp(play.data(), image.data(), image.size()), 0);
        else
            EXPECT_EQ(play.find_first_not_of('\0'), std::string::npos) << name;
    }
    EXPECT_TRUE(folder_.Exists("savedata/playdata07.pp"));

    Check();
    EXPECT_EQ(SaveData_GetState(), 4);
    EXPECT_EQ(SaveData_GetUsedSlots(), 1);
    EXPECT_EQ(SaveData_GetSlotMask(), 1ull << 60);
    EXPECT_EQ(SaveData_Control().latestSlot.load(), 3);
    std::uint8_t record[kSlotRecordSize];
    ASSERT_EQ(SaveData_ReadSlotRecord(3, record), S_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(record), "Harbour");
    EXPECT_EQ(SaveData_ReadSlotRecord(4, record), E_FAIL);

    std::vector<std::uint8_t> back(kSaveWorkBufferSize, 0xEE);
    SaveData_PostReadPlay(-1, back.data());
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(back, image);
}

TEST_F(SaveFilesTest, SlotsFillToTwentyAndClearingPicksTheNewestRemaining)
{
    Check();
    const std::vector<std::uint8_t> image = PlayImage(1);
    for (std::int32_t s = 0; s < kSaveSlotCount; ++s)
    {
        // Slot 5 and slot 9 share the newest stamp; slot 12 is the newest of all.
        const std::uint16_t minute = s == 12 ? 50 : (s == 5 || s == 9 ? 40 : static_cast<std::uint16_t>(s));
        ASSERT_EQ(SavePlay(s, image, "Slot", minute), 0) << s;
        EXPECT_EQ(SaveData_GetState(), s == kSaveSlotCount - 1 ? 5 : 4);
    }
    EXPECT_EQ(SaveData_GetUsedSlots(), 20);

    SaveData_Control().currentSlot.store(17);
    SaveData_RequestWritePlay(-1, const_cast<std::uint8_t*>(image.data()));
    EXPECT_TRUE(SaveData_IsDone()) << "every slot used: nothing is posted";
    EXPECT_EQ(SaveData_Control().currentSlot.load(), 17);

    SaveData_Control().latestSlot.store(12);
    SaveData_PostClearSlot(12);
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(SaveData_GetState(), 4);
    EXPECT_EQ(SaveData_Control().latestSlot.load(), 5) << "equal stamps: the lower slot";
    EXPECT_EQ(folder_.Read("savedata/playdata12.pp"), std::string(kSaveWorkBufferSize, '\0'));
    const std::string system = folder_.Read("savedata/sysdata.cfg");
    EXPECT_TRUE(SaveData_CheckSystemBlock(reinterpret_cast<const std::uint8_t*>(system.data())));
    EXPECT_EQ(system[kSlotDirectoryOffset + 12 * kSlotRecordSize], '\0');

    for (std::int32_t s = 0; s < kSaveSlotCount; ++s)
    {
        if (s == 12)
            continue;
        SaveData_PostClearSlot(s);
        ASSERT_TRUE(WaitDone());
    }
    EXPECT_EQ(SaveData_GetState(), 3);
    EXPECT_EQ(SaveData_GetUsedSlots(), 0);
}

TEST_F(SaveFilesTest, FreeSpaceShortfallFollowsTheState)
{
    struct Case
    {
        std::uint64_t freeBytes;
        std::int32_t state;
        std::int32_t shortfall;
    } cases[] = {{100000, 2, -37},   {100000, 3, -30}, {100000, 4, -30}, {100000, 5, 0},
                 {4ull << 30, 2, 0}, {0x21C00, 2, 0},  {0, 3, -128}};
    for (const Case& c : cases)
        EXPECT_EQ(SaveFile_Shortfall(c.freeBytes, c.state), c.shortfall) << c.freeBytes << " " << c.state;

    Check();
    SaveData_Control().spaceShortfall.store(-99);
    SaveData_SetRequest(kSaveRequestFreeSpace);
    SaveData_Post(kSaveRequestFreeSpace);
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(SaveData_Control().spaceShortfall.load(), 0) << "this folder has room";
}

// Every step of a write that can fail: the old file stays, the result says so, nothing is marked.
TEST_F(SaveFilesTest, AFailedWriteKeepsTheOldFileAndMarksNothing)
{
    Check();
    const std::vector<std::uint8_t> first = PlayImage(1);
    ASSERT_EQ(SavePlay(2, first, "First", 1), 0);
    const std::string systemBefore = folder_.Read("savedata/sysdata.cfg");
    static HostFileStep failing;
    for (HostFileStep step : {HostFileStep::open, HostFileStep::write, HostFileStep::flush, HostFileStep::rename})
    {
        failing = step;
        HostFile_SetFaultHook([](HostFileStep at, const std::string&) { return at == failing; });
        const std::vector<std::uint8_t> second = PlayImage(9);
        EXPECT_EQ(SavePlay(2, second, "Second", 2), E_FAIL);
        EXPECT_EQ(SavePlay(6, second, "Second", 2), E_FAIL);
        EXPECT_EQ(SaveData_GetState(), 4);
        EXPECT_EQ(SaveData_GetSlotMask(), 1ull << 61) << "slot 6 not marked";
        std::uint8_t record[kSlotRecordSize];
        EXPECT_EQ(SaveData_ReadSlotRecord(6, record), E_FAIL);
        EXPECT_EQ(SaveData_Control().systemBlock[kSlotDirectoryOffset + 6 * kSlotRecordSize], 0)
            << "the directory does not announce the unwritten slot";
        SaveData_PostRequest5();
        ASSERT_TRUE(WaitDone());
        EXPECT_EQ(SaveData_GetResult(), E_FAIL);
        HostFile_SetFaultHook(nullptr);
        const std::string play = folder_.Read("savedata/playdata02.pp");
        EXPECT_EQ(std::memcmp(play.data(), first.data(), first.size()), 0);
        EXPECT_EQ(folder_.Read("savedata/sysdata.cfg"), systemBefore);
    }
    std::size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path() + "/savedata"))
        leftovers += entry.path().string().find(".tmp") != std::string::npos;
    EXPECT_EQ(leftovers, 0u) << "failed writes clean up after themselves";
}

TEST_F(SaveFilesTest, AWriterKilledMidWayLeavesTheOldFileWhole)
{
    Check();
    const std::vector<std::uint8_t> first = PlayImage(1);
    ASSERT_EQ(SavePlay(0, first, "First", 1), 0);
    char path[260];
    ASSERT_TRUE(SaveFile_PlayPath(0, path));
    for (HostFileStep step : {HostFileStep::write, HostFileStep::flush, HostFileStep::rename})
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            static HostFileStep dying;
            dying = step;
            HostFile_SetFaultHook(
                [](HostFileStep at, const std::string&)
                {
                    if (at == dying)
                        _exit(9);
                    return false;
                });
            const std::vector<std::uint8_t> second(kSaveWorkBufferSize, 0x5A);
            HostFile_WriteAtomically(path, second.data(), second.size());
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(WEXITSTATUS(status), 9);
        const std::string play = folder_.Read("savedata/playdata00.pp");
        ASSERT_EQ(play.size(), first.size());
        EXPECT_EQ(std::memcmp(play.data(), first.data(), first.size()), 0);
    }
    Check();
    EXPECT_EQ(SaveData_GetState(), 4) << "the system file survived too";
}

TEST_F(SaveFilesTest, DamagedOrMissingFilesFailTheirChecksAndLoseNoSlot)
{
    Check();
    const std::vector<std::uint8_t> image = PlayImage(4);
    ASSERT_EQ(SavePlay(1, image, "Kept", 1), 0);
    const std::string good(reinterpret_cast<const char*>(SaveData_Control().systemBlock), kSystemSaveBlockSize);

    // A damaged system file: the scan reports it, a read keeps the block in memory.
    std::string damaged = good;
    damaged[100] ^= 1;
    folder_.Write("savedata/sysdata.cfg", damaged);
    SaveData_PostReadSystem();
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(SaveData_GetResult(), kSaveResultDamaged);
    EXPECT_NE(SaveData_Control().statusFlags.load() & kSaveStatusSystemDamaged, 0u);
    EXPECT_EQ(std::memcmp(SaveData_Control().systemBlock, good.data(), good.size()), 0);
    Check();
    EXPECT_EQ(SaveData_GetState(), 2);
    EXPECT_EQ(SaveData_GetResult(), kSaveResultDamaged);

    // The next write recreates the system file but keeps every play file there is.
    SaveData_BuildSystemBlock();
    SaveData_PostRequest5();
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(SaveData_GetResult(), 0);
    EXPECT_EQ(SaveData_GetState(), 3);
    const std::string play = folder_.Read("savedata/playdata01.pp");
    EXPECT_EQ(std::memcmp(play.data(), image.data(), image.size()), 0);

    // A short or missing play file reads as zeros past its end, never as the buffer's old bytes.
    folder_.Write("savedata/playdata01.pp", std::string(100, 'x'));
    std::vector<std::uint8_t> back(kSaveWorkBufferSize, 0xEE);
    SaveData_PostReadPlay(1, back.data());
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(back[99], 'x');
    EXPECT_EQ(back[100], 0);
    EXPECT_EQ(back.back(), 0);
    std::filesystem::remove(folder_.Path() + "/savedata/playdata01.pp");
    back.assign(kSaveWorkBufferSize, 0xEE);
    SaveData_PostReadPlay(1, back.data());
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(back, std::vector<std::uint8_t>(kSaveWorkBufferSize, 0));
}

} // namespace
