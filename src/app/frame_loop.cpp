#include "app/frame_loop.h"

#include "app/busy_indicators.h"
#include "app/frame_services.h"
#include "app/frame_time.h"
#include "app/scene.h"
#include "core/frame_phase.h"
#include "core/process_list.h"
#include "game/game_options.h"
#include "game/launcher_config.h"
#include "net/platform_state.h"
#include "net/session_query.h"
#include "net/steam_wrapper.h"
#include "platform/draw/draw_buckets.h"
#include "platform/frame/busy_requests.h"
#include "platform/frame/mode_word.h"
#include "platform/log_window.h"
#include "sound/audio_backend.h"

namespace
{

constexpr float kStep60 = 0.016666668f;
constexpr float kStep62 = 0.016129032f;
constexpr float kStep30 = 0.033333335f;
constexpr std::int32_t kVsyncRefreshFor62 = 59;
constexpr std::int32_t kNoModeKind = 0x7FFFFFFF;
constexpr std::int32_t kNetworkModeKind = 3;
constexpr std::int32_t kInvitedModeKind = 3;
constexpr std::int32_t kInvitationToNetworkKind = 9;
constexpr std::uint32_t kLastBootSceneId = 3;
constexpr std::uint8_t kKeyboardSensitivity = 8;
constexpr std::uint8_t kDefaultSensitivity = 4;
constexpr std::int32_t kInputKindKeyboard = 1;
constexpr std::int32_t kInputKindPad = 2;
constexpr std::int32_t kSaveRequestsShowingSaving[] = {5, 6, 11};

struct FrameLoopState
{
    float accumulator = 0.0f;
    bool overlayKnown = false;
    bool overlayRemembered = false;
    bool deviceReady = false;
    ProcessList* root = nullptr;
    PendingInvitation invitation{};
};

FrameLoopState g_loop;

bool ConfiguredVsync59(std::int32_t* refresh)
{
    LauncherConfig* config = LauncherConfig_Get();
    if (config == nullptr || config->loaded == nullptr || *config->loaded == 0)
    {
        return false;
    }
    *refresh = config->config.refresh;
    return config->config.vsync != 0;
}

// Step 2: mode bit 3 follows the overlay-or-suspended state, starting from the first frame's value.
void TrackOverlay(bool overlayOrSuspended)
{
    if (!g_loop.overlayKnown)
    {
        g_loop.overlayKnown = true;
        g_loop.overlayRemembered = overlayOrSuspended;
        return;
    }
    if (overlayOrSuspended != g_loop.overlayRemembered)
    {
        ModeWord_Assign(kModeOverlay, overlayOrSuspended);
        g_loop.overlayRemembered = overlayOrSuspended;
    }
}

// Step 3: the camera weighs its input by the device in use.
void UpdateCameraSensitivity(const PlatformState& platform)
{
    GameOptions& options = GameOptions_Get();
    if (platform.activeInputKind == kInputKindKeyboard)
    {
        options.cameraSensitivity = kKeyboardSensitivity;
        options.padInUse = 0;
    }
    else if (platform.activeInputKind == kInputKindPad)
    {
        // Unsigned, so -1 (no pad has reported yet) gives the maximum.
        const auto sensitivity = static_cast<std::uint32_t>(platform.deviceSensitivity);
        options.cameraSensitivity =
            static_cast<std::uint8_t>(sensitivity > kKeyboardSensitivity ? kKeyboardSensitivity : sensitivity);
        options.padInUse = 1;
    }
    else
    {
        options.cameraSensitivity = kDefaultSensitivity;
        options.padInUse = 1;
    }
}

// Step 6: a busy frame (loading, waiting, fading, a boot scene) sets mode bit 28, which makes the
// composite pass skip its full-screen work, and sets the device's frame interval word to 1 (else 2).
void UpdateBusyFrame(PlatformState& platform)
{
    const FrameServices& services = FrameServices_Get();
    const FrameGameServices& game = services.game;
    const std::int32_t inGame = game.gameStateInGame != nullptr ? game.gameStateInGame() : -1;
    bool busy = false;
    if (inGame == 0)
    {
        busy = true;
    }
    else
    {
        const bool sequence = game.sequenceManagerExists != nullptr && game.sequenceManagerExists();
        if (sequence)
        {
            busy =
                (game.sequenceFrozenOrFading != nullptr && game.sequenceFrozenOrFading()) || ModeWord_Test(kModePaused);
        }
        if (!busy)
        {
            busy = static_cast<std::uint32_t>(App_CurrentSceneId()) <= kLastBootSceneId;
        }
    }
    if (game.layoutHasPendingWork != nullptr && game.layoutHasPendingWork())
    {
        busy = true;
    }
    if (inGame >= 0)
    {
        const bool hudScreen = game.hudScreenState != nullptr && game.hudScreenState() == 1;
        platform.uiMode = (inGame == 0 || ModeWord_Test(kModePaused) || platform.screenInput != 0 || hudScreen ||
                           platform.cursorRequest != 0)
                              ? 1
                              : 0;
    }
    if (services.device.setFrameInterval != nullptr)
    {
        services.device.setFrameInterval(busy ? 1 : 2);
    }
    ModeWord_Clear(kModeDisplayOnly | kModeBusyFrame | kModeDisplayOnlyRequest);
    if (busy)
    {
        ModeWord_Set(kModeBusyFrame);
    }
}

// Step 7: one poll of every input device, before the input manager updates its listeners.
void PollInput(const SteamWrapper& steam, const PlatformState& platform)
{
    const FrameServices& services = FrameServices_Get();
    const FrameInputServices& input = services.input;
    if (input.setPollInProgress != nullptr)
    {
        input.setPollInProgress(true);
    }
    if (input.setBlocked != nullptr)
    {
        input.setBlocked(steam.IsOverlayActive() || platform.windowActive == 0);
    }
    if (input.mouseReadAll != nullptr)
    {
        input.mouseReadAll();
    }
    if (input.keyboardReadAll != nullptr)
    {
        input.keyboardReadAll();
    }
    if (input.padPollAll != nullptr)
    {
        input.padPollAll();
    }
    if (input.setPollInProgress != nullptr)
    {
        input.setPollInProgress(false);
    }
    if (services.game.saveRequestWord != nullptr)
    {
        const std::int32_t request = services.game.saveRequestWord();
        for (std::int32_t showing : kSaveRequestsShowingSaving)
        {
            if (request == showing)
            {
                BusyIndicator_Request(kBusySaving);
            }
        }
    }
}

// Runs a process list as one process; clears the owner's pointer when the list deleted itself.
void RunProcessList(ProcessList*& list)
{
    if (list != nullptr && ProcessList_RunAsProcess(list))
    {
        list = nullptr;
    }
}

} // namespace

float App_FrameStepSeconds(std::uint32_t modeWord, bool vsync, std::int32_t refreshRate)
{
    if ((modeWord & kModeHalfRate) != 0)
    {
        return kStep30;
    }
    return vsync && refreshRate == kVsyncRefreshFor62 ? kStep62 : kStep60;
}

float App_FrameAccumulator()
{
    return g_loop.accumulator;
}

HRESULT App_IdleStep(bool* frameRan)
{
    if (frameRan != nullptr)
    {
        *frameRan = false;
    }
    PlatformState& platform = PlatformState_Get();
    const FrameDeviceServices& device = FrameServices_Get().device;
    platform.sessionActive = Net_IsSessionActive() ? 1 : 0;
    const bool lost = device.isLost != nullptr && device.isLost();
    platform.inputSuspended = lost || platform.windowActive == 0 ? 1 : 0;
    Audio_SetOutputMute(platform.outputMute != 0);
    g_loop.accumulator += static_cast<float>(Stopwatch_ElapsedMicroseconds(App_FrameStopwatch())) * 1e-6f;

    std::int32_t refresh = 0;
    const bool vsync = ConfiguredVsync59(&refresh);
    const float step = App_FrameStepSeconds(ModeWord_Get(), vsync, refresh);
    if (!(g_loop.accumulator > step))
    {
        return S_OK;
    }
    // Late frames are dropped, never caught up: one frame runs however many steps have built up.
    do
    {
        g_loop.accumulator -= step;
    } while (g_loop.accumulator > step);
    if (frameRan != nullptr)
    {
        *frameRan = true;
    }
    return App_Frame();
}

void App_HandleInvite()
{
    SteamWrapper& steam = SteamEvents_Get();
    if (!steam.TakeJoinRequested())
    {
        return;
    }
    g_loop.invitation.lobby = steam.TakePendingLobby();
    if (App_CurrentSceneId() != kSceneSequence)
    {
        g_loop.invitation.pending = 1;
        LogWindow_Printf("invitation: lobby %llu pending until \"sequence\" runs\n",
                         static_cast<unsigned long long>(g_loop.invitation.lobby));
        return;
    }
    const FrameGameServices& game = FrameServices_Get().game;
    if (game.postModeCommand == nullptr)
    {
        return;
    }
    const std::int32_t kind = game.sequenceModeKind != nullptr ? game.sequenceModeKind() : kNoModeKind;
    if (kind == kNetworkModeKind)
    {
        game.postModeCommand("", kInvitationToNetworkKind);
    }
    else
    {
        game.postModeCommand("-mode invited", kInvitedModeKind);
    }
    LogWindow_Printf("invitation: lobby %llu handed to the game flow\n",
                     static_cast<unsigned long long>(g_loop.invitation.lobby));
}

HRESULT App_Frame()
{
    const FrameServices& services = FrameServices_Get();
    PlatformState& platform = PlatformState_Get();
    SteamWrapper& steam = SteamEvents_Get();

    steam.RunCallbacks(); // the service's callbacks, the statistics pump and the friends count
    TrackOverlay(steam.IsOverlayActive() || platform.inputSuspended != 0);
    UpdateCameraSensitivity(platform);
    App_HandleInvite();
    if (services.game.pollSaveData != nullptr)
    {
        services.game.pollSaveData();
    }
    UpdateBusyFrame(platform);
    PollInput(steam, platform);

    if (services.device.frameReset != nullptr)
    {
        services.device.frameReset();
    }
    Phases_Reset();
    if (services.input.managerUpdate != nullptr)
    {
        services.input.managerUpdate();
    }
    DrawBuckets_QueueSorts();
    App_SwitchScene();

    RunProcessList(g_loop.root);
    HRESULT result = E_FAIL;
    if (Scene* scene = App_CurrentScene())
    {
        result = scene->Update();
        if (result >= 0 && App_CurrentScene() == scene)
        {
            RunProcessList(scene->processes);
        }
    }

    for (int phase = 0; phase <= kPhaseLastParallel; ++phase)
    {
        Phases_RunParallel(phase);
    }
    Phases_RunDrawPrepare();
    if (result >= 0)
    {
        if (Scene* scene = App_CurrentScene())
        {
            scene->AfterDrawPrepare();
        }
    }
    BusyIndicators_Update();
    Phases_RunDraw();
    if (result >= 0)
    {
        if (Scene* scene = App_CurrentScene())
        {
            scene->AfterDraw();
        }
    }
    Phases_RunSerial(kPhaseCleanup);
    Phases_RunSerial(kPhaseSystemSync);

    if (g_loop.deviceReady)
    {
        if (services.device.setBackBufferTarget != nullptr)
        {
            services.device.setBackBufferTarget();
        }
        ModeWord_ApplyPauseRequests();
        if (services.device.frameUpdate != nullptr)
        {
            services.device.frameUpdate();
        }
        App_MeasureFrameTime();
        if (services.input.managerLateUpdate != nullptr)
        {
            services.input.managerLateUpdate();
        }
    }
    return result;
}

void App_SetDeviceReady(bool ready)
{
    g_loop.deviceReady = ready;
}

bool App_DeviceReady()
{
    return g_loop.deviceReady;
}

void App_SetRootProcessList(ProcessList* root)
{
    g_loop.root = root;
}

ProcessList* App_RootProcessList()
{
    return g_loop.root;
}

PendingInvitation& App_Invitation()
{
    return g_loop.invitation;
}

void FrameLoop_Reset()
{
    g_loop = FrameLoopState{};
}
