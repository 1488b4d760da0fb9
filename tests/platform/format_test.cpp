#include "platform/format.h"
#include "platform/text_helpers.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace
{

// Calls the unbounded formatter without the compiler's printf checks, so formats that printf
// rejects (our own grammar's corner cases) can be tested.
std::string Fmt(const char* format, ...)
{
    char buffer[1024];
    std::memset(buffer, 'Z', sizeof buffer);
    va_list args;
    va_start(args, format);
    int n = Format_Unbounded(buffer, format, args);
    va_end(args);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buffer))) << format;
    return std::string(buffer);
}

int Bounded(char* buffer, std::size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = Format_Bounded(buffer, size, format, args);
    va_end(args);
    return n;
}

TEST(Format, IntegerWidthsAndFlags)
{
    EXPECT_EQ(Fmt("%5d", -42), "  -42");
    EXPECT_EQ(Fmt("%05d", -42), "-0042");
    EXPECT_EQ(Fmt("%-5d|", -42), "-42  |");
    EXPECT_EQ(Fmt("%-05d|", 7), "7    |");
    EXPECT_EQ(Fmt("%2d", 12345), "12345");
    EXPECT_EQ(Fmt("%d %i", std::numeric_limits<int>::min(), 0), "-2147483648 0");
    EXPECT_EQ(Fmt("%u", 4294967295u), "4294967295");
    EXPECT_EQ(Fmt("%lld", std::numeric_limits<long long>::min()), "-9223372036854775808");
    EXPECT_EQ(Fmt("%llu", 18446744073709551615ull), "18446744073709551615");
    EXPECT_EQ(Fmt("%*d|%*d|", 4, 1, -4, 2), "   1|2   |");
    // '*' and digits extend each other.
    EXPECT_EQ(Fmt("%*1d|", 1, 5), "          5|");
}

TEST(Format, LengthsTruncateAndExtend)
{
    EXPECT_EQ(Fmt("%X", 255), "FF");
    EXPECT_EQ(Fmt("%08x", 255), "000000ff");
    EXPECT_EQ(Fmt("%hhx", 0x1234), "34");
    EXPECT_EQ(Fmt("%hx", 0x12345678), "5678");
    EXPECT_EQ(Fmt("%hhd %hd", 0xFF, 0x8000), "-1 -32768");
    EXPECT_EQ(Fmt("%hhu %hu", 0x1FF, 0x18000), "255 32768");
    // 'l' keeps the low 32 bits of a long.
    EXPECT_EQ(Fmt("%ld %lx", 0x1FFFFFFFFL, 0x123456789AL), "-1 3456789a");
    EXPECT_EQ(Fmt("%llX", 0xDEADBEEFCAFEull), "DEADBEEFCAFE");
    EXPECT_EQ(Fmt("%p", reinterpret_cast<void*>(0xABCDEF012345ull)), "ABCDEF012345");
    EXPECT_EQ(Fmt("%x", 0), "0");
}

TEST(Format, TextsAndCharacters)
{
    EXPECT_EQ(Fmt("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(Fmt("%.2s", "abcdef"), "abcdef");
    EXPECT_EQ(Fmt("[%6s][%-6s]", "ab", "cd"), "[    ab][cd    ]");
    EXPECT_EQ(Fmt("%5c|", 'q'), "q|");
    EXPECT_EQ(Fmt("%c", 0x141), "A");
    EXPECT_EQ(Fmt("100%%"), "100%");
}

struct FloatCase
{
    const char* format;
    double value;
    const char* expected;
};

class FormatFloat : public testing::TestWithParam<FloatCase>
{
};

TEST_P(FormatFloat, PrintsLikeTheEngine)
{
    const FloatCase& c = GetParam();
    EXPECT_EQ(Fmt(c.format, c.value), c.expected) << c.format << " " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFloat,
    testing::Values(FloatCase{"%f", 1.0, "1.000"}, FloatCase{"%f", 1.5, "1.500"}, FloatCase{"%f", -0.25, "-0.250"},
                    FloatCase{"%f", 2.9996, "3.000"}, FloatCase{"%f", -2.9996, "-3.000"}, FloatCase{"%.0f", 2.6, "3"},
                    FloatCase{"%.0f", 2.4, "2"}, FloatCase{"%.1f", 0.96, "1.0"}, FloatCase{"%.f", 7.25, "7"},
                    // A negative value that rounds to zero has no sign.
                    FloatCase{"%f", -0.0001, "0.000"}, FloatCase{"%f", -0.0, "0.000"},
                    FloatCase{"%.5f", 0.03125, "0.03125"}, FloatCase{"%9.2f", -3.14159, "    -3.14"},
                    FloatCase{"%09.2f", -3.14159, "-00003.14"}, FloatCase{"%-8.1f|", 2.25, "2.3     |"},
                    FloatCase{"%f", std::numeric_limits<double>::infinity(), "inf"},
                    FloatCase{"%6f", -std::numeric_limits<double>::infinity(), "  -inf"},
                    FloatCase{"%06f", std::numeric_limits<double>::quiet_NaN(), "   nan"},
                    FloatCase{"%.0f", 1e20, "100000000000000000000"},
                    FloatCase{"%.2f", -9223372036854775808.0, "-9223372036854775808.00"},
                    FloatCase{"%.20f", 0.5, "0.50000000000000000000"},
                    FloatCase{
                        "%.0f", 1.7976931348623157e308,
                        "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558"
                        "632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245"
                        "490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168"
                        "738177180919299881250404026184124858368"}));

TEST(Format, UnknownConversionsAndEnds)
{
    // '+' is no flag: it is an unknown conversion, and the character after it is plain text.
    EXPECT_EQ(Fmt("a%+d|", 5), "ad|");
    EXPECT_EQ(Fmt("x%5qy"), "xy");
    EXPECT_EQ(Fmt("%zu", static_cast<std::size_t>(3)), "u");
    EXPECT_EQ(Fmt("abc%"), "abc");
    EXPECT_EQ(Fmt("abc%-0"), "abc");
    EXPECT_EQ(Fmt("abc%12.4ll"), "abc");
}

TEST(Format, BoundedCutsAndTerminates)
{
    char buffer[8];
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(Bounded(buffer, 4, "%s", "abcdef"), -1);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'Z');

    EXPECT_EQ(Bounded(buffer, 4, "abc"), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(Bounded(buffer, 6, "%-6d|", 1), -1);
    EXPECT_STREQ(buffer, "1    ");
    EXPECT_EQ(Bounded(buffer, 1, "x"), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(Bounded(buffer, 1, ""), 0);

    buffer[0] = 'Z';
    EXPECT_EQ(Bounded(buffer, 0, "x"), -1);
    EXPECT_EQ(buffer[0], 'Z');

    // A huge width is cut at the buffer, not written past it.
    EXPECT_EQ(Bounded(buffer, sizeof buffer, "%999999999999d", 1), -1);
    EXPECT_STREQ(buffer, "       ");
}

TEST(Format, VariadicEntries)
{
    char buffer[64];
    EXPECT_EQ(Str_Format(buffer, "%s/%02d_%s", "stage", 7, "a.par"), 14);
    EXPECT_STREQ(buffer, "stage/07_a.par");
    EXPECT_EQ(Format_BoundedArgs(buffer, 6, "%d", 1234567), -1);
    EXPECT_STREQ(buffer, "12345");
}

TEST(Digits, LeastSignificantFirst)
{
    char s[kDigitsScratchSize];
    EXPECT_EQ(Digits_Dec32Signed(-2147483647 - 1, s), 11);
    EXPECT_EQ(std::string(s, 11), "8463847412-");
    EXPECT_EQ(Digits_Dec64Signed(-5, s), 2);
    EXPECT_EQ(std::string(s, 2), "5-");
    EXPECT_EQ(Digits_Dec32Unsigned(0, s), 1);
    EXPECT_EQ(s[0], '0');
    EXPECT_EQ(Digits_Hex32Upper(0xAB1, s), 3);
    EXPECT_EQ(std::string(s, 3), "1BA");
    EXPECT_EQ(Digits_Hex32Lower(0xAB1, s), 3);
    EXPECT_EQ(std::string(s, 3), "1ba");
    EXPECT_EQ(Digits_Hex64Upper(0xF000000000000000ull, s), 16);
    EXPECT_EQ(s[15], 'F');
    EXPECT_EQ(Digits_Hex64Lower(0x10, s), 2);
    EXPECT_EQ(Digits_Dec64Unsigned(18446744073709551615ull, s), 20);
}

TEST(TextHelpers, CaseSlashesAndNumbers)
{
    char text[] = "Stage\\N01_Area\x82\xA0.PAR";
    EXPECT_STREQ(Text_ToLowerAscii(text), "stage\\n01_area\x82\xA0.par");
    EXPECT_STREQ(Text_ToUpperAscii(text), "STAGE\\N01_AREA\x82\xA0.PAR");
    EXPECT_STREQ(Text_BackslashToSlash(text), "STAGE/N01_AREA\x82\xA0.PAR");

    struct
    {
        const char* text;
        int32_t expected;
    } cases[] = {{" \t-42x", -42},
                 {"+17", 17},
                 {"abc", 0},
                 {"", 0},
                 {nullptr, 0},
                 {"2147483647", 2147483647},
                 {"99999999999", 2147483647},
                 {"-2147483648", -2147483647 - 1},
                 {"-99999999999", -2147483647 - 1}};
    for (const auto& c : cases)
        EXPECT_EQ(Text_ToLong(c.text), c.expected) << (c.text ? c.text : "(null)");
}

} // namespace
