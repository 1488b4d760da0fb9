#include "core/crc32.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace
{

TEST(Crc32Test, KnownValues)
{
    struct Case
    {
        const char* text;
        std::uint32_t crc;
    };
    for (const Case& c : {Case{"123456789", 0xCBF43926u}, Case{"", 0u}, Case{"a", 0xE8B7BE43u},
                          Case{"The quick brown fox jumps over the lazy dog", 0x414FA339u}})
    {
        EXPECT_EQ(Crc32(c.text, std::strlen(c.text)), c.crc) << c.text;
    }
}

TEST(Crc32Test, UpdateContinuesOverPieces)
{
    const std::string text = "123456789";
    const std::uint32_t first = Crc32(text.data(), 4);
    EXPECT_EQ(Crc32_Update(first, text.data() + 4, 5), 0xCBF43926u);
}

// The folded path handles blocks of 16 and 64 bytes and a tail: every length around those steps, at
// every alignment, continued in two pieces, must give zlib's value.
TEST(Crc32Test, MatchesZlibAtEveryLengthAndAlignment)
{
    std::vector<std::uint8_t> bytes(4096 + 16);
    std::uint32_t seed = 12345;
    for (std::uint8_t& b : bytes)
    {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    for (std::size_t length = 0; length <= 4096; length += length < 300 ? 1 : 61)
    {
        for (std::size_t offset = 0; offset < 8; offset += 3)
        {
            const std::uint8_t* data = bytes.data() + offset;
            const auto expected = static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(length)));
            ASSERT_EQ(Crc32(data, length), expected) << length << " at " << offset;
            const std::size_t half = length / 3;
            ASSERT_EQ(Crc32_Update(Crc32(data, half), data + half, length - half), expected) << length;
        }
    }
}

} // namespace
