// The program's dialog framework: one handler object receives the messages of the dialog that is
// running, through a shared dialog procedure that forwards to the current handler.
//
//   class MyHandler : public DialogHandler { std::intptr_t OnOk() override; ... };
//   MyHandler handler;
//   DialogHandler_MakeCurrent(&handler);                            // the owner decides
//   handler.Show(instance, MakeIntResourceA(201), mainWindow);   // modal; returns the EndDialog code
//
// The command slots end the dialog with their command id, the message slots return 0; a handler
// overrides what it needs. Release to 0 clears the current-handler pointer.
// Thread contract: dialogs run on the main thread; AddRef and Release are atomic.
#pragma once

#include "host/window/dialog.h"

#include <cstdint>

class DialogHandler
{
public:
    DialogHandler();
    virtual ~DialogHandler() = default;
    DialogHandler(const DialogHandler&) = delete;
    DialogHandler& operator=(const DialogHandler&) = delete;

    virtual std::int32_t AddRef();
    // At 0 the current-handler pointer is cleared (the object itself belongs to its owner).
    virtual std::int32_t Release();
    virtual void OnAttach(HWND window);
    virtual void OnDetach(HWND window);
    // When it differs: DetachWindow, store, OnAttach.
    virtual void SetWindow(HWND window);
    virtual void DetachWindow();
    virtual std::intptr_t OnInitDialog();
    virtual std::intptr_t OnOk();
    virtual std::intptr_t OnCancel();
    virtual std::intptr_t OnAbort();
    virtual std::intptr_t OnIgnore();
    virtual std::intptr_t OnRetry();
    virtual std::intptr_t OnYes();
    virtual std::intptr_t OnNo();
    // Ids 1..7 to OnOk, OnCancel, OnAbort, OnRetry, OnIgnore, OnYes, OnNo; others 0.
    virtual std::intptr_t OnCommand(std::uint16_t id);
    virtual std::intptr_t OnDestroy();
    virtual std::intptr_t OnClose();
    virtual std::intptr_t OnEnterSizeMove();
    virtual std::intptr_t OnExitSizeMove();
    virtual std::intptr_t OnSize(WPARAM wParam, LPARAM lParam);
    virtual std::intptr_t OnGetMinMaxInfo(LPARAM lParam);
    virtual std::intptr_t OnColorStatic(WPARAM wParam, LPARAM lParam);
    virtual std::intptr_t OnColorEdit(WPARAM wParam, LPARAM lParam);
    virtual std::intptr_t OnOtherMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    // Attaches the window on the first message, then dispatches by message.
    virtual std::intptr_t HandleMessage(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam);
    // DialogBoxParamA with Dialog_Procedure.
    virtual std::intptr_t Show(HINSTANCE instance, const char* templateName, HWND parent);

    std::int32_t referenceCount = 1;
    std::int32_t closed = 0;
    HWND window = nullptr;

protected:
    std::intptr_t EndWith(std::intptr_t command);
};

// The handler that receives the running dialog's messages, or null; and its replacement.
DialogHandler* DialogHandler_Current();
void DialogHandler_MakeCurrent(DialogHandler* handler);
// The shared dialog procedure: the current handler's HandleMessage, 0 when none is current.
std::intptr_t Dialog_Procedure(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam);
