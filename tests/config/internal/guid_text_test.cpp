#include "config/shared/guid_text.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

struct ParseCase
{
    const char* text;
    GUID expected;
};

class GuidParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(GuidParse, ReadsTheFiveGroups)
{
    GUID got = Guid_ParseText(GetParam().text);
    EXPECT_EQ(got, GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GuidParse,
    testing::Values(ParseCase{"1234abcd-0001-0002-0a0b-0c0d0e0f1011",
                              GUID{0x1234ABCD, 1, 2, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11}}},
                    ParseCase{"D7B71EE2-2BD4-11CF-A262-5F111CC2CA35",
                              GUID{0xD7B71EE2, 0x2BD4, 0x11CF, {0xA2, 0x62, 0x5F, 0x11, 0x1C, 0xC2, 0xCA, 0x35}}},
                    ParseCase{"00000000-0000-0000-0000-0000000000", GUID{}}, ParseCase{"", GUID{}},
                    ParseCase{"12", GUID{0x12, 0, 0, {}}},
                    ParseCase{"123456789-12345-1-abcdef-11223344556677889900",
                              GUID{0x23456789, 0x2345, 1, {0xCD, 0xEF, 0x55, 0x66, 0x77, 0x88, 0x99, 0x00}}},
                    ParseCase{"zz-\xff-1x2-0a0b-0c0d0e0f1011-ffff",
                              GUID{0, 0, 1, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11}}},
                    ParseCase{"-----", GUID{}}));

TEST(GuidFormat, WritesLowerCaseAndTheShortZeroForm)
{
    char text[64];
    GUID g{0x0719045E, 0, 0, {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'}};
    ASSERT_TRUE(Guid_FormatText(g, text, sizeof text));
    EXPECT_STREQ(text, "0719045e-0000-0000-0000-504944564944");
    EXPECT_EQ(Guid_ParseText(text), g);
    ASSERT_TRUE(Guid_FormatText(GUID{}, text, sizeof text));
    EXPECT_STREQ(text, "00000000-0000-0000-0000-0000000000");
    EXPECT_FALSE(Guid_FormatText(g, text, 36)) << "no room for the text and its terminator";
}

} // namespace
