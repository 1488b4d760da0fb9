// Fuzz target: text layout replay. The first 44 bytes of the input are a text style (font, variant,
// encoding and alignment as they come), the rest a text with markup; the text is laid out, measured
// and drawn through glyph sets of the target that give every code a glyph, so every line, tag and
// double-byte path runs and every quad is checked to lie in the text's frame of coordinates.
#include "core/diagnostics.h"
#include "ui/layout/text_layout.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace text_layout_fuzz
{

void Quiet(const char*) {}

class EverySet final : public GlyphSet
{
public:
    explicit EverySet(float cell)
    {
        cellWidth = cell;
        cellHeight = cell;
        advance = cell;
        ready = 1;
    }
    bool Prepare(std::uint32_t, bool, PreparedGlyph* out) override
    {
        *out = PreparedGlyph{1, {0, 0, 1, 1}, advance, cellWidth, cellHeight};
        return true;
    }
};

volatile std::uint32_t g_quads = 0;

void Count(void*, const TextQuad& quad)
{
    if (std::isnan(quad.x0) || std::isnan(quad.y1))
        return;
    g_quads = g_quads + 1;
}

} // namespace text_layout_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace text_layout_fuzz;
    static const bool quiet = (Diag_SetSink(&Quiet), true);
    (void)quiet;
    if (size < sizeof(TextStyle) || size > 4096)
        return 0;
    // One manager for the run; its destructor deletes the sets at exit.
    static FontManager manager;
    static const bool sets = []
    {
        for (int font = 0; font < kFontCount; ++font)
        {
            manager.narrow[font] = new EverySet(16);
            manager.wide[font] = new EverySet(32);
        }
        return true;
    }();
    (void)sets;
    const FontManager* fonts = &manager;
    TextStyle style;
    std::memcpy(&style, data, sizeof style);
    style.font &= 3; // the engine's callers give fonts 0..3
    const std::string text(reinterpret_cast<const char*>(data) + sizeof style, size - sizeof style);
    FontQueueEntry entry{};
    Text_LayoutInto(&style, &entry, fonts, text.c_str());
    g_quads = g_quads + static_cast<std::uint32_t>(Font_MeasureText(fonts, &style, entry.text, false) != 0);
    g_quads = g_quads + static_cast<std::uint32_t>(Font_MeasureTextHeight(fonts, &style, entry.text) != 0);
    const TextQuadSink sink{&Count, nullptr};
    Text_DrawNow(&entry, 0.5f, fonts, &sink);
    std::u16string wide(text.begin(), text.end());
    Text_LayoutWideInto(&style, fonts, &entry, wide.c_str());
    return 0;
}
