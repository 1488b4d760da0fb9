#include "host/com/utf.h"

#include <gtest/gtest.h>

namespace
{

struct WideCase
{
    const char* label;
    std::u16string wide;
    std::string narrow;
    bool wellFormed;
};

TEST(HostUtf, WideToNarrowReplacesOnlyWhatIsBroken)
{
    const WideCase cases[] = {
        {"empty", u"", "", true},
        {"latin", u"Gr\u00FC\u00DFe",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         true},
        {"pair", u"a\U0001F600b",
         "a\xF0\x9F\x98\x80"
         "b",
         true},
        {"lone high", std::u16string{u'a', char16_t(0xD800), u'b'},
         "a\xEF\xBF\xBD"
         "b",
         false},
        {"lone low", std::u16string{char16_t(0xDC00), u'z'},
         "\xEF\xBF\xBD"
         "z",
         false},
        {"high at end", std::u16string{u'x', char16_t(0xDBFF)}, "x\xEF\xBF\xBD", false},
    };
    for (const WideCase& c : cases)
    {
        bool wellFormed = !c.wellFormed;
        EXPECT_EQ(HostUtf_16To8(c.wide, &wellFormed), c.narrow) << c.label;
        EXPECT_EQ(wellFormed, c.wellFormed) << c.label;
    }
}

TEST(HostUtf, NarrowToWideReplacesMalformedBytes)
{
    const WideCase cases[] = {
        {"ascii", u"key=1", "key=1", true},
        {"pair", u"\U0001F600", "\xF0\x9F\x98\x80", true},
        {"stray continuation", u"a\uFFFDb",
         "a\x80"
         "b",
         false},
        {"lead without continuation", u"\uFFFDA",
         "\xC3"
         "A",
         false},
        {"cut at end", u"x\uFFFD\uFFFD", "x\xE2\x82", false},
    };
    for (const WideCase& c : cases)
    {
        bool wellFormed = !c.wellFormed;
        EXPECT_EQ(HostUtf_8To16(c.narrow, &wellFormed), c.wide) << c.label;
        EXPECT_EQ(wellFormed, c.wellFormed) << c.label;
        if (c.wellFormed)
        {
            EXPECT_EQ(HostUtf_16To8(c.wide), c.narrow) << c.label;
        }
    }
}

TEST(HostUtf, BoundedCopyCutsAndTerminates)
{
    char16_t field[4];
    for (char16_t& unit : field)
        unit = u'#';
    HostUtf_CopyBounded(field, 4, u"Keyboard");
    EXPECT_EQ(std::u16string(field), u"Key");
    HostUtf_CopyBounded(field, 4, u"");
    EXPECT_EQ(field[0], u'\0');
}

} // namespace
