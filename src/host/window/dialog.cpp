// Modal dialogs of the window stand-in and the headless player that answers them.
#include "host/window/dialog.h"

#include "host/window/window_internal.h"

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace dialog_cpp
{

struct ControlCopy
{
    DialogControlKind kind;
    int id;
    int x, y, width, height;
    std::uint32_t style;
    std::u16string text;
};

struct TemplateCopy
{
    std::u16string caption;
    int width = 0, height = 0;
    std::vector<ControlCopy> controls;
};

struct ControlState
{
    DialogControlKind kind = DialogControlKind::Static;
    int id = 0;
    std::u16string text;
    int limit = kEditDefaultLimit;
    int selectionStart = 0, selectionEnd = 0;
};

struct Run
{
    std::uintptr_t dialog = 0;
    DLGPROC proc = nullptr;
    bool ended = false;
    std::intptr_t result = 0;
    std::u16string caption;
    std::vector<std::uintptr_t> controls; // in template order
};

struct Dialogs
{
    std::mutex lock;
    std::map<int, TemplateCopy> templates;
    std::deque<HostDialogAnswer> answers;
    std::vector<std::unique_ptr<Run>> runs; // innermost last
    std::map<std::uintptr_t, ControlState> controls;
    HostDialogSeen seen;
    int count = 0;
};

Dialogs& Get()
{
    static Dialogs* dialogs = new Dialogs;
    return *dialogs;
}

// Caller holds the lock.
Run* FindRun(Dialogs& d, std::uintptr_t dialog)
{
    for (auto& run : d.runs)
        if (run->dialog == dialog)
            return run.get();
    return nullptr;
}

std::u16string Widen(const char* text)
{
    std::u16string out;
    for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    return out;
}

// Dialog units of an 8-point "MS Shell Dlg" dialog: 6 x 13 pixel base units.
int UnitsToX(int units)
{
    return units * 6 / 4;
}
int UnitsToY(int units)
{
    return units * 13 / 8;
}

LRESULT DialogWindowProc(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    DLGPROC proc = nullptr;
    {
        Dialogs& d = Get();
        std::lock_guard guard(d.lock);
        if (Run* run = FindRun(d, hostwin::HandleValue(window)))
            proc = run->proc;
    }
    const std::intptr_t handled = proc != nullptr ? proc(window, message, wParam, lParam) : 0;
    // The default dialog handling of the close box: the cancel button's command.
    if (handled == 0 && message == kWmClose && proc != nullptr)
        proc(window, kWmCommand, static_cast<WPARAM>(kIdCancel), 0);
    return handled;
}

LRESULT ControlWindowProc(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    Dialogs& d = Get();
    std::lock_guard guard(d.lock);
    auto found = d.controls.find(hostwin::HandleValue(window));
    if (found == d.controls.end())
        return 0;
    ControlState& control = found->second;
    const int length = static_cast<int>(control.text.size());
    if (message == kEmLimitText)
    {
        const auto limit = static_cast<int>(wParam);
        control.limit = limit <= 0 || limit > kEditDefaultLimit ? kEditDefaultLimit : limit;
    }
    else if (message == kEmSetSel)
    {
        const auto start = static_cast<std::intptr_t>(wParam);
        const std::intptr_t end = lParam;
        control.selectionStart = start < 0 ? 0 : static_cast<int>(std::min<std::intptr_t>(start, length));
        control.selectionEnd = end < 0 ? length : static_cast<int>(std::min<std::intptr_t>(end, length));
    }
    else if (message == kWmDestroy)
    {
        d.controls.erase(found);
    }
    return 0;
}

std::uintptr_t AddWindow(const char* className, WNDPROC proc, std::uint32_t style, const RECT& rect, bool visible)
{
    hostwin::State& state = hostwin::GetState();
    std::lock_guard guard(state.lock);
    hostwin::WindowRecord record;
    record.proc = proc;
    record.className = className;
    record.style = style;
    record.rect = rect;
    record.normalRect = rect;
    record.visible = visible;
    record.thread = static_cast<std::uint32_t>(gettid());
    return state.windows.Add(std::move(record));
}

POINT ClientOrigin(std::uintptr_t window)
{
    hostwin::State& state = hostwin::GetState();
    std::lock_guard guard(state.lock);
    const hostwin::WindowRecord* record = state.windows.Find(window);
    return record != nullptr ? hostwin::ClientOriginOf(state, *record) : POINT{0, 0};
}

// What the player sees before answering. Takes both locks in turn, never together.
void Observe(int templateId, HWND owner, std::uintptr_t dialog)
{
    HostDialogSeen seen;
    seen.templateId = templateId;
    seen.owner = owner;
    std::uintptr_t edit = 0;
    {
        Dialogs& d = Get();
        std::lock_guard guard(d.lock);
        const Run* run = FindRun(d, dialog);
        if (run == nullptr)
            return;
        seen.caption = run->caption;
        for (std::uintptr_t handle : run->controls)
        {
            auto found = d.controls.find(handle);
            if (found == d.controls.end() || found->second.kind != DialogControlKind::Edit)
                continue;
            edit = handle;
            seen.editText = found->second.text;
            seen.editLimit = found->second.limit;
            seen.selectionStart = found->second.selectionStart;
            seen.selectionEnd = found->second.selectionEnd;
            break;
        }
    }
    {
        hostwin::State& state = hostwin::GetState();
        std::lock_guard guard(state.lock);
        if (const hostwin::WindowRecord* record = state.windows.Find(dialog))
        {
            seen.rect = record->rect;
            seen.topmost = (record->exStyle & kWsExTopmost) != 0;
        }
        seen.editFocused = edit != 0 && state.focus == edit;
    }
    Dialogs& d = Get();
    std::lock_guard guard(d.lock);
    d.seen = std::move(seen);
}

bool Ended(std::uintptr_t dialog, std::intptr_t* result)
{
    Dialogs& d = Get();
    std::lock_guard guard(d.lock);
    const Run* run = FindRun(d, dialog);
    if (run == nullptr || run->ended)
    {
        if (run != nullptr)
            *result = run->result;
        return true;
    }
    return false;
}

// One move of the player: type (within the limit), then press the button or the close box. False
// when no answer was left (the player closed the dialog).
bool Play(std::uintptr_t dialog)
{
    HostDialogAnswer answer;
    bool scripted = false;
    {
        Dialogs& d = Get();
        std::lock_guard guard(d.lock);
        if (!d.answers.empty())
        {
            answer = std::move(d.answers.front());
            d.answers.pop_front();
            scripted = true;
        }
        Run* run = FindRun(d, dialog);
        if (scripted && answer.replaceText && run != nullptr)
            for (std::uintptr_t handle : run->controls)
            {
                auto found = d.controls.find(handle);
                if (found == d.controls.end() || found->second.kind != DialogControlKind::Edit)
                    continue;
                ControlState& edit = found->second;
                edit.text = answer.typed.substr(0, static_cast<std::size_t>(edit.limit));
                edit.selectionStart = edit.selectionEnd = static_cast<int>(edit.text.size());
                break;
            }
    }
    HWND window = hostwin::WindowHandle(dialog);
    if (!scripted)
    {
        std::fprintf(stderr, "dialog: no scripted answer; the player closes it\n");
        SendMessageA(window, kWmClose, 0, 0);
        return false;
    }
    if (answer.command == 0)
        SendMessageA(window, kWmClose, 0, 0);
    else
        SendMessageA(window, kWmCommand, static_cast<WPARAM>(static_cast<std::uint16_t>(answer.command)), 0);
    return true;
}

} // namespace dialog_cpp

bool HostWindow_AddDialogTemplate(int id, const DialogTemplate& dialogTemplate)
{
    if (id <= 0 || id > 0xFFFF)
        return false;
    dialog_cpp::TemplateCopy copy;
    copy.caption = dialog_cpp::Widen(dialogTemplate.caption);
    copy.width = dialogTemplate.width;
    copy.height = dialogTemplate.height;
    for (int i = 0; i < dialogTemplate.controlCount; ++i)
    {
        const DialogControlTemplate& c = dialogTemplate.controls[i];
        copy.controls.push_back({c.kind, c.id, c.x, c.y, c.width, c.height, c.style, dialog_cpp::Widen(c.text)});
    }
    dialog_cpp::Dialogs& d = dialog_cpp::Get();
    std::lock_guard guard(d.lock);
    d.templates[id] = std::move(copy);
    return true;
}

std::intptr_t DialogBoxParamA(HINSTANCE, const char* templateName, HWND parent, DLGPROC dialogProc, LPARAM initParam)
{
    using namespace dialog_cpp;
    const auto id = reinterpret_cast<std::uintptr_t>(templateName);
    if (dialogProc == nullptr || id == 0 || id > 0xFFFF)
        return -1;
    TemplateCopy layout;
    {
        Dialogs& d = Get();
        std::lock_guard guard(d.lock);
        auto found = d.templates.find(static_cast<int>(id));
        if (found == d.templates.end())
            return -1;
        layout = found->second;
    }
    constexpr std::uint32_t kDialogStyle = kWsPopup | kWsCaption | kWsSysMenu;
    RECT outer{0, 0, UnitsToX(layout.width), UnitsToY(layout.height)};
    AdjustWindowRectEx(&outer, kDialogStyle, false, 0);
    RECT placed{0, 0, outer.right - outer.left, outer.bottom - outer.top};
    if (parent != nullptr && GetWindowRect(parent, &placed))
        placed = RECT{placed.left, placed.top, placed.left + outer.right - outer.left,
                      placed.top + outer.bottom - outer.top};
    const std::uintptr_t dialog = AddWindow("#32770", &DialogWindowProc, kDialogStyle, placed, true);
    if (dialog == 0)
        return -1;
    {
        Dialogs& d = Get();
        std::lock_guard guard(d.lock);
        auto run = std::make_unique<Run>();
        run->dialog = dialog;
        run->proc = dialogProc;
        run->caption = layout.caption;
        d.runs.push_back(std::move(run));
        d.count += 1;
    }
    const POINT origin = ClientOrigin(dialog);
    for (const ControlCopy& c : layout.controls)
    {
        const int x = origin.x + UnitsToX(c.x);
        const int y = origin.y + UnitsToY(c.y);
        const char* className = c.kind == DialogControlKind::Edit     ? "Edit"
                                : c.kind == DialogControlKind::Button ? "Button"
                                                                      : "Static";
        const std::uintptr_t handle = AddWindow(className, &ControlWindowProc, c.style,
                                                RECT{x, y, x + UnitsToX(c.width), y + UnitsToY(c.height)}, true);
        if (handle == 0)
            continue;
        Dialogs& d = Get();
        std::lock_guard guard(d.lock);
        ControlState state;
        state.kind = c.kind;
        state.id = c.id;
        state.text = c.text;
        d.controls[handle] = std::move(state);
        if (Run* run = FindRun(d, dialog))
            run->controls.push_back(handle);
    }

    HWND window = hostwin::WindowHandle(dialog);
    SendMessageA(window, kWmInitDialog, 0, initParam);
    std::intptr_t result = kIdCancel;
    // A procedure that ignores every press would keep a real dialog open for ever; the player gives
    // up after a few moves and the dialog ends as cancelled.
    constexpr int kPlayerMoves = 16;
    for (int move = 0; move < kPlayerMoves && !Ended(dialog, &result); ++move)
    {
        Observe(static_cast<int>(id), parent, dialog);
        if (!Play(dialog) && !Ended(dialog, &result))
            break;
    }
    if (!Ended(dialog, &result))
    {
        EndDialog(window, kIdCancel);
        Ended(dialog, &result);
    }

    std::vector<std::uintptr_t> controls;
    {
        Dialogs& d = Get();
        std::lock_guard guard(d.lock);
        if (Run* run = FindRun(d, dialog))
            controls = run->controls;
    }
    DestroyWindow(window);
    for (std::uintptr_t handle : controls)
        DestroyWindow(hostwin::WindowHandle(handle));
    Dialogs& d = Get();
    std::lock_guard guard(d.lock);
    for (auto it = d.runs.begin(); it != d.runs.end(); ++it)
        if ((*it)->dialog == dialog)
        {
            d.runs.erase(it);
            break;
        }
    return result;
}

bool EndDialog(HWND dialog, std::intptr_t result)
{
    dialog_cpp::Dialogs& d = dialog_cpp::Get();
    std::lock_guard guard(d.lock);
    dialog_cpp::Run* run = dialog_cpp::FindRun(d, hostwin::HandleValue(dialog));
    if (run == nullptr)
        return false;
    run->ended = true;
    run->result = result;
    return true;
}

HWND GetDlgItem(HWND dialog, int id)
{
    dialog_cpp::Dialogs& d = dialog_cpp::Get();
    std::lock_guard guard(d.lock);
    const dialog_cpp::Run* run = dialog_cpp::FindRun(d, hostwin::HandleValue(dialog));
    if (run == nullptr)
        return nullptr;
    for (std::uintptr_t handle : run->controls)
    {
        auto found = d.controls.find(handle);
        if (found != d.controls.end() && found->second.id == id)
            return hostwin::WindowHandle(handle);
    }
    return nullptr;
}

bool SetWindowTextW(HWND window, const char16_t* text)
{
    const std::u16string value = text != nullptr ? std::u16string(text) : std::u16string();
    dialog_cpp::Dialogs& d = dialog_cpp::Get();
    std::lock_guard guard(d.lock);
    if (dialog_cpp::Run* run = dialog_cpp::FindRun(d, hostwin::HandleValue(window)))
    {
        run->caption = value;
        return true;
    }
    auto found = d.controls.find(hostwin::HandleValue(window));
    if (found == d.controls.end())
        return false;
    found->second.text = value;
    found->second.selectionStart = found->second.selectionEnd = 0;
    return true;
}

int GetWindowTextW(HWND window, char16_t* buffer, int capacity)
{
    if (buffer == nullptr || capacity <= 0)
        return 0;
    buffer[0] = u'\0';
    dialog_cpp::Dialogs& d = dialog_cpp::Get();
    std::lock_guard guard(d.lock);
    const std::u16string* text = nullptr;
    if (const dialog_cpp::Run* run = dialog_cpp::FindRun(d, hostwin::HandleValue(window)))
        text = &run->caption;
    else if (auto found = d.controls.find(hostwin::HandleValue(window)); found != d.controls.end())
        text = &found->second.text;
    if (text == nullptr)
        return 0;
    const int n = static_cast<int>(std::min<std::size_t>(text->size(), static_cast<std::size_t>(capacity - 1)));
    text->copy(buffer, static_cast<std::size_t>(n));
    buffer[n] = u'\0';
    return n;
}

bool ClientToScreen(HWND window, POINT* point)
{
    if (point == nullptr || !IsWindow(window))
        return false;
    const POINT origin = dialog_cpp::ClientOrigin(hostwin::HandleValue(window));
    point->x += origin.x;
    point->y += origin.y;
    return true;
}

void HostWindow_QueueDialogAnswer(const HostDialogAnswer& answer)
{
    dialog_cpp::Dialogs& d = dialog_cpp::Get();
    std::lock_guard guard(d.lock);
    d.answers.push_back(answer);
}

HostDialogSeen HostWindow_LastDialog()
{
    dialog_cpp::Dialogs& d = dialog_cpp::Get();
    std::lock_guard guard(d.lock);
    return d.seen;
}

int HostWindow_DialogCount()
{
    dialog_cpp::Dialogs& d = dialog_cpp::Get();
    std::lock_guard guard(d.lock);
    return d.count;
}

void HostWindow_ResetDialogs()
{
    dialog_cpp::Dialogs& d = dialog_cpp::Get();
    std::lock_guard guard(d.lock);
    d.answers.clear();
    d.runs.clear();
    d.controls.clear();
    d.seen = HostDialogSeen{};
    d.count = 0;
}
