#include "render/debug_text.h"

#include <cstdarg>
#include <cstdio>

namespace debug_text_cpp
{

DebugTextLine g_lines[kDebugTextMaxLines];
std::int32_t g_count = 0;
std::int32_t g_lastFlushed = 0;
bool g_enabled = true;
void (*g_drawer)(const DebugTextLine& line) = nullptr;

} // namespace debug_text_cpp

void DebugText_Print(const DebugTextStyle& style, float x, float y, const char* format, ...)
{
    if (!debug_text_cpp::g_enabled || debug_text_cpp::g_count >= kDebugTextMaxLines || format == nullptr)
        return;
    DebugTextLine& line = debug_text_cpp::g_lines[debug_text_cpp::g_count];
    line.style = style;
    line.x = x;
    line.y = y;
    std::va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(line.text, sizeof line.text, format, arguments);
    va_end(arguments);
    if (written < 0)
        return;
    debug_text_cpp::g_count += 1;
}

void DebugText_Flush(float maxX, float maxY)
{
    std::int32_t drawn = 0;
    for (std::int32_t i = 0; i < debug_text_cpp::g_count; ++i)
    {
        const DebugTextLine& line = debug_text_cpp::g_lines[i];
        if (line.x < 0.0f || line.y < 0.0f || line.x >= maxX || line.y >= maxY)
            continue;
        if (debug_text_cpp::g_drawer != nullptr)
            debug_text_cpp::g_drawer(line);
        ++drawn;
    }
    debug_text_cpp::g_lastFlushed = drawn;
    debug_text_cpp::g_count = 0;
}

void DebugText_SetEnabled(bool enabled)
{
    debug_text_cpp::g_enabled = enabled;
}

void DebugText_SetDrawer(void (*drawer)(const DebugTextLine& line))
{
    debug_text_cpp::g_drawer = drawer;
}

std::int32_t DebugText_Count()
{
    return debug_text_cpp::g_count;
}

const DebugTextLine* DebugText_Line(std::int32_t index)
{
    return index >= 0 && index < debug_text_cpp::g_count ? &debug_text_cpp::g_lines[index] : nullptr;
}

std::int32_t DebugText_LastFlushed()
{
    return debug_text_cpp::g_lastFlushed;
}
