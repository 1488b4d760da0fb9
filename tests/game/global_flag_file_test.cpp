#include "game/global_flag_file.h"
#include "gflb_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// An aligned, exact-size copy of a written block.
struct Image
{
    explicit Image(std::vector<std::uint8_t> bytes)
        : words((bytes.size() + 3) / 4), size(static_cast<std::uint32_t>(bytes.size()))
    {
        std::memcpy(words.data(), bytes.data(), bytes.size());
    }
    void* Data() { return words.data(); }
    std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(words.data()); }
    GflbBlock* Block() { return static_cast<GflbBlock*>(Data()); }

    std::vector<std::uint32_t> words;
    std::uint32_t size;
};

const std::string kLongName = "a_forty_character_flag_name_abcdefghijkl"; // 40 characters

GflbSpec SampleSpec()
{
    GflbSpec spec;
    spec.flags = {{"story_intro", 0x01000003}, {"door_open", 0x02000010}, {"Alpha", 0x01000040},
                  {"zeta_end", 0x010000FF},    {kLongName, 0x03000001},   {"beta", 0x02000000}};
    spec.listOrder = {"door_open", "", "story_intro", "beta", "zeta_end", "Alpha"};
    spec.tableDCount = 3;
    return spec;
}

Image Fixed(bool bigEndian, std::uint32_t version)
{
    Image image(GflbWriter_Build(SampleSpec(), bigEndian, version));
    EXPECT_EQ(Gflb_Parse(image.Data(), image.size), S_OK);
    return image;
}

std::vector<std::uint32_t> Table(const std::uint32_t* table, std::uint32_t n)
{
    return table == nullptr ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>(table, table + n);
}

TEST(GlobalFlagFile, BothByteOrdersGiveIdenticalTables)
{
    Image big = Fixed(true, 0x10001);
    Image little = Fixed(false, 0x10001);
    for (Image* image : {&big, &little})
    {
        EXPECT_EQ(image->Bytes()[4], 0);
        EXPECT_EQ(image->Bytes()[5], 0);
        EXPECT_EQ(image->Bytes()[7], 0xFF);
        EXPECT_EQ(image->Block()->header.version, 0x10001u);
        EXPECT_EQ(image->Block()->flagCount, 6u);
        EXPECT_EQ(image->Block()->countD, 3u);
    }
    const GflbBlock* b = big.Block();
    const GflbBlock* l = little.Block();
    EXPECT_EQ(Table(b->flagIds.Get(), 6), Table(l->flagIds.Get(), 6));
    EXPECT_EQ(Table(b->sortedIds.Get(), 6), Table(l->sortedIds.Get(), 6));
    EXPECT_EQ(std::memcmp(b->flagNames.Get(), l->flagNames.Get(), 6 * 32), 0);
    EXPECT_EQ(std::memcmp(b->sortedToName.Get(), l->sortedToName.Get(), 12), 0);
    EXPECT_EQ(std::memcmp(b->listOrder.Get(), l->listOrder.Get(), 12), 0);
    EXPECT_EQ(std::memcmp(b->listPosition.Get(), l->listPosition.Get(), 12), 0);
    EXPECT_EQ(Table(b->sortedIds.Get(), 6),
              (std::vector<std::uint32_t>{0x01000003, 0x01000040, 0x010000FF, 0x02000000, 0x02000010, 0x03000001}));

    // A second fix-up changes nothing.
    const std::vector<std::uint32_t> before = big.words;
    EXPECT_EQ(Gflb_Fixup(big.Data(), big.size), 1);
    EXPECT_EQ(big.words, before);
}

TEST(GlobalFlagFile, FindNameByRawBytesAndFirst31Characters)
{
    Image image = Fixed(true, 0x10001);
    const GflbBlock* block = image.Block();
    struct Case
    {
        std::string name;
        GameFlagId id;
    };
    const Case cases[] = {
        {"story_intro", 0x01000003},
        {"door_open", 0x02000010},
        {"Alpha", 0x01000040},
        {"zeta_end", 0x010000FF},
        {"beta", 0x02000000},
        {kLongName, 0x03000001},
        {kLongName.substr(0, 31), 0x03000001},
        {kLongName.substr(0, 31) + "zzz", 0x03000001},
        {"alpha", kNoGameFlag},
        {"Story_intro", kNoGameFlag},
        {"", kNoGameFlag},
        {"door", kNoGameFlag},
        {"zzzz", kNoGameFlag},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Gflb_FindName(block, c.name.c_str()), c.id) << c.name;
    EXPECT_EQ(Gflb_FindName(nullptr, "beta"), kNoGameFlag);

    // An unconverted block answers nothing.
    Image raw(GflbWriter_Build(SampleSpec(), false, 0x10001));
    EXPECT_EQ(Gflb_FindName(raw.Block(), "beta"), kNoGameFlag);
}

TEST(GlobalFlagFile, RangeFollowsListOrder)
{
    Image image = Fixed(false, 0x10001);
    std::uint32_t words[32] = {};
    // List order: door_open, (unused), story_intro, beta, zeta_end, Alpha.
    EXPECT_EQ(Gflb_ApplyRange(image.Block(), words, 32, 0x02000010, 0x02000000, true), 3u);
    const std::uint32_t storyWord = (0x01u * 8) + 3 / 32;
    EXPECT_EQ(words[storyWord], 1u << (31 - 3));
    EXPECT_EQ(words[2 * 8 + 0x10 / 32], (1u << (31 - 0x10)) | (1u << 31)); // door_open and beta
    EXPECT_EQ(words[1 * 8 + 0xFF / 32], 0u);                               // zeta_end is past the range

    // Backwards, unknown ids: nothing.
    std::uint32_t copy[32];
    std::memcpy(copy, words, sizeof words);
    EXPECT_EQ(Gflb_ApplyRange(image.Block(), words, 32, 0x02000000, 0x02000010, true), 0u);
    EXPECT_EQ(Gflb_ApplyRange(image.Block(), words, 32, 0x05000000, 0x02000010, true), 0u);
    EXPECT_EQ(std::memcmp(copy, words, sizeof words), 0);

    EXPECT_EQ(Gflb_ApplyRange(image.Block(), words, 32, 0x02000010, 0x02000000, false), 3u);
    for (std::uint32_t w : words)
        EXPECT_EQ(w, 0u);

    // The whole list into too few words: the words that exist change, nothing past them.
    std::uint32_t few[9] = {};
    EXPECT_EQ(Gflb_ApplyRange(image.Block(), few, 9, 0x02000010, 0x01000040, true), 5u);
    EXPECT_EQ(few[8], 1u << (31 - 3));

    // Version 0x10000 carries no order tables: a range changes nothing, names still resolve.
    Image old = Fixed(true, 0x10000);
    EXPECT_EQ(old.Block()->listOrder.Get(), nullptr);
    EXPECT_EQ(Gflb_ApplyRange(old.Block(), words, 32, 0x02000010, 0x02000000, true), 0u);
    EXPECT_EQ(Gflb_FindName(old.Block(), "beta"), 0x02000000u);

    std::uint32_t category[32];
    std::memset(category, 0xFF, sizeof category);
    EXPECT_EQ(Gflb_ClearCategory(image.Block(), category, 32, 1), 3u);
    EXPECT_EQ(category[8], ~(1u << (31 - 3)));
}

constexpr std::uint32_t kNoPatch = 0xFFFFFFFF;

struct BadCase
{
    const char* what;
    std::uint32_t size;       // bytes handed to the parse (0: the whole image)
    std::uint32_t patchAt;    // header word to patch (kNoPatch: none)
    std::uint32_t patchValue; // in the file's byte order (little-endian blocks here)
};

class GlobalFlagFileBad : public testing::TestWithParam<BadCase>
{
};

TEST_P(GlobalFlagFileBad, RefusedWholeAndUnchanged)
{
    const BadCase& c = GetParam();
    Image image(GflbWriter_Build(SampleSpec(), false, 0x10001));
    if (c.patchAt != kNoPatch)
        std::memcpy(image.Bytes() + c.patchAt, &c.patchValue, 4);
    const std::vector<std::uint32_t> before = image.words;
    EXPECT_EQ(Gflb_Parse(image.Data(), c.size != 0 ? c.size : image.size), E_FAIL) << c.what;
    EXPECT_EQ(image.words, before) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalFlagFileBad,
    testing::Values(BadCase{"64 bytes", 64, kNoPatch, 0}, BadCase{"wrong magic", 0, 0, 0x47464C42u},
                    BadCase{"N past the block", 0, 16, 100000}, BadCase{"M past the block", 0, 32, 0x40000000},
                    BadCase{"names offset past the block", 0, 44, 0x7FFFFFF0},
                    BadCase{"ids inside the header", 0, 20, 8}, BadCase{"misaligned ids", 0, 20, 66},
                    BadCase{"list order past the block", 0, 52, 0xFFFFFFFE}, BadCase{"truncated", 100, kNoPatch, 0}),
    [](const testing::TestParamInfo<BadCase>& info)
    {
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

} // namespace
