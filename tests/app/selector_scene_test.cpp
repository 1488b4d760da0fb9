// The selector: the cursor on the remembered row, grey rows skipped in both directions, the save-data
// check that holds the list (and ends without any save file operation), confirming a row, the game
// reset that argument 1 leaves out, and the six rows as drawn.
#include "app/save_flow.h"
#include "app/scene.h"
#include "app/selector_scene.h"
#include "core/heap.h"
#include "game/save_data_thread.h"
#include "platform/input/input_manager.h"
#include "platform/input/input_user.h"
#include "render/debug_text.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace selector_scene_test
{

std::vector<DebugTextLine>& Drawn()
{
    static std::vector<DebugTextLine> lines;
    return lines;
}

void Capture(const DebugTextLine& line)
{
    Drawn().push_back(line);
}

int g_resets = 0;
void CountReset()
{
    ++g_resets;
}

class SelectorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
        ASSERT_EQ(InputManager_Create(0), 0);
        Scenes_Reset();
        SelectorScene_Register();
        Selector_ResetRememberedCursor();
        Selector_SetGameReset(&CountReset);
        DebugText_SetDrawer(&Capture);
        Drawn().clear();
        g_resets = 0;
        SaveFlow_Get() = SaveFlowState{};
    }
    void TearDown() override
    {
        Scenes_Reset();
        SaveData_StopThread();
        Selector_SetGameReset(nullptr);
        DebugText_SetDrawer(nullptr);
        while (InputManager_Get() != nullptr)
            InputManager_Release();
        Mem_ShutdownHeaps();
    }
    SelectorScene* Open(std::int32_t argument)
    {
        App_RequestScene(kSceneSelector, argument);
        App_SwitchScene();
        return static_cast<SelectorScene*>(App_CurrentScene());
    }
    // One frame: the manager refreshes the masks, then the test's buttons are this frame's presses.
    std::int32_t Frame(SelectorScene* scene, std::uint32_t pressed = 0)
    {
        InputManager_Update(InputManager_Get(), 1.0f / 60.0f);
        PadState& pad = InputManager_Get()->users[0]->block.pad;
        pad.pressed = pressed;
        pad.buttons = pressed;
        return scene->Update();
    }
    void FinishCheck(SelectorScene* scene)
    {
        ASSERT_EQ(SaveData_StartThread(), S_OK);
        for (int i = 0; i < 2000 && scene->checkState != 0; ++i)
        {
            EXPECT_EQ(Frame(scene), 1);
            Thread_SleepMs(1);
        }
        ASSERT_EQ(scene->checkState, 0) << "the check ends without save file operations";
    }
    static void Thread_SleepMs(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

    TempWorkFolder folder_; // the check makes "savedata" in the working folder
};

constexpr std::uint32_t kDown = 1u << 29;
constexpr std::uint32_t kUp = 1u << 28;
constexpr std::uint32_t kDecide = 1u << 0;

TEST(SelectorRows, GreyRowsAreSkippedAndTheCursorCyclesThroughZeroTwoFive)
{
    EXPECT_TRUE(Selector_IsGreyRow(1));
    EXPECT_TRUE(Selector_IsGreyRow(3));
    EXPECT_TRUE(Selector_IsGreyRow(4));
    EXPECT_FALSE(Selector_IsGreyRow(0));
    EXPECT_EQ(Selector_Step(5, 1), 0);
    EXPECT_EQ(Selector_Step(0, 1), 2);
    EXPECT_EQ(Selector_Step(2, 1), 5);
    EXPECT_EQ(Selector_Step(5, -1), 2);
    EXPECT_EQ(Selector_Step(2, -1), 0);
    EXPECT_EQ(Selector_Step(0, -1), 5);
}

TEST_F(SelectorTest, TheListWaitsForTheSaveDataCheckThenMovesAndIsRemembered)
{
    SelectorScene* scene = Open(0);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->cursor, kSceneSequence) << "first use starts on \"sequence\"";
    EXPECT_EQ(g_resets, 1) << "argument 0 resets the game";
    // Without the save-data thread the check cannot start: the list holds.
    EXPECT_EQ(Frame(scene, kDown), 1);
    EXPECT_EQ(scene->cursor, kSceneSequence);
    FinishCheck(scene);
    EXPECT_EQ(Frame(scene, kDown), 0);
    EXPECT_EQ(scene->cursor, 0);
    EXPECT_EQ(Frame(scene, kDown), 0);
    EXPECT_EQ(scene->cursor, 2);
    EXPECT_EQ(Frame(scene, kUp), 0);
    EXPECT_EQ(scene->cursor, 0);

    // A new selector (argument 1) starts on the remembered row and leaves the game alone.
    SelectorScene* again = Open(1);
    EXPECT_EQ(again->cursor, 0);
    EXPECT_EQ(g_resets, 1);
}

TEST_F(SelectorTest, ConfirmingRowZeroRequestsQuitAndTheNameIsDrawnLarge)
{
    Selector_ResetRememberedCursor();
    SelectorScene* scene = Open(1);
    FinishCheck(scene);
    Frame(scene, kDown); // 5 -> 0
    ASSERT_EQ(scene->cursor, 0);
    EXPECT_EQ(Frame(scene, kDecide), 0);
    EXPECT_EQ(scene->chosen, 1);
    EXPECT_EQ(App_RequestedSceneId(), kSceneQuit);
    EXPECT_EQ(App_RequestedSceneArgument(), 0);
    scene->AfterDraw();
    ASSERT_EQ(Drawn().size(), 1u);
    EXPECT_STREQ(Drawn()[0].text, "QUIT");
    EXPECT_FLOAT_EQ(Drawn()[0].style.size, 64.0f);
    EXPECT_FLOAT_EQ(Drawn()[0].x, 640.0f - 4 * 32.0f);
    EXPECT_FLOAT_EQ(Drawn()[0].y, 360.0f - 32.0f);
}

TEST_F(SelectorTest, SixRowsAreDrawnGreyCursorAndWhite)
{
    SelectorScene* scene = Open(1);
    scene->AfterDraw();
    ASSERT_EQ(Drawn().size(), 6u);
    const char* names[] = {"000 QUIT", "001 BOOT_1ST", "002 GAMEDATA_INSTALL",
                           "003 BOOT", "004 SELECTOR", "005 SEQUENCE"};
    const std::uint32_t colours[] = {kSelectorWhite, kSelectorGrey, kSelectorWhite,
                                     kSelectorGrey,  kSelectorGrey, kSelectorCursor};
    for (int r = 0; r < 6; ++r)
    {
        EXPECT_STREQ(Drawn()[r].text, names[r]);
        EXPECT_EQ(Drawn()[r].style.colour, colours[r]) << r;
        EXPECT_FLOAT_EQ(Drawn()[r].x, 96.0f);
        EXPECT_FLOAT_EQ(Drawn()[r].y, 96.0f + 18.0f * static_cast<float>(r));
        EXPECT_EQ(Drawn()[r].style.flags, 0x100u);
    }
    EXPECT_EQ(DebugText_Count(), 0) << "the flush empties the queue";
}

TEST_F(SelectorTest, RowThreeIsNeverConfirmed)
{
    SelectorScene* scene = Open(1);
    FinishCheck(scene);
    scene->cursor = kSceneBoot;
    EXPECT_EQ(Frame(scene, kDecide), 0);
    EXPECT_EQ(scene->chosen, 0);
    EXPECT_EQ(App_RequestedSceneId(), kSceneNone);
}

TEST_F(SelectorTest, TheListenerLeavesTheInputManagerWithTheScene)
{
    SelectorScene* scene = Open(1);
    ASSERT_NE(scene->listener, nullptr);
    InputUser* user = InputManager_Get()->users[0];
    EXPECT_EQ(scene->listener->user, user);
    const std::int32_t before = user->levels[kSelectorListenerLevel].count;
    Scenes_Reset();
    EXPECT_EQ(user->levels[kSelectorListenerLevel].count, before - 1);
}

} // namespace selector_scene_test
