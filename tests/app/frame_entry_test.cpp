// The real idle step and frame inside the program entry: a scene that asks for "quit" ends the
// message loop through the failing frame that follows, and the program returns 0.
#include "app/app_shell.h"
#include "app/win_main.h"
#include "frame_test_support.h"
#include "host/window/window.h"

namespace
{

// Every read of the injected counter moves it on by one millisecond, as a busy loop would see time.
std::uint64_t TickingClock()
{
    TestClock::Now() += 1000000;
    return TestClock::Now();
}

class QuittingScene : public LogScene
{
public:
    QuittingScene() : LogScene(kSceneBootFirst, 0) {}
    std::int32_t Update() override
    {
        LogScene::Update();
        if (LogScene::updates == 3)
        {
            App_RequestScene(kSceneQuit, 0);
        }
        return 0;
    }
};

class FrameEntryTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        HostWindow_Reset();
        AppShell_Reset();
        Stopwatch_SetCounterSource(&TickingClock, 1000000000ull);
        SceneTable_SetCreate(kSceneBootFirst, [](std::int32_t) -> Scene* { return new QuittingScene; });
        AppShellHooks hooks;
        hooks.initialize = []
        {
            App_StartClocks();
            App_RequestScene(kSceneBootFirst, 0);
            return S_OK;
        };
        hooks.idleStep = &App_IdleStep;
        hooks.frame = &App_Frame;
        hooks.requestScene = &App_RequestScene;
        hooks.shutdown = [] { App_DestroyCurrentScene(); };
        App_SetShellHooks(hooks);
    }
    void TearDown() override
    {
        App_SetShellHooks(AppShellHooks{});
        AppShell_Reset();
        HostWindow_Reset();
        FrameTest::TearDown();
    }
};

TEST_F(FrameEntryTest, QuitSceneEndsTheProgramWithStatusZero)
{
    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, "", kSwShowDefault), 0);
    EXPECT_EQ(LogScene::updates, 3);
    EXPECT_EQ(FrameLog(), (std::vector<std::string>{"create 1 0", "update 1", "after prepare 1", "after draw 1",
                                                    "update 1", "after prepare 1", "after draw 1", "update 1",
                                                    "after prepare 1", "after draw 1", "release 1", "delete 1"}));
    EXPECT_EQ(App_CurrentScene(), nullptr);
    EXPECT_EQ(App_CurrentSceneId(), kSceneNone);
}

} // namespace
