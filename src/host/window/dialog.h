// Modal dialogs of the window stand-in: dialog templates (the program's dialog resources), the modal
// run, dialog items and their texts, and the headless player who answers a dialog from a script.
//
//   HostWindow_AddDialogTemplate(201, myTemplate);                    // once, as a resource
//   HostWindow_QueueDialogAnswer({true, u"room 7", kIdOk});            // tests and bounded runs
//   std::intptr_t r = DialogBoxParamA(instance, MakeIntResourceA(201), mainWindow, &MyDialogProc, 0);
//   // inside MyDialogProc: WM_INITDIALOG, WM_COMMAND(kIdOk) ... EndDialog(dialog, kIdOk)
//
// Headless run of a dialog: the dialog and its controls are created (WM_INITDIALOG goes to the
// dialog procedure), then the next scripted answer is played: it may replace the edit control's text
// (typing respects the EM_LIMITTEXT limit, as a player could type no more) and then presses a button
// (WM_COMMAND with its id) or the close box (command 0: WM_CLOSE, which ends the dialog with kIdCancel
// unless the procedure handles it). With no answer left the player closes the dialog, so a dialog
// never waits for input that cannot come. The dialog is destroyed (WM_DESTROY) before the call returns.
//
// Texts of controls are UTF-16. Thread contract: the calls run on the main thread, as the window
// calls do; the dialog procedure is called without any lock of the stand-in held.
#pragma once

#include "host/window/window.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint32_t kWmGetMinMaxInfo = 0x0024;
inline constexpr std::uint32_t kWmInitDialog = 0x0110;
inline constexpr std::uint32_t kWmCtlColorEdit = 0x0133;
inline constexpr std::uint32_t kWmCtlColorStatic = 0x0138;
inline constexpr std::uint32_t kWmEnterSizeMove = 0x0231;
inline constexpr std::uint32_t kWmExitSizeMove = 0x0232;

// Edit control messages.
inline constexpr std::uint32_t kEmSetSel = 0x00B1;
inline constexpr std::uint32_t kEmLimitText = 0x00C5;
// Characters an edit control takes when no limit was set (and for EM_LIMITTEXT(0)).
inline constexpr int kEditDefaultLimit = 0x7FFE;

inline constexpr int kIdIgnore = 5;

inline constexpr std::uint32_t kEsAutoHScroll = 0x0080;
inline constexpr std::uint32_t kWsExTopmost = 0x00000008u;

// The insert-after handle that makes a window topmost.
inline HWND HwndTopmost()
{
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
}

// A numbered resource name.
inline const char* MakeIntResourceA(int id)
{
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(static_cast<std::uint16_t>(id)));
}

using DLGPROC = std::intptr_t (*)(HWND dialog, std::uint32_t message, WPARAM wParam, LPARAM lParam);

enum class DialogControlKind : std::uint8_t
{
    Edit,
    Button,
    Static,
};

// Positions and sizes in dialog units.
struct DialogControlTemplate
{
    DialogControlKind kind;
    int id;
    int x, y, width, height;
    std::uint32_t style;
    const char* text; // null: none
};

struct DialogTemplate
{
    const char* caption;
    int width, height; // dialog units
    int fontSize;
    const char* fontName;
    const DialogControlTemplate* controls;
    int controlCount;
};

// Adds (or replaces) the template of resource number id; false for an id outside 1..65535.
bool HostWindow_AddDialogTemplate(int id, const DialogTemplate& dialogTemplate);

// Creates the dialog of the numbered template as an owned popup of `parent`, sends WM_INITDIALOG
// (lParam = initParam), plays the headless player and returns the code given to EndDialog; -1 when
// the template is unknown, the procedure is null or the windows cannot be made.
std::intptr_t DialogBoxParamA(HINSTANCE instance, const char* templateName, HWND parent, DLGPROC dialogProc,
                              LPARAM initParam);
// Marks the modal dialog to end with the code; false for a window that is no running dialog.
bool EndDialog(HWND dialog, std::intptr_t result);
// The control of the id in the dialog, or null.
HWND GetDlgItem(HWND dialog, int id);
// Caption of a dialog or text of a control (the edit limit binds typing only, as on the desktop).
bool SetWindowTextW(HWND window, const char16_t* text);
// Copies at most capacity - 1 characters and a terminator; returns the characters copied (0 for a
// stale window or no room).
int GetWindowTextW(HWND window, char16_t* buffer, int capacity);
// Client coordinates of the window to screen coordinates.
bool ClientToScreen(HWND window, POINT* point);

// ---- Headless player ----

struct HostDialogAnswer
{
    bool replaceText = false; // type `typed` into the dialog's first edit control
    std::u16string typed;
    int command = kIdOk; // button to press; 0 presses the close box
};
void HostWindow_QueueDialogAnswer(const HostDialogAnswer& answer);

// What the player saw of the last dialog when it came to answer it.
struct HostDialogSeen
{
    int templateId = 0;
    std::u16string caption;
    std::u16string editText;
    int editLimit = 0;
    int selectionStart = 0, selectionEnd = 0;
    bool editFocused = false;
    bool topmost = false;
    RECT rect{};
    HWND owner = nullptr;
};
HostDialogSeen HostWindow_LastDialog();
// Dialogs run since the last reset.
int HostWindow_DialogCount();
// Forgets queued answers, running dialogs and what was seen (HostWindow_Reset calls it); templates
// stay, as resources of the program do.
void HostWindow_ResetDialogs();
