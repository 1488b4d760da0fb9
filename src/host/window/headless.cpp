// The headless back end of the window stand-in: the default window procedure, the keyboard state,
// the cursor, activation, power requests and the bounded run.
#include "host/environment.h"
#include "host/input/input_machine.h"
#include "host/window/dialog.h"
#include "host/window/window_internal.h"

#include <algorithm>

using namespace hostwin;

namespace
{

constexpr LPARAM kContextAlt = LPARAM{1} << 29;
constexpr LPARAM kPreviousDown = LPARAM{1} << 30;
constexpr LPARAM kTransitionUp = static_cast<LPARAM>(std::uintptr_t{1} << 31);

void CountMenuActivation()
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    ++state.counters.menuActivations;
}

} // namespace

LRESULT DefWindowProcA(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    State& state = GetState();
    switch (message)
    {
    case kWmClose:
        DestroyWindow(window);
        return 0;
    case kWmSysCommand:
        switch (wParam & 0xFFF0)
        {
        case kScClose:
            SendMessageA(window, kWmClose, 0, 0);
            break;
        case kScScreenSave:
        {
            std::lock_guard guard(state.lock);
            ++state.counters.screenSaverStarts;
            break;
        }
        case kScMonitorPower:
        {
            std::lock_guard guard(state.lock);
            ++state.counters.monitorPowerOffs;
            break;
        }
        case kScKeyMenu:
            CountMenuActivation();
            break;
        default:
            break;
        }
        return 0;
    case kWmSysKeyDown:
    {
        bool close = false;
        {
            std::lock_guard guard(state.lock);
            if (wParam == static_cast<WPARAM>(kVkF4) && (lParam & kContextAlt) != 0)
                close = true;
            else if (wParam == static_cast<WPARAM>(kVkMenu) || wParam == static_cast<WPARAM>(kVkF10))
                state.menuKeyArmed = true;
            else
            {
                // Alt held with another key: no menu on release, but its character may open one.
                state.menuKeyArmed = false;
                state.sysCharArmed = true;
            }
        }
        if (close)
            SendMessageA(window, kWmSysCommand, kScClose, 0);
        return 0;
    }
    case kWmSysKeyUp:
    {
        bool open = false;
        {
            std::lock_guard guard(state.lock);
            if ((wParam == static_cast<WPARAM>(kVkMenu) || wParam == static_cast<WPARAM>(kVkF10)) && state.menuKeyArmed)
                open = true;
            state.menuKeyArmed = false;
        }
        if (open)
            SendMessageA(window, kWmSysCommand, kScKeyMenu, 0);
        return 0;
    }
    case kWmSysChar:
    {
        bool open = false;
        {
            std::lock_guard guard(state.lock);
            open = state.sysCharArmed && wParam == ' ';
            state.sysCharArmed = false;
        }
        if (open)
            SendMessageA(window, kWmSysCommand, kScKeyMenu, ' ');
        return 0;
    }
    default:
        return 0;
    }
}

std::int16_t GetKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    State& state = GetState();
    std::lock_guard guard(state.lock);
    return state.keyState[static_cast<std::size_t>(virtualKey)] != 0 ? std::int16_t{-0x8000} : 0;
}

int ShowCursor(bool show)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    state.cursorCount += show ? 1 : -1;
    return state.cursorCount;
}

bool ClipCursor(const RECT* rect)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    if (rect == nullptr)
    {
        state.clip.reset();
        return true;
    }
    RECT r{std::max(rect->left, 0), std::max(rect->top, 0), std::min(rect->right, state.screenWidth),
           std::min(rect->bottom, state.screenHeight)};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    state.clip = r;
    state.cursor.x = std::clamp(state.cursor.x, r.left, std::max(r.left, r.right - 1));
    state.cursor.y = std::clamp(state.cursor.y, r.top, std::max(r.top, r.bottom - 1));
    return true;
}

bool GetClipCursor(RECT* rect)
{
    if (rect == nullptr)
        return false;
    State& state = GetState();
    std::lock_guard guard(state.lock);
    *rect = state.clip.value_or(RECT{0, 0, state.screenWidth, state.screenHeight});
    return true;
}

bool GetCursorPos(POINT* point)
{
    if (point == nullptr)
        return false;
    State& state = GetState();
    std::lock_guard guard(state.lock);
    *point = state.cursor;
    return true;
}

std::uint32_t SetThreadExecutionState(std::uint32_t flags)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    std::uint32_t previous = state.executionState;
    // Without the continuous bit the request only resets the idle timers once.
    if ((flags & kEsContinuous) != 0)
        state.executionState = flags;
    return previous;
}

void HostWindow_Reset()
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    state.classes.clear();
    state.windows.Clear();
    state.notifications.Clear();
    state.accelerators.Clear();
    state.queue.clear();
    state.quitPending = false;
    state.quitCode = 0;
    state.keyState.fill(0);
    state.postedKeys.fill(0);
    state.menuKeyArmed = false;
    state.sysCharArmed = false;
    state.cursorCount = 0;
    state.clip.reset();
    state.cursor = POINT{};
    state.executionState = kEsContinuous;
    state.appActive = false;
    state.focus = 0;
    state.counters = HostWindowCounters{};
    state.screenWidth = 1920;
    state.screenHeight = 1080;
    state.defaultPlacements = 0;
    state.failRegisterClass = false;
    state.failCreateWindow = false;
    state.failRegisterNotification = false;
    state.messageBoxHook = nullptr;
    state.messageBoxAnswer = 0;
    HostWindow_ResetDialogs();
}

namespace headless_cpp
{

// One more completed frame; the window closes at the frame limit.
int CountFrame()
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    int count = ++state.counters.framesCompleted;
    int limit = Host_FrameLimit();
    if (limit > 0 && count == limit)
    {
        std::uintptr_t target = FirstShownWindow(state);
        if (target == 0)
            state.windows.ForEach(
                [&](std::uintptr_t handle, WindowRecord& window)
                {
                    if (target == 0 && !window.destroying)
                        target = handle;
                });
        if (target != 0)
            PostLocked(state, target, kWmClose, 0, 0);
    }
    return count;
}

} // namespace headless_cpp

int HostWindow_FrameCompleted()
{
    const int count = headless_cpp::CountFrame();
    // The scripted key presses of a headless run (HALVANE_PRESS), outside the window lock.
    for (const HostKeyPress& press : Host_KeyPresses())
    {
        if (count == press.frame)
            HostInput_SetKey(press.dik, true);
        else if (count == press.frame + 2)
            HostInput_SetKey(press.dik, false);
    }
    return count;
}

void HostWindow_SetAppActive(bool active)
{
    State& state = GetState();
    std::vector<std::uintptr_t> shown;
    {
        std::lock_guard guard(state.lock);
        if (state.appActive == active)
            return;
        state.appActive = active;
        state.windows.ForEach(
            [&](std::uintptr_t handle, WindowRecord& window)
            {
                if (window.visible && !window.destroying)
                    shown.push_back(handle);
            });
    }
    for (std::uintptr_t handle : shown)
        SendMessageA(WindowHandle(handle), kWmActivateApp, active ? 1 : 0, 0);
}

bool HostWindow_IsAppActive()
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    return state.appActive;
}

bool HostWindow_PostKey(int virtualKey, bool down)
{
    if (virtualKey < 1 || virtualKey > 254)
        return false;
    State& state = GetState();
    std::lock_guard guard(state.lock);
    auto key = static_cast<std::size_t>(virtualKey);
    bool wasDown = state.postedKeys[key] != 0;
    state.postedKeys[key] = down ? 1 : 0;
    // Keys reach only the active application, through its shown window.
    std::uintptr_t target = state.appActive ? FirstShownWindow(state) : 0;
    if (target == 0)
        return false;
    bool alt = state.postedKeys[kVkMenu] != 0 || virtualKey == kVkMenu;
    bool ctrl = state.postedKeys[kVkControl] != 0;
    bool system = (alt && !ctrl) || virtualKey == kVkF10;
    std::uint32_t message = down ? (system ? kWmSysKeyDown : kWmKeyDown) : (system ? kWmSysKeyUp : kWmKeyUp);
    LPARAM lParam = 1; // repeat count
    if (alt && !ctrl)
        lParam |= kContextAlt;
    if (wasDown)
        lParam |= kPreviousDown;
    if (!down)
        lParam |= kTransitionUp;
    PostLocked(state, target, message, static_cast<WPARAM>(virtualKey), lParam);
    return true;
}

bool HostWindow_PostMouseMove(int clientX, int clientY)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    std::uintptr_t target = FirstShownWindow(state);
    WindowRecord* window = state.windows.Find(target);
    if (window == nullptr)
        return false;
    POINT origin = ClientOriginOf(state, *window);
    POINT screen{origin.x + clientX, origin.y + clientY};
    RECT bounds = state.clip.value_or(RECT{0, 0, state.screenWidth, state.screenHeight});
    screen.x = std::clamp(screen.x, bounds.left, std::max(bounds.left, bounds.right - 1));
    screen.y = std::clamp(screen.y, bounds.top, std::max(bounds.top, bounds.bottom - 1));
    state.cursor = screen;
    auto x = static_cast<std::uint32_t>(screen.x - origin.x) & 0xFFFF;
    auto y = static_cast<std::uint32_t>(screen.y - origin.y) & 0xFFFF;
    PostLocked(state, target, kWmMouseMove, 0, static_cast<LPARAM>(x | (y << 16)));
    return true;
}

bool HostWindow_PostSystemCommand(std::uint32_t command)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    std::uintptr_t target = FirstShownWindow(state);
    if (target == 0)
        return false;
    PostLocked(state, target, kWmSysCommand, command, 0);
    return true;
}

HostWindowCounters HostWindow_Counters()
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    return state.counters;
}

int HostWindow_CursorCount()
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    return state.cursorCount;
}

std::uint32_t HostWindow_ExecutionState()
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    return state.executionState;
}

void HostWindow_SetFailure(HostWindowFailure what, bool fail)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    switch (what)
    {
    case HostWindowFailure::RegisterClass:
        state.failRegisterClass = fail;
        break;
    case HostWindowFailure::CreateWindow:
        state.failCreateWindow = fail;
        break;
    case HostWindowFailure::RegisterDeviceNotification:
        state.failRegisterNotification = fail;
        break;
    }
}
