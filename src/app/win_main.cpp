#include "app/win_main.h"

#include "app/app_shell.h"
#include "app/command_line.h"
#include "app/main_window.h"
#include "net/platform_state.h"
#include "net/steam_wrapper.h"

namespace
{

constexpr std::int32_t kQuitScene = 0;

// Gives back the instance slot or the single-instance mutex, whichever this run holds.
void ReleaseClaims()
{
    AppShellState& shell = AppShell_Get();
    SetThreadExecutionState(kEsContinuous);
    if (shell.multiInstance)
        InstanceSlots_Release(&shell.slots);
    if (shell.singleInstanceMutex != nullptr)
    {
        ReleaseMutex(shell.singleInstanceMutex);
        CloseHandle(shell.singleInstanceMutex);
        shell.singleInstanceMutex = nullptr;
    }
    if (shell.accelerators != nullptr)
        DestroyAcceleratorTable(shell.accelerators);
    shell.accelerators = nullptr;
}

// Pumps messages, running the idle step whenever the queue is empty. Returns when WM_QUIT arrived
// (true) or a frame failed (false).
bool RunMessageLoop()
{
    const AppShellHooks& hooks = App_ShellHooks();
    AppShellState& shell = AppShell_Get();
    MSG msg{};
    for (;;)
    {
        if (PeekMessageA(&msg, nullptr, 0, 0, kPmRemove))
        {
            if (msg.message == kWmQuit)
                return true;
            if (shell.accelerators != nullptr)
                TranslateAcceleratorA(shell.mainWindow, shell.accelerators, &msg);
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        if (hooks.idleStep == nullptr)
        {
            SleepEx(1, true); // nothing to run between messages yet
            continue;
        }
        bool frameRan = false;
        HRESULT result = hooks.idleStep(&frameRan);
        if (frameRan)
            HostWindow_FrameCompleted();
        if (FAILED(result))
            return false;
    }
}

} // namespace

int WinMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int)
{
    const AppShellHooks& hooks = App_ShellHooks();
    AppShellState& shell = AppShell_Get();
    if (hooks.bindMainThread != nullptr)
        hooks.bindMainThread();

    CommandLineOptions options = CommandLine_Parse(commandLine);
    if (options.multiInstance)
    {
        shell.multiInstance = true;
        shell.instanceIndex = -1;
        if (!InstanceSlots_Claim(&shell.slots))
        {
            shell.instanceIndex = 0;
            return 0; // every slot is taken: no window, no message
        }
        shell.instanceIndex = shell.slots.takenSlot;
    }
    if (options.hasPlayerIndex)
        shell.instanceIndex = options.playerIndex; // the taken slot stays what is given back
    shell.instance = instance;
    shell.fullscreen = 1;
    if (options.connectLobby)
    {
        SteamWrapper& steam = SteamEvents_Get();
        steam.SetPendingLobby(options.lobbyId);
        steam.MarkJoinRequested();
    }

    if (App_RegisterWindowClass(instance) == 0)
    {
        ReleaseClaims();
        return -1;
    }
    HWND window = App_CreateMainWindow(instance);
    shell.accelerators = App_LoadAccelerators();
    if (window != nullptr)
    {
        shell.mainWindow = window;
        UpdateWindow(window);
        HRESULT started = hooks.initialize != nullptr ? hooks.initialize() : S_OK;
        bool quit = SUCCEEDED(started) && RunMessageLoop();
        if (quit)
        {
            PlatformState_Get().quitRequested = 1;
            if (hooks.requestScene != nullptr)
                hooks.requestScene(kQuitScene, 0);
            if (hooks.frame != nullptr)
                hooks.frame(); // lets the scene switch to "quit" run; its result does not matter
        }
        if (hooks.shutdown != nullptr)
            hooks.shutdown();
    }
    ReleaseClaims();
    return 0;
}
