#include "resource/content_requests.h"
#include "resource/font_blocks.h"
#include "ui/layout/text_layout.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// A glyph set of the test: every code has texture 1 and a fixed advance, except the codes it is
// told to leave blank.
class FakeSet final : public GlyphSet
{
public:
    FakeSet(float cell, float step)
    {
        cellWidth = cell;
        cellHeight = cell;
        advance = step;
        ready = 1;
    }
    bool Prepare(std::uint32_t code, bool, PreparedGlyph* out) override
    {
        *out = PreparedGlyph{1, {0, 0, 1, 1}, advance, cellWidth, cellHeight};
        prepared.push_back(code);
        return true;
    }
    std::vector<std::uint32_t> prepared;
};

struct Recorded
{
    std::vector<TextQuad> quads;
    static void Emit(void* context, const TextQuad& quad) { static_cast<Recorded*>(context)->quads.push_back(quad); }
};

class TextLayoutTest : public testing::Test
{
protected:
    void SetUp() override
    {
        narrow = new FakeSet(16, 10);
        wide = new FakeSet(32, 30);
        fonts.narrow[2] = narrow;
        fonts.wide[2] = wide;
        fonts.narrow[3] = new FakeSet(32, 30);
        style = TextStyle_Default();
        style.encoding = kTextCharsetSjis;
    }

    Recorded Draw(const char* text, const TextStyle& s)
    {
        FontQueueEntry entry{};
        Text_LayoutInto(&s, &entry, &fonts, text);
        // Layout prepares the glyphs already; what the drawing pass prepares is recorded afresh.
        for (GlyphSet* set : {fonts.narrow[2], fonts.wide[2], fonts.narrow[3]})
            static_cast<FakeSet*>(set)->prepared.clear();
        Recorded recorded;
        const TextQuadSink sink{&Recorded::Emit, &recorded};
        Text_DrawNow(&entry, 0.5f, &fonts, &sink);
        return recorded;
    }

    FontManager fonts;
    FakeSet* narrow = nullptr;
    FakeSet* wide = nullptr;
    TextStyle style{};
};

TEST_F(TextLayoutTest, LinesEndAtLineFeedsAndCarriageReturnsAreIgnored)
{
    const Recorded plain = Draw("ab\ncd", style);
    const Recorded crlf = Draw("ab\r\ncd", style);
    ASSERT_EQ(plain.quads.size(), 4u);
    ASSERT_EQ(crlf.quads.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(plain.quads[i].x0, crlf.quads[i].x0);
        EXPECT_FLOAT_EQ(plain.quads[i].y0, crlf.quads[i].y0);
    }
    // The line height is the wide set's cell height.
    EXPECT_FLOAT_EQ(plain.quads[2].y0 - plain.quads[0].y0, 32.0f);
    EXPECT_FLOAT_EQ(plain.quads[1].x0 - plain.quads[0].x0, 10.0f);
    const Recorded empty = Draw("ab\n\ncd", style);
    EXPECT_FLOAT_EQ(empty.quads[2].y0 - empty.quads[0].y0, 64.0f);
}

TEST_F(TextLayoutTest, DoubleByteCharactersComeFromTheWideSetAndALastLeadByteIsSkipped)
{
    const Recorded r = Draw("a\x82\xa0"
                            "b\x82",
                            style);
    ASSERT_EQ(r.quads.size(), 3u);
    EXPECT_EQ(wide->prepared, std::vector<std::uint32_t>{0x82A0u});
    EXPECT_EQ(narrow->prepared, (std::vector<std::uint32_t>{'a', 'b'}));
    // In a single-byte language the same bytes are three single-byte characters and a fourth.
    TextStyle latin = style;
    latin.encoding = kTextCharsetLatin;
    EXPECT_EQ(Draw("a\x82\xa0"
                   "b",
                   latin)
                  .quads.size(),
              4u);
}

TEST_F(TextLayoutTest, MarkupTagsColourAndDrawSymbols)
{
    style.color = 0x80FFFFFFu;
    const Recorded r = Draw("a[[color:red]]b[[COLOR:Blue]]c[[kigou:X]][[nothing]]d[[open", style);
    ASSERT_EQ(r.quads.size(), 5u);
    EXPECT_EQ(r.quads[0].color, 0x80FFFFFFu);
    EXPECT_EQ(r.quads[1].color, 0x800000FFu);
    EXPECT_EQ(r.quads[2].color, 0x80FF0000u);
    EXPECT_EQ(static_cast<FakeSet*>(fonts.narrow[3])->prepared, std::vector<std::uint32_t>{'X'});
    EXPECT_EQ(Text_FindColor("green"), 0xFF00FF00u);
    EXPECT_EQ(Text_FindColor("purple"), 0xFFFFFFFFu);

    const char* text = "[[FULLWIDTH:12]]rest";
    const char* cursor = text;
    char argument[kTextTagArgumentMax];
    EXPECT_EQ(Text_ParseTag(&cursor, argument, sizeof argument), kTextTagFullWidth);
    EXPECT_STREQ(argument, "12");
    EXPECT_STREQ(cursor, "rest");
    // In Japanese the digits become two full-width characters, else they stay single-byte.
    TextStyle latin = style;
    latin.encoding = kTextCharsetLatin;
    narrow->prepared.clear();
    EXPECT_EQ(Draw("[[FULLWIDTH:12]]", latin).quads.size(), 2u);
    EXPECT_EQ(narrow->prepared, (std::vector<std::uint32_t>{'1', '2'}));
    wide->prepared.clear();
    EXPECT_EQ(Draw("[[FULLWIDTH:12]]", style).quads.size(), 2u);
    EXPECT_EQ(wide->prepared.size(), 2u);
}

TEST_F(TextLayoutTest, AlignmentShiftsLinesAndTheBlock)
{
    struct Case
    {
        std::uint32_t alignment;
        float dx;
        float dy;
    };
    // "abcd" is 40 wide; two lines are 64 high.
    const Case cases[] = {{kTextAlignLeft | kTextAlignTop, 0, 0},
                          {kTextAlignCentre | kTextAlignTop, -20, 0},
                          {kTextAlignRight | kTextAlignTop, -40, 0},
                          {kTextAlignLeft | kTextAlignMiddle, 0, -32},
                          {kTextAlignRight | kTextAlignBottom, -40, -64}};
    for (const Case& c : cases)
    {
        TextStyle s = style;
        s.x = 100;
        s.y = 200;
        s.alignment = c.alignment;
        const Recorded r = Draw("abcd\nxy", s);
        ASSERT_EQ(r.quads.size(), 6u);
        EXPECT_FLOAT_EQ(r.quads[0].x0, 100 + c.dx) << c.alignment;
        EXPECT_FLOAT_EQ(r.quads[0].y0, 200 + c.dy) << c.alignment;
    }
    EXPECT_FLOAT_EQ(Font_MeasureText(&fonts, &style, "abcd\nxy", false), 40.0f);
    EXPECT_FLOAT_EQ(Font_MeasureText(&fonts, &style, "ab\nwxyz", true), 20.0f);
    style.letterSpacing = 2;
    style.scaleX = 0.5f;
    EXPECT_FLOAT_EQ(Font_MeasureText(&fonts, &style, "abcd", false), (40.0f + 3 * 2.0f) * 0.5f);
}

TEST_F(TextLayoutTest, ShadowAndOutlineAddQuadsUnderEachGlyph)
{
    style.color = 0x80FFFFFFu;
    for (std::uint8_t variant : {0, 1, 2})
    {
        TextStyle s = style;
        s.variant = variant;
        const Recorded r = Draw("ab", s);
        const std::size_t perGlyph = variant == 0 ? 1 : (variant == 1 ? 2 : 9);
        ASSERT_EQ(r.quads.size(), 2 * perGlyph);
        EXPECT_EQ(r.quads[perGlyph - 1].color, 0x80FFFFFFu);
        if (variant == 1)
        {
            EXPECT_EQ(r.quads[0].color, 0x80000000u);
            EXPECT_FLOAT_EQ(r.quads[0].x0, 1.0f);
        }
        if (variant == 2)
        {
            EXPECT_EQ(r.quads[0].color, 0x20000000u);
        }
    }
}

TEST_F(TextLayoutTest, TheQueueHoldsTwoHundredFiftySixTexts)
{
    fonts.queue = new FontQueueEntry[kFontQueueEntries];
    for (int i = 0; i < kFontQueueEntries; ++i)
        ASSERT_TRUE(FontManager_QueueTextF(&fonts, &style, "text %d", i));
    EXPECT_FALSE(FontManager_QueueText(&fonts, &style, "one too many"));
    EXPECT_STREQ(fonts.queue[255].text, "text 255");
    std::string longText(600, 'x');
    fonts.queued = 0;
    ASSERT_TRUE(FontManager_QueueText(&fonts, &style, longText.c_str()));
    EXPECT_EQ(std::strlen(fonts.queue[0].text), static_cast<std::size_t>(kTextMaxBytes));
    fonts.queued = 0;
    delete[] fonts.queue;
    fonts.queue = nullptr;
}

TEST(FontSetsTest, PagesAndBlocksFollowTheDescription)
{
    FontManager fonts;
    FprfRecord description{};
    description.pageMask[1] = 0x80000000u; // bit 63: page 00 alone
    description.blockCount = 1;
    description.blockWords[0] = 0x8283;
    FontManager_CreateSets(&fonts, 2, &description);
    auto* pages = dynamic_cast<FontPagedSet*>(fonts.narrow[2]);
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(pages->pages[0], nullptr);
    EXPECT_NE(std::string(pages->pages[0]->path).find("font/kelmar/kelmar_00.dds"), std::string::npos);
    for (int page = 1; page < 64; ++page)
        EXPECT_EQ(pages->pages[page], nullptr) << page;
    auto* blocks = dynamic_cast<FontBlockSet*>(fonts.wide[2]);
    ASSERT_NE(blocks, nullptr);
    ASSERT_NE(blocks->blocks[2].texture, nullptr);
    EXPECT_NE(std::string(blocks->blocks[2].texture->path).find("font/kelmar/kelmar_8283.dds"), std::string::npos);
    EXPECT_EQ(blocks->blocks[3].texture, blocks->blocks[2].texture);
    EXPECT_EQ(blocks->blocks[2].offset, 0.0f);
    EXPECT_EQ(blocks->blocks[3].offset, 0.5f);
    // Trail bytes below 64 draw nothing; the texture is not loaded here either (no loader).
    PreparedGlyph glyph;
    EXPECT_FALSE(blocks->Prepare(0x823F, false, &glyph));
    EXPECT_EQ(glyph.texture, -1);
    EXPECT_FLOAT_EQ(FontManager_LineHeight(&fonts, 2), 32.0f);
}

} // namespace
