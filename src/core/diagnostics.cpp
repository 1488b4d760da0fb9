#include "core/diagnostics.h"

#include <atomic>
#include <cstdio>

namespace
{

void StandardErrorSink(const char* text)
{
    std::fputs(text, stderr);
}

std::atomic<DiagSink> g_sink{&StandardErrorSink};

} // namespace

void Diag_PrintV(const char* format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    g_sink.load(std::memory_order_acquire)(text);
}

void Diag_Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Diag_PrintV(format, args);
    va_end(args);
}

DiagSink Diag_SetSink(DiagSink sink)
{
    return g_sink.exchange(sink != nullptr ? sink : &StandardErrorSink, std::memory_order_acq_rel);
}
