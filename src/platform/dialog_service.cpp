#include "platform/dialog_service.h"

#include <algorithm>

namespace dialog_service_cpp
{

// Template 201: caption "Edit", 117 x 50 dialog units, an edit line 1001 with OK and cancel below.
constexpr std::uint32_t kEditStyle = kEsAutoHScroll | kWsBorder;
const DialogControlTemplate kTextEntryControls[] = {
    {DialogControlKind::Edit, kTextEntryEditControl, 7, 7, 103, 17, kEditStyle, nullptr},
    {DialogControlKind::Button, kIdOk, 7, 29, 50, 14, 0, "OK"},
    {DialogControlKind::Button, kIdCancel, 60, 29, 50, 14, 0, "Cancel"},
};
const DialogTemplate kTextEntryTemplate = {"Edit", 117, 50, 8, "MS Shell Dlg", kTextEntryControls, 3};

// Copies at most `limit` characters of a terminated text and a terminator; null copies nothing.
void CopyCut(char16_t* out, const char16_t* text, std::uint32_t limit)
{
    std::uint32_t n = 0;
    if (text != nullptr)
        while (n < limit && text[n] != u'\0')
        {
            out[n] = text[n];
            ++n;
        }
    out[n] = u'\0';
}

} // namespace dialog_service_cpp

void TextEntryHandler::OnDetach(HWND)
{
    owner_->editWindow = nullptr;
}

std::intptr_t TextEntryHandler::OnInitDialog()
{
    DialogService* s = owner_;
    s->editWindow = GetDlgItem(window, kTextEntryEditControl);
    SetWindowTextW(s->editWindow, s->text);
    SendMessageA(s->editWindow, kEmSetSel, 0, -1);
    SetWindowTextW(window, s->title);
    if (s->maxLength != 0)
        SendMessageA(s->editWindow, kEmLimitText, std::min<std::uint32_t>(s->maxLength, kDialogTextChars - 1), 0);
    SetFocus(s->editWindow);
    RECT client{};
    RECT box{};
    if (s->parentWindow != nullptr && GetClientRect(s->parentWindow, &client) && GetWindowRect(window, &box))
    {
        POINT centre{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
        ClientToScreen(s->parentWindow, &centre);
        const int width = box.right - box.left;
        const int height = box.bottom - box.top;
        SetWindowPos(window, nullptr, centre.x - width / 2, centre.y - height / 2, 0, 0, kSwpNoSize | kSwpNoZOrder);
    }
    SetFocus(s->editWindow);
    SetWindowLongA(window, kGwlExStyle, GetWindowLongA(window, kGwlExStyle) | static_cast<std::int32_t>(kWsExTopmost));
    SetWindowPos(window, HwndTopmost(), 0, 0, 0, 0, kSwpNoMove | kSwpNoSize);
    return 0;
}

std::intptr_t TextEntryHandler::OnOk()
{
    GetWindowTextW(owner_->editWindow, owner_->result, static_cast<int>(kDialogTextChars));
    EndDialog(window, kIdOk);
    return 1;
}

DialogService::DialogService()
{
    // One handler receives the messages of every dialog: an existing one stays current.
    if (DialogHandler* current = DialogHandler_Current())
        current->AddRef();
    else
        DialogHandler_MakeCurrent(&handler);
    DialogService_RegisterTemplates();
}

DialogService::~DialogService()
{
    if (DialogHandler* current = DialogHandler_Current())
        current->Release();
    // A handler that is about to go must not stay current whatever its count says.
    if (DialogHandler_Current() == &handler)
        DialogHandler_MakeCurrent(nullptr);
}

std::int32_t DialogService_RunTextInput(DialogService* service, const char16_t* title, const char16_t* initialText,
                                        std::uint32_t maxLength, DialogTextCallback callback, void* user)
{
    if (service == nullptr)
        return 0;
    std::lock_guard guard(service->section);
    if (callback == nullptr)
        return 0;
    service->result[0] = u'\0';
    // The title and the text are cut to their buffers, the text further to the max length.
    dialog_service_cpp::CopyCut(service->title, title, kDialogTitleChars - 1);
    std::uint32_t textLimit = kDialogTextChars - 1;
    if (maxLength != 0 && maxLength < textLimit)
        textLimit = maxLength;
    dialog_service_cpp::CopyCut(service->text, initialText, textLimit);
    service->maxLength = maxLength;

    const std::intptr_t answer = service->handler.Show(
        GetModuleHandleA(nullptr), MakeIntResourceA(kTextEntryDialogTemplate), service->parentWindow);
    if (answer == kIdOk)
    {
        const std::uint32_t n = maxLength >= 1 && maxLength <= kDialogTextChars - 2 ? maxLength : kDialogTextChars - 1;
        service->result[kDialogTextChars - 1] = u'\0';
        Text_StripMarkup(service->result);
        char16_t accepted[kDialogTextChars];
        dialog_service_cpp::CopyCut(accepted, service->result, n);
        callback(accepted, 1, user);
    }
    else
    {
        callback(service->text, 0, user);
    }
    service->maxLength = 0;
    service->text[0] = u'\0';
    service->title[0] = u'\0';
    return 1;
}

void DialogService_RegisterTemplates()
{
    HostWindow_AddDialogTemplate(kTextEntryDialogTemplate, dialog_service_cpp::kTextEntryTemplate);
}

void Text_StripMarkup(char16_t* text)
{
    Text_StripMarkupInto(text, text, 510);
}

char16_t* Text_StripMarkupInto(const char16_t* text, char16_t* out, std::uint32_t kept)
{
    if (text == nullptr || out == nullptr)
        return out;
    // Writing never overtakes reading, so the output may be the text itself.
    std::uint32_t read = 0;
    std::uint32_t write = 0;
    while (text[read] != u'\0')
    {
        if (text[read] == u'[' && text[read + 1] == u'[')
        {
            std::uint32_t end = read + 2;
            while (text[end] != u'\0' && !(text[end] == u']' && text[end + 1] == u']'))
                ++end;
            if (text[end] == u'\0')
                break; // an unclosed tag runs to the end
            read = end + 2;
            continue;
        }
        if (write < kept)
            out[write++] = text[read];
        ++read;
    }
    out[write] = u'\0';
    return out;
}
