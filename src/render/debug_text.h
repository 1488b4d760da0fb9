// The debug text printer: lines of text queued during the frame with a style and a screen position,
// drawn together by the flush. Screens that have no layout of their own (the scene list) print
// through it.
//
//   DebugText_Print({16.0f, 0xFFFFFFFF, 0x100}, 96.0f, 96.0f, "%03d %s", 0, "QUIT");
//   DebugText_Flush(1280.0f, 720.0f);                 // the frame's lines, then an empty queue
//
// Lines are cut at 511 characters; at most 256 lines wait per frame (later ones are dropped). While
// debug text is disabled nothing is queued. The flush hands each line to the drawer installed with
// DebugText_SetDrawer (the render layer's debug fonts, render/debug_font.h), or only empties the queue.
// Thread contract: main thread.
#pragma once

#include <cstdint>

inline constexpr int kDebugTextMaxChars = 511;
inline constexpr int kDebugTextMaxLines = 256;

struct DebugTextStyle
{
    float size;
    std::uint32_t colour;
    std::uint32_t flags;
};

struct DebugTextLine
{
    DebugTextStyle style;
    float x;
    float y;
    char text[kDebugTextMaxChars + 1];
};

void DebugText_Print(const DebugTextStyle& style, float x, float y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Draws the queued lines that start inside (0, 0)-(maxX, maxY) and empties the queue.
void DebugText_Flush(float maxX, float maxY);
void DebugText_SetEnabled(bool enabled);
void DebugText_SetDrawer(void (*drawer)(const DebugTextLine& line));
// The lines waiting for the flush (tests read them).
std::int32_t DebugText_Count();
const DebugTextLine* DebugText_Line(std::int32_t index);
// The lines the last flush drew.
std::int32_t DebugText_LastFlushed();
