#include "app/app_shell.h"

namespace
{

AppShellHooks g_hooks;
AppShellState g_shell;

} // namespace

void App_SetShellHooks(const AppShellHooks& hooks)
{
    g_hooks = hooks;
}

const AppShellHooks& App_ShellHooks()
{
    return g_hooks;
}

AppShellState& AppShell_Get()
{
    return g_shell;
}

void AppShell_Reset()
{
    g_shell = AppShellState{};
}

std::int32_t App_InstanceIndex()
{
    return g_shell.instanceIndex;
}
