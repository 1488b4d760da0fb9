#include "core/name_key.h"
#include "font_writer.h"
#include "resource/font_blocks.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{

TEST(FontWriterTest, DescriptionsReadBackInBothByteOrders)
{
    FontDescSpec kelmar;
    kelmar.name = "Kelmar";
    kelmar.pageMask = 0x8000000000000001ull;
    kelmar.blockWords = {0x8283, 0x8889};
    kelmar.proportionalAscii = true;
    kelmar.metrics = true;
    FontDescSpec mincho;
    mincho.name = "mincho";
    for (bool big : {false, true})
    {
        std::vector<std::uint8_t> bytes = FontWriter_Descriptions({mincho, kelmar}, big);
        std::vector<std::uint32_t> image((bytes.size() + 3) / 4);
        std::memcpy(image.data(), bytes.data(), bytes.size());
        ASSERT_EQ(Fprf_Fixup(image.data(), static_cast<std::uint32_t>(bytes.size())), S_OK);
        const auto* records = reinterpret_cast<const FprfRecord*>(reinterpret_cast<const std::uint8_t*>(image.data()) +
                                                                  kFprfRecordsOffset);
        NameKey key{};
        NameKey_FromString("kelmar", &key);
        EXPECT_EQ(std::memcmp(&records[1].key, &key, sizeof key), 0);
        EXPECT_EQ(records[1].pageMask[0], 1u);
        EXPECT_EQ(records[1].pageMask[1], 0x80000000u);
        EXPECT_EQ(records[1].blockWords[1], 0x8889u);
        EXPECT_EQ(records[1].blockCount, 2);
        EXPECT_EQ(records[1].hasProportionalAscii, 1);
        EXPECT_EQ(records[0].blockCount, 0);
    }
    std::vector<std::uint8_t> metrics = FontWriter_Metrics({10, 12}, true);
    EXPECT_EQ(Fntp_Check(metrics.data(), static_cast<std::uint32_t>(metrics.size())), S_OK);
}

} // namespace
