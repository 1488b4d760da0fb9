#include "host/debug/debug_output.h"

#include "host/com/utf.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace
{

constexpr std::size_t kKept = 64;
std::mutex g_lock;
std::deque<std::string> g_messages;

void Keep(std::string text)
{
    std::fputs(text.c_str(), stderr);
    std::lock_guard<std::mutex> guard(g_lock);
    g_messages.push_back(std::move(text));
    if (g_messages.size() > kKept)
        g_messages.pop_front();
}

} // namespace

void OutputDebugStringA(const char* text)
{
    if (text != nullptr)
        Keep(text);
}

void OutputDebugStringW(const char16_t* text)
{
    if (text == nullptr)
        return;
    std::string out = HostUtf_16To8(text);
    Keep(std::move(out));
}

std::vector<std::string> HostDebug_Messages()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return {g_messages.begin(), g_messages.end()};
}

void HostDebug_ClearMessages()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_messages.clear();
}
