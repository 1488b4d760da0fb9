// Motion files, raw motions and pattern files into the motion set: sharing, residency, unloading,
// relocation, and the images the loaders refuse.
#include "animation/bone_pose.h"
#include "core/heap.h"
#include "motion_test_support.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using motiontest::MotionSetTest;
using motiontest::Reports;
using motionw::Bytes;
using motionw::ChunkWriter;
using motionw::MotionSpec;

class MotionLoadingTest : public MotionSetTest
{
protected:
    void SetUp() override
    {
        MotionSetTest::SetUp();
        ASSERT_EQ(LoadBank(0, motionw::SampleBank(4)), 1);
        bank = MotionSet_Bank(&set, 0);
    }
    MotionSpec Simple(std::uint16_t id, float value = 1.0f)
    {
        MotionSpec m;
        m.id = id;
        m.tracks = {motionw::EncodeConstant(value), motionw::EncodeKeyed(')', {0, 10}, {0.0f, value})};
        return m;
    }
    // Every track of a record decoded at a few frames.
    std::vector<float> Sweep(const MotionRecord* record)
    {
        std::vector<float> v;
        for (std::uint32_t i = 0; i < record->trackCount; ++i)
        {
            for (float frame : {0.0f, 2.5f, 11.0f})
            {
                const MotionTrackView t = MotionRecord_GetTrack(i, record);
                v.push_back(MotionTrack_SampleScalar(t, frame));
                const Quat q = MotionTrack_SampleRotation(t, frame);
                v.insert(v.end(), {q.x, q.y, q.z, q.w});
            }
        }
        return v;
    }
    MotionBank* bank = nullptr;
};

TEST_F(MotionLoadingTest, FileLoadedTwiceIsParsedOnceAndStaysUntilTheSecondRelease)
{
    const Bytes file = motionw::WriteMotionFile({Simple(40), Simple(41)});
    ASSERT_EQ(LoadFile(0, 7, file), 0);
    ASSERT_TRUE(Resident(40));
    const MotionTrackTable* table = Record(40)->trackTable;
    EXPECT_EQ(LoadFile(0, 7, file), 1);
    EXPECT_EQ(Record(40)->trackTable, table); // not parsed again
    const MotionFileEntry* entry = MotionBank_GetFileEntry(7, bank);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->refCount, 2);
    EXPECT_EQ(entry->idCount, 2);
    EXPECT_EQ(MotionBank_HasFileEntry(7, bank), 1);
    EXPECT_EQ(MotionSet_ReleaseMotionFile(0, &set, 7), 1);
    EXPECT_TRUE(Resident(41));
    EXPECT_EQ(MotionSet_ReleaseMotionFile(0, &set, 7), 1);
    EXPECT_FALSE(Resident(40));
    EXPECT_FALSE(Resident(41));
    EXPECT_EQ(MotionBank_HasFileEntry(7, bank), 0);
    EXPECT_EQ(bank->fileEntries.count, 0u);                // no entry left: the list is emptied
    EXPECT_EQ(MotionSet_ReleaseMotionFile(5, &set, 7), 0); // no such bank
}

TEST_F(MotionLoadingTest, HeaderGivesFramesFlagsAndTheRootPose)
{
    MotionSpec m = Simple(300);
    m.length = 100;
    m.rate = 60;
    m.flags = 0xFF03; // only loop and mirror toggle (and the unused high bits) join the record's flags
    m.root = MotionSpec::Root::Prg0;
    const float angle = 0.5f;
    m.rootValues = {0.5f, -1.25f, 0.1234f, 0.0f, std::sin(angle / 2), 0.0f, 0.0f, std::cos(angle / 2)};
    ASSERT_EQ(LoadFile(0, 1, motionw::WriteMotionFile({m})), 0);
    const MotionRecord* r = Record(300);
    EXPECT_EQ(r->frameCount, 50);
    EXPECT_EQ(r->flags & 0xFF, kMotionFlagLoop | kMotionFlagMirrorToggle | kMotionFlagResident |
                                   (r->flags & (kMotionFlagTableCompact | kMotionFlagTableBlocked)));
    EXPECT_EQ(r->rootOffset[0], 100);
    EXPECT_EQ(r->rootOffset[1], -250);
    EXPECT_EQ(r->rootOffset[2], 24);
    EXPECT_EQ(r->rootRotation[0], static_cast<std::int16_t>(angle * 10430.378f));
    EXPECT_EQ(r->rootRotation[1], 0);
    EXPECT_EQ(r->trackCount, 2);
    const Vec4 offset = MotionRecord_GetRootOffset(r);
    EXPECT_NEAR(offset.y, -1.25f, 1e-6f);
    const Quat q = MotionRecord_GetRootRotation(r);
    EXPECT_NEAR(q.x, std::sin(angle / 2), 1e-3f);
}

TEST_F(MotionLoadingTest, EulerRootsAndTheNameDistance)
{
    MotionSpec m = Simple(301);
    m.name = "walk";
    m.root = MotionSpec::Root::Prg2;
    m.rootValues = {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, -0.75f};
    ASSERT_EQ(LoadFile(0, 1, motionw::WriteMotionFile({m})), 0);
    const MotionRecord* r = Record(301);
    EXPECT_EQ(r->rootOffset[2], 600);
    EXPECT_EQ(r->rootRotation[2], static_cast<std::int16_t>(-0.75f * 10430.378f));
    // The name lies nameDistance bytes before the first track.
    const MotionTrackView first = MotionRecord_GetTrack(0, r);
    EXPECT_STREQ(reinterpret_cast<const char*>(first.data - r->nameDistance), "walk");
}

TEST_F(MotionLoadingTest, UnloadingTheDefaultsFilePassesTheDefaultOn)
{
    ASSERT_EQ(LoadFile(0, 3, motionw::WriteMotionFile({Simple(500), Simple(20)})), 0);
    ASSERT_EQ(LoadFile(0, 9, motionw::WriteMotionFile({Simple(70), Simple(60)})), 0);
    ASSERT_EQ(LoadFile(0, 12, motionw::WriteMotionFile({Simple(80)})), 0);
    EXPECT_EQ(bank->defaultMotionId, 20); // the smallest id loaded
    EXPECT_EQ(MotionSet_FindMotion(&set, 0, 9999), Record(20));
    MotionSet_ReleaseMotionFile(0, &set, 3);
    EXPECT_EQ(bank->defaultMotionId, 70); // the first id of the first remaining entry
    MotionSet_ReleaseMotionFile(0, &set, 9);
    EXPECT_EQ(bank->defaultMotionId, 80);
    MotionSet_ReleaseMotionFile(0, &set, 12);
    EXPECT_EQ(bank->defaultMotionId, kNoMotion);
}

TEST_F(MotionLoadingTest, LaterFileTakesOverARedefinedMotion)
{
    ASSERT_EQ(LoadFile(0, 1, motionw::WriteMotionFile({Simple(90, 1.0f)})), 0);
    ASSERT_EQ(LoadFile(0, 2, motionw::WriteMotionFile({Simple(90, 2.0f)})), 0);
    EXPECT_FLOAT_EQ(MotionTrack_SampleScalar(MotionRecord_GetTrack(0, Record(90)), 0.0f), 2.0f);
    MotionSet_ReleaseMotionFile(0, &set, 1);
    EXPECT_FALSE(Resident(90)); // unloading either file ends the residency
}

TEST_F(MotionLoadingTest, RelocatedImageDecodesAsBefore)
{
    ASSERT_EQ(LoadFile(0, 4, motionw::SampleMotionFile({100, 101, 102})), 0);
    std::vector<std::vector<float>> before;
    for (std::int32_t id : {100, 101, 102})
        before.push_back(Sweep(Record(id)));
    MotionFileEntry* entry = MotionBank_GetFileEntry(4, bank);
    std::uint8_t* old = entry->image;
    auto* moved =
        static_cast<std::uint8_t*>(Mem_AllocInHeap(16, static_cast<std::size_t>(entry->imageSize), kHeapRelocatable));
    ASSERT_NE(moved, nullptr);
    std::memcpy(moved, old, static_cast<std::size_t>(entry->imageSize));
    std::memset(old, 0xA5, static_cast<std::size_t>(entry->imageSize)); // what stays behind is garbage
    MotionFileEntry_Relocate(entry, moved, &set);
    Mem_Free(old);
    EXPECT_EQ(entry->image, moved);
    std::size_t i = 0;
    for (std::int32_t id : {100, 101, 102})
        EXPECT_EQ(Sweep(Record(id)), before[i++]) << id;
}

// A file's private image is copied as the load reads it; every motion of a long file (varied track
// forms, names, skipped and unknown chunks between the motions, bytes after the last chunk) must
// read as the same motion loaded from a file of its own, and what no reader converts must arrive as
// it was. (The test preset also poisons what is not copied yet, so an early read stops the test.)
TEST_F(MotionLoadingTest, MotionsOfALongFileReadAsTheyDoAlone)
{
    const std::vector<motionw::NamedTrack> every = motionw::EveryTrackType();
    std::vector<MotionSpec> motions;
    for (std::uint16_t i = 0; i < 24; ++i)
    {
        MotionSpec m = motionw::PoseMotion(static_cast<std::uint16_t>(300 + i), 3 + i % 5, 40 + 7 * i, 3 + i % 4);
        m.name = "long_" + std::to_string(i);
        m.skipped = {"CVF0"};
        if (i % 3 == 0)
            m.tracks.push_back(every[i % every.size()].bytes); // a form the walk hands to the general path
        motions.push_back(m);
    }
    std::vector<std::vector<float>> alone;
    for (const MotionSpec& m : motions)
    {
        ASSERT_EQ(LoadFile(0, 20, motionw::WriteMotionFile({m})), 0);
        alone.push_back(Sweep(Record(m.id)));
        ASSERT_EQ(MotionSet_ReleaseMotionFile(0, &set, 20), 1);
    }
    ChunkWriter w;
    w.Begin("MTS0").Name("long").Name("").U32(static_cast<std::uint32_t>(motions.size())).End();
    std::vector<std::size_t> unknown; // where the payloads of the unknown chunks start
    for (std::size_t i = 0; i < motions.size(); ++i)
    {
        motionw::WriteMotion(w, motions[i]);
        if (i % 5 == 1)
        {
            w.Begin("XTR0");
            unknown.push_back(w.Size());
            for (std::uint32_t k = 0; k < 50 + 13 * i; ++k)
                w.U32(0x01020304u * k + static_cast<std::uint32_t>(i));
            w.End();
        }
    }
    w.U32(0xDEADBEEFu).U16(0x1234); // past the last chunk
    const Bytes file = w.Take();
    ASSERT_EQ(LoadFile(0, 21, file), 0);
    for (std::size_t i = 0; i < motions.size(); ++i)
        EXPECT_EQ(Sweep(Record(motions[i].id)), alone[i]) << motions[i].id;
    const MotionFileEntry* entry = MotionBank_GetFileEntry(21, bank);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->imageSize, static_cast<std::int32_t>(file.size()));
    for (std::size_t at : unknown)
        EXPECT_EQ(std::memcmp(entry->image + at, file.data() + at, 200), 0) << at;
    EXPECT_EQ(std::memcmp(entry->image + file.size() - 6, file.data() + file.size() - 6, 6), 0);
    EXPECT_EQ(std::memcmp(entry->image, file.data(), 16), 0); // the file header
}

TEST_F(MotionLoadingTest, RelocationLeavesTracksOfAnotherImage)
{
    ASSERT_EQ(LoadFile(0, 1, motionw::WriteMotionFile({Simple(90, 1.0f), Simple(91, 3.0f)})), 0);
    ASSERT_EQ(LoadFile(0, 2, motionw::WriteMotionFile({Simple(90, 2.0f)})), 0);
    MotionFileEntry* first = MotionBank_GetFileEntry(1, bank);
    std::vector<std::uint8_t> copy(first->image, first->image + first->imageSize);
    auto* moved = static_cast<std::uint8_t*>(Mem_Alloc(copy.size()));
    std::memcpy(moved, copy.data(), copy.size());
    std::uint8_t* old = first->image;
    MotionFileEntry_Relocate(first, moved, &set);
    Mem_Free(old);
    EXPECT_FLOAT_EQ(MotionTrack_SampleScalar(MotionRecord_GetTrack(0, Record(90)), 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(MotionTrack_SampleScalar(MotionRecord_GetTrack(0, Record(91)), 0.0f), 3.0f);
}

TEST_F(MotionLoadingTest, HighestAddedIdGrowsTheAddedRecords)
{
    ASSERT_EQ(LoadFile(0, 1, motionw::WriteMotionFile({Simple(5)}, 1, 0x100005)), 0);
    EXPECT_EQ(set.addedRecords.count, 6u);
}

TEST_F(MotionLoadingTest, MotionsThatCannotBeHeldAreSkippedAndReported)
{
    struct Case
    {
        const char* name;
        Bytes file;
        const char* report;
    };
    const Case cases[] = {
        {"id past 34526", motionw::WriteMotionFile({Simple(34527), Simple(34526)}), "past 34526"},
        {"more motions than MTS0 says", motionw::WriteMotionFile({Simple(10), Simple(11)}, 1), "beyond the \"MTS0\""},
        {"no MTS0",
         []
         {
             ChunkWriter w;
             MotionSpec m;
             m.id = 11;
             motionw::WriteMotion(w, m);
             return w.Take();
         }(),
         "beyond the \"MTS0\""},
    };
    for (const Case& c : cases)
    {
        Reports reports;
        ASSERT_EQ(LoadFile(0, 6, c.file), 0) << c.name;
        EXPECT_TRUE(reports.Has(c.report)) << c.name << ": " << reports.text();
        EXPECT_FALSE(Resident(11)) << c.name;
        MotionSet_ReleaseMotionFile(0, &set, 6);
    }
    EXPECT_FALSE(Resident(34526)); // released with its file
}

TEST_F(MotionLoadingTest, FilesThatLieAreRefusedWhole)
{
    struct Case
    {
        const char* name;
        std::function<Bytes()> file;
    };
    const Case cases[] = {
        {"truncated",
         []
         {
             Bytes b = motionw::SampleMotionFile({100, 101});
             b.resize(b.size() - 30);
             return b;
         }},
        {"track past its chunk",
         []
         {
             MotionSpec m;
             m.id = 12;
             m.tracks = {motionw::TrackBuilder('"', 0).U16(400).S16(0).U16(1).Take()};
             return motionw::WriteMotionFile({m});
         }},
        {"track count past its chunk",
         []
         {
             ChunkWriter w;
             w.Begin("MTS0").Name("a").Name("").U32(1).End();
             w.Begin("RAW0").Begin("HED0").U16(12).U16(0).U16(30).U16(30).U32(0).F32(0).End();
             w.Begin("TRK2").U32(1000).Raw(motionw::EncodeConstant(1.0f)).End().End();
             return w.Take();
         }},
        {"chunk past the image",
         []
         {
             ChunkWriter w;
             w.Begin("MTS0").Name("a").Name("").U32(1).End();
             w.Header("RAW0", 5000).U32(0);
             return w.Take();
         }},
        {"header field past its chunk",
         []
         {
             ChunkWriter w;
             w.Begin("MTS0").Name("a").Name("").U32(1).End();
             w.Begin("RAW0").Begin("HED0").U16(12).End().End();
             return w.Take();
         }},
        {"second MTS0",
         []
         {
             ChunkWriter w;
             w.Begin("MTS0").Name("a").Name("").U32(1).End();
             w.Begin("MTS0").Name("a").Name("").U32(1).End();
             return w.Take();
         }},
    };
    for (const Case& c : cases)
    {
        Reports reports;
        const Bytes file = c.file();
        EXPECT_EQ(LoadFile(0, 8, file), -1) << c.name;
        EXPECT_EQ(MotionBank_HasFileEntry(8, bank), 0) << c.name;
        EXPECT_FALSE(Resident(12)) << c.name;
        EXPECT_FALSE(Resident(100)) << c.name;
        EXPECT_TRUE(reports.Has("motion file 8 refused")) << c.name << ": " << reports.text();
    }
}

TEST_F(MotionLoadingTest, EmptyCountsLoadNothingToSample)
{
    MotionSpec empty = Simple(14);
    empty.tracks.clear(); // "TRK2" with a count of 0
    ASSERT_EQ(LoadFile(0, 1, motionw::WriteMotionFile({empty})), 0);
    ASSERT_TRUE(Resident(14));
    EXPECT_EQ(Record(14)->trackCount, 0);
    EXPECT_EQ(MotionRecord_GetTrack(0, Record(14)).data, nullptr);
    LocalPose pose;
    MotionTrack_SampleBonePose(Record(14), 0, &pose, 3.0f, 1.0f);
    EXPECT_EQ(pose.rotation.w, 1.0f);
    EXPECT_EQ(pose.translation.x, 0.0f);

    Reports reports;
    ASSERT_EQ(LoadFile(0, 2, motionw::WriteMotionFile({Simple(15)}, 0)), 0); // "MTS0" defines no motion
    EXPECT_FALSE(Resident(15));
    EXPECT_TRUE(reports.Has("beyond the \"MTS0\""));
}

TEST_F(MotionLoadingTest, FilesWaitForTheirBank)
{
    EXPECT_EQ(LoadFile(3, 1, motionw::WriteMotionFile({Simple(5)})), 0);
    EXPECT_FALSE(Resident(5));
    EXPECT_EQ(LoadFile(-1, 1, motionw::WriteMotionFile({Simple(5)})), 0);
}

TEST_F(MotionLoadingTest, RawImageHandedTwiceIsOneMotion)
{
    Bytes raw = motionw::SampleRawMotion();
    const std::int32_t id = MotionSet_AddRawMotion(&set, 0, raw.data(), static_cast<std::int32_t>(raw.size()));
    ASSERT_EQ(id, 0x100000);
    EXPECT_EQ(MotionSet_AddRawMotion(&set, 0, raw.data(), static_cast<std::int32_t>(raw.size())), id);
    const MotionFileEntry* entry = MotionBank_FindEntryByImage(bank, raw.data());
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(MotionBank_HasEntryForImage(bank, raw.data()));
    EXPECT_EQ(entry->refCount, 2);
    EXPECT_EQ(entry->fileId, 0x10000);
    EXPECT_EQ(entry->flags & kMotionFileEntryBorrowed, kMotionFileEntryBorrowed);
    EXPECT_TRUE(Resident(id));
    EXPECT_EQ(Record(id)->trackCount, 12);
    const AddedMotionExtra* extra = set.addedExtras.data[0];
    EXPECT_FLOAT_EQ(extra->timeScale, 2.0f); // 1 / T
    EXPECT_FLOAT_EQ(extra->translation[2], 3.0f);
    EXPECT_NEAR(extra->rotation[2], 3.14159265f / 4, 1e-5f);
    EXPECT_EQ(Record(id)->rootOffset[0], 50);
    // Relocating a borrowed image does nothing.
    std::vector<std::uint8_t> elsewhere(raw.size());
    MotionFileEntry_Relocate(const_cast<MotionFileEntry*>(entry), elsewhere.data(), &set);
    EXPECT_EQ(entry->image, raw.data());

    // A second image gets the next id; releasing the first frees its slot for reuse.
    Bytes second = motionw::SampleRawMotion();
    EXPECT_EQ(MotionSet_AddRawMotion(&set, 0, second.data(), static_cast<std::int32_t>(second.size())), 0x100001);
    EXPECT_EQ(MotionSet_ReleaseAddedMotion(raw.data(), &set, 0), 1);
    EXPECT_TRUE(Resident(id));
    EXPECT_EQ(MotionSet_ReleaseAddedMotionOfBank(&set, 0, raw.data()), 1);
    EXPECT_FALSE(Resident(id));
    EXPECT_EQ(MotionBank_FindEntryByImage(bank, raw.data()), nullptr);
    EXPECT_EQ(MotionSet_NextAddedId(&set), 0x100000);
}

TEST_F(MotionLoadingTest, TimeScaleNeedsATimeAboveTheFloatStep)
{
    MotionSpec m = motionw::PoseMotion(0, 1, 10, 5);
    m.time = 1e-8f;
    Bytes raw = motionw::WriteRawMotion(m);
    const std::int32_t id = MotionSet_AddRawMotion(&set, 0, raw.data(), static_cast<std::int32_t>(raw.size()));
    ASSERT_NE(id, 0);
    EXPECT_EQ(MotionBank_TouchAddedExtra(id, bank)->timeScale, 1.0f);
}

TEST_F(MotionLoadingTest, RawImagesWithoutARawChunkGiveNoMotion)
{
    Reports reports;
    Bytes notRaw = motionw::WriteMotionFile({Simple(5)});
    EXPECT_EQ(MotionSet_AddRawMotion(&set, 0, notRaw.data(), static_cast<std::int32_t>(notRaw.size())), 0);
    Bytes raw = motionw::SampleRawMotion();
    EXPECT_EQ(MotionSet_AddRawMotion(&set, 0, raw.data(), static_cast<std::int32_t>(raw.size()) - 4), 0);
    EXPECT_EQ(MotionSet_AddRawMotion(&set, 0, raw.data(), 12), 0);
    EXPECT_EQ(MotionSet_AddRawMotion(&set, 2, raw.data(), static_cast<std::int32_t>(raw.size())), 0);
    EXPECT_EQ(bank->addedEntries.count, 0u);
    EXPECT_TRUE(reports.Has("no whole \"RAW0\""));
}

TEST_F(MotionLoadingTest, PatternSetsLiveInSlots)
{
    motionw::PatternSpec a;
    a.value = 3;
    a.names = {"brow", "", "jaw"};
    a.tracks = {motionw::EncodeConstant(0.25f), motionw::EncodePerFrameFloat({1, 2, 3}),
                motionw::EncodeKeyed(')', {0, 15, 30}, {0.0f, 9.0f, 4.0f}, motionw::kHalfRate)};
    Bytes first = motionw::WritePatternFile(a);
    Bytes second = motionw::WritePatternFile(a);
    const std::int32_t s0 = MotionSet_AddPatternSet(&set, first.data(), static_cast<std::int32_t>(first.size()));
    const std::int32_t s1 = MotionSet_AddPatternSet(&set, second.data(), static_cast<std::int32_t>(second.size()));
    ASSERT_EQ(s0, 0);
    ASSERT_EQ(s1, 1);
    const PatternTrackSet* p = set.patternSlots.data[s1];
    EXPECT_EQ(p->patternValue, 3);
    EXPECT_EQ(p->trackCount, 3);
    EXPECT_STREQ(p->trackNames[0], "brow");
    EXPECT_EQ(p->trackNames[1], nullptr);
    // The half-rate track at 1 s is read at frame 15: its middle key.
    EXPECT_NEAR(MotionSet_EvaluatePatternTrack(s1, 2, Vec4{1.0f, 0, 0, 0}, &set), 9.0f, 1e-3f);
    EXPECT_FLOAT_EQ(MotionSet_EvaluatePatternTrack(s1, 0, Vec4{0.5f, 0, 0, 0}, &set), 0.25f);
    EXPECT_EQ(MotionSet_EvaluatePatternTrack(s1, 3, Vec4{}, &set), 0.0f);
    EXPECT_EQ(MotionSet_EvaluatePatternTrack(7, 0, Vec4{}, &set), 0.0f);

    MotionSet_RemovePatternSetAt(&set, s0);
    EXPECT_EQ(set.patternSlots.data[s0], nullptr);
    EXPECT_NEAR(MotionSet_EvaluatePatternTrack(s1, 2, Vec4{1.0f, 0, 0, 0}, &set), 9.0f, 1e-3f);
    EXPECT_EQ(MotionSet_EvaluatePatternTrack(s0, 0, Vec4{}, &set), 0.0f);
    Bytes third = motionw::WritePatternFile(a);
    EXPECT_EQ(MotionSet_AddPatternSet(&set, third.data(), static_cast<std::int32_t>(third.size())), s0);
    MotionSet_RemovePatternSet(&set, second.data());
    MotionSet_RemovePatternSet(&set, third.data());
    EXPECT_EQ(set.patternSets.count, 0u);
    EXPECT_EQ(set.patternSlots.count, 0u);
    MotionSet_RemovePatternSet(&set, nullptr);
}

TEST_F(MotionLoadingTest, SamplePatternEvaluatesEveryScalarType)
{
    Bytes image = motionw::SamplePattern();
    const std::int32_t slot = MotionSet_AddPatternSet(&set, image.data(), static_cast<std::int32_t>(image.size()));
    ASSERT_EQ(slot, 0);
    const PatternTrackSet* p = set.patternSlots.data[slot];
    EXPECT_EQ(p->patternValue, 7);
    EXPECT_EQ(p->trackCount, 14);
    EXPECT_STREQ(p->trackNames[0], "constant");
    EXPECT_NEAR(MotionSet_EvaluatePatternTrack(slot, 0, Vec4{2.0f, 0, 0, 0}, &set), 1.37f, 1e-4f);
}

TEST_F(MotionLoadingTest, PatternImagesThatLieAreRefused)
{
    motionw::PatternSpec good;
    good.names = {"a", "b"};
    good.tracks = {motionw::EncodeConstant(1.0f), motionw::EncodeConstant(2.0f)};
    struct Case
    {
        const char* name;
        std::function<Bytes()> image;
    };
    const Case cases[] = {
        {"truncated",
         [&]
         {
             Bytes b = motionw::WritePatternFile(good);
             b.resize(b.size() - 6);
             return b;
         }},
        {"more tracks than stored",
         [&]
         {
             Bytes b = motionw::WritePatternFile(good);
             b[16 + 8 + 8 + 7] = 9; // the track count of "HED0"
             return b;
         }},
        {"chunks out of order",
         []
         {
             ChunkWriter w;
             w.Begin("MPT0").Begin("KEY0").End().Begin("HED0").U32(0).U32(0).U32(0).U32(0).End().End();
             return w.Take();
         }},
        {"no MPT0", [] { return motionw::SampleRawMotion(); }},
        {"name without its zero",
         []
         {
             ChunkWriter w;
             w.Begin("MPT0").Begin("HED0").U16(0).U16(0).U16(0).U16(1).U32(0).U32(0).End();
             w.Begin("KEY0").Blob({'x'}).End();
             w.Begin("TRK2").U32(1).Raw(motionw::EncodeConstant(1.0f)).End().End();
             return w.Take();
         }},
    };
    for (const Case& c : cases)
    {
        Reports reports;
        Bytes image = c.image();
        EXPECT_EQ(MotionSet_AddPatternSet(&set, image.data(), static_cast<std::int32_t>(image.size())), -1) << c.name;
        EXPECT_TRUE(reports.Has("pattern set refused")) << c.name;
    }
    EXPECT_EQ(set.patternSets.count, 0u);
}

TEST_F(MotionLoadingTest, ReleasingTheBankUnloadsItsMotions)
{
    ASSERT_EQ(LoadFile(0, 2, motionw::WriteMotionFile({Simple(33)})), 0);
    Bytes raw = motionw::SampleRawMotion();
    ASSERT_NE(MotionSet_AddRawMotion(&set, 0, raw.data(), static_cast<std::int32_t>(raw.size())), 0);
    MotionSet_ReleaseBank(0, &set);
    EXPECT_FALSE(Resident(33));
    EXPECT_FALSE(Resident(0x100000));
    EXPECT_EQ(set.addedRecords.count, 0u);
}

} // namespace
