#include "app/window_proc.h"

#include "app/app_shell.h"
#include "app/main_window.h"
#include "host/process/process.h"
#include "net/platform_state.h"
#include "net/session_query.h"

namespace
{

constexpr int kPadPollsOnDeactivate = 4;

void HideCursor()
{
    while (ShowCursor(false) >= 0)
        SleepEx(0, true);
}

void RevealCursor()
{
    while (ShowCursor(true) < 0)
        SleepEx(0, true);
}

void OnActivateApp(WPARAM wParam)
{
    const AppShellHooks& hooks = App_ShellHooks();
    AppShellState& shell = AppShell_Get();
    PlatformState& platform = PlatformState_Get();
    // A network session keeps its input and the machine's power state while the window is away.
    bool sessionHeld = Net_IsSessionActive();
    shell.windowActive = static_cast<std::int32_t>(wParam);
    platform.windowActive = wParam != 0 ? 1 : 0;
    if (wParam != 0)
    {
        HideCursor();
        if (!sessionHeld)
        {
            platform.inputSuspended = 0;
            SetThreadExecutionState(kEsContinuous | kEsDisplayRequired | kEsSystemRequired);
        }
    }
    else
    {
        if (!sessionHeld)
        {
            platform.inputSuspended = 1;
            SetThreadExecutionState(kEsContinuous);
        }
        // Poll until held buttons read released, so nothing stays pressed while we are away.
        if (hooks.padPollAll != nullptr)
            for (int i = 0; i < kPadPollsOnDeactivate; ++i)
                hooks.padPollAll();
        RevealCursor();
    }
    if (hooks.setKeyboardEnabled != nullptr)
        hooks.setKeyboardEnabled(shell.windowActive != 0);
}

void OnCommand(HWND window, WPARAM wParam)
{
    const AppShellHooks& hooks = App_ShellHooks();
    switch (LoWord(wParam))
    {
    case kCommandClientSize:
    {
        int width = 0;
        int height = 0;
        if (hooks.configClientSize != nullptr && hooks.configClientSize(&width, &height))
            Window_SetClientSize(window, width, height);
        break;
    }
    case kCommandToggleBorderless:
        if (hooks.configWindowed != nullptr && hooks.configWindowed())
            Window_ToggleBorderless(window);
        break;
    default:
        break;
    }
}

} // namespace

LRESULT App_WindowProc(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    AppShellState& shell = AppShell_Get();
    switch (message)
    {
    case kWmCreate:
        Window_RegisterDeviceNotification(window, kGuidDevInterfaceUsbDevice);
        break;
    case kWmDestroy:
        PostQuitMessage(0);
        break;
    case kWmClose:
        if (shell.deviceNotification != nullptr)
            UnregisterDeviceNotification(shell.deviceNotification);
        shell.deviceNotification = nullptr;
        DestroyWindow(shell.mainWindow);
        break;
    case kWmActivateApp:
        OnActivateApp(wParam);
        break;
    case kWmSysKeyDown:
        if (wParam == static_cast<WPARAM>(kVkF4))
            SendMessageA(shell.mainWindow, kWmClose, 0, 0);
        return 0; // every system key is swallowed: no window menu from Alt, F10 or Alt+Space
    case kWmCommand:
        OnCommand(window, wParam);
        break;
    case kWmSysCommand:
    {
        std::uint32_t command = static_cast<std::uint32_t>(wParam) & 0xFFF0;
        if ((command == kScScreenSave || command == kScMonitorPower) && shell.windowActive != 0)
            return 0;
        break;
    }
    case kWmMouseMove:
        if (shell.windowActive != 0)
        {
            RECT rect{};
            if (GetWindowRect(window, &rect))
                ClipCursor(&rect);
        }
        break;
    case kWmDeviceChange:
        if ((wParam == kDbtDeviceArrival || wParam == kDbtDeviceRemoveComplete) &&
            App_ShellHooks().inputReenumerate != nullptr)
            App_ShellHooks().inputReenumerate();
        break;
    case kWmShowAndSize:
        Window_ShowAndSize(window);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int Window_ShowAndSize(HWND window)
{
    ShowWindow(window, kSwShowNormal);
    SendMessageA(window, kWmCommand, kCommandClientSize, 0);
    return 0;
}

int Window_SetClientSize(HWND window, int width, int height)
{
    RECT client{};
    GetClientRect(window, &client);
    if (width < 0)
        width = client.right;
    if (height < 0)
        height = client.bottom;
    RECT outer{0, 0, width, height};
    auto style = static_cast<std::uint32_t>(GetWindowLongA(window, kGwlStyle));
    auto exStyle = static_cast<std::uint32_t>(GetWindowLongA(window, kGwlExStyle));
    AdjustWindowRectEx(&outer, style, GetMenu(window) != nullptr, exStyle);
    int outerWidth = outer.right - outer.left;
    int outerHeight = outer.bottom - outer.top;
    constexpr std::uint32_t kFlags = kSwpNoMove | kSwpNoZOrder | kSwpNoActivate;
    static_assert(kFlags == 0x16);
    SetWindowPos(window, nullptr, 0, 0, outerWidth, outerHeight, kFlags);
    GetClientRect(window, &client);
    // A menu bar that wrapped into more lines than the computation assumed eats into the client area.
    if (client.bottom < height)
        SetWindowPos(window, nullptr, 0, 0, outerWidth, outerHeight + (height - client.bottom), kFlags);
    return 0;
}

void Window_ToggleBorderless(HWND window)
{
    AppShellState& shell = AppShell_Get();
    PlatformState& platform = PlatformState_Get();
    if (shell.nextToggleBorderless != 0)
    {
        GetWindowRect(window, &shell.savedRect);
        SetWindowLongA(window, kGwlStyle, static_cast<std::int32_t>(kWsPopup));
        ShowWindow(window, kSwMaximize);
        platform.borderless = 1;
    }
    else
    {
        const RECT& r = shell.savedRect;
        SetWindowLongA(window, kGwlStyle, static_cast<std::int32_t>(kMainWindowStyle));
        SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     kSwpNoZOrder | kSwpFrameChanged);
        ShowWindow(window, kSwRestore);
        platform.borderless = 0;
    }
    if (App_ShellHooks().computeViewport != nullptr)
        App_ShellHooks().computeViewport();
    shell.nextToggleBorderless = shell.nextToggleBorderless != 0 ? 0 : 1;
}

bool Window_RegisterDeviceNotification(HWND window, const GUID& interfaceClass)
{
    DeviceInterfaceFilter filter{};
    filter.size = sizeof filter;
    filter.deviceType = kDbtDevtypDeviceInterface;
    filter.reserved = 0;
    filter.classGuid = interfaceClass;
    AppShellState& shell = AppShell_Get();
    shell.deviceNotification = RegisterDeviceNotificationA(window, &filter, kDeviceNotifyWindowHandle);
    return shell.deviceNotification != nullptr;
}
