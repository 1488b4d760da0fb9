// The frame loop: pacing from real time with an injected clock, the frame's order of work, the
// busy frame, input and overlay state, the invitation, pause requests and the frame time.
#include "app/frame_loop.h"
#include "core/process_list.h"
#include "frame_test_support.h"
#include "net/session_query.h"
#include "net/steam_wrapper.h"
#include "platform/frame/busy_requests.h"
#include "sound/audio_backend.h"

#include <algorithm>
#include <cmath>

namespace
{

using FrameLoopTest = FrameTest;

// Idle steps every `everyMs` of injected time for `totalMs`; returns the frames run.
int RunIdle(double totalMs, double everyMs)
{
    int frames = 0;
    for (double t = 0.0; t < totalMs; t += everyMs)
    {
        TestClock::AdvanceMs(everyMs);
        bool ran = false;
        App_IdleStep(&ran);
        frames += ran ? 1 : 0;
    }
    return frames;
}

TEST_F(FrameLoopTest, FrameStepFollowsPacingAndVsync)
{
    struct StepCase
    {
        std::uint32_t mode;
        bool vsync;
        std::int32_t refresh;
        float step;
    };
    const StepCase cases[] = {
        {0, false, 60, 0.016666668f},
        {0, true, 60, 0.016666668f},
        {0, true, 59, 0.016129032f},
        {0, false, 59, 0.016666668f},
        {0, true, 58, 0.016666668f},
        {kModeHalfRate, true, 59, 0.033333335f},
        {kModeHalfRate, false, 60, 0.033333335f},
    };
    for (const StepCase& c : cases)
    {
        EXPECT_EQ(App_FrameStepSeconds(c.mode, c.vsync, c.refresh), c.step)
            << c.mode << " " << c.vsync << " " << c.refresh;
    }
}

TEST_F(FrameLoopTest, AStallRunsExactlyOneFrame)
{
    App_RequestScene(kSceneBoot, 0);
    EXPECT_EQ(RunIdle(16.0, 16.0), 0) << "less than one step";
    EXPECT_EQ(RunIdle(100.0, 100.0), 1) << "late frames are dropped, never caught up";
    EXPECT_LE(App_FrameAccumulator(), 0.016666668f);
    EXPECT_GT(App_FrameAccumulator(), 0.0f);
    EXPECT_EQ(LogScene::updates, 1);
}

TEST_F(FrameLoopTest, SixHundredFramesAtSixtyHertzWithinOnePercent)
{
    App_RequestScene(kSceneBoot, 0);
    // The loop looks at the clock every millisecond, as a message loop between messages does.
    const int frames = RunIdle(10000.0, 1.0);
    EXPECT_NEAR(frames, 600, 6);
    EXPECT_EQ(LogScene::updates, frames);
}

TEST_F(FrameLoopTest, VsyncAtFiftyNineHertzPacesSixtyTwoFramesASecond)
{
    LauncherConfig* config = LauncherConfig_Get();
    ASSERT_NE(config, nullptr);
    ASSERT_NE(config->loaded, nullptr);
    *config->loaded = 1;
    config->config.vsync = 1;
    config->config.refresh = 59;
    App_RequestScene(kSceneBoot, 0);
    EXPECT_NEAR(RunIdle(5000.0, 1.0), 310, 3);
}

TEST_F(FrameLoopTest, HalfRatePacingRunsThirtyFramesASecond)
{
    struct HalfRateScene : LogScene
    {
        HalfRateScene() : LogScene(kSceneSequence, 0) {}
        std::int32_t Update() override
        {
            ModeWord_Set(kModeHalfRate); // as the event-scene step does every frame
            return LogScene::Update();
        }
    };
    SceneTable_SetCreate(kSceneSequence, [](std::int32_t) -> Scene* { return new HalfRateScene; });
    App_RequestScene(kSceneSequence, 0);
    RunIdle(40.0, 1.0); // the first frame switches in the scene
    const int frames = RunIdle(3000.0, 1.0);
    EXPECT_NEAR(frames, 90, 2);
}

struct OrderServices
{
    static FrameServices Make()
    {
        FrameServices s;
        s.device.frameReset = [] { FrameLog().push_back("device reset"); };
        s.device.setFrameInterval = [](std::int32_t n) { FrameLog().push_back("interval " + std::to_string(n)); };
        s.device.setBackBufferTarget = [] { FrameLog().push_back("back buffer"); };
        s.device.frameUpdate = [] { FrameLog().push_back("present"); };
        s.input.setPollInProgress = [](bool on) { FrameLog().push_back(on ? "poll begin" : "poll end"); };
        s.input.setBlocked = [](bool blocked) { FrameLog().push_back(blocked ? "blocked" : "unblocked"); };
        s.input.mouseReadAll = [] { FrameLog().push_back("mouse"); };
        s.input.keyboardReadAll = [] { FrameLog().push_back("keyboard"); };
        s.input.padPollAll = [] { FrameLog().push_back("pads"); };
        s.input.managerUpdate = [] { FrameLog().push_back("input update"); };
        s.input.managerLateUpdate = [] { FrameLog().push_back("input late"); };
        s.game.pollSaveData = [] { FrameLog().push_back("save poll"); };
        return s;
    }
};

TEST_F(FrameLoopTest, FrameRunsItsStepsInOrder)
{
    FrameServices_Set(OrderServices::Make());
    App_SetDeviceReady(true);
    App_RequestScene(kSceneSequence, 2);
    EXPECT_EQ(App_Frame(), S_OK);
    const std::vector<std::string> expected = {
        "save poll",   "interval 1",   "poll begin",   "unblocked",  "mouse",    "keyboard",        "pads",
        "poll end",    "device reset", "input update", "create 5 2", "update 5", "after prepare 5", "after draw 5",
        "back buffer", "present",      "input late"};
    EXPECT_EQ(FrameLog(), expected);
}

TEST_F(FrameLoopTest, AFailedUpdateSkipsTheDrawHooksAndEndsTheFrameWithItsResult)
{
    FrameServices_Set(OrderServices::Make());
    App_SetDeviceReady(true);
    App_RequestScene(kSceneBoot, 0);
    LogScene::updateResult = E_ABORT;
    EXPECT_EQ(App_Frame(), E_ABORT);
    EXPECT_EQ(std::count(FrameLog().begin(), FrameLog().end(), "after prepare 3"), 0);
    EXPECT_EQ(std::count(FrameLog().begin(), FrameLog().end(), "after draw 3"), 0);
    EXPECT_EQ(std::count(FrameLog().begin(), FrameLog().end(), "present"), 1) << "the frame still presents";
}

TEST_F(FrameLoopTest, QuitLeavesNoSceneAndTheNextFrameFails)
{
    App_RequestScene(kSceneBoot, 0);
    EXPECT_EQ(App_Frame(), S_OK);
    App_RequestScene(kSceneQuit, 0);
    EXPECT_EQ(App_Frame(), E_FAIL);
    EXPECT_EQ(App_Frame(), E_FAIL);
    App_RequestScene(7, 0);
    EXPECT_EQ(App_Frame(), E_FAIL) << "an id of 6 or more is quit as well";
    bool ran = false;
    TestClock::AdvanceMs(20.0);
    EXPECT_EQ(App_IdleStep(&ran), E_FAIL) << "the idle step hands the failure to the message loop";
    EXPECT_TRUE(ran);
}

TEST_F(FrameLoopTest, ProcessListsRunAndGoWhenKilled)
{
    struct Counting : Process
    {
        void Update(std::uintptr_t) override { FrameLog().push_back("process"); }
    };
    auto* root = new ProcessList;
    ProcessList_Add(root, new Counting);
    App_SetRootProcessList(root);
    App_RequestScene(kSceneBoot, 0);
    App_Frame();
    EXPECT_EQ(std::count(FrameLog().begin(), FrameLog().end(), "process"), 1);
    root->flags |= kProcessKill;
    App_Frame();
    EXPECT_EQ(App_RootProcessList(), nullptr) << "a killed root list is deleted and forgotten";

    Scene* scene = App_CurrentScene();
    ProcessList_Add(scene->processes, new Counting);
    scene->processes->flags |= kProcessKill;
    App_Frame();
    EXPECT_EQ(scene->processes, nullptr);
    App_Frame(); // a scene without a process list still runs
    EXPECT_EQ(LogScene::updates, 4);
}

struct BusyCase
{
    const char* name;
    std::int32_t inGame; // -1 no game state
    bool sequence;
    bool frozenOrFading;
    std::uint32_t mode;
    std::int32_t sceneId;
    bool layoutPending;
    bool busy;
};

struct BusyWorld
{
    static inline BusyCase current{};
};

TEST_F(FrameLoopTest, BusyFrameTable)
{
    const BusyCase cases[] = {
        {"boot scene", -1, false, false, 0, kSceneBoot, false, true},
        {"sequence scene, nothing else", -1, false, false, 0, kSceneSequence, false, false},
        {"selector", -1, false, false, 0, kSceneSelector, false, false},
        {"not in game", 0, true, false, 0, kSceneSequence, false, true},
        {"in game", 1, true, false, 0, kSceneSequence, false, false},
        {"in game, fading", 1, true, true, 0, kSceneSequence, false, true},
        {"in game, paused", 1, true, false, kModePaused, kSceneSequence, false, true},
        {"paused without a sequence manager", 1, false, false, kModePaused, kSceneSequence, false, false},
        {"layouts loading", 1, true, false, 0, kSceneSequence, true, true},
        {"in game in the boot scene", 1, true, false, 0, kSceneBootFirst, false, true},
    };
    FrameServices services;
    services.game.gameStateInGame = [] { return BusyWorld::current.inGame; };
    services.game.sequenceManagerExists = [] { return BusyWorld::current.sequence; };
    services.game.sequenceFrozenOrFading = [] { return BusyWorld::current.frozenOrFading; };
    services.game.layoutHasPendingWork = [] { return BusyWorld::current.layoutPending; };
    services.device.setFrameInterval = [](std::int32_t n) { FrameLog().push_back("interval " + std::to_string(n)); };
    FrameServices_Set(services);
    for (const BusyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        BusyWorld::current = c;
        App_RequestScene(c.sceneId, 0);
        App_SwitchScene(); // the scene id the frame sees
        ModeWord_Store(c.mode | kModeDisplayOnly | kModeDisplayOnlyRequest);
        FrameLog().clear();
        App_Frame();
        EXPECT_EQ(ModeWord_Test(kModeBusyFrame), c.busy);
        EXPECT_FALSE(ModeWord_Test(kModeDisplayOnly | kModeDisplayOnlyRequest)) << "cleared every frame";
        EXPECT_EQ(FrameLog().front(), c.busy ? "interval 1" : "interval 2");
    }
}

TEST_F(FrameLoopTest, UiModeIsWrittenOnlyWithAGameState)
{
    struct UiCase
    {
        std::int32_t inGame;
        std::uint32_t mode;
        std::uint8_t screenInput;
        std::uint8_t cursorRequest;
        std::int32_t hud;
        std::uint8_t before;
        std::uint8_t after;
    };
    static UiCase current;
    const UiCase cases[] = {
        {-1, 0, 1, 1, 1, 0, 0}, {-1, 0, 0, 0, 0, 1, 1},          {1, 0, 0, 0, 0, 1, 0},
        {0, 0, 0, 0, 0, 0, 1},  {1, kModePaused, 0, 0, 0, 0, 1}, {1, 0, 1, 0, 0, 0, 1},
        {1, 0, 0, 1, 0, 0, 1},  {1, 0, 0, 0, 1, 0, 1},           {1, 0, 0, 0, 2, 0, 0},
    };
    FrameServices services;
    services.game.gameStateInGame = [] { return current.inGame; };
    services.game.hudScreenState = [] { return current.hud; };
    FrameServices_Set(services);
    for (const UiCase& c : cases)
    {
        current = c;
        PlatformState& ps = PlatformState_Get();
        ps.uiMode = c.before;
        ps.screenInput = c.screenInput;
        ps.cursorRequest = c.cursorRequest;
        ModeWord_Store(c.mode);
        App_Frame();
        EXPECT_EQ(ps.uiMode, c.after) << c.inGame << " " << c.mode << " " << int(c.screenInput) << " "
                                      << int(c.cursorRequest) << " " << c.hud;
    }
}

TEST_F(FrameLoopTest, CameraSensitivityFollowsTheDeviceInUse)
{
    struct SensitivityCase
    {
        std::int32_t kind;
        std::int32_t deviceSensitivity;
        std::uint8_t cameraSensitivity;
        std::uint8_t padInUse;
    };
    const SensitivityCase cases[] = {
        {1, 3, 8, 0}, {2, -1, 8, 1}, {2, 3, 3, 1}, {2, 0, 0, 1}, {2, 12, 8, 1}, {0, 3, 4, 1}, {7, 3, 4, 1},
    };
    for (const SensitivityCase& c : cases)
    {
        PlatformState& ps = PlatformState_Get();
        ps.activeInputKind = c.kind;
        ps.deviceSensitivity = c.deviceSensitivity;
        GameOptions_Get().padInUse = 2; // the settings screen stores 2; the frame overwrites it
        App_Frame();
        EXPECT_EQ(GameOptions_Get().cameraSensitivity, c.cameraSensitivity) << c.kind << " " << c.deviceSensitivity;
        EXPECT_EQ(GameOptions_Get().padInUse, c.padInUse);
    }
}

TEST_F(FrameLoopTest, OverlayBitFollowsChangesFromTheFirstFrame)
{
    PlatformState& ps = PlatformState_Get();
    ps.inputSuspended = 1;
    App_Frame();
    EXPECT_FALSE(ModeWord_Test(kModeOverlay)) << "the first frame only remembers the state";
    ps.inputSuspended = 0;
    App_Frame();
    EXPECT_FALSE(ModeWord_Test(kModeOverlay));
    ps.inputSuspended = 1;
    App_Frame();
    EXPECT_TRUE(ModeWord_Test(kModeOverlay));
    App_Frame();
    EXPECT_TRUE(ModeWord_Test(kModeOverlay));
    ps.inputSuspended = 0;
    App_Frame();
    EXPECT_FALSE(ModeWord_Test(kModeOverlay));
}

TEST_F(FrameLoopTest, IdleStepPublishesSuspensionAndSession)
{
    static bool lost = false;
    FrameServices services;
    services.device.isLost = [] { return lost; };
    FrameServices_Set(services);
    struct SuspendCase
    {
        bool lost;
        std::uint8_t windowActive;
        std::uint8_t suspended;
    };
    for (SuspendCase c : {SuspendCase{false, 1, 0}, SuspendCase{true, 1, 1}, SuspendCase{false, 0, 1}})
    {
        lost = c.lost;
        PlatformState_Get().windowActive = c.windowActive;
        bool ran = false;
        App_IdleStep(&ran);
        EXPECT_EQ(PlatformState_Get().inputSuspended, c.suspended);
    }
    NetSession_SetActiveQuery([] { return true; });
    bool ran = false;
    App_IdleStep(&ran);
    EXPECT_EQ(PlatformState_Get().sessionActive, 1);
    NetSession_SetActiveQuery(nullptr);

    PlatformState_Get().outputMute = 1;
    App_IdleStep(&ran);
    EXPECT_TRUE(Audio_OutputMuted()) << "the platform's mute byte reaches the audio output";
    PlatformState_Get().outputMute = 0;
    App_IdleStep(&ran);
    EXPECT_FALSE(Audio_OutputMuted());
}

struct InviteLog
{
    static inline std::int32_t modeKind = 0;
    static inline std::vector<std::string> posts;
};

TEST_F(FrameLoopTest, InvitationsWaitForTheSequenceOrBecomeModeCommands)
{
    FrameServices services;
    services.game.sequenceModeKind = [] { return InviteLog::modeKind; };
    services.game.postModeCommand = [](const char* text, std::int32_t kind)
    { InviteLog::posts.push_back(std::string(text) + "/" + std::to_string(kind)); };
    FrameServices_Set(services);
    InviteLog::posts.clear();
    SteamWrapper& steam = SteamEvents_Get();

    App_RequestScene(kSceneBoot, 0);
    steam.SetPendingLobby(77);
    steam.MarkJoinRequested();
    App_Frame();
    EXPECT_EQ(App_Invitation().pending, 1) << "the boot scene picks it up";
    EXPECT_EQ(App_Invitation().lobby, 77u);
    EXPECT_TRUE(InviteLog::posts.empty());

    App_RequestScene(kSceneSequence, 0);
    App_Frame(); // the scene "sequence" is current from here on
    for (std::int32_t kind : {2, 3})
    {
        InviteLog::modeKind = kind;
        steam.SetPendingLobby(100 + static_cast<std::uint64_t>(kind));
        steam.MarkJoinRequested();
        App_Frame();
        EXPECT_EQ(App_Invitation().lobby, 100u + static_cast<std::uint64_t>(kind));
    }
    App_Frame(); // no new invitation: nothing is posted
    EXPECT_EQ(InviteLog::posts, (std::vector<std::string>{"-mode invited/3", "/9"}));
}

TEST_F(FrameLoopTest, PauseRequestsApplyAtTheEndOfAFrameWithADevice)
{
    struct PausingScene : LogScene
    {
        PausingScene() : LogScene(kSceneSequence, 0) {}
        std::int32_t Update() override
        {
            App_RequestPause(true);
            return 0;
        }
    };
    SceneTable_SetCreate(kSceneSequence, [](std::int32_t) -> Scene* { return new PausingScene; });
    App_RequestScene(kSceneSequence, 0);
    App_Frame();
    EXPECT_TRUE(ModeWord_Test(kModeRequestPause)) << "no device: requests wait";
    EXPECT_FALSE(ModeWord_IsPaused());
    EXPECT_EQ(FrameTime_Get().dt, 0.0f) << "no device: no measurement";
    App_SetDeviceReady(true);
    App_Frame();
    EXPECT_TRUE(ModeWord_IsPaused());
    EXPECT_FALSE(ModeWord_Test(kModeRequestPause));
}

TEST_F(FrameLoopTest, FrameTimeIsMeasuredAfterThePresent)
{
    static float shaderClock = 0.0f;
    FrameServices services;
    services.device.advanceShaderClock = [](float dt) { shaderClock += dt; };
    services.device.shaderClock = [] { return shaderClock; };
    services.device.resetShaderClock = [] { shaderClock = 0.0f; };
    FrameServices_Set(services);
    App_SetDeviceReady(true);
    App_RequestScene(kSceneBoot, 0);
    App_Frame();
    EXPECT_NEAR(FrameTime_Get().dt, 1.0f / 12.0f, 1e-6f) << "the first frame measures from counter 0";
    EXPECT_NEAR(FrameTime_Get().realDt, 1.0f, 1e-6f);
    TestClock::AdvanceMs(5.0);
    App_Frame();
    EXPECT_NEAR(FrameTime_Get().dt, 1.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(FrameTime_Get().realDt, 0.005f, 1e-6f);
    EXPECT_NEAR(FrameTime_Get().shaderTime, 1.0f / 12.0f + 1.0f / 60.0f, 1e-5f);
    EXPECT_EQ(FrameTime_Get().frameCount, 2u);
    TestClock::AdvanceMs(500.0);
    App_Frame();
    EXPECT_NEAR(FrameTime_Get().dt, 1.0f / 12.0f, 1e-6f);
    EXPECT_NEAR(FrameTime_Get().realDt, 0.5f, 1e-6f);

    App_RequestScene(kSceneSelector, 0); // the switch resets the totals and the shader clock
    TestClock::AdvanceMs(10.0);
    App_Frame();
    EXPECT_EQ(FrameTime_Get().frameCount, 1u);
    EXPECT_NEAR(FrameTime_Get().shaderTime, 1.0f / 60.0f, 1e-6f);
}

TEST_F(FrameLoopTest, SaveRequestsFiveSixAndElevenShowTheSavingIndicator)
{
    static std::int32_t word = 0;
    FrameServices services;
    services.game.saveRequestWord = [] { return word; };
    FrameServices_Set(services);
    App_SetDeviceReady(true);
    for (std::int32_t w : {0, 1, 5, 6, 11, 12})
    {
        BusyIndicators_Reset();
        word = w;
        TestClock::AdvanceMs(16.0);
        App_Frame();
        const bool expected = w == 5 || w == 6 || w == 11;
        EXPECT_EQ(BusyIndicators_Get().saving.alpha > 0.0f, expected) << w;
    }
}

TEST_F(FrameLoopTest, ElapsedTimeCountsFromTwelveHoursBeforeTheStart)
{
    EXPECT_NEAR(App_ElapsedMs(), 43200.0f, 0.01f);
    TestClock::AdvanceMs(1500.0);
    EXPECT_NEAR(App_ElapsedMs(), 43201.5f, 0.01f);
}

} // namespace
