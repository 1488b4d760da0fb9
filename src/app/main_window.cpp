#include "app/main_window.h"

#include "app/window_proc.h"

#include <iterator>

namespace
{

// Accelerator table 102: only these two chords have an effect in the window procedure.
constexpr AcceleratorEntry kAccelerators[] = {
    {static_cast<std::uint8_t>(kFVirtKey | kFControl), kVkHome, kCommandClientSize},
    {static_cast<std::uint8_t>(kFVirtKey | kFAlt), kVkReturn, kCommandToggleBorderless},
};

} // namespace

std::uint16_t App_RegisterWindowClass(HINSTANCE instance)
{
    WindowClassDesc desc;
    desc.style = kMainWindowClassStyle;
    desc.windowProc = &App_WindowProc;
    desc.instance = instance;
    desc.iconResource = kMainWindowIcon;
    desc.cursor = kArrowCursor;
    desc.backgroundBrush = kBlackBrush;
    desc.menuName = nullptr;
    desc.className = kMainWindowClass;
    return RegisterClassA(desc);
}

HWND App_CreateMainWindow(HINSTANCE instance)
{
    return CreateWindowExA(0, kMainWindowClass, kMainWindowTitle, kMainWindowStyle, kCwUseDefault, kCwUseDefault,
                           kMainWindowInitialSize, kMainWindowInitialSize, nullptr, nullptr, instance, nullptr);
}

HACCEL App_LoadAccelerators()
{
    return CreateAcceleratorTableA(kAccelerators, static_cast<int>(std::size(kAccelerators)));
}
