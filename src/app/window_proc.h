// The main window's procedure and the window operations it performs: activation (cursor, input,
// screen saver), Alt+F4, the two accelerator commands, device arrival and the show-and-size request.
//
//   desc.windowProc = &App_WindowProc;
//   PostMessageA(window, kWmShowAndSize, 0, 0);   // start-up: show the window at its configured size
//
// What the procedure does per message:
//   WM_CREATE        registers for USB device-interface notifications (a failure is not reported)
//   WM_ACTIVATEAPP   stores the active flag; activating hides the cursor and (unless a network session
//                    holds the input) resumes input and keeps display and system awake; deactivating
//                    suspends input, polls the pads four times so held buttons read released, and
//                    shows the cursor; the keyboard feeds the game only while active
//   WM_SYSKEYDOWN    Alt+F4 closes the main window; every system key is swallowed (answer 0)
//   WM_COMMAND       40001 sizes the client area to the configuration; 40015 toggles borderless when
//                    the configuration is windowed
//   WM_SYSCOMMAND    screen saver and monitor power-off are refused while the application is active
//   WM_MOUSEMOVE     while active the cursor is confined to the window
//   WM_DEVICECHANGE  arrival or removal re-enumerates the input devices
//   WM_CLOSE         drops the device notification and destroys the main window
//   WM_DESTROY       posts WM_QUIT
//   0x8001           Window_ShowAndSize
// Thread contract: main thread (the message loop's thread).
#pragma once

#include "host/com/guid.h"
#include "host/window/window.h"

#include <cstdint>

inline constexpr std::uint32_t kWmShowAndSize = kWmApp + 1;
static_assert(kWmShowAndSize == 0x8001);

// {A5DCBF10-6530-11D2-901F-00C04FB951ED}: every USB device.
inline constexpr GUID kGuidDevInterfaceUsbDevice = {
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

LRESULT App_WindowProc(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// Shows the window normally, then sizes its client area to the configuration (command 40001).
int Window_ShowAndSize(HWND window);
// Resizes so that the client area is width x height (a negative value keeps that dimension); when a
// wrapped menu bar leaves the client area short, the window grows by the shortfall once. Returns 0.
int Window_SetClientSize(HWND window, int width, int height);
// Alt+Enter in windowed mode: the first press maximizes a borderless window, the next one restores
// the framed window to where it was.
void Window_ToggleBorderless(HWND window);
// Registers the window for device-interface notifications of the class; keeps the handle (null when
// the registration failed).
bool Window_RegisterDeviceNotification(HWND window, const GUID& interfaceClass);
