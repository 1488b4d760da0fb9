#include "platform/log_window.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "platform/format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace log_window_cpp
{

constexpr int kWindowHandle = 1;
constexpr int kTextHandle = 2;

struct LogWindowState
{
    std::mutex mutex;
    char* text = nullptr;   // kLogWindowBufferSize bytes, always terminated
    std::size_t length = 0; // bytes of text held
    int window = kLogWindowNoHandle;
    int textControl = kLogWindowNoHandle;
    DiagSink previousSink = nullptr;
};

LogWindowState& State()
{
    static LogWindowState state;
    return state;
}

void DiagnosticsSink(const char* text)
{
    LogWindow_Print(text);
}

// Keeps the newest text: when the addition does not fit, the oldest bytes go (whole lines where
// possible, so the window never starts in the middle of one).
void Append(LogWindowState& s, const char* text, std::size_t n)
{
    const std::size_t capacity = kLogWindowBufferSize - 1;
    if (n > capacity)
    {
        text += n - capacity;
        n = capacity;
        s.length = 0;
    }
    if (s.length + n > capacity)
    {
        std::size_t drop = s.length + n - capacity;
        const char* lineEnd = static_cast<const char*>(std::memchr(s.text + drop, '\n', s.length - drop));
        if (lineEnd != nullptr)
            drop = static_cast<std::size_t>(lineEnd - s.text) + 1;
        std::memmove(s.text, s.text + drop, s.length - drop);
        s.length -= drop;
    }
    std::memcpy(s.text + s.length, text, n);
    s.length += n;
    s.text[s.length] = '\0';
}

} // namespace log_window_cpp

bool LogWindow_RegisterClass()
{
    log_window_cpp::LogWindowState& s = log_window_cpp::State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.text == nullptr)
    {
        s.text = static_cast<char*>(ProcessHeap_AllocAlignedZeroed(16, kLogWindowBufferSize));
        if (s.text == nullptr)
        {
            std::fprintf(stderr, "%s: no memory for the text buffer\n", kLogWindowClassName);
            return false;
        }
    }
    s.length = 0;
    return true;
}

bool LogWindow_Create()
{
    log_window_cpp::LogWindowState& s = log_window_cpp::State();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.text == nullptr)
            return false;
        if (s.window != kLogWindowNoHandle)
            return true;
        s.window = log_window_cpp::kWindowHandle;
        s.textControl = log_window_cpp::kTextHandle;
    }
    s.previousSink = Diag_SetSink(&log_window_cpp::DiagnosticsSink);
    return true;
}

int LogWindow_Handle()
{
    log_window_cpp::LogWindowState& s = log_window_cpp::State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.window;
}

int LogWindow_TextHandle()
{
    log_window_cpp::LogWindowState& s = log_window_cpp::State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.textControl;
}

void LogWindow_Print(const char* text)
{
    if (text == nullptr)
        return;
    log_window_cpp::LogWindowState& s = log_window_cpp::State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.window == kLogWindowNoHandle || s.text == nullptr)
        return;
    std::size_t n = std::strlen(text);
    log_window_cpp::Append(s, text, n);
    std::fwrite(text, 1, n, stdout);
    std::fflush(stdout);
}

void LogWindow_Printf(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    Format_Bounded(text, sizeof text, format, args);
    va_end(args);
    LogWindow_Print(text);
}

void LogWindow_Command(int command)
{
    log_window_cpp::LogWindowState& s = log_window_cpp::State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.window == kLogWindowNoHandle || s.text == nullptr)
        return;
    if (command == kLogWindowCommandClear)
    {
        s.length = 0;
        s.text[0] = '\0';
    }
    // kLogWindowCommandCopy selects everything; LogWindow_CopyText hands it out.
}

std::size_t LogWindow_CopyText(char* buffer, std::size_t size)
{
    log_window_cpp::LogWindowState& s = log_window_cpp::State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::size_t held = s.text != nullptr ? s.length : 0;
    if (buffer != nullptr && size > 0)
    {
        std::size_t n = held < size - 1 ? held : size - 1;
        if (n > 0)
            std::memcpy(buffer, s.text + (held - n), n);
        buffer[n] = '\0';
    }
    return held;
}

void LogWindow_Destroy()
{
    log_window_cpp::LogWindowState& s = log_window_cpp::State();
    DiagSink previous;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.window == kLogWindowNoHandle)
            return;
        s.window = kLogWindowNoHandle;
        s.textControl = kLogWindowNoHandle;
        previous = s.previousSink;
        s.previousSink = nullptr;
    }
    Diag_SetSink(previous);
}

void LogWindow_Shutdown()
{
    LogWindow_Destroy();
    log_window_cpp::LogWindowState& s = log_window_cpp::State();
    std::lock_guard<std::mutex> lock(s.mutex);
    ProcessHeap_FreeAligned(s.text);
    s.text = nullptr;
    s.length = 0;
}
