#include "app/input_wiring.h"

#include "config/shared/key_config.h"
#include "game/game_options.h"
#include "net/platform_state.h"
#include "platform/input/input_devices.h"
#include "platform/input/input_manager.h"
#include "platform/input/keyboard_mouse.h"
#include "platform/input/pad_poll.h"

namespace
{

bool PlayerInCover()
{
    return PlatformState_Get().playerInCover != 0;
}

bool MenuInputMode()
{
    return PlatformState_Get().uiMode != 0;
}

void ClearCursorRequest()
{
    PlatformState_Get().cursorRequest = 0;
}

void SetActiveInputKind(std::int32_t kind)
{
    PlatformState_Get().activeInputKind = kind;
}

void SetDeviceSensitivity(std::int32_t sensitivity)
{
    PlatformState_Get().deviceSensitivity = sensitivity;
}

void PollPads()
{
    Input_SetSuspended(PlatformState_Get().inputSuspended != 0);
    Pad_PollAll();
}

// The input manager reads the control options from the game's option bytes at every update, so a
// change on the options screen reaches the pads at once.
void CopyInputOptions(InputOptions* options)
{
    const GameOptions& game = GameOptions_Get();
    *options = InputOptions_FromSettings((game.invertX != 0 ? 1 : 0) | (game.invertY != 0 ? 2 : 0), game.controlLayout);
}

bool g_started = false;

} // namespace

AppInputHooks AppInput_ShellHooks()
{
    return AppInputHooks{&PollPads, &Input_Reenumerate, &Input_SetKeyboardEnabled};
}

std::int32_t AppInput_Start(HWND window, HINSTANCE instance, bool windowed)
{
    Input_SetWindow(window);
    Input_SetInstance(instance);
    Input_SetConfig(KeyConfig_Get(), windowed);
    InputHooks hooks;
    hooks.playerInCover = &PlayerInCover;
    hooks.menuInputMode = &MenuInputMode;
    hooks.clearCursorRequest = &ClearCursorRequest;
    hooks.setActiveInputKind = &SetActiveInputKind;
    hooks.setDeviceSensitivity = &SetDeviceSensitivity;
    Input_SetHooks(hooks);
    // A failure leaves no pads; keyboard and mouse still work, and the game runs on.
    Input_Initialize();
    Mouse_Create();
    Keyboard_Create();
    g_started = true;
    return Input_DeviceCount();
}

void AppInput_Stop()
{
    if (!g_started)
    {
        return;
    }
    Mouse_Destroy();
    Keyboard_Destroy();
    Input_Shutdown(); // the devices, then the pad array
    g_started = false;
}

bool AppInput_CreateManager(std::int32_t instanceIndex)
{
    if (InputManager_Create(instanceIndex) < 0)
    {
        return false;
    }
    InputManager_SetOptionSource(&CopyInputOptions);
    return true;
}

void AppInput_ApplyControlOptions(std::int32_t inversion, std::int32_t controlLayout, std::int32_t vibration)
{
    InputManager* manager = InputManager_Get();
    if (manager == nullptr)
    {
        return;
    }
    GameOptions& options = GameOptions_Get();
    manager->options.invertHorizontal = (inversion & 1) != 0 ? 1 : 0;
    options.invertX = manager->options.invertHorizontal;
    manager->options.invertVertical = (inversion & 2) != 0 ? 1 : 0;
    options.invertY = manager->options.invertVertical;
    if (controlLayout == 0 || controlLayout == 1)
    {
        manager->options.controlLayout = static_cast<std::uint32_t>(controlLayout);
        options.controlLayout = static_cast<std::uint8_t>(controlLayout);
    }
    options.vibrationOff = vibration != 1 ? 1 : 0;
}
