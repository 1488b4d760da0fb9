// Message boxes of the window stand-in. Nobody can click headless, so a box is printed on standard
// error, handed to the program's log through the hook, and answered at once.
#include "host/window/window_internal.h"

#include <iconv.h>

#include <cstdio>
#include <string>

using namespace hostwin;

namespace {

constexpr std::size_t kMaxUnits = 65536;  // longer texts are cut; no box shows more

// UTF-16 (host order) to UTF-8 through iconv; false when the text is ill-formed.
bool Utf16ToUtf8(const char16_t* text, std::string* out)
{
    out->clear();
    if (text == nullptr)
        return true;
    std::size_t units = 0;
    while (units < kMaxUnits && text[units] != 0)
        ++units;
    if (units == 0)
        return true;
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string result(units * 3 + 4, '\0');
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text));
    std::size_t inLeft = units * sizeof(char16_t);
    char* outPtr = result.data();
    std::size_t outLeft = result.size();
    std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1) || inLeft != 0)
        return false;
    result.resize(result.size() - outLeft);
    *out = std::move(result);
    return true;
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
        caption = "Error";  // the system's caption when the caller gives none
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

}  // namespace

int MessageBoxA(HWND, const char* text, const char* caption, std::uint32_t type)
{
    return ShowBox(text, caption, type);
}

int MessageBoxW(HWND, const char16_t* text, const char16_t* caption, std::uint32_t type)
{
    std::string text8;
    std::string caption8;
    if (!Utf16ToUtf8(text, &text8))
        text8 = "(unreadable text)";
    if (!Utf16ToUtf8(caption, &caption8))
        caption8 = "(unreadable text)";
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
