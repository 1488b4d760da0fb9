// The string table block: fix-up in both byte orders, the id index and the message lookups.
#include "block_test_support.h"
#include "block_writer.h"
#include "resource/string_table_block.h"
#include "strb_writer.h"

#include <gtest/gtest.h>
#include <string>

using btest::AlignedImage;

namespace
{

// Ids that share bucket Strb_Bucket(1200) with it, and one id whose bucket holds nothing.
std::vector<std::uint32_t> SameBucketAs(std::uint32_t id, int count)
{
    std::vector<std::uint32_t> ids;
    for (std::uint32_t candidate = id + 1; static_cast<int>(ids.size()) < count; ++candidate)
        if (Strb_Bucket(candidate) == Strb_Bucket(id))
            ids.push_back(candidate);
    return ids;
}

std::vector<StrbMessageSpec> Messages()
{
    const std::vector<std::uint32_t> shared = SameBucketAs(1200, 3);
    std::vector<StrbMessageSpec> m;
    m.push_back({1200, "Move out!", true, 0x00420007, {3, 4, 5}, 1, true, false});
    m.push_back({shared[0], "Cover me", false, 0, {}, 0, false, true});
    m.push_back({shared[2], "Reloading", true, 0x00430001, {}, 12, false, false});
    m.push_back({7, "Roger", false, 0, {9}, 63, true, true});
    return m;
}

TEST(StringTableBlock, BothByteOrdersFixUpToTheSameBytes)
{
    StrbOptions little;
    StrbOptions big;
    big.bigEndian = true;
    AlignedImage a(StrbWriter_Build(Messages(), little));
    AlignedImage b(StrbWriter_Build(Messages(), big));
    EXPECT_EQ(Strb_Fixup(a.data(), a.size()), S_OK);
    EXPECT_EQ(Strb_Fixup(b.data(), b.size()), S_OK);
    EXPECT_EQ(a.Bytes(), b.Bytes());
    const auto* block = a.As<StrbBlock>();
    EXPECT_EQ(block->header.bigEndian, 0);
    EXPECT_EQ(block->header.fixedUp, 0xFF);
}

TEST(StringTableBlock, AFixedUpBlockIsLeftAloneAndAWrongOneUntouched)
{
    AlignedImage done(StrbWriter_Build(Messages(), {}));
    ASSERT_EQ(Strb_Fixup(done.data(), done.size()), S_OK);
    const std::vector<std::uint8_t> once = done.Bytes();
    EXPECT_EQ(Strb_Fixup(done.data(), done.size()), S_FALSE);
    EXPECT_EQ(done.Bytes(), once);

    std::vector<std::uint8_t> wrong = StrbWriter_Build(Messages(), {});
    wrong[3] = 'C';
    AlignedImage w(wrong);
    EXPECT_EQ(Strb_Fixup(w.data(), w.size()), E_FAIL);
    EXPECT_EQ(w.Bytes(), wrong);

    StrbOptions old;
    old.version = 0x10003;
    AlignedImage o(StrbWriter_Build(Messages(), old));
    EXPECT_EQ(Strb_Fixup(o.data(), o.size()), E_FAIL);
}

TEST(StringTableBlock, IdsAreFoundInTheirBucketAndAbsentOnesAreNot)
{
    for (bool bigEndian : {false, true})
    {
        StrbOptions options;
        options.bigEndian = bigEndian;
        AlignedImage image(StrbWriter_Build(Messages(), options));
        ASSERT_EQ(Strb_Fixup(image.data(), image.size()), S_OK);
        const auto* block = image.As<StrbBlock>();
        const std::vector<std::uint32_t> shared = SameBucketAs(1200, 3);
        for (std::uint32_t id : {1200u, shared[0], shared[2], 7u})
        {
            const std::int32_t at = IdIndex_Find(block, id);
            ASSERT_GE(at, 0) << id;
            EXPECT_EQ(block->ids[static_cast<std::uint32_t>(at)], id);
        }
        EXPECT_EQ(IdIndex_Find(block, shared[1]), -1); // its bucket has others, not it
        EXPECT_EQ(IdIndex_Find(block, 8), -1);         // an empty bucket
        EXPECT_STREQ(Strb_Text(block, 1200), "Move out!");
        EXPECT_STREQ(Strb_Text(block, shared[2]), "Reloading");
        EXPECT_EQ(Strb_Text(block, 8), nullptr);
        EXPECT_EQ(Strb_Voice(block, 1200), 0x00420007u);
        EXPECT_EQ(Strb_Voice(block, shared[0]), 0u);
        EXPECT_EQ(Strb_Voice(block, 8), 0u);
        ASSERT_NE(Strb_Extra(block, 1200), nullptr);
        EXPECT_EQ(Strb_Extra(block, 1200)[0], 3);
        EXPECT_EQ(Strb_Extra(block, 1200)[2], 5);
        EXPECT_EQ(Strb_Extra(block, shared[0]), nullptr); // extra index 0
    }
}

TEST(StringTableBlock, TheFullRecordCarriesSizeCodeAndFlags)
{
    AlignedImage image(StrbWriter_Build(Messages(), {}));
    ASSERT_EQ(Strb_Fixup(image.data(), image.size()), S_OK);
    const auto* block = image.As<StrbBlock>();
    const std::vector<std::uint32_t> shared = SameBucketAs(1200, 3);
    struct Case
    {
        std::uint32_t id;
        std::uint32_t sizeCode;
        std::uint32_t flag5;
        std::uint32_t flag4;
    };
    for (const Case c : {Case{1200, 10, 0, 1}, Case{shared[0], 0, 1, 0}, Case{shared[2], 21, 0, 0}, Case{7, 72, 1, 1}})
    {
        StrbMessage m;
        ASSERT_TRUE(Strb_Message(block, c.id, &m)) << c.id;
        EXPECT_EQ(m.sizeCode, c.sizeCode) << c.id;
        EXPECT_EQ(m.flag5, c.flag5) << c.id;
        EXPECT_EQ(m.flag4, c.flag4) << c.id;
    }
    StrbMessage none;
    EXPECT_FALSE(Strb_Message(block, 8, &none));
}

TEST(StringTableBlock, TablesOutsideTheImageAreRefusedBeforeUse)
{
    const std::vector<std::uint8_t> good = StrbWriter_Build(Messages(), {});
    struct Case
    {
        const char* name;
        std::size_t at;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"ids past the end", 24, static_cast<std::uint32_t>(good.size() - 4)},
        {"message count too large", 28, 0x40000000},
        {"voice count too large", 44, 0x10000},
        {"bucket table past the end", 20, static_cast<std::uint32_t>(good.size() - 100)},
        {"block size beyond the image", 12, static_cast<std::uint32_t>(good.size() + 4)},
        {"extra area too large", 60, 0x7FFFFFF0},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bad = good;
        btest::PutU32(bad, c.at, c.value, false);
        AlignedImage image(bad);
        EXPECT_EQ(Strb_Fixup(image.data(), image.size()), E_FAIL) << c.name;
    }
    // A bucket whose run leaves the id array.
    std::vector<std::uint8_t> badBucket = good;
    std::uint32_t bucketsAt;
    std::memcpy(&bucketsAt, badBucket.data() + 20, 4);
    const std::uint16_t run[2] = {3, 9};
    std::memcpy(badBucket.data() + bucketsAt + 4 * Strb_Bucket(7), run, sizeof run);
    AlignedImage image(badBucket);
    EXPECT_EQ(Strb_Fixup(image.data(), image.size()), E_FAIL);
    EXPECT_EQ(Strb_Fixup(image.data(), 40), E_FAIL); // too short for the header
}

TEST(StringTableBlock, MessagesPointingOutsideTheBlockReadAsAbsent)
{
    std::vector<StrbMessageSpec> one = {{5, "x", true, 77, {1}, 0, false, false}};
    std::vector<std::uint8_t> bytes = StrbWriter_Build(one, {});
    std::uint32_t entriesAt;
    std::memcpy(&entriesAt, bytes.data() + 32, 4);
    const std::uint64_t wild = (0xFFFFFull << 12) | (0xFFFFull << 32) | (0xFFFFull << 48);
    std::memcpy(bytes.data() + entriesAt, &wild, sizeof wild);
    AlignedImage image(bytes);
    ASSERT_EQ(Strb_Fixup(image.data(), image.size()), S_OK);
    const auto* block = image.As<StrbBlock>();
    EXPECT_EQ(IdIndex_Find(block, 5), 0);
    EXPECT_EQ(Strb_Text(block, 5), nullptr);
    EXPECT_EQ(Strb_Voice(block, 5), 0u);
    EXPECT_EQ(Strb_Extra(block, 5), nullptr);
}

} // namespace
