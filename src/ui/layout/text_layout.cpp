#include "ui/layout/text_layout.h"

#include "core/diagnostics.h"
#include "core/name_key.h"
#include "game/game_options.h"
#include "platform/text_encoding.h"
#include "render/sprite_queue.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace text_layout_cpp
{

struct NamedColor
{
    const char* name;
    std::uint32_t color;
};
constexpr NamedColor kColors[] = {{"BLACK", 0xFF000000u},
                                  {"BLUE", 0xFFFF0000u},
                                  {"GREEN", 0xFF00FF00u},
                                  {"RED", 0xFF0000FFu},
                                  {"WHITE", 0xFFFFFFFFu}};
constexpr const char* kTagNames[] = {"COLOR", "KIGOU", "FULLWIDTH"};

bool SameName(const char* a, const char* b)
{
    NameKey ka{};
    NameKey kb{};
    NameKey_FromString(a, &ka);
    NameKey_FromString(b, &kb);
    return std::memcmp(&ka, &kb, sizeof ka) == 0;
}

// What a walk meets, in order.
class Visitor
{
public:
    virtual ~Visitor() = default;
    virtual void Glyph(std::uint32_t code, std::int32_t font) = 0;
    virtual void Color(std::uint32_t rgb) { (void)rgb; }
};

// Walks one line from `p` to its end (the '\n', the NUL or an unclosed tag); returns where the
// line stopped. `ended` tells whether the text ends there.
const char* WalkLine(const char* p, const TextStyle* style, bool sjis, Visitor* visitor, bool* ended)
{
    *ended = false;
    for (;;)
    {
        const auto byte = static_cast<std::uint8_t>(*p);
        if (byte == 0)
        {
            *ended = true;
            return p;
        }
        if (byte == '\n')
            return p;
        if (byte == '\r')
        {
            ++p;
            continue;
        }
        if (byte == '[' && p[1] == '[')
        {
            char argument[kTextTagArgumentMax];
            const int tag = Text_ParseTag(&p, argument, sizeof argument);
            if (tag == kTextTagUnknown && *p == '\0')
            {
                *ended = true;
                return p;
            }
            if (tag == kTextTagColor)
                visitor->Color(Text_FindColor(argument) & 0x00FFFFFFu);
            else if (tag == kTextTagKigou && argument[0] != '\0')
            {
                const auto first = static_cast<std::uint8_t>(argument[0]);
                const std::uint32_t code = Sjis_IsLeadByte(first) && argument[1] != '\0'
                                               ? first << 8 | static_cast<std::uint8_t>(argument[1])
                                               : first;
                visitor->Glyph(code, 3);
            }
            else if (tag == kTextTagFullWidth)
            {
                if (sjis)
                {
                    char wide[kSjisFullWidthCapacity];
                    Sjis_ToFullWidth(wide, argument);
                    for (const char* w = wide; *w != '\0';)
                    {
                        const auto lead = static_cast<std::uint8_t>(*w);
                        if (Sjis_IsLeadByte(lead) && w[1] != '\0')
                        {
                            visitor->Glyph(lead << 8 | static_cast<std::uint8_t>(w[1]), style->font);
                            w += 2;
                        }
                        else
                            visitor->Glyph(static_cast<std::uint8_t>(*w++), style->font);
                    }
                }
                else
                    for (const char* a = argument; *a != '\0'; ++a)
                        visitor->Glyph(static_cast<std::uint8_t>(*a), style->font);
            }
            continue;
        }
        if (sjis && Sjis_IsLeadByte(byte))
        {
            if (p[1] == '\0')
            {
                // A lead byte without its trail byte at the very end is skipped.
                *ended = true;
                return p + 1;
            }
            visitor->Glyph(byte << 8 | static_cast<std::uint8_t>(p[1]), style->font);
            p += 2;
            continue;
        }
        visitor->Glyph(byte, style->font);
        ++p;
    }
}

class Measure final : public Visitor
{
public:
    Measure(const FontManager* manager, bool proportional) : manager_(manager), proportional_(proportional) {}
    void Glyph(std::uint32_t code, std::int32_t font) override
    {
        sum += FontManager_GlyphAdvance(manager_, font, code, proportional_);
        ++glyphs;
    }
    float sum = 0;
    std::uint32_t glyphs = 0;

private:
    const FontManager* manager_;
    bool proportional_;
};

float LineWidth(const FontManager* manager, const TextStyle* style, const char* line, bool sjis)
{
    Measure measure(manager, (style->encoding & kTextProportional) != 0);
    bool ended = false;
    WalkLine(line, style, sjis, &measure, &ended);
    const float width = measure.sum + (measure.glyphs > 0 ? (measure.glyphs - 1) * style->letterSpacing : 0.0f);
    return width * style->scaleX;
}

float LineStep(const FontManager* manager, const TextStyle* style)
{
    return (FontManager_LineHeight(manager, style->font) + style->lineSpacing) * style->scaleY;
}

// Emits the quads of the glyphs of one line (nothing with a null sink: layout only).
class Emit final : public Visitor
{
public:
    Emit(const FontManager* manager, const TextStyle* style, const TextQuadSink* sink, float depth)
        : manager_(manager), style_(style), sink_(sink), depth_(depth), color_(style->color)
    {
    }
    void Start(float x, float y)
    {
        x_ = x;
        y_ = y;
    }
    void Color(std::uint32_t rgb) override { color_ = (color_ & 0xFF000000u) | rgb; }
    void Glyph(std::uint32_t code, std::int32_t font) override
    {
        PreparedGlyph glyph;
        const bool drawn =
            FontManager_PrepareGlyph(manager_, font, code, (style_->encoding & kTextProportional) != 0, &glyph);
        if (drawn && sink_ != nullptr)
            Quads(glyph);
        x_ += (glyph.advance + style_->letterSpacing) * style_->scaleX;
    }
    std::uint32_t quads = 0;

private:
    void One(const PreparedGlyph& glyph, float dx, float dy, std::uint32_t color)
    {
        const float w = glyph.width * style_->scaleX;
        const float h = glyph.height * style_->scaleY;
        TextQuad quad{glyph.texture, x_ + dx * w, y_ + dy * h, x_ + dx * w + w, y_ + dy * h + h, {}, color, depth_};
        std::memcpy(quad.rect, glyph.rect, sizeof quad.rect);
        sink_->emit(sink_->context, quad);
        ++quads;
    }
    void Quads(const PreparedGlyph& glyph)
    {
        const std::uint32_t alpha = color_ >> 24;
        if (style_->variant == 1)
            One(glyph, 1.0f / 16.0f, 1.0f / 16.0f, alpha << 24);
        else if (style_->variant == 2)
        {
            const std::uint32_t quarter = (alpha / 4) << 24;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx != 0 || dy != 0)
                        One(glyph, 0.0625f * static_cast<float>(dx), 0.0625f * static_cast<float>(dy), quarter);
        }
        One(glyph, 0, 0, color_);
    }

    const FontManager* manager_;
    const TextStyle* style_;
    const TextQuadSink* sink_;
    float depth_;
    std::uint32_t color_;
    float x_ = 0;
    float y_ = 0;
};

// The shared line walker of layout and drawing: block alignment, then each line aligned and walked.
std::uint32_t Lines(const char* text, TextStyle* style, const FontManager* manager, const TextQuadSink* sink,
                    float depth)
{
    if (text == nullptr)
        return 0;
    const bool sjis = TextStyle_Charset(style) == kTextCharsetSjis;
    const float step = LineStep(manager, style);
    const float startX = style->x;
    if ((style->alignment & kTextAlignMiddle) != 0)
        style->y -= Font_MeasureTextHeight(manager, style, text) / 2;
    else if ((style->alignment & kTextAlignBottom) != 0)
        style->y -= Font_MeasureTextHeight(manager, style, text);
    Emit emit(manager, style, sink, depth);
    const char* p = text;
    for (;;)
    {
        // The first feed after a line moves to the next line; each further feed is an empty line.
        // Feeds at the very end move nothing: y stays at the last line.
        std::uint32_t feeds = 0;
        while (*p == '\n' || *p == '\r')
            feeds += *p++ == '\n' ? 1 : 0;
        if (*p == '\0')
            break;
        style->y += step * static_cast<float>(feeds);
        float x = style->x;
        if ((style->alignment & kTextAlignCentre) != 0)
            x -= LineWidth(manager, style, p, sjis) / 2;
        else if ((style->alignment & kTextAlignRight) != 0)
            x -= LineWidth(manager, style, p, sjis);
        emit.Start(x, style->y);
        bool ended = false;
        p = WalkLine(p, style, sjis, &emit, &ended);
        if (ended)
            break;
    }
    style->x = startX;
    return emit.quads;
}

void SpriteSink(void*, const TextQuad& quad)
{
    SpriteTexture texture{
        quad.texture, quad.x1 - quad.x0, quad.y1 - quad.y0, {quad.rect[0], quad.rect[1], quad.rect[2], quad.rect[3]}};
    const SpritePoint corners[4] = {{quad.x0, quad.y0, quad.color},
                                    {quad.x1, quad.y0, quad.color},
                                    {quad.x0, quad.y1, quad.color},
                                    {quad.x1, quad.y1, quad.color}};
    Sprite_Add(&texture, corners, 0x7FFF, kSpriteFlagQuad);
}

void CopyText(char* out, const char* text, bool sjis)
{
    if (text == nullptr)
        text = "";
    if (sjis)
        out[SjisText_CopyBounded(text, out, kTextMaxBytes)] = '\0';
    else
    {
        std::strncpy(out, text, kTextMaxBytes);
        out[kTextMaxBytes] = '\0';
    }
}

} // namespace text_layout_cpp

TextStyle TextStyle_Default()
{
    TextStyle style{};
    style.alignment = kTextAlignLeft | kTextAlignTop;
    style.color = 0xFFFFFFFFu;
    style.scaleX = 1.0f;
    style.scaleY = 1.0f;
    style.font = 2;
    style.encoding = kTextCharsetCurrent;
    return style;
}

void TextStyle_Copy(TextStyle* destination, const TextStyle* source)
{
    std::memcpy(destination, source, 8 * sizeof(std::uint32_t));
    destination->font = source->font;
    destination->variant = source->variant;
    destination->encoding = static_cast<std::uint8_t>((destination->encoding & ~0xF) | (source->encoding & 0xF));
    destination->words[0] = source->words[0];
    destination->words[1] = source->words[1];
}

std::uint32_t TextStyle_Charset(const TextStyle* style)
{
    const std::uint32_t charset = style->encoding & kTextCharsetMask;
    if (charset != kTextCharsetCurrent)
        return charset;
    return GameOptions_Get().textLanguage == 0 ? kTextCharsetSjis : kTextCharsetLatin;
}

int Text_ParseTag(const char** cursor, char* argument, std::size_t size)
{
    if (size > 0)
        argument[0] = '\0';
    const char* p = *cursor + 2;
    const char* close = std::strstr(p, "]]");
    if (close == nullptr)
    {
        *cursor = p + std::strlen(p);
        return kTextTagUnknown;
    }
    char name[32] = {};
    const char* colon = static_cast<const char*>(std::memchr(p, ':', static_cast<std::size_t>(close - p)));
    const char* nameEnd = colon != nullptr ? colon : close;
    const auto nameLength = static_cast<std::size_t>(nameEnd - p);
    std::memcpy(name, p, nameLength < sizeof name - 1 ? nameLength : sizeof name - 1);
    if (colon != nullptr && size > 0)
    {
        const auto length = static_cast<std::size_t>(close - colon - 1);
        const std::size_t kept = length < size - 1 ? length : size - 1;
        std::memcpy(argument, colon + 1, kept);
        argument[kept] = '\0';
    }
    *cursor = close + 2;
    for (int tag = 0; tag < 3; ++tag)
        if (text_layout_cpp::SameName(name, text_layout_cpp::kTagNames[tag]))
            return tag;
    return kTextTagUnknown;
}

std::uint32_t Text_FindColor(const char* name)
{
    for (const text_layout_cpp::NamedColor& color : text_layout_cpp::kColors)
        if (text_layout_cpp::SameName(name, color.name))
            return color.color;
    return 0xFFFFFFFFu;
}

float Font_MeasureText(const FontManager* manager, const TextStyle* style, const char* text, bool oneLine)
{
    if (text == nullptr)
        return 0;
    const bool sjis = TextStyle_Charset(style) == kTextCharsetSjis;
    float widest = 0;
    const char* p = text;
    for (;;)
    {
        const float width = text_layout_cpp::LineWidth(manager, style, p, sjis);
        widest = width > widest ? width : widest;
        text_layout_cpp::Measure skip(manager, false);
        bool ended = false;
        p = text_layout_cpp::WalkLine(p, style, sjis, &skip, &ended);
        if (ended || oneLine || *p == '\0')
            return widest;
        ++p; // the '\n'
    }
}

float Font_MeasureTextHeight(const FontManager* manager, const TextStyle* style, const char* text)
{
    if (text == nullptr || *text == '\0')
        return 0;
    // One line, plus one for every line feed before the last byte that is not a feed (no lead or
    // trail byte of Shift-JIS is a line feed, so the bytes are counted as they are).
    const char* last = text + std::strlen(text);
    while (last > text && (last[-1] == '\n' || last[-1] == '\r'))
        --last;
    std::uint32_t lines = 1;
    for (const char* p = text; p < last; ++p)
        lines += *p == '\n' ? 1 : 0;
    return static_cast<float>(lines) * text_layout_cpp::LineStep(manager, style);
}

void Text_Layout(const char* text, TextStyle* style, const FontManager* manager)
{
    text_layout_cpp::Lines(text, style, manager, nullptr, 0.5f);
}

void Text_LayoutInto(const TextStyle* style, FontQueueEntry* entry, const FontManager* manager, const char* text)
{
    TextStyle_Copy(&entry->style, style);
    text_layout_cpp::CopyText(entry->text, text, TextStyle_Charset(style) == kTextCharsetSjis);
    TextStyle laid = entry->style;
    Text_Layout(entry->text, &laid, manager);
}

void Text_LayoutWideInto(const TextStyle* style, const FontManager* manager, FontQueueEntry* entry,
                         const char16_t* text)
{
    TextStyle_Copy(&entry->style, style);
    if (text == nullptr)
        text = u"";
    if (Utf16Text_IsCp1252(text))
    {
        entry->style.encoding =
            static_cast<std::uint8_t>((entry->style.encoding & ~kTextCharsetMask) | kTextCharsetLatin);
        entry->text[Utf16Text_ToCp1252(entry->text, text, kTextMaxBytes)] = '\0';
    }
    else
    {
        entry->style.encoding = static_cast<std::uint8_t>(entry->style.encoding & ~kTextCharsetMask);
        entry->text[Utf16Text_ToSjis(entry->text, text, kTextMaxBytes)] = '\0';
    }
    TextStyle laid = entry->style;
    Text_Layout(entry->text, &laid, manager);
}

bool FontManager_QueueText(FontManager* manager, const TextStyle* style, const char* text)
{
    if (manager == nullptr || manager->queue == nullptr || style == nullptr)
        return false;
    RecursiveLock_Acquire(&manager->lock);
    const bool room = manager->queued < kFontQueueEntries;
    if (room)
        Text_LayoutInto(style, &manager->queue[manager->queued++], manager, text);
    else if (manager->dropped++ == 0)
        Diag_Print("font manager: more than %d texts this frame; the rest are dropped\n", kFontQueueEntries);
    RecursiveLock_Release(&manager->lock);
    return room;
}

bool FontManager_QueueTextF(FontManager* manager, const TextStyle* style, const char* format, ...)
{
    char buffer[1028];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return FontManager_QueueText(manager, style, buffer);
}

std::uint32_t Text_DrawNow(const FontQueueEntry* entry, float depth, const FontManager* manager,
                           const TextQuadSink* sink)
{
    TextStyle style = entry->style;
    return text_layout_cpp::Lines(entry->text, &style, manager, sink, depth);
}

void FontManager_DrawQueue(FontManager* manager)
{
    if (manager == nullptr || manager->queue == nullptr)
        return;
    RecursiveLock_Acquire(&manager->lock);
    const TextQuadSink sink{&text_layout_cpp::SpriteSink, nullptr};
    for (std::int32_t i = 0; i < manager->queued; ++i)
        Text_DrawNow(&manager->queue[i], 0.5f, manager, &sink);
    manager->queued = 0;
    manager->dropped = 0;
    RecursiveLock_Release(&manager->lock);
}
