// The vibration pattern block: both byte orders, the name field rule of old files, and bad blocks.
#include "block_test_support.h"
#include "resource/vibration_block.h"
#include "vibp_writer.h"

#include <gtest/gtest.h>

using btest::AlignedImage;

namespace
{

std::vector<VibpPatternSpec> Patterns()
{
    return {
        {"pulse", {{1, 2, 3, 4}}, {{5, 6, 7, 8}, {9, 10, 11, 12}}, 0x30, {13, 14, 15}},
        {"Rumble_Long", {}, {{21, 22, 23, 24}}, 0x31, {0, 0, 0}},
    };
}

struct Flat
{
    std::string name;
    std::vector<std::vector<std::uint32_t>> a;
    std::vector<std::vector<std::uint32_t>> b;
    std::uint32_t channel;
    std::uint16_t sum;
    bool operator==(const Flat&) const = default;
};

std::vector<Flat> Read(const VibpBlock* block)
{
    std::vector<Flat> out;
    for (std::uint32_t i = 0; i < block->patternCount; ++i)
    {
        const VibPattern* p = block->patterns[i].Get();
        Flat f;
        f.name.assign(block->names[i].name, strnlen(block->names[i].name, 30));
        f.sum = block->names[i].sum;
        f.channel = p->channelWord;
        for (std::uint32_t s = 0; s < p->countA; ++s)
            f.a.emplace_back(p->stepsA[s]->words, p->stepsA[s]->words + 4);
        for (std::uint32_t s = 0; s < p->countB; ++s)
            f.b.emplace_back(p->stepsB[s]->words, p->stepsB[s]->words + 4);
        out.push_back(f);
    }
    return out;
}

TEST(VibrationBlock, EveryByteOrderAndVersionReadsTheSamePatterns)
{
    NameKey pulse;
    NameKey_FromString("pulse", &pulse);
    std::vector<Flat> reference;
    for (std::uint32_t version : {0x10002u, 0x10001u})
    {
        for (bool bigEndian : {false, true})
        {
            AlignedImage image(VibpWriter_Build(Patterns(), bigEndian, version));
            ASSERT_EQ(Vibp_Fixup(image.data(), image.size()), S_OK);
            const auto* block = image.As<VibpBlock>();
            EXPECT_EQ(block->header.bigEndian, 0);
            EXPECT_EQ(block->header.fixedUp, 0); // never set by this format
            const std::vector<Flat> read = Read(block);
            if (reference.empty())
                reference = read;
            EXPECT_EQ(read, reference) << "version " << version << " big " << bigEndian;
            EXPECT_EQ(read[0].sum, pulse.sum);
        }
    }
    ASSERT_EQ(reference.size(), 2u);
    EXPECT_EQ(reference[0].b[1], (std::vector<std::uint32_t>{9, 10, 11, 12}));
    EXPECT_EQ(reference[1].name, "rumble_long");
    EXPECT_TRUE(reference[1].a.empty());
}

TEST(VibrationBlock, OldLittleEndianFilesKeepTheNameSumSwappedOldBigEndianOnesDoNot)
{
    NameKey pulse;
    NameKey_FromString("pulse", &pulse);
    struct Case
    {
        bool bigEndian;
        std::uint32_t version;
        bool storedSwapped; // the sum's bytes as the file holds them, read in the file's order
    };
    for (const Case c : {Case{false, 0x10001, true}, Case{true, 0x10001, false}, Case{false, 0x10002, false},
                         Case{true, 0x10002, true}})
    {
        std::vector<std::uint8_t> bytes = VibpWriter_Build(Patterns(), c.bigEndian, c.version);
        std::uint16_t stored;
        std::memcpy(&stored, bytes.data() + 32, 2);
        EXPECT_EQ(stored, c.storedSwapped ? __builtin_bswap16(pulse.sum) : pulse.sum)
            << c.bigEndian << " " << c.version;
    }
}

TEST(VibrationBlock, ARequestReadsPatternsZeroToFifteenOnly)
{
    std::vector<VibpPatternSpec> many;
    for (int i = 0; i < 18; ++i)
        many.push_back({"p" + std::to_string(i), {{std::uint32_t(i), 0, 0, 0}}, {}, 0x100u + i, {0, 0, 0}});
    AlignedImage image(VibpWriter_Build(many, true, 0x10002));
    VibParamRequest request("vib_param.vp");
    EXPECT_EQ(request.Parse(image.data(), image.size()), S_OK);
    ASSERT_NE(VibParam_Pattern(&request, 15), nullptr);
    EXPECT_EQ(VibParam_Pattern(&request, 15)->channelWord, 0x10Fu);
    EXPECT_EQ(VibParam_Pattern(&request, 16), nullptr);
    request.buffer = nullptr;
    request.Destroy(0);
}

TEST(VibrationBlock, BadBlocksAreRefusedAndAMarkedBlockIsAcceptedUnread)
{
    const std::vector<std::uint8_t> good = VibpWriter_Build(Patterns(), false, 0x10002);
    struct Case
    {
        const char* name;
        std::size_t at;
        std::uint32_t value;
        HRESULT expected;
    };
    const Case cases[] = {
        {"wrong magic", 0, 0x12345678, E_FAIL},
        {"pattern count too large", 16, 0x1000000, E_FAIL},
        {"table outside", 24, 0xFFFFFF00u, E_FAIL},
        {"step count too large", 0, 0, E_FAIL}, // patched below
    };
    std::uint32_t tableAt;
    std::memcpy(&tableAt, good.data() + 24, 4);
    std::uint32_t firstPattern;
    std::memcpy(&firstPattern, good.data() + tableAt, 4);
    for (Case c : cases)
    {
        std::vector<std::uint8_t> bad = good;
        if (std::string(c.name) == "step count too large")
        {
            c.at = firstPattern + 8;
            c.value = 0x20000000;
        }
        btest::PutU32(bad, c.at, c.value, false);
        AlignedImage image(bad);
        VibParamRequest request("vib_param.vp");
        EXPECT_EQ(request.Parse(image.data(), image.size()), c.expected) << c.name;
        EXPECT_EQ(request.block, nullptr) << c.name;
        request.buffer = nullptr;
        request.Destroy(0);
    }
    std::vector<std::uint8_t> marked = good;
    marked[7] = 0xFF;
    AlignedImage image(marked);
    VibParamRequest request("vib_param.vp");
    EXPECT_EQ(request.Parse(image.data(), image.size()), S_OK);
    EXPECT_EQ(image.Bytes(), marked);
    EXPECT_EQ(VibParam_Pattern(&request, 0), nullptr);
    request.Destroy(0);
}

} // namespace
