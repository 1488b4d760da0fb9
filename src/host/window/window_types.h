// Handle and record types of the window stand-in, shared by every stand-in that takes a window
// (the graphics device's focus window, the input devices' cooperative level, message boxes).
//
//   HWND window = CreateWindowExA(0, "Halvane", "title", kWsOverlappedNoSize, ...);
//   RECT client{};
//   GetClientRect(window, &client);
//
// Handles are opaque values that carry a generation: a handle of a destroyed window never names a
// later window, and every call given a stale handle fails instead of touching another window.
// Thread contract: plain data; see window.h for the calls.
#pragma once

#include <cstdint>

struct HostWindowTag;
struct HostInstanceTag;
struct HostAcceleratorTag;
struct HostDeviceNotifyTag;

using HWND = HostWindowTag*;
using HINSTANCE = HostInstanceTag*;
using HACCEL = HostAcceleratorTag*;
using HDEVNOTIFY = HostDeviceNotifyTag*;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// Rectangles are four signed 32-bit edges, right and bottom exclusive.
struct RECT
{
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};
static_assert(sizeof(RECT) == 16);

struct POINT
{
    std::int32_t x;
    std::int32_t y;
};

// One queued window message.
struct MSG
{
    HWND hwnd;
    std::uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
    std::uint32_t time; // milliseconds of the monotonic clock when it was posted
    POINT pt;           // cursor position when it was posted
};

using WNDPROC = LRESULT (*)(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

inline constexpr std::uint16_t LoWord(WPARAM value)
{
    return static_cast<std::uint16_t>(value & 0xFFFF);
}
inline constexpr std::uint16_t HiWord(WPARAM value)
{
    return static_cast<std::uint16_t>((value >> 16) & 0xFFFF);
}
