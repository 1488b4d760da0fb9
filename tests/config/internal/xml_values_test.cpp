#include "config/shared/xml_values.h"

#include <climits>
#include <gtest/gtest.h>
#include <tinyxml.h>

namespace
{

TEST(XmlValues, IntegersAreReadAsDecimalPrefixes)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::int32_t value;
    } cases[] = {
        {"42", true, 42},
        {"  -17", true, -17},
        {"+8px", true, 8},
        {"0x10", true, 0},
        {"", false, 0},
        {"abc", false, 0},
        {"-", false, 0},
        {" ", false, 0},
        {"2147483647", true, INT_MAX},
        {"2147483648", true, INT_MAX},
        {"-2147483649", true, INT_MIN},
        {"999999999999999999999999", true, INT_MAX},
    };
    for (const auto& c : cases)
    {
        std::int32_t value = 0;
        EXPECT_EQ(XmlValues_ParseInt(c.text, &value), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(XmlValues, TextsAreCutToTheirFieldAndMissingOnesLeaveIt)
{
    TiXmlElement element("e");
    element.SetAttribute("name", "abcdefgh");
    char field[5] = {'k', 'e', 'e', 'p', '\0'};
    EXPECT_FALSE(XmlValues_CopyText(&element, "other", field, sizeof field));
    EXPECT_STREQ(field, "keep");
    EXPECT_TRUE(XmlValues_CopyText(&element, "name", field, sizeof field));
    EXPECT_STREQ(field, "abcd");
    std::int32_t value = 7;
    EXPECT_FALSE(XmlValues_ReadInt(nullptr, "x", &value));
    EXPECT_EQ(value, 7);
}

} // namespace
