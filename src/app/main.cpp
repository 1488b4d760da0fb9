// The game program. Its working folder is its installation folder: content paths are relative to it.
//
// The entry joins the application shell to the subsystems linked into the program: start-up and
// shutdown, the idle step and the frame, the scene requests of the window's quit message, the input
// devices the window procedure drives, and the user configuration the window sizes itself from.
#include "app/app_shell.h"
#include "app/command_line.h"
#include "app/frame_loop.h"
#include "app/input_wiring.h"
#include "app/scene.h"
#include "app/startup.h"
#include "app/win_main.h"
#include "core/heap.h"
#include "core/platform_init.h"
#include "core/thread.h"
#include "game/launcher_config.h"
#include "host/environment.h"
#include "host/window/window.h"
#include "platform/file_api.h"
#include "platform/format.h"
#include "platform/log_window.h"

#include <cstdio>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALVANE_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HALVANE_LEAK_CHECK 1
#endif
#if defined(HALVANE_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

namespace
{

void BindMainThread()
{
    Thread_SetWorkerIndex(0);
}

LauncherConfig* LoadedConfig()
{
    LauncherConfig* config = LauncherConfig_Get();
    return config != nullptr && config->loaded != nullptr && *config->loaded != 0 ? config : nullptr;
}

bool ConfigWindowed()
{
    const LauncherConfig* config = LoadedConfig();
    return config != nullptr && config->config.windowed != 0;
}

bool ConfigClientSize(int* width, int* height)
{
    const LauncherConfig* config = LoadedConfig();
    if (config == nullptr)
    {
        return false;
    }
    *width = config->config.width;
    *height = config->config.height;
    return true;
}

void ComputeViewport()
{
    if (LauncherConfig* config = LauncherConfig_Get())
    {
        LauncherConfig_ComputeViewport(config);
    }
}

void InstallHooks()
{
    PlatformHooks platform;
    platform.fileSystemStart = &FileSystem_Init;
    platform.fileSystemEnd = &FileSystem_Shutdown;
    platform.logWindowEnd = &LogWindow_Shutdown;
    Platform_SetHooks(platform);

    AppShellHooks shell;
    shell.bindMainThread = &BindMainThread;
    shell.initialize = &App_Initialize;
    shell.shutdown = &App_Shutdown;
    shell.idleStep = &App_IdleStep;
    shell.frame = &App_Frame;
    shell.requestScene = &App_RequestScene;
    const AppInputHooks input = AppInput_ShellHooks();
    shell.padPollAll = input.padPollAll;
    shell.inputReenumerate = input.reenumerate;
    shell.setKeyboardEnabled = input.setKeyboardEnabled;
    shell.configWindowed = &ConfigWindowed;
    shell.configClientSize = &ConfigClientSize;
    shell.computeViewport = &ComputeViewport;
    App_SetShellHooks(shell);
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::string problem = Host_SettingsProblem(); !problem.empty())
    {
        std::fprintf(stderr, "Halvane: %s\n", problem.c_str());
        return 2;
    }
    InstallHooks();
    const std::string commandLine = CommandLine_Join(argc, argv);
    const int status = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.c_str(), kSwShowDefault);
    // The log window is gone by now: the last line goes to standard output directly.
    char line[128];
    Str_Format(line, "Halvane: exit status %d, %d windows left\n", status, HostWindow_LiveCount());
    std::fputs(line, stdout);
    std::fflush(stdout);
    std::fflush(stderr);
    // The last step of shutdown. Every block allocated while the heaps were up goes with them, the
    // host stand-ins' own state included (they allocate through the program's operator new), so
    // the heaps go only after WinMain gave back its claims, and the destructors of static objects,
    // which would read that memory, do not run: the program ends here. Nothing of ours or of the
    // stand-ins waits for them to be written out.
    Mem_ShutdownHeaps();
#if defined(HALVANE_LEAK_CHECK)
    __lsan_do_leak_check();
#endif
    _exit(status);
}
