// The application's save flow over the real save-data thread, with the thread's file operations and
// the game state's blocks played by the test.
#include "app/save_flow.h"
#include "core/heap.h"
#include "game/launcher_config.h"
#include "game/save_data_thread.h"
#include "game/save_files.h"
#include "support/temp_folder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

std::vector<std::string>& SaveFlowLog()
{
    static std::vector<std::string> log;
    return log;
}

std::int32_t g_operationResult = 0;

void SaveFlowTest_WaitForThread()
{
    for (int i = 0; i < 5000 && !(SaveData_IsDone() && SaveData_GetRequest() == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A file operation of the thread: logs its code, answers g_operationResult and ends the chain.
template <std::int32_t Code>
void Operation(SaveDataControl* control)
{
    SaveFlowLog().push_back("thread " + std::to_string(Code));
    control->result.store(g_operationResult);
    control->request.store(Code == kSaveRequestWriteSystem || Code == kSaveRequestWritePlay ? kSaveRequestWriteDone
                                                                                            : kSaveRequestReadDone);
}

SaveFlowGameHooks GameHooks()
{
    SaveFlowGameHooks hooks;
    hooks.buildSystemBlock = []() -> HRESULT
    {
        SaveFlowLog().push_back("build system");
        return S_OK;
    };
    hooks.buildPlayBlock = [](std::int32_t slot) -> std::int32_t
    {
        SaveFlowLog().push_back("build play " + std::to_string(slot));
        SaveData_Post(kSaveRequestWritePlay);
        return 0;
    };
    hooks.applySystemBlock = [] { SaveFlowLog().push_back("apply system"); };
    hooks.applyPlayBlock = [] { SaveFlowLog().push_back("apply play"); };
    hooks.clearSaveRequested = [] { SaveFlowLog().push_back("clear requested"); };
    static std::uint8_t buffer[16];
    hooks.playBuffer = []() -> void* { return buffer; };
    return hooks;
}

class SaveFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        SaveDataOperations operations;
        operations.byCode[kSaveRequestReadSystem] = &Operation<kSaveRequestReadSystem>;
        operations.byCode[kSaveRequestReadPlay] = &Operation<kSaveRequestReadPlay>;
        operations.byCode[kSaveRequestWriteSystem] = &Operation<kSaveRequestWriteSystem>;
        operations.byCode[kSaveRequestWritePlay] = &Operation<kSaveRequestWritePlay>;
        SaveData_SetOperations(operations);
        ASSERT_EQ(SaveData_StartThread(), S_OK);
        WaitForThread();
        SaveFlow_SetGameHooks(GameHooks());
        SaveFlow_Get() = SaveFlowState{};
        SaveFlow_SetEnabled(true);
        SaveFlowLog().clear();
        g_operationResult = 0;
    }
    void TearDown() override
    {
        SaveData_StopThread();
        SaveData_SetOperations(SaveFile_Operations());
        SaveFlow_SetGameHooks(SaveFlow_DefaultGameHooks());
        SaveFlow_Get() = SaveFlowState{};
        Mem_ShutdownHeaps();
    }
    static void WaitForThread()
    {
        for (int i = 0; i < 2000 && !(SaveData_IsDone() && SaveData_Control().request.load() == 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Frames until the flow ends (at most 2000, 1 ms apart); the number of polls that saw it running.
    static int PollToTheEnd()
    {
        int running = 0;
        for (int i = 0; i < 2000; ++i)
        {
            if (App_PollSaveData() == kSaveFlowIdle)
                return running;
            ++running;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }
};

TEST_F(SaveFlowTest, WritingThePlaySlotThenTheSystemBlockRunsAcrossFrames)
{
    ASSERT_EQ(App_SaveBegin(kSaveFlowWritePlay, 4), 0);
    EXPECT_EQ(App_SaveBegin(kSaveFlowWriteSystem, 0), 1) << "one flow at a time";
    EXPECT_GE(PollToTheEnd(), 1);
    EXPECT_EQ(SaveFlowLog(),
              (std::vector<std::string>{"build play 4", "thread 6", "clear requested", "build system", "thread 5"}));
    EXPECT_EQ(SaveFlow_Get().kind, kSaveFlowIdle);
}

TEST_F(SaveFlowTest, ReadsApplyWhatWasReadOnlyWhenTheThreadSucceeded)
{
    SaveData_Control().state.store(2);
    EXPECT_EQ(App_SaveBegin(kSaveFlowReadSystem, 0), 1) << "no system save to read yet";
    SaveData_Control().state.store(4);
    ASSERT_EQ(App_SaveBegin(kSaveFlowReadSystem, 0), 0);
    PollToTheEnd();
    EXPECT_EQ(SaveFlowLog(), (std::vector<std::string>{"thread 3", "apply system"}));

    SaveFlowLog().clear();
    g_operationResult = E_FAIL;
    ASSERT_EQ(App_SaveBegin(kSaveFlowReadPlay, 7), 0);
    EXPECT_EQ(SaveData_Control().currentSlot.load(), 7);
    PollToTheEnd();
    EXPECT_EQ(SaveFlowLog(), (std::vector<std::string>{"thread 4", "clear requested"}))
        << "a failed read applies nothing";
    SaveData_Control().state.store(0);
}

TEST_F(SaveFlowTest, NothingBeginsWhileSavingIsDisabledOrTheGameStateCannotBuildTheBlock)
{
    SaveFlow_SetEnabled(false);
    EXPECT_EQ(App_SaveBegin(kSaveFlowWriteSystem, 0), 1);
    SaveFlow_SetEnabled(true);
    SaveFlow_SetGameHooks(SaveFlowGameHooks{});
    EXPECT_EQ(App_SaveBegin(kSaveFlowWriteSystem, 0), 1);
    EXPECT_EQ(App_SaveBegin(kSaveFlowWritePlay, 0), 1);
    EXPECT_EQ(App_PollSaveData(), kSaveFlowIdle);
    EXPECT_TRUE(SaveFlowLog().empty());
}

// The program's own hooks and file operations: on a fresh folder the check finds no save data and
// the first system save makes every file.
TEST(SaveFlowFiles, TheFirstSystemSaveOfAFreshFolderMakesEveryFile)
{
    TempWorkFolder folder;
    ASSERT_EQ(Mem_InitHeaps(), S_OK);
    SaveFlow_SetGameHooks(SaveFlow_DefaultGameHooks());
    SaveFlow_Get() = SaveFlowState{};
    ASSERT_EQ(SaveData_StartThread(), S_OK);
    SaveFlowTest_WaitForThread();
    SaveData_PostCreate();
    SaveFlowTest_WaitForThread();
    EXPECT_EQ(SaveData_GetState(), 2);
    SaveFlow_SetEnabled(true);
    ASSERT_EQ(App_SaveBegin(kSaveFlowWriteSystem, -1), 0);
    for (int i = 0; i < 5000 && App_PollSaveData() != kSaveFlowIdle; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(SaveData_GetState(), 3);
    EXPECT_EQ(folder.Read("savedata/sysdata.cfg").size(), kSystemSaveBlockSize);
    EXPECT_EQ(folder.Read("savedata/playdata07.pp").size(), kSaveWorkBufferSize);
    EXPECT_EQ(App_SaveBegin(kSaveFlowWriteSystem, -1), 1) << "nothing changed: nothing to write";
    ASSERT_EQ(App_SaveBegin(kSaveFlowReadSystem, 0), 0);
    for (int i = 0; i < 5000 && App_PollSaveData() != kSaveFlowIdle; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(SaveData_GetResult(), 0);
    SaveData_StopThread();
    SaveFlow_Get() = SaveFlowState{};
    // The system save reads the user configuration, made on first use in these heaps: it goes
    // before them, as at the program's shutdown.
    LauncherConfig_Destroy();
    Mem_ShutdownHeaps();
}

} // namespace
