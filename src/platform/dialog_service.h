// The modal dialog service: asks the player for one line of text (a room name, a short number) in
// the small dialog of template 201 (caption, edit control 1001, OK and cancel) on the main window.
//
//   void OnName(const char16_t* text, std::int32_t accepted, void* user) { ... }   // before the return
//   DialogService_RunTextInput(service, u"Room", u"my room", 25, &OnName, screen);
//
// Texts are UTF-16. The title keeps at most 127 characters and the initial text at most 511 (then
// the max length, when it is shorter); longer texts are cut there, never copied past the buffers.
// OK hands back the edited text without its "[[...]]" markup tags, cut to the max length (511 when
// it is 0 or above 510); cancel or closing the dialog hands back the initial text (as cut) with 0.
// Thread contract: requests come from the main thread; a critical section keeps two requests from
// overlapping. The callback runs on the calling thread, inside the call.
#pragma once

#include "core/service_base.h"
#include "platform/dialog_handler.h"

#include <cstdint>
#include <mutex>

inline constexpr int kTextEntryDialogTemplate = 201;
inline constexpr int kTextEntryEditControl = 1001;
inline constexpr std::uint32_t kDialogTitleChars = 128;
inline constexpr std::uint32_t kDialogTextChars = 512;

using DialogTextCallback = void (*)(const char16_t* text, std::int32_t accepted, void* user);

class DialogService;

// The service's handler part: reads the edit control back on OK, fills it on WM_INITDIALOG.
class TextEntryHandler final : public DialogHandler
{
public:
    explicit TextEntryHandler(DialogService* owner) : owner_(owner) {}
    void OnDetach(HWND window) override;
    std::intptr_t OnInitDialog() override;
    std::intptr_t OnOk() override;

private:
    DialogService* owner_;
};

class DialogService final : public ServiceBase
{
public:
    // DialogService_Construct.
    DialogService();
    // DialogService_Destroy.
    ~DialogService() override;

    TextEntryHandler handler{this};
    std::recursive_mutex section;
    HWND parentWindow = nullptr; // the main window the dialog is centred on (set by its boot step)
    HWND editWindow = nullptr;
    std::uint32_t maxLength = 0; // 0: no limit set
    char16_t title[kDialogTitleChars] = {};
    char16_t text[kDialogTextChars] = {};
    char16_t result[kDialogTextChars] = {};
};

// Runs the dialog modally and calls back before returning: 1 when it ran, 0 without a callback.
std::int32_t DialogService_RunTextInput(DialogService* service, const char16_t* title, const char16_t* initialText,
                                        std::uint32_t maxLength, DialogTextCallback callback, void* user);

// The program's dialog resources (template 201) for the window stand-in; idempotent.
void DialogService_RegisterTemplates();

// Removes every "[[" ... "]]" tag in place (an opening "[[" starts a tag, the next "]]" ends it; an
// unclosed tag runs to the end) and keeps at most 510 characters of the rest.
void Text_StripMarkup(char16_t* text);
// The same walk from `text` into `out` (which may be `text` itself), keeping at most `kept`
// characters; `out` is NUL-terminated and needs kept + 1 characters. Returns `out`.
char16_t* Text_StripMarkupInto(const char16_t* text, char16_t* out, std::uint32_t kept);
