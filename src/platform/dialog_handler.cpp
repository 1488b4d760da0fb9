#include "platform/dialog_handler.h"

namespace dialog_handler_cpp
{

DialogHandler* g_current = nullptr;

} // namespace dialog_handler_cpp

DialogHandler::DialogHandler() = default;

std::int32_t DialogHandler::AddRef()
{
    return __atomic_add_fetch(&referenceCount, 1, __ATOMIC_ACQ_REL);
}

std::int32_t DialogHandler::Release()
{
    const std::int32_t count = __atomic_sub_fetch(&referenceCount, 1, __ATOMIC_ACQ_REL);
    if (count == 0)
        __atomic_store_n(&dialog_handler_cpp::g_current, nullptr, __ATOMIC_RELEASE);
    return count;
}

void DialogHandler::OnAttach(HWND) {}

void DialogHandler::OnDetach(HWND) {}

void DialogHandler::SetWindow(HWND newWindow)
{
    if (newWindow == window)
        return;
    DetachWindow();
    window = newWindow;
    OnAttach(newWindow);
}

void DialogHandler::DetachWindow()
{
    if (window == nullptr)
        return;
    OnDetach(window);
    window = nullptr;
}

std::intptr_t DialogHandler::EndWith(std::intptr_t command)
{
    EndDialog(window, command);
    return 1;
}

std::intptr_t DialogHandler::OnInitDialog()
{
    return 0;
}
std::intptr_t DialogHandler::OnOk()
{
    return EndWith(kIdOk);
}
std::intptr_t DialogHandler::OnCancel()
{
    return EndWith(kIdCancel);
}
std::intptr_t DialogHandler::OnAbort()
{
    return EndWith(kIdAbort);
}
std::intptr_t DialogHandler::OnIgnore()
{
    return EndWith(kIdIgnore);
}
std::intptr_t DialogHandler::OnRetry()
{
    return EndWith(kIdRetry);
}
std::intptr_t DialogHandler::OnYes()
{
    return EndWith(kIdYes);
}
std::intptr_t DialogHandler::OnNo()
{
    return EndWith(kIdNo);
}

std::intptr_t DialogHandler::OnCommand(std::uint16_t id)
{
    switch (id)
    {
    case kIdOk:
        return OnOk();
    case kIdCancel:
        return OnCancel();
    case kIdAbort:
        return OnAbort();
    case kIdRetry:
        return OnRetry();
    case kIdIgnore:
        return OnIgnore();
    case kIdYes:
        return OnYes();
    case kIdNo:
        return OnNo();
    default:
        return 0;
    }
}

std::intptr_t DialogHandler::OnDestroy()
{
    return 0;
}
std::intptr_t DialogHandler::OnClose()
{
    return 0;
}
std::intptr_t DialogHandler::OnEnterSizeMove()
{
    return 0;
}
std::intptr_t DialogHandler::OnExitSizeMove()
{
    return 0;
}
std::intptr_t DialogHandler::OnSize(WPARAM, LPARAM)
{
    return 0;
}
std::intptr_t DialogHandler::OnGetMinMaxInfo(LPARAM)
{
    return 0;
}
std::intptr_t DialogHandler::OnColorStatic(WPARAM, LPARAM)
{
    return 0;
}
std::intptr_t DialogHandler::OnColorEdit(WPARAM, LPARAM)
{
    return 0;
}
std::intptr_t DialogHandler::OnOtherMessage(std::uint32_t, WPARAM, LPARAM)
{
    return 0;
}

std::intptr_t DialogHandler::HandleMessage(HWND messageWindow, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (window == nullptr)
        SetWindow(messageWindow);
    switch (message)
    {
    case kWmDestroy:
    {
        closed = 1;
        const std::intptr_t result = OnDestroy();
        DetachWindow();
        return result;
    }
    case kWmSize:
        return OnSize(wParam, lParam);
    case kWmClose:
        return OnClose();
    case kWmGetMinMaxInfo:
        return OnGetMinMaxInfo(lParam);
    case kWmInitDialog:
        return OnInitDialog();
    case kWmCommand:
        return OnCommand(LoWord(wParam));
    case kWmCtlColorEdit:
        return OnColorEdit(wParam, lParam);
    case kWmCtlColorStatic:
        return OnColorStatic(wParam, lParam);
    case kWmEnterSizeMove:
        return OnEnterSizeMove();
    case kWmExitSizeMove:
        return OnExitSizeMove();
    default:
        return OnOtherMessage(message, wParam, lParam);
    }
}

std::intptr_t DialogHandler::Show(HINSTANCE instance, const char* templateName, HWND parent)
{
    return DialogBoxParamA(instance, templateName, parent, &Dialog_Procedure, 0);
}

DialogHandler* DialogHandler_Current()
{
    return __atomic_load_n(&dialog_handler_cpp::g_current, __ATOMIC_ACQUIRE);
}

void DialogHandler_MakeCurrent(DialogHandler* handler)
{
    __atomic_store_n(&dialog_handler_cpp::g_current, handler, __ATOMIC_RELEASE);
}

std::intptr_t Dialog_Procedure(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    DialogHandler* handler = DialogHandler_Current();
    return handler != nullptr ? handler->HandleMessage(window, message, wParam, lParam) : 0;
}
