// Private state of the window stand-in, shared by its source files. Not for callers.
#pragma once

#include "host/window/slot_table.h"
#include "host/window/window.h"

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hostwin
{

using hostobj::SlotTable;

struct ClassRecord
{
    std::string name;
    HINSTANCE instance = nullptr;
    std::uint32_t style = 0;
    WNDPROC proc = nullptr;
    int iconResource = 0;
    int cursor = 0;
    int backgroundBrush = -1;
    std::string menuName;
    std::uint16_t atom = 0;
};

struct WindowRecord
{
    WNDPROC proc = nullptr;
    std::string className;
    std::string title;
    std::uint32_t style = 0; // without the visible, minimized and maximized bits
    std::uint32_t exStyle = 0;
    RECT rect{};       // outer rectangle in screen coordinates
    RECT normalRect{}; // where a restore puts it
    bool visible = false;
    bool maximized = false;
    bool minimized = false;
    bool hasMenu = false;
    int menuLines = 1;
    bool destroying = false;
    std::uint32_t thread = 0; // kernel id of the creating thread
};

struct NotificationRecord
{
    std::uintptr_t window = 0;
    GUID classGuid{};
};

struct AcceleratorRecord
{
    std::vector<AcceleratorEntry> entries;
};

struct State
{
    std::mutex lock;
    std::vector<ClassRecord> classes;
    std::uint16_t nextAtom = 0xC000;
    SlotTable<WindowRecord> windows;
    SlotTable<NotificationRecord> notifications;
    SlotTable<AcceleratorRecord> accelerators;
    std::deque<MSG> queue;
    bool quitPending = false;
    int quitCode = 0;
    std::array<std::uint8_t, 256> keyState{};   // as the taken messages left it
    std::array<std::uint8_t, 256> postedKeys{}; // as the typed keys left it
    bool menuKeyArmed = false;                  // Alt or F10 went down through DefWindowProcA
    bool sysCharArmed = false;                  // a system key went down through DefWindowProcA
    int cursorCount = 0;
    std::optional<RECT> clip;
    POINT cursor{};
    std::uint32_t executionState = kEsContinuous;
    bool appActive = false;
    std::uintptr_t focus = 0;
    HostWindowCounters counters{};
    int screenWidth = 1920;
    int screenHeight = 1080;
    int defaultPlacements = 0;
    bool failRegisterClass = false;
    bool failCreateWindow = false;
    bool failRegisterNotification = false;
    HostMessageBoxHook messageBoxHook = nullptr;
    int messageBoxAnswer = 0;
};

// The one instance; never destroyed, so stand-ins used during exit still find it.
State& GetState();

inline std::uintptr_t HandleValue(HWND window)
{
    return reinterpret_cast<std::uintptr_t>(window);
}
inline HWND WindowHandle(std::uintptr_t value)
{
    return reinterpret_cast<HWND>(value);
}

// Frame thickness and caption of a style, as AdjustWindowRectEx adds them.
struct FrameInsets
{
    int left, top, right, bottom;
};
FrameInsets ComputeInsets(const State& state, std::uint32_t style, bool hasMenu, int menuLines, std::uint32_t exStyle);
RECT ClientRectOf(const State& state, const WindowRecord& window);
POINT ClientOriginOf(const State& state, const WindowRecord& window);
RECT MaximizedRect(const State& state, const WindowRecord& window);

// First shown live window (the one a player sees), else 0. Caller holds the lock.
std::uintptr_t FirstShownWindow(State& state);
std::uint32_t NowMs();
// Posts with the lock already held.
void PostLocked(State& state, std::uintptr_t window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

} // namespace hostwin
