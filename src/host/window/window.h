// The window stand-in: window classes and windows, one message queue, accelerators, the cursor,
// execution-state requests, device-interface notifications and message boxes, with a headless back
// end that tests and bounded runs drive.
//
//   WindowClassDesc desc{};  desc.windowProc = &MyProc;  desc.className = "Halvane";
//   RegisterClassA(desc);
//   HWND w = CreateWindowExA(0, "Halvane", "title", kWsOverlappedNoSize, kCwUseDefault, kCwUseDefault,
//                            100, 100, nullptr, nullptr, instance, nullptr);
//   ShowWindow(w, kSwShowNormal);                      // the application becomes active
//   MSG msg;
//   while (PeekMessageA(&msg, nullptr, 0, 0, kPmRemove) && msg.message != kWmQuit)
//       { TranslateMessage(&msg); DispatchMessageA(&msg); }
//   HostWindow_FrameCompleted();                      // once per frame: HALVANE_FRAMES closes the window
//
// Headless back end: nothing is drawn. The application is active from the first shown window on;
// tests change that with HostWindow_SetAppActive, type keys with HostWindow_PostKey, move the mouse
// with HostWindow_PostMouseMove and plug devices with HostWindow_BroadcastDeviceChange. With
// HALVANE_FRAMES=N the main window receives WM_CLOSE after N completed frames, as if the player had
// closed it.
//
// Thread contract: windows are created, sent to and destroyed on the thread that runs the message
// loop (the main thread). PostMessageA, PostQuitMessage, HostWindow_PostKey, HostWindow_PostMouseMove
// and HostWindow_BroadcastDeviceChange may be called from any thread. Window procedures run without
// any lock of the stand-in held, so they may call back into it.
#pragma once

#include "host/com/guid.h"
#include "host/window/window_types.h"

#include <cstdint>

// Messages.
inline constexpr std::uint32_t kWmNull = 0x0000;
inline constexpr std::uint32_t kWmCreate = 0x0001;
inline constexpr std::uint32_t kWmDestroy = 0x0002;
inline constexpr std::uint32_t kWmSize = 0x0005;
inline constexpr std::uint32_t kWmClose = 0x0010;
inline constexpr std::uint32_t kWmQuit = 0x0012;
inline constexpr std::uint32_t kWmActivateApp = 0x001C;
inline constexpr std::uint32_t kWmKeyDown = 0x0100;
inline constexpr std::uint32_t kWmKeyUp = 0x0101;
inline constexpr std::uint32_t kWmChar = 0x0102;
inline constexpr std::uint32_t kWmSysKeyDown = 0x0104;
inline constexpr std::uint32_t kWmSysKeyUp = 0x0105;
inline constexpr std::uint32_t kWmSysChar = 0x0106;
inline constexpr std::uint32_t kWmCommand = 0x0111;
inline constexpr std::uint32_t kWmSysCommand = 0x0112;
inline constexpr std::uint32_t kWmMouseMove = 0x0200;
inline constexpr std::uint32_t kWmDeviceChange = 0x0219;
inline constexpr std::uint32_t kWmApp = 0x8000;

// System commands (low four bits are reserved and ignored).
inline constexpr std::uint32_t kScClose = 0xF060;
inline constexpr std::uint32_t kScKeyMenu = 0xF100;
inline constexpr std::uint32_t kScScreenSave = 0xF140;
inline constexpr std::uint32_t kScMonitorPower = 0xF170;

// Device-change events and the device-interface broadcast type.
inline constexpr std::uint32_t kDbtDeviceArrival = 0x8000;
inline constexpr std::uint32_t kDbtDeviceRemoveComplete = 0x8004;
inline constexpr std::uint32_t kDbtDevtypDeviceInterface = 5;
inline constexpr std::uint32_t kDeviceNotifyWindowHandle = 0;

// Window styles.
inline constexpr std::uint32_t kWsPopup = 0x80000000u;
inline constexpr std::uint32_t kWsMinimize = 0x20000000u;
inline constexpr std::uint32_t kWsVisible = 0x10000000u;
inline constexpr std::uint32_t kWsMaximize = 0x01000000u;
inline constexpr std::uint32_t kWsBorder = 0x00800000u;
inline constexpr std::uint32_t kWsDlgFrame = 0x00400000u;
inline constexpr std::uint32_t kWsCaption = kWsBorder | kWsDlgFrame;
inline constexpr std::uint32_t kWsSysMenu = 0x00080000u;
inline constexpr std::uint32_t kWsThickFrame = 0x00040000u;
inline constexpr std::uint32_t kWsMinimizeBox = 0x00020000u;
inline constexpr std::uint32_t kWsMaximizeBox = 0x00010000u;
// An overlapped window without a sizing border.
inline constexpr std::uint32_t kWsOverlappedNoSize = kWsCaption | kWsSysMenu | kWsMinimizeBox | kWsMaximizeBox;
static_assert(kWsOverlappedNoSize == 0x00CB0000u);
inline constexpr std::uint32_t kWsExClientEdge = 0x00000200u;

// Class styles.
inline constexpr std::uint32_t kCsVRedraw = 0x0001;
inline constexpr std::uint32_t kCsHRedraw = 0x0002;
inline constexpr std::uint32_t kCsDblClks = 0x0008;
inline constexpr std::uint32_t kCsByteAlignClient = 0x1000;

inline constexpr int kCwUseDefault = static_cast<int>(0x80000000u);

// ShowWindow commands.
inline constexpr int kSwHide = 0;
inline constexpr int kSwShowNormal = 1;
inline constexpr int kSwShowMinimized = 2;
inline constexpr int kSwMaximize = 3;
inline constexpr int kSwShowNoActivate = 4;
inline constexpr int kSwShow = 5;
inline constexpr int kSwMinimize = 6;
inline constexpr int kSwRestore = 9;
inline constexpr int kSwShowDefault = 10;

// SetWindowPos flags.
inline constexpr std::uint32_t kSwpNoSize = 0x0001;
inline constexpr std::uint32_t kSwpNoMove = 0x0002;
inline constexpr std::uint32_t kSwpNoZOrder = 0x0004;
inline constexpr std::uint32_t kSwpNoActivate = 0x0010;
inline constexpr std::uint32_t kSwpFrameChanged = 0x0020;
inline constexpr std::uint32_t kSwpShowWindow = 0x0040;
inline constexpr std::uint32_t kSwpHideWindow = 0x0080;

// GetWindowLongA / SetWindowLongA indexes.
inline constexpr int kGwlStyle = -16;
inline constexpr int kGwlExStyle = -20;

// GetSystemMetrics indexes.
inline constexpr int kSmCxScreen = 0;
inline constexpr int kSmCyScreen = 1;
inline constexpr int kSmCyCaption = 4;
inline constexpr int kSmCxBorder = 5;
inline constexpr int kSmCyBorder = 6;
inline constexpr int kSmCxDlgFrame = 7;
inline constexpr int kSmCyDlgFrame = 8;
inline constexpr int kSmCyMenu = 15;
inline constexpr int kSmCxFrame = 32;
inline constexpr int kSmCyFrame = 33;

// Execution-state requests.
inline constexpr std::uint32_t kEsSystemRequired = 0x00000001u;
inline constexpr std::uint32_t kEsDisplayRequired = 0x00000002u;
inline constexpr std::uint32_t kEsContinuous = 0x80000000u;

// Virtual keys used by the program and the tests.
inline constexpr int kVkBack = 0x08;
inline constexpr int kVkTab = 0x09;
inline constexpr int kVkReturn = 0x0D;
inline constexpr int kVkShift = 0x10;
inline constexpr int kVkControl = 0x11;
inline constexpr int kVkMenu = 0x12; // Alt
inline constexpr int kVkEscape = 0x1B;
inline constexpr int kVkSpace = 0x20;
inline constexpr int kVkHome = 0x24;
inline constexpr int kVkF1 = 0x70;
inline constexpr int kVkF4 = 0x73;
inline constexpr int kVkF10 = 0x79;

// Accelerator entry flags.
inline constexpr std::uint8_t kFVirtKey = 0x01;
inline constexpr std::uint8_t kFShift = 0x04;
inline constexpr std::uint8_t kFControl = 0x08;
inline constexpr std::uint8_t kFAlt = 0x10;

// PeekMessageA.
inline constexpr std::uint32_t kPmNoRemove = 0x0000;
inline constexpr std::uint32_t kPmRemove = 0x0001;

// Message boxes.
inline constexpr std::uint32_t kMbOk = 0x00000000u;
inline constexpr std::uint32_t kMbOkCancel = 0x00000001u;
inline constexpr std::uint32_t kMbAbortRetryIgnore = 0x00000002u;
inline constexpr std::uint32_t kMbYesNoCancel = 0x00000003u;
inline constexpr std::uint32_t kMbYesNo = 0x00000004u;
inline constexpr std::uint32_t kMbRetryCancel = 0x00000005u;
inline constexpr std::uint32_t kMbIconError = 0x00000010u;
inline constexpr std::uint32_t kMbIconWarning = 0x00000030u;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// ---- Window classes and windows ----

struct WindowClassDesc
{
    std::uint32_t style = 0;
    WNDPROC windowProc = nullptr;
    HINSTANCE instance = nullptr;
    int iconResource = 0;     // resource id of the class icon, 0 for none
    int cursor = 0;           // system cursor id (32512 is the arrow)
    int backgroundBrush = -1; // stock brush index (4 is black), -1 for none
    const char* menuName = nullptr;
    const char* className = nullptr;
};

// What WM_CREATE's lParam points at while the window is being created.
struct WindowCreateInfo
{
    void* param; // the last argument of CreateWindowExA
    HINSTANCE instance;
    HWND parent;
    int x, y, width, height;
    std::uint32_t style;
    std::uint32_t exStyle;
    const char* title;
    const char* className;
};

// The program's own module; every process has exactly one. A name other than null names no module.
HINSTANCE GetModuleHandleA(const char* moduleName);

// Returns a non-zero class atom, or 0 when the description is incomplete, the name is taken for the
// same instance, or a scripted failure is set.
std::uint16_t RegisterClassA(const WindowClassDesc& desc);
bool UnregisterClassA(const char* className, HINSTANCE instance);

// Sends WM_CREATE; a window procedure answering -1 destroys the window and null is returned. With
// kCwUseDefault for x the stand-in places the window; with kCwUseDefault for the width it picks a size.
HWND CreateWindowExA(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style, int x, int y,
                     int width, int height, HWND parent, void* menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY (after WM_ACTIVATEAPP(FALSE) when the last shown window of the active application
// goes); false for a stale handle.
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
bool IsWindowVisible(HWND window);
bool IsZoomed(HWND window);
// Number of live windows, for tests that check that nothing was left behind.
int HostWindow_LiveCount();

LRESULT DefWindowProcA(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once; 0 for a stale handle.
LRESULT SendMessageA(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam);
// Queues a message. A null window posts a thread message (delivered with a null hwnd).
bool PostMessageA(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam);
// WM_QUIT is delivered once every other queued message was taken.
void PostQuitMessage(int exitCode);
// Takes (kPmRemove) or looks at the oldest queued message for the window (null: any) within the
// message range (0, 0: all). Messages for windows destroyed in the meantime are dropped. WM_QUIT comes
// last, whatever the range, and only when no window filter is given.
bool PeekMessageA(MSG* msg, HWND window, std::uint32_t first, std::uint32_t last, std::uint32_t remove);
// Key-down messages of keys with a character queue WM_CHAR (WM_SYSCHAR while Alt is held) in front.
bool TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);

// Returns whether the window was visible before. Showing commands other than kSwShowNoActivate make
// the application active (WM_ACTIVATEAPP(TRUE)) when it was not.
bool ShowWindow(HWND window, int command);
bool UpdateWindow(HWND window);
bool GetWindowRect(HWND window, RECT* rect);
bool GetClientRect(HWND window, RECT* rect);
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, std::uint32_t flags);
std::int32_t GetWindowLongA(HWND window, int index);
// Returns the previous value; a changed style changes the frame that AdjustWindowRectEx and
// GetClientRect compute (the outer rectangle stays until the next SetWindowPos or ShowWindow).
std::int32_t SetWindowLongA(HWND window, int index, std::int32_t value);
// Non-null when the window was created with a menu.
void* GetMenu(HWND window);
// Moves and sizes the window as SetWindowPos without a Z-order change would.
bool MoveWindow(HWND window, int x, int y, int width, int height, bool repaint);

// ---- Foreground, focus and threads ----

// The first shown window of the application while it is active; null while another application is in
// front (the headless back end has no other windows).
HWND GetForegroundWindow();
// The kernel id of the thread that created the window (0 for a stale handle); writes the process id
// when asked.
std::uint32_t GetWindowThreadProcessId(HWND window, std::uint32_t* processId);
// Joins or parts the input state of two threads. False for a zero id or the same thread twice.
bool AttachThreadInput(std::uint32_t thread, std::uint32_t toThread, bool attach);
// Gives the window the keyboard focus and returns the previous focus window; a stale handle changes
// nothing and returns null. Showing a window that activates the application focuses it.
HWND SetFocus(HWND window);
// The focus window while the application is active, else null.
HWND GetFocus();

// Widens a client rectangle to the outer rectangle of a window with the style, menu and extended style.
bool AdjustWindowRectEx(RECT* rect, std::uint32_t style, bool hasMenu, std::uint32_t exStyle);
int GetSystemMetrics(int index);

// ---- Accelerators ----

struct AcceleratorEntry
{
    std::uint8_t flags;    // kFVirtKey with kFShift / kFControl / kFAlt
    std::uint16_t key;     // virtual key
    std::uint16_t command; // WM_COMMAND identifier
};

HACCEL CreateAcceleratorTableA(const AcceleratorEntry* entries, int count);
bool DestroyAcceleratorTable(HACCEL table);
// For a key-down message that matches an entry with exactly the held modifiers, sends
// WM_COMMAND(command, 1) to the window and returns 1; otherwise 0.
int TranslateAcceleratorA(HWND window, HACCEL table, const MSG* msg);

// ---- Keyboard state, cursor, power ----

// High bit set while the key is held (as the posted key messages left it).
std::int16_t GetKeyState(int virtualKey);
// Returns the new display count; the cursor shows while it is 0 or more. Starts at 0.
int ShowCursor(bool show);
// Confines the cursor to the rectangle; null releases it.
bool ClipCursor(const RECT* rect);
// The confinement rectangle, or the whole screen when the cursor is free.
bool GetClipCursor(RECT* rect);
bool GetCursorPos(POINT* point);
// Returns the previous state (0 on the first call).
std::uint32_t SetThreadExecutionState(std::uint32_t flags);

// ---- Device-interface notifications ----

struct DeviceInterfaceFilter
{
    std::uint32_t size;       // 32
    std::uint32_t deviceType; // kDbtDevtypDeviceInterface
    std::uint32_t reserved;
    GUID classGuid;
    char name[4];
};
static_assert(sizeof(DeviceInterfaceFilter) == 32, "the filter record is 32 bytes");

// Null when the window is stale, the filter is not a device-interface filter, the flags ask for a
// service handle, or a scripted failure is set.
HDEVNOTIFY RegisterDeviceNotificationA(HWND recipient, const void* filter, std::uint32_t flags);
bool UnregisterDeviceNotification(HDEVNOTIFY notification);

// ---- Message boxes ----

// Prints "<caption>: <text>" on standard error, hands both to the message-box hook and answers the
// type's first button (kIdOk for kMbOk) or the scripted answer. No window is needed.
int MessageBoxA(HWND owner, const char* text, const char* caption, std::uint32_t type);
// UTF-16 texts, converted to UTF-8 for printing; an ill-formed text prints as "(unreadable text)".
int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, std::uint32_t type);

using HostMessageBoxHook = void (*)(const char* caption, const char* text, std::uint32_t type);
// Installs the hook that also receives every message box (the program's log); returns the previous one.
HostMessageBoxHook HostWindow_SetMessageBoxHook(HostMessageBoxHook hook);
// 0 restores the first-button answer.
void HostWindow_SetMessageBoxAnswer(int answer);

// ---- Headless back end ----

// Destroys every window without sending messages, forgets classes, tables, notifications, queue, key
// state, cursor, execution state, counters and scripted switches. Tests call it between cases.
void HostWindow_Reset();

// Counts a completed frame. When HALVANE_FRAMES=N is set, the N-th call posts WM_CLOSE to the first
// shown window. Returns the count.
int HostWindow_FrameCompleted();

// Makes the application active or inactive as the player switching to it or away would: sends
// WM_ACTIVATEAPP to every shown window when the state changes.
void HostWindow_SetAppActive(bool active);
bool HostWindow_IsAppActive();

// Types a key: queues WM_KEYDOWN / WM_KEYUP, or WM_SYSKEYDOWN / WM_SYSKEYUP while Alt is held without
// Ctrl (and for F10 and Alt itself), to the first shown window. Keys outside 1..254 are refused.
bool HostWindow_PostKey(int virtualKey, bool down);
// Moves the cursor to the client position of the first shown window and queues WM_MOUSEMOVE.
bool HostWindow_PostMouseMove(int clientX, int clientY);
// Queues WM_SYSCOMMAND to the first shown window, as the system does when it wants to start the
// screen saver (kScScreenSave) or power the monitor down (kScMonitorPower).
bool HostWindow_PostSystemCommand(std::uint32_t command);
// Queues WM_DEVICECHANGE(event) to every window registered for the device-interface class; lParam
// is 0. Returns the number of windows reached.
int HostWindow_BroadcastDeviceChange(std::uint32_t event, const GUID& classGuid);

// What DefWindowProcA did with the system's requests.
struct HostWindowCounters
{
    int screenSaverStarts; // SC_SCREENSAVE that reached DefWindowProcA
    int monitorPowerOffs;  // SC_MONITORPOWER that reached DefWindowProcA
    int menuActivations;   // Alt, F10 or Alt+Space that opened the window menu
    int framesCompleted;
};
HostWindowCounters HostWindow_Counters();
int HostWindow_CursorCount();
std::uint32_t HostWindow_ExecutionState();

// Screen size of the one display; 1920 x 1080 unless a test sets another.
void HostWindow_SetScreenSize(int width, int height);
// Makes the menu bar of a window with a menu wrap into `lines` lines (1 by default), so that a client
// area sized by AdjustWindowRectEx comes out short.
bool HostWindow_SetMenuLines(HWND window, int lines);

enum class HostWindowFailure
{
    RegisterClass,
    CreateWindow,
    RegisterDeviceNotification,
};
// Sticky test switch: the call fails while set.
void HostWindow_SetFailure(HostWindowFailure what, bool fail);
