// Diagnostics for faults the program survives: exhausted pools and tables, bad content, refused
// requests. Every subsystem reports them through here so one place decides where they go.
//
//   Diag_Print("handle table full (%d live)\n", count);
//
// By default the text goes to standard error. The platform's output layer may install its own
// sink (the log window) at start-up. Thread contract: any thread; the sink must be thread-safe.
#pragma once

#include <cstdarg>

using DiagSink = void (*)(const char* text);

// Formats with printf rules (bounded to 1 KB per message) and hands the text to the sink.
void Diag_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Diag_PrintV(const char* format, va_list args);

// Installs the sink; null restores standard error. Returns the previous sink.
DiagSink Diag_SetSink(DiagSink sink);
