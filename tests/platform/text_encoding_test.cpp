#include "platform/sjis_tables.h"
#include "platform/text_encoding.h"

#include <cstring>
#include <gtest/gtest.h>
#include <iconv.h>
#include <string>
#include <vector>

namespace
{

// The system converter, as the tables' reference.
class Iconv
{
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() { iconv_close(cd_); }
    std::vector<unsigned char> Run(std::vector<unsigned char> in)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char out[8];
        char* ip = reinterpret_cast<char*>(in.data());
        char* op = out;
        size_t il = in.size(), ol = sizeof out;
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1))
            return {};
        return {out, op};
    }

private:
    iconv_t cd_;
};

struct Counts
{
    int entries = 0;
    int rows = 0;
};

Counts Count(const SjisTableRow* rows)
{
    Counts c;
    for (int r = 0; r < 256; ++r)
    {
        if (rows[r].count == 0)
            continue;
        ++c.rows;
        c.entries += rows[r].count;
        for (int i = 1; i < rows[r].count; ++i)
            EXPECT_LT(rows[r].entries[i - 1].key, rows[r].entries[i].key) << "row " << r;
    }
    return c;
}

TEST(SjisTables, AreCodePage932)
{
    Counts encode = Count(kUnicodeToSjisRows);
    EXPECT_EQ(encode.entries, kUnicodeToSjisEntryCount);
    EXPECT_EQ(encode.rows, kUnicodeToSjisRowCount);
    Counts decode = Count(kSjisToUnicodeRows);
    EXPECT_EQ(decode.entries, kSjisToUnicodeEntryCount);
    EXPECT_EQ(decode.rows, kSjisToUnicodeRowCount);

    // Every entry agrees with the system's converter, both ways.
    Iconv toSjis("CP932", "UTF-16LE");
    Iconv fromSjis("UTF-16LE", "CP932");
    for (int r = 0; r < 256; ++r)
    {
        for (int i = 0; i < kUnicodeToSjisRows[r].count; ++i)
        {
            const SjisTableEntry& e = kUnicodeToSjisRows[r].entries[i];
            ASSERT_EQ(e.key >> 8, r);
            ASSERT_FALSE(e.key < 0x80 || (e.key >= 0xE000 && e.key <= 0xF8FF)) << std::hex << e.key;
            auto bytes = toSjis.Run({static_cast<unsigned char>(e.key), static_cast<unsigned char>(e.key >> 8)});
            unsigned code = bytes.size() == 1 ? bytes[0] : (bytes[0] << 8) | bytes[1];
            ASSERT_EQ(code, e.value) << std::hex << e.key;
        }
        for (int i = 0; i < kSjisToUnicodeRows[r].count; ++i)
        {
            const SjisTableEntry& e = kSjisToUnicodeRows[r].entries[i];
            std::vector<unsigned char> in;
            if (r != 0)
                in.push_back(static_cast<unsigned char>(e.key >> 8));
            in.push_back(static_cast<unsigned char>(e.key));
            auto units = fromSjis.Run(in);
            ASSERT_EQ(units.size(), 2u);
            ASSERT_EQ(units[0] | (units[1] << 8), e.value) << std::hex << e.key;
        }
    }
}

TEST(SjisTables, DuplicateCodesEncodeToTheCodePagesChoice)
{
    struct
    {
        char16_t unit;
        unsigned code;
    } cases[] = {{u'\u2160', 0x8754}, {u'\u2170', 0xFA40}, {u'\uFFE2', 0x81CA}, {u'\u2235', 0x81E6},
                 {u'\u7E8A', 0xFA5C}, {u'\uFF5E', 0x8160}, {u'\u2225', 0x8161}};
    for (const auto& c : cases)
    {
        uint8_t out[2];
        ASSERT_EQ(Utf16_ToSjisChar(c.unit, out), 2);
        EXPECT_EQ(static_cast<unsigned>(out[0] << 8 | out[1]), c.code) << std::hex << unsigned(c.unit);
    }
    // One-way mappings of the system converter are not part of the code page's table.
    uint8_t out[2];
    EXPECT_EQ(Utf16_ToSjisChar(u'\u00A5', out), -1);
    EXPECT_EQ(Utf16_ToSjisChar(u'\u2212', out), -1);
    // Both NEC and IBM codes of a duplicate decode to the same character.
    char16_t a, b;
    EXPECT_EQ(Sjis_ToUtf16Char(0xED, "\x40", &a), 2);
    EXPECT_EQ(Sjis_ToUtf16Char(0xFA, "\x5C", &b), 2);
    EXPECT_EQ(a, u'\u7E8A');
    EXPECT_EQ(b, u'\u7E8A');
}

TEST(TextEncoding, LeadBytes)
{
    for (int b = 0; b < 256; ++b)
    {
        bool expected = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(Sjis_IsLeadByte(static_cast<uint8_t>(b)), expected) << b;
    }
}

TEST(TextEncoding, SingleCharacters)
{
    uint8_t out[2] = {};
    EXPECT_EQ(Utf16_ToSjisChar(u'A', out), -1);
    EXPECT_EQ(Utf16_ToSjisChar(u'\uFF71', out), 1);
    EXPECT_EQ(out[0], 0xB1);
    EXPECT_EQ(Utf16_ToSjisChar(u'\u3042', out), 2);
    EXPECT_EQ(out[0], 0x82);
    EXPECT_EQ(out[1], 0xA0);
    EXPECT_EQ(Utf16_ToSjisChar(u'\uE000', out), -1);

    char16_t u = 0;
    EXPECT_EQ(Sjis_ToUtf16Char(0xB1, "", &u), 1);
    EXPECT_EQ(u, u'\uFF71');
    EXPECT_EQ(Sjis_ToUtf16Char(0x82, "\xA0", &u), 2);
    EXPECT_EQ(u, u'\u3042');
    EXPECT_EQ(Sjis_ToUtf16Char(0x82, "\x20", &u), -1);
    // User-defined area and terminators decode to nothing.
    EXPECT_EQ(Sjis_ToUtf16Char(0xF0, "\x40", &u), -1);
    EXPECT_EQ(Sjis_ToUtf16Char(0x82, "", &u), -1);
    EXPECT_EQ(Sjis_ToUtf16Char(0, nullptr, &u), -1);
}

TEST(TextEncoding, CopyBoundedKeepsCharactersWhole)
{
    const char* two = "\x82\xA0\x82\xA2";
    char buffer[8];
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(SjisText_CopyBounded(two, buffer, 3), 2);
    EXPECT_EQ(std::string(buffer, 3), std::string("\x82\xA0\0", 3));

    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(SjisText_CopyBounded(two, buffer, 2), 2);
    EXPECT_EQ(buffer[2], 'Z'); // no room: no terminator

    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(SjisText_CopyBounded(two, buffer, 1), 0);
    EXPECT_EQ(buffer[0], '\0');

    // A lone lead byte at the end is dropped.
    std::vector<char> lone = {'a', '\x82', '\0'};
    EXPECT_EQ(SjisText_CopyBounded(lone.data(), buffer, 7), 1);
    EXPECT_STREQ(buffer, "a");
}

TEST(TextEncoding, Utf16ToSjis)
{
    char out[16];
    EXPECT_EQ(Utf16Text_ToSjis(out, u"A", 15), 1);
    EXPECT_STREQ(out, "A");
    EXPECT_EQ(Utf16Text_ToSjis(out, u"a\u3042\uFF71\u00A5z", 15), 6);
    EXPECT_STREQ(out, "a\x82\xA0\xB1_z");
    // A two-byte character that does not fit is left out whole.
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(Utf16Text_ToSjis(out, u"a\u3042", 2), 1);
    EXPECT_EQ(out[1], '\0');
}

TEST(TextEncoding, SjisToUtf16)
{
    char16_t out[16];
    EXPECT_EQ(SjisText_ToUtf16("A\x82\xA0\xB1", out, 15), 3);
    EXPECT_EQ(std::u16string(out), u"A\u3042\uFF71");
    // A lead byte with an unmapped trail in the ASCII range: '_' and then the ASCII character.
    EXPECT_EQ(SjisText_ToUtf16("\x82"
                               "A",
                               out, 15),
              2);
    EXPECT_EQ(std::u16string(out), u"_A");
    // A lone lead byte before the terminator.
    std::vector<char> lone = {'x', '\x88', '\0'};
    EXPECT_EQ(SjisText_ToUtf16(lone.data(), out, 15), 2);
    EXPECT_EQ(std::u16string(out), u"x_");
    // Bounded: exactly size units and no terminator.
    out[2] = u'Z';
    EXPECT_EQ(SjisText_ToUtf16("abc", out, 2), 2);
    EXPECT_EQ(out[2], u'Z');
}

TEST(TextEncoding, Windows1252)
{
    char16_t wide[8];
    EXPECT_EQ(Cp1252Text_ToUtf16(wide,
                                 "\x80\x81"
                                 "A",
                                 7),
              2);
    EXPECT_EQ(std::u16string(wide), u"\u20AC\u0041");
    EXPECT_EQ(Cp1252Text_ToUtf16(wide, "\xA0\xE9\x9F", 7), 3);
    EXPECT_EQ(std::u16string(wide), u"\u00A0\u00E9\u0178");

    char latin[8];
    EXPECT_EQ(Utf16Text_ToCp1252(latin, u"\u20AC\u0100\u0085\u2122", 7), 4);
    EXPECT_EQ(std::string(latin), "\x80_\x85\x99");
    EXPECT_TRUE(Utf16Text_IsCp1252(u"caf\u00E9 \u20AC\u0152"));
    EXPECT_TRUE(Utf16Text_IsCp1252(u"\u0085"));
    EXPECT_FALSE(Utf16Text_IsCp1252(u"ok\u3042"));
    for (const SjisTableEntry& e : kCp1252Reverse)
        EXPECT_EQ(kCp1252Forward[e.value - 0x80].value, e.key);
}

TEST(TextEncoding, FullWidth)
{
    char out[kSjisFullWidthCapacity + 8];
    EXPECT_EQ(Sjis_ToFullWidth(out, "ABC"), 0);
    EXPECT_STREQ(out, "\x82\x60\x82\x61\x82\x62");

    // Space, quotation mark, apostrophe, a katakana and the sound marks; a two-byte character and
    // a control byte are copied.
    Sjis_ToFullWidth(out, " \"'\xB1\xDE\xDF\x88\x9F\t");
    EXPECT_STREQ(out, "\x81\x40\x81\x68\x81\x66\x83\x41\x81\x4A\x81\x4B\x88\x9F\t");

    std::string hundred(100, 'x');
    std::memset(out, 'Z', sizeof out);
    Sjis_ToFullWidth(out, hundred.c_str());
    EXPECT_EQ(std::strlen(out), 128u);

    // 127 bytes written: a following two-byte form no longer fits.
    std::string odd = "\t" + std::string(70, 'x');
    Sjis_ToFullWidth(out, odd.c_str());
    EXPECT_EQ(std::strlen(out), 127u);

    // A lone lead byte at the end is not copied with the terminator behind it.
    std::vector<char> lone = {'a', '\x82', '\0'};
    Sjis_ToFullWidth(out, lone.data());
    EXPECT_STREQ(out, "\x82\x81");

    out[0] = 'Z';
    EXPECT_EQ(Sjis_ToFullWidth(out, nullptr), 0);
    EXPECT_EQ(out[0], 'Z');
    EXPECT_EQ(Sjis_ToFullWidth(nullptr, "a"), 0);
}

} // namespace
