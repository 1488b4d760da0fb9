// The graphics layer's debug fonts and the drawing of the debug text with them: "debugfont0" (8 x 8
// cells) and, when asked for, "debugfont1" (8 x 16 cells), unpacked from the program's own data at
// start-up. The debug text queue (render/debug_text.h) hands its lines here at its flush; the glyph
// quads wait until the frame's end, where they are drawn over the back buffer before presentation.
//
//   DebugFont_Init(1);                 // Device_Initialize: both fonts, then font 1 is current
//   DebugText_Print(style, 96, 96, "%s", "boot");
//   DebugText_Flush(1280, 720);        // the lines become glyph quads
//   DebugFont_DrawQueued();            // Device_FrameUpdate, before the scene ends
//   DebugFont_Release();               // Device_Shutdown
//
// A font that cannot be unpacked or created keeps slot -1, and with font 0 missing the debug text
// stays undrawn (DebugFont_Ready() false).
// Thread contract: init, draw and release on the main thread; the queue is guarded by the debug-text
// lock.
#pragma once

#include "core/result.h"

#include <cstdint>

struct DebugTextLine;

struct DebugFontState
{
    std::int32_t slots[2] = {-1, -1};
    std::int32_t ready = 0;
    std::int32_t darken[2] = {0, 0}; // each selects a darkened colour (channels / 4) for its path
    std::int32_t current = 0;
    std::int32_t counter = 0;
};
const DebugFontState& DebugFont_State();

// Creates "debugfont0", and "debugfont1" when `secondFont` is set; S_OK (the lock's initialisation).
HRESULT DebugFont_Init(std::uint32_t secondFont);
// The current font (a font without a texture cannot be selected); false when refused.
bool DebugFont_Select(std::int32_t index);
bool DebugFont_Ready();
void DebugFont_Release();

// The queue's drawer: one glyph quad per printable character, `style.size` pixels per cell width.
void DebugFont_QueueLine(const DebugTextLine& line);
// Draws the waiting glyph quads over the back buffer and empties the queue; the quads drawn.
std::int32_t DebugFont_DrawQueued();
std::int32_t DebugFont_QueuedQuads();
