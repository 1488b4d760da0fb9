// Display metrics and the frame arithmetic of the window stand-in: what a style adds around the
// client area, and where a maximized window goes.
#include "host/window/window_internal.h"

#include <algorithm>
#include <cstdint>

namespace
{

// Metrics of the one display, as a desktop at 100 % scale reports them.
constexpr int kCaptionHeight = 23;
constexpr int kBorder = 1;
constexpr int kDialogFrame = 3;
constexpr int kSizingFrame = 8;
constexpr int kMenuHeight = 20;
constexpr int kClientEdge = 2;

int FrameThickness(std::uint32_t style)
{
    if ((style & kWsThickFrame) != 0)
        return kSizingFrame;
    if ((style & kWsDlgFrame) != 0)
        return kDialogFrame;
    if ((style & kWsBorder) != 0)
        return kBorder;
    return 0;
}

} // namespace

namespace hostwin
{

FrameInsets ComputeInsets(const State&, std::uint32_t style, bool hasMenu, int menuLines, std::uint32_t exStyle)
{
    int frame = FrameThickness(style);
    FrameInsets insets{frame, frame, frame, frame};
    if ((style & kWsCaption) == kWsCaption)
        insets.top += kCaptionHeight;
    if (hasMenu)
        insets.top += kMenuHeight * std::max(menuLines, 1);
    if ((exStyle & kWsExClientEdge) != 0)
    {
        insets.left += kClientEdge;
        insets.top += kClientEdge;
        insets.right += kClientEdge;
        insets.bottom += kClientEdge;
    }
    return insets;
}

RECT ClientRectOf(const State& state, const WindowRecord& window)
{
    if (window.minimized)
        return RECT{0, 0, 0, 0};
    FrameInsets in = ComputeInsets(state, window.style, window.hasMenu, window.menuLines, window.exStyle);
    int width = window.rect.right - window.rect.left - in.left - in.right;
    int height = window.rect.bottom - window.rect.top - in.top - in.bottom;
    return RECT{0, 0, std::max(width, 0), std::max(height, 0)};
}

POINT ClientOriginOf(const State& state, const WindowRecord& window)
{
    FrameInsets in = ComputeInsets(state, window.style, window.hasMenu, window.menuLines, window.exStyle);
    return POINT{window.rect.left + in.left, window.rect.top + in.top};
}

RECT MaximizedRect(const State& state, const WindowRecord& window)
{
    // The frame hangs over the screen edges so that the client area and caption fill the screen.
    int frame = FrameThickness(window.style);
    return RECT{-frame, -frame, state.screenWidth + frame, state.screenHeight + frame};
}

} // namespace hostwin

using namespace hostwin;

bool AdjustWindowRectEx(RECT* rect, std::uint32_t style, bool hasMenu, std::uint32_t exStyle)
{
    if (rect == nullptr)
        return false;
    // The computation assumes a one-line menu bar, as the system's own does.
    FrameInsets in = ComputeInsets(GetState(), style, hasMenu, 1, exStyle);
    auto widen = [](std::int32_t edge, int by)
    {
        std::int64_t value = static_cast<std::int64_t>(edge) + by;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    };
    rect->left = widen(rect->left, -in.left);
    rect->top = widen(rect->top, -in.top);
    rect->right = widen(rect->right, in.right);
    rect->bottom = widen(rect->bottom, in.bottom);
    return true;
}

int GetSystemMetrics(int index)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    switch (index)
    {
    case kSmCxScreen:
        return state.screenWidth;
    case kSmCyScreen:
        return state.screenHeight;
    case kSmCyCaption:
        return kCaptionHeight;
    case kSmCxBorder:
    case kSmCyBorder:
        return kBorder;
    case kSmCxDlgFrame:
    case kSmCyDlgFrame:
        return kDialogFrame;
    case kSmCyMenu:
        return kMenuHeight;
    case kSmCxFrame:
    case kSmCyFrame:
        return kSizingFrame;
    default:
        return 0;
    }
}

void HostWindow_SetScreenSize(int width, int height)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    state.screenWidth = std::clamp(width, 1, 16384);
    state.screenHeight = std::clamp(height, 1, 16384);
}
