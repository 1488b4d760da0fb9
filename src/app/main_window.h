// The main window: its class, the window itself and its accelerator table.
//
//   if (App_RegisterWindowClass(instance) == 0) ...   // -1 from the entry point
//   HWND window = App_CreateMainWindow(instance);      // 100 x 100 until start-up sizes it
//   HACCEL keys = App_LoadAccelerators();              // Ctrl+Home and Alt+Enter
//
// Thread contract: main thread.
#pragma once

#include "host/window/window.h"

#include <cstdint>

inline constexpr char kMainWindowClass[] = "Halvane";
inline constexpr char kMainWindowTitle[] = "ORVO Halvane - PC";
inline constexpr std::uint32_t kMainWindowClassStyle = kCsVRedraw | kCsHRedraw | kCsDblClks | kCsByteAlignClient;
static_assert(kMainWindowClassStyle == 0x100B);
inline constexpr std::uint32_t kMainWindowStyle = kWsOverlappedNoSize;
inline constexpr int kMainWindowIcon = 101;
inline constexpr int kMainAccelerators = 102;
inline constexpr int kArrowCursor = 32512;
inline constexpr int kBlackBrush = 4;
inline constexpr int kMainWindowInitialSize = 100;

// Commands of the accelerator table that the window procedure acts on.
inline constexpr std::uint16_t kCommandClientSize = 40001;       // Ctrl+Home
inline constexpr std::uint16_t kCommandToggleBorderless = 40015; // Alt+Enter

// The class atom, 0 on failure.
std::uint16_t App_RegisterWindowClass(HINSTANCE instance);
// Null on failure.
HWND App_CreateMainWindow(HINSTANCE instance);
// The accelerator table (resource 102); null when it cannot be made.
HACCEL App_LoadAccelerators();
