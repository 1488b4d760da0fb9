#include "core/crc32.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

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

} // namespace
