// Message boxes of the window stand-in. Nobody can click headless, so a box is printed on standard
// error, handed to the program's log through the hook, and answered at once.
#include "host/com/utf.h"
#include "host/window/window_internal.h"

#include <cstdio>
#include <string>

using namespace hostwin;

namespace
{

constexpr std::size_t kMaxUnits = 65536; // longer texts are cut; no box shows more

// The box's text in UTF-8, or a placeholder when the wide text is ill-formed.
std::string BoxText(const char16_t* text)
{
    if (text == nullptr)
        return {};
    std::size_t units = 0;
    while (units < kMaxUnits && text[units] != 0)
        ++units;
    bool wellFormed = false;
    std::string out = HostUtf_16To8(std::u16string_view(text, units), &wellFormed);
    return wellFormed ? out : "(unreadable text)";
}

int FirstButton(std::uint32_t type)
{
    switch (type & 0xF)
    {
    case kMbAbortRetryIgnore:
        return kIdAbort;
    case kMbYesNoCancel:
    case kMbYesNo:
        return kIdYes;
    case kMbRetryCancel:
        return kIdRetry;
    default:
        return kIdOk;
    }
}

int ShowBox(const char* text, const char* caption, std::uint32_t type)
{
    if (text == nullptr)
        text = "";
    if (caption == nullptr)
        caption = "Error"; // the system's caption when the caller gives none
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    State& state = GetState();
    HostMessageBoxHook hook = nullptr;
    int answer = 0;
    {
        std::lock_guard guard(state.lock);
        hook = state.messageBoxHook;
        answer = state.messageBoxAnswer;
    }
    if (hook != nullptr)
        hook(caption, text, type);
    return answer != 0 ? answer : FirstButton(type);
}

} // namespace

int MessageBoxA(HWND, const char* text, const char* caption, std::uint32_t type)
{
    return ShowBox(text, caption, type);
}

int MessageBoxW(HWND, const char16_t* text, const char16_t* caption, std::uint32_t type)
{
    const std::string text8 = BoxText(text);
    const std::string caption8 = BoxText(caption);
    return ShowBox(text8.c_str(), caption == nullptr ? nullptr : caption8.c_str(), type);
}

HostMessageBoxHook HostWindow_SetMessageBoxHook(HostMessageBoxHook hook)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    HostMessageBoxHook previous = state.messageBoxHook;
    state.messageBoxHook = hook;
    return previous;
}

void HostWindow_SetMessageBoxAnswer(int answer)
{
    State& state = GetState();
    std::lock_guard guard(state.lock);
    state.messageBoxAnswer = answer;
}
