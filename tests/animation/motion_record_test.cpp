// Track tables: the three forms, their choice, look-up by index and relocation.
#include "animation/motion_record.h"
#include "core/heap.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

// A record over a synthetic image whose tracks lie at the given offsets.
class TableTest : public testing::Test
{
protected:
    void Build(const std::vector<std::uint32_t>& offsets)
    {
        image.assign(offsets.back() + 8, 0);
        MotionRecord_Init(&record);
        ASSERT_TRUE(MotionRecord_AllocTrackTable(&record, image.data(), static_cast<std::uint32_t>(image.size()),
                                                 static_cast<std::uint32_t>(offsets.size()), offsets[0]));
        for (std::size_t i = 0; i < offsets.size(); ++i)
            record.trackTable->offsets()[i] = offsets[i];
        this->offsets = offsets;
    }
    void TearDown() override { MotionRecord_Reset(&record); }
    std::uint16_t Form() const { return record.flags & (kMotionFlagTableCompact | kMotionFlagTableBlocked); }
    void ExpectEveryTrack(const std::uint8_t* base)
    {
        for (std::uint32_t i = 0; i < offsets.size(); ++i)
        {
            const MotionTrackView v = MotionRecord_GetTrack(i, &record);
            EXPECT_EQ(v.data, base + offsets[i]) << i;
            EXPECT_EQ(v.size, image.size() - offsets[i]) << i;
        }
        // A bone's run of four agrees with the single look-ups from every start: inside a block,
        // across a block boundary and past the last track.
        const auto count = static_cast<std::uint32_t>(offsets.size());
        for (std::uint32_t first = 0; first < count + 2; ++first)
        {
            MotionTrackView run[4];
            MotionRecord_GetTracks(&record, first, 4, run);
            for (std::uint32_t i = 0; i < 4; ++i)
            {
                const MotionTrackView one = MotionRecord_GetTrack(first + i, &record);
                EXPECT_EQ(run[i].data, one.data) << first << "+" << i;
                EXPECT_EQ(run[i].size, one.size) << first << "+" << i;
            }
        }
    }

    std::vector<std::uint8_t> image;
    std::vector<std::uint32_t> offsets;
    MotionRecord record{};
};

std::vector<std::uint32_t> Spaced(std::uint32_t first, std::uint32_t count, std::uint32_t step)
{
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = 0; i < count; ++i)
        v.push_back(first + i * step);
    return v;
}

TEST_F(TableTest, FewNearTracksMakeOneBlock)
{
    Build(Spaced(100, 64, 1022)); // the last one 0xFB82 units after the first
    MotionRecord_CompactTrackTable(&record);
    EXPECT_EQ(Form(), kMotionFlagTableCompact | kMotionFlagTableBlocked);
    EXPECT_EQ(record.trackTable->base, 100u);
    const std::uint16_t* w = record.trackTable->words();
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 0);
    EXPECT_EQ(w[2], 511);
    ExpectEveryTrack(image.data());
}

TEST_F(TableTest, ManyTracksFindTheirBlock)
{
    Build(Spaced(16, 130, 6));
    MotionRecord_CompactTrackTable(&record);
    ASSERT_EQ(Form(), kMotionFlagTableCompact | kMotionFlagTableBlocked);
    const std::uint16_t* block2 = record.trackTable->words() + 2 * kTrackBlockWords;
    const std::uint32_t b = static_cast<std::uint32_t>(block2[0]) << 16 | block2[1];
    EXPECT_EQ(b, 128u * 3);
    EXPECT_EQ(MotionRecord_GetTrack(128, &record).data, image.data() + 16 + 2 * b);
    ExpectEveryTrack(image.data());
}

TEST_F(TableTest, FarLastTrackInOneBlockGivesTheSixteenBitForm)
{
    Build({40, 42, 40 + 2 * 0xFFFF});
    MotionRecord_CompactTrackTable(&record);
    EXPECT_EQ(Form(), kMotionFlagTableCompact);
    ExpectEveryTrack(image.data());
}

TEST_F(TableTest, TracksBeyondSixteenBitsStayPlain)
{
    Build({40, 42, 40 + 2 * 0x10000});
    MotionRecord_CompactTrackTable(&record);
    EXPECT_EQ(Form(), 0);
    ExpectEveryTrack(image.data());
}

TEST_F(TableTest, OddDistancesStayPlain)
{
    Build({40, 43, 50});
    MotionRecord_CompactTrackTable(&record);
    EXPECT_EQ(Form(), 0);
    ExpectEveryTrack(image.data());
}

TEST_F(TableTest, IndexPastTheCountGivesEntryZeroOrNothing)
{
    Build({40, 60, 80});
    EXPECT_EQ(MotionRecord_GetTrack(3, &record).data, image.data() + 40);
    EXPECT_EQ(MotionRecord_GetTrack(0xFFFFFFFFu, &record).data, image.data() + 40);
    MotionRecord_CompactTrackTable(&record);
    EXPECT_EQ(MotionRecord_GetTrack(3, &record).data, nullptr);
    EXPECT_EQ(MotionRecord_GetTrack(70000, &record).size, 0u);
    MotionRecord none{};
    EXPECT_EQ(MotionRecord_GetTrack(0, &none).data, nullptr);
    EXPECT_EQ(MotionRecord_GetTrack(0, nullptr).data, nullptr);
}

TEST_F(TableTest, RelocationMovesTheImageOnly)
{
    for (bool compact : {false, true})
    {
        Build(Spaced(24, 70, 10));
        if (compact)
            MotionRecord_CompactTrackTable(&record);
        const std::vector<std::uint8_t> before(reinterpret_cast<std::uint8_t*>(record.trackTable + 1),
                                               reinterpret_cast<std::uint8_t*>(record.trackTable + 1) + 70 * 2);
        std::vector<std::uint8_t> moved = image;
        MotionRecord_RelocateTracks(&record, moved.data() - image.data());
        const std::vector<std::uint8_t> after(reinterpret_cast<std::uint8_t*>(record.trackTable + 1),
                                              reinterpret_cast<std::uint8_t*>(record.trackTable + 1) + 70 * 2);
        EXPECT_EQ(before, after) << compact;
        ExpectEveryTrack(moved.data());
        MotionRecord_Reset(&record);
    }
}

// The loader's builder for tracks that lie back to back picks the form and the entries that the
// plain table compacted would have: blocked, 16-bit past a block's reach, plain past 16 bits.
TEST_F(TableTest, BackToBackTracksGetTheFormCompactionWouldGive)
{
    const struct
    {
        std::uint32_t first, count, step;
        std::uint16_t form;
    } cases[] = {
        {24, 1, 2, kMotionFlagTableCompact | kMotionFlagTableBlocked},
        {24, 130, 20, kMotionFlagTableCompact | kMotionFlagTableBlocked},
        {24, 64, 2 * 0xFFFE / 63, kMotionFlagTableCompact | kMotionFlagTableBlocked},
        {24, 3, 2 * 0xFFFE + 2, 0},                       // a block wider than its reach and track 2 past 16 bits
        {24, 2, 2 * 0xFFFE + 2, kMotionFlagTableCompact}, // one block past its reach, within 16 bits
    };
    for (const auto& c : cases)
    {
        const std::vector<std::uint32_t> spaced = Spaced(c.first, c.count, c.step);
        Build(spaced);
        MotionRecord_CompactTrackTable(&record);
        const std::uint16_t compactedForm = Form();
        std::vector<MotionTrackView> compacted;
        for (std::uint32_t i = 0; i < c.count + 1; ++i)
            compacted.push_back(MotionRecord_GetTrack(i, &record));

        record.flags |= 0x0200 | kMotionFlagLoop;
        ASSERT_TRUE(MotionRecord_SetBackToBackTracks(&record, image.data(), static_cast<std::uint32_t>(image.size()),
                                                     spaced.data(), c.count));
        EXPECT_EQ(Form(), c.form) << c.count << " x " << c.step;
        EXPECT_EQ(Form(), compactedForm) << c.count << " x " << c.step;
        EXPECT_EQ(record.flags & (0x0200 | kMotionFlagLoop), 0x0200 | kMotionFlagLoop);
        EXPECT_EQ(record.trackCount, c.count);
        for (std::uint32_t i = 0; i < c.count + 1; ++i)
        {
            EXPECT_EQ(MotionRecord_GetTrack(i, &record).data, compacted[i].data)
                << c.count << " x " << c.step << " @" << i;
            EXPECT_EQ(MotionRecord_GetTrack(i, &record).size, compacted[i].size)
                << c.count << " x " << c.step << " @" << i;
        }
        ExpectEveryTrack(image.data());
        MotionRecord_Reset(&record);
    }
    // No tracks: no table, the old one freed.
    Build({8, 10});
    ASSERT_TRUE(MotionRecord_SetBackToBackTracks(&record, image.data(), 16, nullptr, 0));
    EXPECT_EQ(record.trackTable, nullptr);
    EXPECT_EQ(record.trackCount, 0);
}

TEST(MotionRecord, ResetKeepsOnlyTheAttributeBits)
{
    std::vector<std::uint8_t> image(64);
    MotionRecord record{};
    ASSERT_TRUE(MotionRecord_AllocTrackTable(&record, image.data(), 64, 2, 8));
    record.flags = 0x0200 | kMotionFlagResident | kMotionFlagLoop;
    record.frameCount = 9;
    MotionRecord_ResetKeepFlags(&record);
    EXPECT_EQ(record.flags, 0x0200);
    EXPECT_EQ(record.trackTable, nullptr);
    EXPECT_EQ(record.trackCount, 0);
    EXPECT_EQ(record.frameCount, 0);
}

} // namespace
