// The text style every text is laid out and drawn with, and the 512-byte text entry of the font
// manager's queue (text_layout.h).
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kTextAlignLeft = 1;
inline constexpr std::uint32_t kTextAlignCentre = 2;
inline constexpr std::uint32_t kTextAlignRight = 4;
inline constexpr std::uint32_t kTextAlignTop = 8;
inline constexpr std::uint32_t kTextAlignMiddle = 16;
inline constexpr std::uint32_t kTextAlignBottom = 32;
inline constexpr std::uint8_t kTextCharsetMask = 0x7;
inline constexpr std::uint8_t kTextCharsetSjis = 0;
inline constexpr std::uint8_t kTextCharsetLatin = 1;
inline constexpr std::uint8_t kTextCharsetCurrent = 6;
inline constexpr std::uint8_t kTextProportional = 0x8;
inline constexpr int kTextMaxBytes = 467;

struct TextStyle
{
    float x, y;
    std::uint32_t alignment; // 9 = left and top
    std::uint32_t color;     // alpha in bits 24..31, red in bits 0..7
    float scaleX, scaleY;
    float letterSpacing;
    float lineSpacing;
    std::uint8_t font;     // 0..3
    std::uint8_t variant;  // 0 plain, 1 drop shadow, 2 outline
    std::uint8_t encoding; // bits 0..2 character set, bit 3 proportional, others kept
    std::uint8_t unused;
    std::uint32_t words[2];
};
static_assert(sizeof(TextStyle) == 44, "text styles are 44 bytes");

struct FontQueueEntry
{
    TextStyle style;
    char text[kTextMaxBytes + 1];
};
static_assert(sizeof(FontQueueEntry) == 512, "queued texts are 512-byte entries");
