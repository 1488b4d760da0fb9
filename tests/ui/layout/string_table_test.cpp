#include "resource/string_table_block.h"
#include "strb_writer.h"
#include "ui/layout/string_table.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{

// A table built with the project's writer and fixed up as the loader would, handed to the service.
class StringTableTest : public testing::Test
{
protected:
    void Load(const std::vector<StrbMessageSpec>& messages, bool bigEndian = true)
    {
        StrbOptions options;
        options.bigEndian = bigEndian;
        std::vector<std::uint8_t> bytes = StrbWriter_Build(messages, options);
        image.assign((bytes.size() + 3) / 4, 0);
        std::memcpy(image.data(), bytes.data(), bytes.size());
        ASSERT_EQ(Strb_Fixup(image.data(), static_cast<std::uint32_t>(bytes.size())), S_OK);
        ASSERT_TRUE(StringTable_Adopt(&table, reinterpret_cast<StrbBlock*>(image.data())));
        table.language = 1;
    }

    std::vector<std::uint32_t> image;
    StringTable table;
};

TEST_F(StringTableTest, TextsAreFoundByIdAndAbsentOnesAreEmpty)
{
    StrbMessageSpec full = StrbText(1201, "Cover me");
    full.hasVoice = true;
    full.voice = 0x00420007;
    full.sizeCode = 3;
    full.flag5 = true;
    // Ids that share a bucket (id + id >> 9 + id >> 5) take the binary search.
    Load(
        {StrbText(1200, "Move out!"), full, StrbText(7, "a"), StrbText(7 + 256, "b"), StrbText(7 + 512 - 16 - 8, "c")});
    EXPECT_STREQ(StringTable_FindText(&table, 1200), "Move out!");
    EXPECT_STREQ(StringTable_FindText(&table, 7), "a");
    EXPECT_STREQ(StringTable_FindText(&table, 263), "b");
    EXPECT_TRUE(StringTable_HasText(&table, 1200));
    EXPECT_FALSE(StringTable_HasText(&table, 999));
    const char* missing = StringTable_FindText(&table, 999);
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(missing, "");

    StringTableText text;
    StringTable_GetText(&table, 1201, &text);
    EXPECT_STREQ(text.text, "Cover me");
    EXPECT_EQ(text.value, 0x00420007u);
    EXPECT_EQ(text.font, 12u);
    EXPECT_EQ(text.flagA, 1u);
    EXPECT_EQ(text.flagB, 0u);
    EXPECT_EQ(text.parameters, nullptr);
    EXPECT_EQ(StringTable_GetValue(&table, 1201), 0x00420007u);
    StringTable_GetText(&table, 5, &text);
    ASSERT_NE(text.text, nullptr);
    EXPECT_STREQ(text.text, "");
    EXPECT_EQ(text.font, 0u);
}

TEST_F(StringTableTest, TheIdIndexFindsWhatTheBucketSearchFinds)
{
    std::vector<StrbMessageSpec> messages;
    for (std::uint32_t i = 0; i < 3000; ++i)
        messages.push_back(StrbText(i * 13 + (i % 7) * 100000, "t" + std::to_string(i)));
    Load(messages, false);
    const StrbBlock* block = StringTable_Block(&table);
    for (std::uint32_t id = 0; id < 700000; id += 1 + id % 5)
    {
        const char* expected = Strb_Text(block, id);
        EXPECT_STREQ(StringTable_FindText(&table, id), expected != nullptr ? expected : "") << id;
    }
    EXPECT_FALSE(StringTable_Adopt(&table, block)); // the first block stays
}

TEST_F(StringTableTest, WithoutATableEveryTextIsEmpty)
{
    EXPECT_STREQ(StringTable_FindText(&table, 1), "");
    EXPECT_STREQ(StringTable_FindText(nullptr, 1), "");
    EXPECT_EQ(StringTable_State(&table), 1);
    std::int32_t words[kStringTableParameterWords];
    EXPECT_EQ(StringTable_GetParameters(&table, 1, words), E_FAIL);
}

TEST_F(StringTableTest, ParameterRecordsDecodeIntoTwentyEightWords)
{
    StrbMessageSpec plain = StrbText(10, "x");
    // Word 0: form bit 0 clear, bits 1..5 = 3, bits 6..15 = 17; word 1: two entries, bits 14 and 15.
    plain.extra = {static_cast<std::uint16_t>(17 << 6 | 3 << 1), static_cast<std::uint16_t>(2 << 12 | 0xC000),
                   static_cast<std::uint16_t>(5 << 10 | 1 << 9 | 300), static_cast<std::uint16_t>(63 << 10 | 7)};
    StrbMessageSpec extended = StrbText(11, "y");
    // Extended: word 1 bits 7..11 = 9, bits 2..6 = 1 (the second tail entry follows), one entry.
    extended.extra = {1,
                      static_cast<std::uint16_t>(1 << 12 | 9 << 7 | 1 << 2),
                      static_cast<std::uint16_t>(21 << 11 | 1 << 9 | 13 << 4 | 1 << 3),
                      static_cast<std::uint16_t>(2 << 10 | 4),
                      static_cast<std::uint16_t>(1 << 9 | 8),
                      static_cast<std::uint16_t>(3 << 10 | 9)};
    StrbMessageSpec cut = StrbText(12, "z");
    cut.extra = {1, static_cast<std::uint16_t>(3 << 12 | 1 << 2)}; // claims words the block lacks
    Load({plain, extended, StrbText(13, "none"), cut});

    std::int32_t w[kStringTableParameterWords];
    ASSERT_EQ(StringTable_GetParameters(&table, 10, w), S_OK);
    const std::int32_t expectPlain[14] = {17, 2, 3, 1, 1, 5, 1, 300, 63, 0, 7, 0, 0, 0};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(w[i], expectPlain[i]) << "word " << i;
    EXPECT_EQ(w[21], 0);

    ASSERT_EQ(StringTable_GetParameters(&table, 11, w), S_OK);
    EXPECT_EQ(w[1], 1);
    EXPECT_EQ(w[5], 2);
    EXPECT_EQ(w[7], 4);
    EXPECT_EQ(w[14], 9);
    EXPECT_EQ(w[15], 21);
    EXPECT_EQ(w[16], 1);
    EXPECT_EQ(w[17], 0);
    EXPECT_EQ(w[18], 0);
    EXPECT_EQ(w[19], 1);
    EXPECT_EQ(w[20], 8);
    EXPECT_EQ(w[21], 1);
    EXPECT_EQ(w[22], 13);
    EXPECT_EQ(w[23], 0);
    EXPECT_EQ(w[24], 1);
    EXPECT_EQ(w[25], 3);
    EXPECT_EQ(w[27], 9);

    EXPECT_EQ(StringTable_GetParameters(&table, 13, w), E_FAIL);
    EXPECT_EQ(StringTable_GetParameters(&table, 99, w), E_FAIL);
    EXPECT_EQ(StringTable_GetParameters(&table, 12, w), E_FAIL);
    EXPECT_EQ(w[0], 0);
}

TEST_F(StringTableTest, CopiesKeepCharactersWhole)
{
    char buffer[4];
    // Japanese: "ab" then a two-byte character that no longer fits in 3 bytes.
    EXPECT_STREQ(StringTable_CopyText(0, sizeof buffer, buffer, &table, "ab\x82\xa0"), "ab");
    EXPECT_STREQ(StringTable_CopyText(1, sizeof buffer, buffer, &table, "abcdef"), "abc");
    char16_t wide[8];
    EXPECT_EQ(std::u16string(StringTable_CopyWide(3, 8, wide, &table, "caf\xe9")), u"caf\u00e9");
    EXPECT_EQ(std::u16string(StringTable_CopyWide(0, 8, wide, &table, "\x82\xa0")), u"\u3042");
    char narrow[16];
    EXPECT_STREQ(StringTable_CopyNarrow(&table, narrow, u"abcdefghijklmnopqrs"), "abcdefghijklmno");
}

TEST(TextStripMarkupWideTest, MarkupIsDropped)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {{u"a[[x]]b", u"ab"},
                          {u"a[[color:red]]b[[kigou:circle]]c", u"abc"},
                          {u"ab[[open", u"ab"},
                          {u"a]]b[", u"a]]b["},
                          {u"", u""}};
    for (const Case& c : cases)
    {
        char16_t out[kStringTableWideStripMax + 1];
        EXPECT_EQ(std::u16string(Text_StripMarkupWide(c.text, out)), c.expected);
    }
    std::u16string inPlace = u"x[[y]]z";
    EXPECT_EQ(std::u16string(Text_StripMarkupWide(inPlace.data(), inPlace.data())), u"xz");
    std::u16string longText(600, u'q');
    char16_t out[kStringTableWideStripMax + 1];
    EXPECT_EQ(std::u16string(Text_StripMarkupWide(longText.c_str(), out)).size(), 511u);
}

} // namespace
