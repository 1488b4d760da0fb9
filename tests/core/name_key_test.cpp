#include "core/name_key.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace name_key_test_cpp
{

NameKey Key(const char* text)
{
    NameKey k;
    std::memset(&k, 0xCD, sizeof k);
    NameKey_FromString(text, &k);
    return k;
}

std::string Name(const NameKey& k)
{
    return std::string(k.name, strnlen(k.name, kNameKeyLength));
}

// The run-time key is the compile-time one for names of every length, with capitals, the bytes
// around 'A'..'Z', two-byte characters at every position and names cut at 30 bytes.
TEST(NameKey, RunTimeKeyIsTheConstantKey)
{
    const unsigned char alphabet[] = {'a', 'Z', 'A', '@', '[', '`', '{', 'z', '0', '_', 0x7F, 0x01, 0x82, 0xE0};
    std::uint32_t x = 77u;
    auto next = [&x]
    {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    for (int round = 0; round < 4000; ++round)
    {
        const std::size_t length = next() % 40;
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
        {
            // Mostly ASCII, now and then a lead byte, so that eight-byte runs and their breaks both occur.
            const unsigned pick = next() % (round % 3 == 0 ? sizeof alphabet : sizeof alphabet - 2);
            text.push_back(static_cast<char>(alphabet[pick]));
        }
        const NameKey expected = NameKey_Make(text.c_str());
        const NameKey got = Key(text.c_str());
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << "round " << round;
    }
}

TEST(NameKey, LowerCasesAsciiAndSumsTheBytes)
{
    NameKey a = Key("Chara");
    NameKey b = Key("chara");
    EXPECT_EQ(a.sum, 511);
    EXPECT_TRUE(NameKey_Equal(a, b));
    EXPECT_EQ(Name(a), "chara");
    // Padding is zero, so equality of all 32 bytes is equality of names.
    for (int i = 5; i < kNameKeyLength; ++i)
        EXPECT_EQ(a.name[i], 0);
    EXPECT_EQ(Key("").sum, 0);
    EXPECT_EQ(Name(Key("A_Z[@]")), "a_z[@]");
}

TEST(NameKey, KeepsAtMostThirtyBytes)
{
    std::string forty(40, 'x');
    forty[29] = 'Y';
    NameKey k = Key(forty.c_str());
    EXPECT_EQ(Name(k), std::string(29, 'x') + "y");
    EXPECT_EQ(k.sum, 29 * 'x' + 'y');
}

TEST(NameKey, TwoByteCharactersStayWhole)
{
    // A two-byte character starting at byte 28 fills bytes 28 and 29.
    std::string at28 = std::string(28, 'a') + "\x82\xA0" + "bc";
    NameKey k = Key(at28.c_str());
    EXPECT_EQ(static_cast<unsigned char>(k.name[28]), 0x82);
    EXPECT_EQ(static_cast<unsigned char>(k.name[29]), 0xA0);
    EXPECT_EQ(k.sum, 28 * 'a' + 0x82 + 0xA0);

    // Starting at byte 29 it is dropped entirely.
    std::string at29 = std::string(29, 'a') + "\x82\xA0";
    k = Key(at29.c_str());
    EXPECT_EQ(k.name[29], 0);
    EXPECT_EQ(k.sum, 29 * 'a');

    // The second byte is copied unchanged, even when it is an upper-case letter.
    k = Key("\x83"
            "A"
            "B");
    EXPECT_EQ(Name(k), "\x83"
                       "Ab");
}

TEST(NameKey, LoneLeadByteStopsAtTheTerminator)
{
    // The bytes after the terminator must not be read: the text is an exact-size heap copy.
    std::vector<char> text = {'a', 'b', '\x82', '\0'};
    NameKey k = Key(text.data());
    EXPECT_EQ(Name(k), "ab");
    EXPECT_EQ(k.sum, 'a' + 'b');
    EXPECT_EQ(k.name[2], 0);
}

TEST(NameKey, OrderBySumThenSignedBytes)
{
    // "ab" and "ba" have equal sums: the first differing byte decides.
    EXPECT_TRUE(NameKey_Less(Key("ab"), Key("ba")));
    EXPECT_FALSE(NameKey_Less(Key("ba"), Key("ab")));
    EXPECT_FALSE(NameKey_Less(Key("ab"), Key("AB")));
    // Smaller sum first, whatever the bytes.
    EXPECT_TRUE(NameKey_Less(Key("z"), Key("aa")));

    // Equal sums with a two-byte character: its bytes are negative, so it orders first.
    NameKey ascii{};
    NameKey wide{};
    ascii.sum = wide.sum = 300;
    ascii.name[0] = 'a';
    wide.name[0] = static_cast<char>(0x82);
    EXPECT_TRUE(NameKey_Less(wide, ascii));
    EXPECT_FALSE(NameKey_Less(ascii, wide));

    std::vector<NameKey> keys = {Key("stage"), Key("area"), Key("effect"), Key("node"), Key("script")};
    std::sort(keys.begin(), keys.end(), NameKey_Less);
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_LE(keys[i - 1].sum, keys[i].sum);
    EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), Key("EFFECT"), NameKey_Less));
}

} // namespace name_key_test_cpp
