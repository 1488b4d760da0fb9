// Text layout and drawing: a text style and a Shift-JIS or single-byte Latin text with markup tags
// ("[[COLOR:RED]]", "[[KIGOU:name]]", "[[FULLWIDTH:12]]", names case-insensitive) measured, aligned
// line by line and block-wise, and emitted as glyph quads: plain, with a drop shadow (2 quads a
// glyph) or with an outline (9 quads a glyph).
//
//   TextStyle style = TextStyle_Default();                // font 2, left and top, white
//   style.alignment = kTextAlignCentre | kTextAlignMiddle;
//   FontManager_QueueText(fonts, &style, "Now loading");   // drawn in phase 37 through the sprite queue
//   Text_DrawNow(&entry, depth, fonts, &sink);             // at once, into a caller's quad sink
//
// "\r" is ignored and "\n" ends a line; in Shift-JIS a lead byte (0x81..0x9F, 0xE0..0xFC) and a
// non-zero trail byte are one double-byte character from the wide glyph set (a lead byte at the end
// is skipped); other bytes come from the narrow set. An unknown tag and an unclosed "[[" draw
// nothing; an unclosed "[[" ends the text.
// Thread contract: layout and drawing read the font manager's sets (main thread or phase 37); the
// queue is appended under the manager's lock from any thread and drawn and emptied in phase 37.
#pragma once

#include "ui/layout/font_manager.h"
#include "ui/layout/text_style.h"

#include <cstddef>
#include <cstdint>

inline constexpr int kTextTagColor = 0;
inline constexpr int kTextTagKigou = 1;
inline constexpr int kTextTagFullWidth = 2;
inline constexpr int kTextTagUnknown = 3;
inline constexpr int kTextTagArgumentMax = 64;

// One glyph quad: texture slot, corners (x0, y0) top-left and (x1, y1) bottom-right at z 0.5, the
// source rectangle and the vertex colour.
struct TextQuad
{
    std::int32_t texture;
    float x0, y0, x1, y1;
    float rect[4];
    std::uint32_t color;
    float depth;
};

// Where immediate texts go: a draw context's stand-in.
struct TextQuadSink
{
    void (*emit)(void* context, const TextQuad& quad);
    void* context;
};

// Left and top, white, scale 1, no spacing, font 2, plain, the current language's character set.
TextStyle TextStyle_Default();
// Copies the first eight words, font, variant, bits 0..3 of the encoding (the other bits of the
// destination kept) and the two last words.
void TextStyle_Copy(TextStyle* destination, const TextStyle* source);
// The character set a style's encoding byte names (6 = the current language's): 0 Shift-JIS, else Latin.
std::uint32_t TextStyle_Charset(const TextStyle* style);

// `cursor` points at "[["; on return it is past "]]" (or at the end when the tag is unclosed, with
// the result kTextTagUnknown). The argument after the first ':' is copied (at most size - 1 bytes).
int Text_ParseTag(const char** cursor, char* argument, std::size_t size);
// The colour word of "BLACK", "BLUE", "GREEN", "RED", "WHITE" (any case); 0xFFFFFFFF (white, the
// fallback of the tag) for any other name.
std::uint32_t Text_FindColor(const char* name);

float Font_MeasureText(const FontManager* manager, const TextStyle* style, const char* text, bool oneLine);
float Font_MeasureTextHeight(const FontManager* manager, const TextStyle* style, const char* text);
// Aligns and walks the lines as drawing does; the style's x is restored, its y is left at the last line.
void Text_Layout(const char* text, TextStyle* style, const FontManager* manager);

// Style and text (at most 467 bytes, characters kept whole) into a queue entry.
void Text_LayoutInto(const TextStyle* style, FontQueueEntry* entry, const FontManager* manager, const char* text);
// A UTF-16 text: Latin when it fits (character set 1), else Shift-JIS (character set 0).
void Text_LayoutWideInto(const TextStyle* style, const FontManager* manager, FontQueueEntry* entry,
                         const char16_t* text);
// Appends a text to the frame's queue under the lock; false (counted) when 256 are queued already.
bool FontManager_QueueText(FontManager* manager, const TextStyle* style, const char* text);
bool FontManager_QueueTextF(FontManager* manager, const TextStyle* style, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Phase 37: every queued text as sprite quads, then the queue is emptied.
void FontManager_DrawQueue(FontManager* manager);
// Draws an entry at once with its style's variant; returns the number of quads emitted.
std::uint32_t Text_DrawNow(const FontQueueEntry* entry, float depth, const FontManager* manager,
                           const TextQuadSink* sink);
