#include "net/platform_state.h"

namespace
{

PlatformState g_platformState{};
bool g_built = false;

} // namespace

PlatformState& PlatformState_Reset()
{
    g_platformState = PlatformState{};
    g_platformState.frameRate = 60;
    g_platformState.windowActive = 1;
    g_platformState.deviceSensitivity = -1;
    g_built = true;
    return g_platformState;
}

PlatformState& PlatformState_Get()
{
    if (!g_built)
        PlatformState_Reset();
    return g_platformState;
}
