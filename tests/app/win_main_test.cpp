// The program entry in this process, with recording hooks for start-up, frames and shutdown.
#include "app/win_main.h"
#include "app/window_proc.h"
#include "net/steam_wrapper.h"
#include "shell_test_support.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{

using Calls = std::vector<std::string>;

class WinMainTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_NE(counters_, nullptr);
        setenv("HALVANE_FRAMES", "3", 1);
    }

    int Run(const char* commandLine)
    {
        return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, kSwShowDefault);
    }

    TempHome home_;
    SlotObserver observer_;
    std::int32_t* counters_ = observer_.Counters();
};

TEST_F(WinMainTest, BoundedRunEndsWithTheQuitSceneOneMoreFrameAndShutdown)
{
    // As start-up does: the window is shown and sized, which makes the application active.
    Log().onInitialize = [] { SendMessageA(AppShell_Get().mainWindow, kWmShowAndSize, 0, 0); };
    EXPECT_EQ(Run(""), 0);
    // The third frame closes the window; its deactivation polls the pads before WM_QUIT arrives.
    Calls expected{"bind", "initialize", "idle", "idle",      "idle",  "pad",
                   "pad",  "pad",        "pad",  "scene 0 0", "frame", "shutdown"};
    EXPECT_EQ(Log().calls, expected);
    EXPECT_EQ(PlatformState_Get().quitRequested, 1);
    EXPECT_EQ(HostWindow_LiveCount(), 0);
    EXPECT_EQ(HostWindow_ExecutionState(), kEsContinuous);
}

TEST_F(WinMainTest, FailedStartUpShutsDownWithoutFrames)
{
    Log().initializeResult = E_FAIL;
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(Log().calls, (Calls{"bind", "initialize", "shutdown"}));
}

TEST_F(WinMainTest, FailedFrameShutsDownWithoutTheQuitFrame)
{
    Log().idleResult = E_FAIL;
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(Log().calls, (Calls{"bind", "initialize", "idle", "shutdown"}));
    EXPECT_EQ(PlatformState_Get().quitRequested, 0);
}

TEST_F(WinMainTest, FailedClassRegistrationReturnsMinusOneAndGivesTheSlotBack)
{
    HostWindow_SetFailure(HostWindowFailure::RegisterClass, true);
    EXPECT_EQ(Run("-multi_instance"), -1);
    EXPECT_EQ(Log().calls, (Calls{"bind"}));
    EXPECT_EQ(counters_[0], 0);
}

TEST_F(WinMainTest, FailedWindowCreationRunsNeitherStartUpNorShutdown)
{
    HostWindow_SetFailure(HostWindowFailure::CreateWindow, true);
    EXPECT_EQ(Run("-multi_instance"), 0);
    EXPECT_EQ(Log().calls, (Calls{"bind"}));
    EXPECT_EQ(counters_[0], 0);
}

TEST_F(WinMainTest, EveryInstanceSlotTakenEndsAtOnceWithoutAWindow)
{
    for (int i = 0; i < kInstanceSlotCount; ++i)
        counters_[i] = 1;
    EXPECT_EQ(Run("-multi_instance"), 0);
    EXPECT_EQ(Log().calls, (Calls{"bind"}));
    EXPECT_EQ(HostWindow_LiveCount(), 0);
    for (int i = 0; i < kInstanceSlotCount; ++i)
        EXPECT_EQ(counters_[i], 1);
}

std::int32_t* g_counters = nullptr;
std::int32_t g_slotDuringRun = -2;
std::int32_t g_indexDuringRun = -2;

TEST_F(WinMainTest, PlayerIdOverridesTheIndexButTheTakenSlotIsGivenBack)
{
    g_counters = counters_;
    Log().onInitialize = []
    {
        g_slotDuringRun = g_counters[0];
        g_indexDuringRun = App_InstanceIndex();
    };
    EXPECT_EQ(Run("-multi_instance -player_id2"), 0);
    EXPECT_EQ(g_slotDuringRun, 1);
    EXPECT_EQ(g_indexDuringRun, 2);
    EXPECT_EQ(counters_[0], 0);
}

TEST_F(WinMainTest, SecondSlotGoesToTheSecondInstance)
{
    counters_[0] = 1;
    Log().onInitialize = [] { g_indexDuringRun = App_InstanceIndex(); };
    EXPECT_EQ(Run("-multi_instance"), 0);
    EXPECT_EQ(g_indexDuringRun, 1);
    EXPECT_EQ(counters_[0], 1);
    EXPECT_EQ(counters_[1], 0);
}

TEST_F(WinMainTest, ConnectLobbyLeavesAPendingJoin)
{
    SteamEvents_Get().TakeJoinRequested();
    EXPECT_EQ(Run("+connect_lobby 109775240919810002"), 0);
    EXPECT_TRUE(SteamEvents_Get().TakeJoinRequested());
    EXPECT_EQ(SteamEvents_Get().TakePendingLobby(), 109775240919810002ull);

    AppShell_Reset();
    HostWindow_Reset();
    EXPECT_EQ(Run("+connect_lobby"), 0);
    EXPECT_FALSE(SteamEvents_Get().TakeJoinRequested());
}

TEST_F(WinMainTest, SingleInstanceMutexIsReleasedAtExit)
{
    Log().onInitialize = []
    {
        HANDLE m = CreateMutexA(nullptr, false, "Halvane");
        ASSERT_EQ(WaitForSingleObject(m, 0), kWaitObject0);
        AppShell_Get().singleInstanceMutex = m;
    };
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(AppShell_Get().singleInstanceMutex, nullptr);
    std::uint32_t result = kWaitFailed;
    std::thread other(
        [&]
        {
            HANDLE m = CreateMutexA(nullptr, false, "Halvane");
            result = WaitForSingleObject(m, 0);
            ReleaseMutex(m);
            CloseHandle(m);
        });
    other.join();
    EXPECT_EQ(result, kWaitObject0);
}

TEST_F(WinMainTest, MissingIdleStepRunsNoFrameButStillQuits)
{
    AppShellHooks hooks = RecordingHooks();
    hooks.idleStep = nullptr;
    App_SetShellHooks(hooks);
    Log().onInitialize = [] { PostMessageA(AppShell_Get().mainWindow, kWmClose, 0, 0); };
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(CountCalls("frame"), 1);
    EXPECT_EQ(CountCalls("shutdown"), 1);
    EXPECT_EQ(HostWindow_Counters().framesCompleted, 0);
}

} // namespace
