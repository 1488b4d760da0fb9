#include "fs_test_support.h"
#include "platform/file_image.h"
#include "platform/sllz.h"
#include "sllz_encoder.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

using fstest::Bytes;

// A block from a hand-made stream: little- or big-endian header, block size = whole block.
// A repeatable stream of 24-bit numbers for the generated streams.
struct SllzTestRandom
{
    std::uint32_t seed;
    std::uint32_t operator()()
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }
};

std::vector<std::uint8_t> Block(const std::vector<std::uint8_t>& stream, std::uint32_t rawSize, bool bigEndian = false)
{
    std::vector<std::uint8_t> block(16);
    std::memcpy(block.data(), "SLLZ", 4);
    const std::uint32_t blockSize = static_cast<std::uint32_t>(16 + stream.size());
    auto put32 = [&](int at, std::uint32_t v)
    {
        if (bigEndian)
            v = __builtin_bswap32(v);
        std::memcpy(block.data() + at, &v, 4);
    };
    block[4] = bigEndian ? 1 : 0;
    const std::uint16_t headerSize = bigEndian ? 0x1000 : 16;
    std::memcpy(block.data() + 6, &headerSize, 2);
    put32(8, rawSize);
    put32(12, blockSize);
    block.insert(block.end(), stream.begin(), stream.end());
    return block;
}

std::string DecodeWhole(const std::vector<std::uint8_t>& block, std::size_t capacity, std::int32_t* result)
{
    std::vector<std::uint8_t> out(capacity);
    *result = Sllz_DecodeBlock(block.data(), block.size(), out.data(), out.size());
    return std::string(out.begin(), out.end());
}

// Feeds a block to the resumable decoder in chunks of `chunk` bytes; returns the last result.
HRESULT DecodeChunked(const std::vector<std::uint8_t>& block, std::size_t chunk, std::vector<std::uint8_t>* out)
{
    SllzStream stream;
    // The first chunk must hold more than the header.
    const std::size_t first = std::min(block.size(), std::max<std::size_t>(chunk, 17));
    HRESULT r = Sllz_BeginStream(&stream, block.data(), first, out->data(), out->size());
    for (std::size_t at = first; r == 1 && at < block.size(); at += chunk)
    {
        // Each chunk is its own exact-size copy, so a read past its end is caught.
        std::vector<std::uint8_t> piece(block.begin() + static_cast<std::ptrdiff_t>(at),
                                        block.begin() +
                                            static_cast<std::ptrdiff_t>(std::min(block.size(), at + chunk)));
        r = Sllz_DecodeChunk(&stream, piece.data(), piece.size());
    }
    return r;
}

TEST(SllzDecode, NextFlagByteComesBeforeTheBytesOfTheEighthItem)
{
    // F0 (eight literals), items 1..7, F1 (item 9 is a reference), item 8, item 9 = distance 8, length 3.
    const std::vector<std::uint8_t> stream = {0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 0x80, 'H', 0x70, 0x00};
    std::int32_t result = 0;
    EXPECT_EQ(DecodeWhole(Block(stream, 11), 11, &result), "ABCDEFGHABC");
    EXPECT_EQ(result, 11);
}

TEST(SllzDecode, DistanceOneLengthEighteenRepeatsTheLastByte)
{
    const std::vector<std::uint8_t> stream = {0x40, 'Z', 0x0F, 0x00};
    std::int32_t result = 0;
    EXPECT_EQ(DecodeWhole(Block(stream, 19), 19, &result), std::string(19, 'Z'));
    EXPECT_EQ(result, 19);
}

TEST(SllzHeader, BigEndianFieldsAreSwappedAndTheHeaderSizeChecked)
{
    std::vector<std::uint8_t> block = Block({0x00, 'x'}, 4096, true);
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 6, block.begin() + 12),
              (std::vector<std::uint8_t>{0x00, 0x10, 0x00, 0x00, 0x10, 0x00}));
    SllzHeader header;
    ASSERT_EQ(Sllz_ReadHeader(block.data(), block.size(), &header), S_OK);
    EXPECT_EQ(header.rawSize, 4096u);
    EXPECT_EQ(header.blockSize, block.size());
    EXPECT_EQ(Sllz_IsBlock(block.data(), block.size()), 1);

    block[6] = 0x10; // header size bytes 10 00: 4096 when read big-endian
    block[7] = 0x00;
    EXPECT_EQ(Sllz_IsBlock(block.data(), block.size()), 0);
    EXPECT_EQ(Sllz_ReadHeader(block.data(), block.size(), &header), E_FAIL);
}

TEST(SllzDecode, ChunkEndingBetweenTheTwoReferenceBytesResumesThere)
{
    const std::vector<std::uint8_t> block = Block({0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 0x80, 'H', 0x70, 0x00}, 11);
    std::vector<std::uint8_t> out(11);
    SllzStream stream;
    // Header and stream up to b0 of the reference.
    ASSERT_EQ(Sllz_BeginStream(&stream, block.data(), 16 + 11, out.data(), out.size()), 1);
    EXPECT_EQ(stream.phase, kSllzRefB1);
    EXPECT_EQ(Sllz_DecodeChunk(&stream, block.data() + 27, 1), 0);
    EXPECT_EQ(std::string(out.begin(), out.end()), "ABCDEFGHABC");
    EXPECT_EQ(stream.phase, kSllzFinished);
    EXPECT_EQ(Sllz_DecodeChunk(&stream, block.data(), 4), 0) << "a finished stream takes no more input";
}

struct Corpus
{
    const char* name;
    std::vector<std::uint8_t> data;
};

std::vector<Corpus> Corpora()
{
    return {
        {"empty", {}},
        {"one byte", {42}},
        {"seven", Bytes("abcdefg")},
        {"eight", Bytes("abcdefgh")},
        {"nine", Bytes("aaaaaaaaa")},
        {"zeros", std::vector<std::uint8_t>(5000, 0)},
        {"text", fstest::TextData(70000)},
        {"binary", fstest::BinaryData(40000)},
        {"noise", fstest::NoiseData(9000)},
    };
}

TEST(SllzRoundTrip, EncoderOutputDecodesWholeAndInChunksOfEverySize)
{
    for (const Corpus& c : Corpora())
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? " big-endian" : " little-endian"));
            const std::vector<std::uint8_t> block = SllzEncoder_Encode(c.data.data(), c.data.size(), bigEndian);
            std::vector<std::uint8_t> whole(c.data.size());
            ASSERT_EQ(Sllz_DecodeBlock(block.data(), block.size(), whole.data(), whole.size()),
                      static_cast<std::int32_t>(c.data.size()));
            EXPECT_EQ(whole, c.data);
            if (c.data.empty())
                continue;
            for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}})
            {
                std::vector<std::uint8_t> chunked(c.data.size(), 0xEE);
                EXPECT_EQ(DecodeChunked(block, chunk, &chunked), 0) << "chunk " << chunk;
                EXPECT_EQ(chunked, c.data) << "chunk " << chunk;
            }
        }
}

TEST(SllzRoundTrip, TextAndBinaryActuallyShrink)
{
    const std::vector<std::uint8_t> text = fstest::TextData(65536);
    EXPECT_LT(SllzEncoder_Encode(text.data(), text.size(), false).size(), text.size() / 2);
    const std::vector<std::uint8_t> zeros(65536, 0);
    EXPECT_LT(SllzEncoder_Encode(zeros.data(), zeros.size(), false).size(), zeros.size() / 8);
}

// Lays out items with flag bytes as they come: each next flag byte is written once the eighth bit of
// the current one is taken.
struct ItemPacker
{
    std::vector<std::uint8_t> packed;
    std::size_t flagAt = 0;
    int bits = 0;

    void Put(bool reference, const std::uint8_t* bytes)
    {
        if (bits == 0)
        {
            flagAt = packed.size();
            packed.push_back(0);
            bits = 8;
        }
        if (reference)
            packed[flagAt] = static_cast<std::uint8_t>(packed[flagAt] | 1u << (bits - 1));
        --bits;
        if (bits == 0)
        {
            flagAt = packed.size();
            packed.push_back(0);
            bits = 8;
        }
        packed.insert(packed.end(), bytes, bytes + (reference ? 2 : 1));
    }
};

// Tagged items, (0, literal) or (1, b0, b1), laid out with flag bytes.
std::vector<std::uint8_t> PackItems(const std::vector<std::uint8_t>& stream)
{
    ItemPacker packer;
    for (std::size_t at = 0; at < stream.size(); at += stream[at] != 0 ? 3 : 2)
        packer.Put(stream[at] != 0, stream.data() + at + 1);
    return packer.packed;
}

// Appends a tagged reference and what it produces.
void PushReference(std::vector<std::uint8_t>* stream, std::vector<std::uint8_t>* expected, std::uint32_t distance,
                   std::uint32_t length)
{
    stream->push_back(1);
    stream->push_back(static_cast<std::uint8_t>((length - 3) | ((distance - 1) & 15) << 4));
    stream->push_back(static_cast<std::uint8_t>((distance - 1) >> 4));
    for (std::uint32_t i = 0; i < length; ++i)
        expected->push_back((*expected)[expected->size() - distance]);
}

// Incompressible data is mostly whole groups of eight literals, which move several groups at a time;
// every length around those steps (and a reference in the middle of a run) must decode exactly.
TEST(SllzRoundTrip, LiteralRunsOfEveryLengthAroundTheWideSteps)
{
    std::vector<std::size_t> sizes;
    for (std::size_t n = 60; n <= 220; ++n)
        sizes.push_back(n);
    sizes.push_back(4099);
    for (std::size_t n : sizes)
    {
        std::vector<std::uint8_t> data = fstest::NoiseData(n, static_cast<std::uint32_t>(n));
        if (n == 4099)
            std::memcpy(data.data() + 2000, data.data() + 1000, 18); // one reference inside the run
        const std::vector<std::uint8_t> block = SllzEncoder_Encode(data.data(), data.size(), false);
        std::vector<std::uint8_t> whole(n);
        ASSERT_EQ(Sllz_DecodeBlock(block.data(), block.size(), whole.data(), whole.size()),
                  static_cast<std::int32_t>(n));
        ASSERT_EQ(whole, data) << n << " bytes";
    }
}

// Runs of whole literal groups move many groups per step (up to 28 a turn); the run must end right
// before the first group with a reference, wherever that group falls among the ones a turn takes, at
// every alignment of the output.
TEST(SllzRoundTrip, LiteralRunsEndAtTheirFirstReferenceWhereverItFalls)
{
    std::uint8_t literal = 1;
    for (std::uint32_t shift = 3; shift < 11; ++shift)
    {
        for (int groups = 1; groups <= 36; ++groups)
        {
            for (int position = 0; position < 8; ++position)
            {
                std::vector<std::uint8_t> stream;
                std::vector<std::uint8_t> expected;
                auto pushLiteral = [&]
                {
                    stream.push_back(0);
                    stream.push_back(literal);
                    expected.push_back(literal);
                    literal = static_cast<std::uint8_t>(literal * 7 + 3);
                };
                // A first group whose reference sets the output's alignment.
                pushLiteral();
                PushReference(&stream, &expected, 1, shift);
                for (int i = 2; i < 8; ++i)
                    pushLiteral();
                for (int i = 0; i < 8 * groups; ++i)
                    pushLiteral();
                for (int i = 0; i < 8; ++i)
                {
                    if (i == position)
                        PushReference(&stream, &expected, 5, 4);
                    else
                        pushLiteral();
                }
                // Enough after it for the whole-group paths to take everything before.
                for (int i = 0; i < 8 * (32 + groups % 3); ++i)
                    pushLiteral();
                const std::vector<std::uint8_t> block =
                    Block(PackItems(stream), static_cast<std::uint32_t>(expected.size()));
                std::vector<std::uint8_t> whole(expected.size());
                ASSERT_EQ(Sllz_DecodeBlock(block.data(), block.size(), whole.data(), whole.size()),
                          static_cast<std::int32_t>(expected.size()));
                ASSERT_EQ(whole, expected)
                    << "shift " << shift << ", " << groups << " literal groups, reference " << position;
            }
        }
    }
}

// A random stream of every kind of flag group (any mix of literals and references, distances from 1
// to the whole window, lengths 3 to 18) long past the first window, decoded item by item here and by
// the decoder whole and in chunks. The tabled mixed-group path must match, and hand the groups it
// cannot copy 16 bytes at a time (close or long references) to the item path.
TEST(SllzRoundTrip, RandomMixedGroupsMatchAnItemByItemDecode)
{
    SllzTestRandom next{12345u};
    std::vector<std::uint8_t> stream;
    std::vector<std::uint8_t> expected;
    const std::size_t rawSize = 60000;
    while (expected.size() < rawSize)
    {
        // Flags from every density; the encoding's byte order (item 8 after the next flag) is
        // simplest to write as a plain bit stream first.
        const std::uint32_t density = next() % 9;
        for (int bit = 0; bit < 8 && expected.size() < rawSize; ++bit)
        {
            const bool reference = !expected.empty() && next() % 8 < density;
            if (!reference)
            {
                stream.push_back(0);
                const auto literal = static_cast<std::uint8_t>(next());
                stream.push_back(literal);
                expected.push_back(literal);
                continue;
            }
            const std::uint32_t window = static_cast<std::uint32_t>(std::min<std::size_t>(expected.size(), 4096));
            std::uint32_t distance = next() % 4 == 0 ? 1 + next() % 20 : 1 + next() % window;
            distance = std::min(distance, window);
            const std::uint32_t length = 3 + next() % 16;
            stream.push_back(1);
            stream.push_back(static_cast<std::uint8_t>((length - 3) | ((distance - 1) & 15) << 4));
            stream.push_back(static_cast<std::uint8_t>((distance - 1) >> 4));
            for (std::uint32_t i = 0; i < length && expected.size() < rawSize; ++i)
                expected.push_back(expected[expected.size() - distance]);
        }
    }
    const std::vector<std::uint8_t> packed = PackItems(stream);
    const std::vector<std::uint8_t> block = Block(packed, static_cast<std::uint32_t>(rawSize));
    std::vector<std::uint8_t> whole(rawSize);
    ASSERT_EQ(Sllz_DecodeBlock(block.data(), block.size(), whole.data(), whole.size()),
              static_cast<std::int32_t>(rawSize));
    EXPECT_EQ(whole, expected);
    for (std::size_t chunk : {std::size_t{5}, std::size_t{333}})
    {
        std::vector<std::uint8_t> chunked(rawSize, 0xEE);
        EXPECT_EQ(DecodeChunked(block, chunk, &chunked), 0) << "chunk " << chunk;
        EXPECT_EQ(chunked, expected) << "chunk " << chunk;
    }
}

// Already-compressed data: long runs of literal groups with now and then a group holding a few
// references, which the literal runs decode in passing once a whole window is out. Each kind of such
// group must come out exactly, whether the run can take it (a few references, the next group literal)
// or must end before it (many references, a close or long reference) or after it (the next group has
// references too), decoded whole and in chunks.
TEST(SllzRoundTrip, ReferenceGroupsInsideLiteralRunsMatchAnItemByItemDecode)
{
    struct Kind
    {
        std::uint8_t flag;      // which of the eight items are references
        std::uint32_t distance; // of every reference in the group
        std::uint32_t length;
    };
    const Kind kinds[] = {
        {0x01, 700, 5}, {0x80, 100, 3}, {0x10, 16, 16}, {0x24, 3000, 12}, {0xA1, 40, 9},  {0x49, 18, 18},
        {0x6E, 250, 7}, {0xFF, 900, 4}, {0x08, 5, 4},   {0x02, 15, 3},    {0x40, 20, 17}, {0x03, 64, 18},
    };
    SllzTestRandom next{777u};
    std::vector<std::uint8_t> stream;
    std::vector<std::uint8_t> expected;
    auto literal = [&]
    {
        const auto byte = static_cast<std::uint8_t>(next());
        stream.push_back(0);
        stream.push_back(byte);
        expected.push_back(byte);
    };
    for (int i = 0; i < 8 * 520; ++i) // a whole window of literal groups first
        literal();
    for (int group = 0; group < 600; ++group)
    {
        // Mostly literal groups; sometimes two reference groups in a row.
        const std::uint32_t pick = next() % 24;
        if (pick >= std::size(kinds))
        {
            for (int i = 0; i < 8; ++i)
                literal();
            continue;
        }
        const Kind& kind = kinds[pick];
        for (int item = 0; item < 8; ++item)
        {
            if ((kind.flag & (0x80 >> item)) != 0)
                PushReference(&stream, &expected, kind.distance, kind.length);
            else
                literal();
        }
    }
    for (int i = 0; i < 8 * 30; ++i)
        literal();
    const std::vector<std::uint8_t> block = Block(PackItems(stream), static_cast<std::uint32_t>(expected.size()));
    std::vector<std::uint8_t> whole(expected.size());
    ASSERT_EQ(Sllz_DecodeBlock(block.data(), block.size(), whole.data(), whole.size()),
              static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(whole, expected);
    for (std::size_t chunk : {std::size_t{7}, std::size_t{1000}})
    {
        std::vector<std::uint8_t> chunked(expected.size(), 0xEE);
        EXPECT_EQ(DecodeChunked(block, chunk, &chunked), 0) << "chunk " << chunk;
        EXPECT_EQ(chunked, expected) << "chunk " << chunk;
    }
}

// Tagged items and what they decode to, built item by item: the reference decode of the tests below.
struct ItemStream
{
    ItemPacker packer;
    std::vector<std::uint8_t> expected;
    SllzTestRandom random{4242u};

    void Literal()
    {
        const auto byte = static_cast<std::uint8_t>(random());
        packer.Put(false, &byte);
        expected.push_back(byte);
    }
    void Reference(std::uint32_t distance, std::uint32_t length)
    {
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>((length - 3) | ((distance - 1) & 15) << 4),
                                       static_cast<std::uint8_t>((distance - 1) >> 4)};
        packer.Put(true, bytes);
        for (std::uint32_t i = 0; i < length; ++i)
            expected.push_back(expected[expected.size() - distance]);
    }
    // A whole window of literals, after which the table paths take mixed groups.
    void Window()
    {
        while (expected.size() < kSllzWindow + 64)
            Literal();
    }
    // A group whose items follow `flag`; its references mostly reach 16 bytes or more back with at
    // most 15 bytes (what the table path copies), now and then closer or longer.
    void Group(std::uint32_t flag)
    {
        for (int item = 0; item < 8; ++item)
        {
            if ((flag & (0x80u >> item)) == 0)
            {
                Literal();
                continue;
            }
            const std::uint32_t pick = random() % 16;
            if (pick == 0)
                Reference(1 + random() % 16, 3 + random() % 16);
            else if (pick == 1)
                Reference(16 + random() % 100, 16 + random() % 3);
            else
                Reference(16 + random() % (kSllzWindow - 16), 3 + random() % 13);
        }
    }
    std::vector<std::uint8_t> MakeBlock() const
    {
        return Block(packer.packed, static_cast<std::uint32_t>(expected.size()));
    }
};

// Decodes whole and in chunks into buffers of exactly the raw size, and compares with the expected.
void ExpectDecodes(const ItemStream& items, const std::string& what,
                   std::initializer_list<std::size_t> chunks = {9, 700})
{
    const std::vector<std::uint8_t> block = items.MakeBlock();
    std::vector<std::uint8_t> whole(items.expected.size());
    ASSERT_EQ(Sllz_DecodeBlock(block.data(), block.size(), whole.data(), whole.size()),
              static_cast<std::int32_t>(items.expected.size()))
        << what;
    ASSERT_EQ(whole, items.expected) << what;
    for (std::size_t chunk : chunks)
    {
        std::vector<std::uint8_t> chunked(items.expected.size(), 0xEE);
        ASSERT_EQ(DecodeChunked(block, chunk, &chunked), 0) << what << ", chunk " << chunk;
        ASSERT_EQ(chunked, items.expected) << what << ", chunk " << chunk;
    }
}

// Mixed groups go through a table indexed by the eighth item of one group and the first seven of the
// next (after a flag byte), or by the first seven alone where a run of such units starts. Every flag
// byte after every other kind of eighth item, and every flag byte starting a run (after a literal
// group, inside a literal run, and after a group of eight references), must decode as item by item.
TEST(SllzRoundTrip, EveryFlagByteAfterEveryKindOfGroupMatchesAnItemByItemDecode)
{
    struct Case
    {
        const char* name;
        int before; // -1: none; else the flag of a group put before each
    };
    for (const Case& c : {Case{"flag bytes 0 to 255 in a row", -1}, Case{"each after a literal group", 0x00},
                          Case{"each after eight references", 0xFF}})
    {
        ItemStream items;
        items.Window();
        for (std::uint32_t flag = 0; flag < 256; ++flag)
        {
            if (c.before >= 0)
                items.Group(static_cast<std::uint32_t>(c.before));
            items.Group(flag);
        }
        for (int i = 0; i < 8 * 40; ++i)
            items.Literal();
        ExpectDecodes(items, c.name);
    }
}

// Record-like data: references reaching 16 to 48 bytes back, into the items just written, with
// every length the table path copies (up to 8 bytes the copy's upper half is not taken from the
// output) and every count of literals in front, two to a group, must decode as item by item.
TEST(SllzRoundTrip, ShortReachReferencesOfEveryLengthMatchAnItemByItemDecode)
{
    ItemStream items;
    items.Window();
    for (std::uint32_t distance = 16; distance <= 48; ++distance)
    {
        for (std::uint32_t length = 3; length <= 15; ++length)
        {
            for (std::uint32_t i = 0; i < (distance + length) % 6; ++i)
                items.Literal();
            items.Reference(distance, length);
            items.Literal();
            items.Reference(distance + length % 3, 3 + (length + 5) % 13);
        }
    }
    for (int i = 0; i < 8 * 40; ++i)
        items.Literal();
    ExpectDecodes(items, "short reach references");
}

// Near the end of the output the fast paths stop at their margins and single items finish: a
// reference at every distance from 1 to 32 (overlapping its own output up to 18, then around the
// 16-byte copies' reach) and of every length, followed by up to eleven items, must come out exactly
// without a byte written past the raw size.
TEST(SllzRoundTrip, OverlappingReferencesAtTheEndOfTheOutputMatchAnItemByItemDecode)
{
    ItemStream window;
    window.Window();
    for (std::uint32_t distance = 1; distance <= 32; ++distance)
    {
        for (std::uint32_t length = 3; length <= 18; ++length)
        {
            for (int tail = 0; tail < 12; ++tail)
            {
                ItemStream items = window;
                items.random.seed = distance * 1000 + length * 20 + static_cast<std::uint32_t>(tail);
                for (int group = 0; group < 3; ++group)
                    items.Group(items.random() & 0xFFu);
                // The reference, then `tail` items of a fixed mix after it.
                items.Reference(distance, length);
                for (int i = 0; i < tail; ++i)
                {
                    if (i % 3 == 1)
                        items.Reference(distance, length);
                    else
                        items.Literal();
                }
                ExpectDecodes(items,
                              "distance " + std::to_string(distance) + ", length " + std::to_string(length) + ", " +
                                  std::to_string(tail) + " items after",
                              {4099});
            }
        }
    }
}

// A mixed stream cut anywhere in its last few hundred bytes is refused whole and waits for more input
// in chunks, and no byte past the given input is read (each copy is exactly as long as what it holds).
TEST(SllzDecode, TruncatedMixedStreamsAreRefusedWithoutReadingPastTheInput)
{
    ItemStream items;
    items.Window();
    for (int group = 0; group < 60; ++group)
        items.Group(items.random() & 0xFFu);
    const std::vector<std::uint8_t> block = items.MakeBlock();
    std::vector<std::uint8_t> out(items.expected.size());
    for (std::size_t size = block.size() - 300; size < block.size(); ++size)
    {
        const std::vector<std::uint8_t> cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(Sllz_DecodeBlock(cut.data(), cut.size(), out.data(), out.size()), E_FAIL) << size << " bytes";
        EXPECT_EQ(DecodeChunked(cut, 64, &out), 1) << size << " bytes in chunks";
    }
}

// A stream of whole literal groups, then a group whose first item refers before the output start:
// the fast paths must refuse it as the careful path does.
TEST(SllzDecode, ReferenceBeforeTheStartAfterALongLiteralRunIsRefused)
{
    constexpr int kGroups = 40;
    std::vector<std::uint8_t> stream{0x00};
    for (int g = 0; g < kGroups; ++g)
    {
        for (int i = 0; i < 7; ++i)
            stream.push_back(static_cast<std::uint8_t>('a' + (g + i) % 26));
        stream.push_back(g + 1 < kGroups ? 0x00 : 0x80); // the next group's flag byte
        stream.push_back('z');
    }
    // Distance 4096 after 320 bytes of output, then room for the margins.
    stream.push_back(0xF0);
    stream.push_back(0xFF);
    stream.insert(stream.end(), 200, 'q');
    const std::vector<std::uint8_t> block = Block(stream, kGroups * 8 + 18 + 200 * 2);
    std::vector<std::uint8_t> out(kGroups * 8 + 18 + 200 * 2);
    EXPECT_EQ(Sllz_DecodeBlock(block.data(), block.size(), out.data(), out.size()), E_FAIL);
}

struct BadBlock
{
    const char* name;
    std::vector<std::uint8_t> block;
    std::size_t capacity;
};

TEST(SllzDecode, DamagedBlocksAreRefusedWithoutTouchingMemoryOutside)
{
    std::vector<std::uint8_t> wrongMagic = Block({0x00, 'a'}, 1);
    wrongMagic[0] = 'X';
    std::vector<std::uint8_t> headerSize15 = Block({0x00, 'a'}, 1);
    headerSize15[6] = 15;
    const std::vector<std::uint8_t> text = fstest::TextData(3000);
    std::vector<std::uint8_t> truncated = SllzEncoder_Encode(text.data(), text.size(), false);
    truncated.resize(truncated.size() / 2);
    const std::vector<BadBlock> cases = {
        {"shorter than a header", {'S', 'L', 'L', 'Z', 0, 0, 16, 0, 1, 0}, 16},
        {"wrong magic", wrongMagic, 16},
        {"header size 15", headerSize15, 16},
        {"raw size above the capacity", Block({0x00, 'a', 'b'}, 2), 1},
        {"reference before the output start", Block({0x80, 0x00, 0x00}, 3), 3},
        {"reference reaching one byte too far back", Block({0x40, 'a', 0x10, 0x00}, 4), 4},
        {"truncated stream", truncated, 3000},
        {"flag byte without its items", Block({0x00}, 5), 5},
    };
    for (const BadBlock& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> out(c.capacity);
        EXPECT_EQ(Sllz_DecodeBlock(c.block.data(), c.block.size(), out.data(), out.size()), E_FAIL);
    }
}

TEST(SllzDecode, ReferencePastTheRawSizeIsCutThere)
{
    // 'A' then a reference of 18 bytes, but the raw size is 5: the copy stops at the output's end.
    const std::vector<std::uint8_t> block = Block({0x40, 'A', 0x0F, 0x00}, 5);
    std::vector<std::uint8_t> out(5);
    EXPECT_EQ(Sllz_DecodeBlock(block.data(), block.size(), out.data(), out.size()), 5);
    EXPECT_EQ(std::string(out.begin(), out.end()), "AAAAA");
}

TEST(SllzStreamDecode, DamageIsReportedAndTruncationWaitsForInput)
{
    std::vector<std::uint8_t> out(8);
    SllzStream stream;
    const std::vector<std::uint8_t> before = Block({0x80, 0x00, 0x00, 0x00}, 8);
    EXPECT_EQ(Sllz_BeginStream(&stream, before.data(), before.size() - 1, out.data(), out.size()), E_FAIL);

    const std::vector<std::uint8_t> shortBlock = Block({0x00, 'a', 'b', 'c'}, 8);
    EXPECT_EQ(Sllz_BeginStream(&stream, shortBlock.data(), shortBlock.size() - 1, out.data(), out.size()), 1);
    EXPECT_EQ(Sllz_DecodeChunk(&stream, nullptr, 0), 1);

    EXPECT_EQ(Sllz_BeginStream(&stream, shortBlock.data(), 16, out.data(), out.size()), E_FAIL)
        << "a first chunk must hold more than the header";
    EXPECT_EQ(Sllz_BeginStream(&stream, shortBlock.data(), shortBlock.size(), out.data(), 7), E_FAIL)
        << "raw size above the capacity";
}

TEST(SllzDecodeAlloc, GivesAnUnnamedImageOfTheRawSizeOrNothing)
{
    fstest::EnsureHeaps();
    const int live = FileImage_LiveCount();
    const std::vector<std::uint8_t> text = fstest::TextData(5000);
    const std::vector<std::uint8_t> block = SllzEncoder_Encode(text.data(), text.size(), true);
    FileImage* image = Sllz_DecodeAlloc(block.data(), block.size());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->dataSize, text.size());
    EXPECT_EQ(image->name, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image->data) % kFileImageAlignment, 0u);
    EXPECT_EQ(std::vector<std::uint8_t>(image->data, image->data + image->dataSize), text);
    FileImage_Release(image);

    const std::vector<std::uint8_t> damaged = Block({0x80, 0x00, 0x00}, 3);
    EXPECT_EQ(Sllz_DecodeAlloc(damaged.data(), damaged.size()), nullptr);
    EXPECT_EQ(FileImage_LiveCount(), live) << "a failed decode gives its image back";
}

} // namespace
