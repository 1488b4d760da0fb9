// The chunk reader over images written with the motion writer, and over images that lie.
#include "animation/chunk_reader.h"
#include "motion_writer.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

using motionw::ChunkWriter;

constexpr std::uint32_t kA = ChunkTag("AAA0");
constexpr std::uint32_t kB = ChunkTag("BBB0");

struct Walk
{
    std::vector<std::uint32_t> tags;
    const char* error;
};

// The top-level tags of an image, as a loader walks them.
Walk WalkTop(std::vector<std::uint8_t> bytes)
{
    ChunkReader r;
    ChunkReader_Construct(&r, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    r.position = kMotionImageHeaderBytes;
    Walk walk{};
    ChunkHeader h;
    while (ChunkReader_NextChunk(&r, r.imageSize, &h))
    {
        walk.tags.push_back(h.tag);
        ChunkReader_SkipChunk(&r, h);
    }
    walk.error = r.error;
    return walk;
}

TEST(ChunkReader, WalkStopsAtSizesOfZeroOrBelow)
{
    for (std::int32_t size : {0, -8})
    {
        ChunkWriter w;
        w.Begin("AAA0").U32(1).End().Header("BBB0", size).U32(0).U32(0).Begin("AAA0").End();
        const Walk walk = WalkTop(w.Take());
        EXPECT_EQ(walk.tags, std::vector<std::uint32_t>{kA}) << size;
        EXPECT_EQ(walk.error, nullptr);
    }
}

TEST(ChunkReader, ChunkPastTheImageIsAFault)
{
    ChunkWriter w;
    w.Begin("AAA0").End().Header("BBB0", 64).U32(0);
    const Walk walk = WalkTop(w.Take());
    EXPECT_EQ(walk.tags, std::vector<std::uint32_t>{kA});
    ASSERT_NE(walk.error, nullptr);
}

TEST(ChunkReader, ChunkPastItsParentIsAFaultWhenOpened)
{
    ChunkWriter w;
    w.Begin("AAA0").Header("BBB0", 40).U32(0).End();
    w.Raw(std::vector<std::uint8_t>(64, 0));
    std::vector<std::uint8_t> bytes = w.Take();
    ChunkReader r;
    ChunkReader_Construct(&r, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    r.position = 16;
    ASSERT_EQ(ChunkReader_BeginChunk(&r, kA), 1);
    ChunkHeader h;
    EXPECT_FALSE(ChunkReader_NextChunk(&r, r.currentEnd, &h));
    EXPECT_NE(r.error, nullptr);
}

TEST(ChunkReader, SmallChunkIsOpenedAndClosingMovesToTheParentsEnd)
{
    ChunkWriter w;
    w.Begin("AAA0").Header("BBB0", 4).U32(0x11223344).U32(0x55667788).End();
    std::vector<std::uint8_t> bytes = w.Take();
    ChunkReader r;
    ChunkReader_Construct(&r, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    r.position = 16;
    ASSERT_EQ(ChunkReader_BeginChunk(&r, kA), 1);
    const std::int32_t parentEnd = r.currentEnd;
    EXPECT_EQ(ChunkReader_BeginChunk(&r, kB), 0);
    EXPECT_EQ(r.currentTag, kB);
    // Nothing inside a chunk smaller than its header can be read.
    EXPECT_EQ(ChunkReader_ReadU32(&r), 0u);
    EXPECT_NE(r.error, nullptr);
    ChunkReader_EndChunk(&r);
    EXPECT_EQ(r.position, parentEnd);
    EXPECT_EQ(r.currentTag, kA);
}

TEST(ChunkReader, AnotherTagChangesNothing)
{
    ChunkWriter w;
    w.Begin("AAA0").End();
    std::vector<std::uint8_t> bytes = w.Take();
    ChunkReader r;
    ChunkReader_Construct(&r, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    r.position = 16;
    EXPECT_EQ(ChunkReader_BeginChunk(&r, kB), 0);
    EXPECT_EQ(r.position, 16);
    EXPECT_EQ(r.depth, 0);
}

TEST(ChunkReader, FieldsConvertInPlaceAndBlobsSkipTheirPad)
{
    ChunkWriter w;
    w.Begin("AAA0").U16(0x1234).U32(0xA1B2C3D4).Blob({'a', 'b', 'c'}).U16(0).U16(0xBEEF).End();
    std::vector<std::uint8_t> bytes = w.Take();
    ChunkReader r;
    ChunkReader_Construct(&r, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    r.position = 16;
    ASSERT_EQ(ChunkReader_BeginChunk(&r, kA), 1);
    EXPECT_EQ(ChunkReader_SwapU16(&r), 0x1234);
    EXPECT_EQ(bytes[24], 0x34); // little-endian now
    EXPECT_EQ(ChunkReader_ReadU32(&r), 0xA1B2C3D4u);
    EXPECT_EQ(bytes[26], 0xA1); // a read leaves the image as it is
    std::uint16_t length = 0;
    const std::uint8_t* blob = ChunkReader_ReadBlob(&r, &length);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(blob[0], 'a');
    EXPECT_EQ(ChunkReader_ReadBlob(&r), nullptr); // length 0: absent, nothing follows
    EXPECT_EQ(ChunkReader_ReadU16(&r), 0xBEEF);
    EXPECT_EQ(r.error, nullptr);
}

TEST(ChunkReader, ReadsPastTheChunkYieldNothing)
{
    ChunkWriter w;
    w.Begin("AAA0", false).U16(3).U16(0xFFFF).End().Begin("BBB0").U32(0).U32(0).End();
    std::vector<std::uint8_t> bytes = w.Take();
    const std::vector<std::uint8_t> before = bytes;
    struct Case
    {
        const char* name;
        bool (*read)(ChunkReader*);
    };
    const Case cases[] = {
        {"u16 array", [](ChunkReader* r) { return ChunkReader_SwapU16Array(r, 3) != nullptr; }},
        {"u32 array", [](ChunkReader* r) { return ChunkReader_SwapU32Array(r, 2) != nullptr; }},
        {"bytes", [](ChunkReader* r) { return ChunkReader_SkipBytes(r, 5) != nullptr; }},
        {"blob", [](ChunkReader* r) { return ChunkReader_ReadBlob(r) != nullptr; }},
    };
    for (const Case& c : cases)
    {
        bytes = before;
        ChunkReader r;
        ChunkReader_Construct(&r, bytes.data(), static_cast<std::int32_t>(bytes.size()));
        r.position = 16;
        ASSERT_EQ(ChunkReader_BeginChunk(&r, kA), 1);
        EXPECT_FALSE(c.read(&r)) << c.name;
        EXPECT_NE(r.error, nullptr) << c.name;
        EXPECT_EQ(bytes, before) << c.name << ": nothing outside the chunk was touched";
    }
}

} // namespace
