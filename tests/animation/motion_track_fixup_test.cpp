// Stored tracks written big-endian by the track encoders from known curves decode to those curves
// after the load-time fix-up, and the fix-up ends exactly where the next track starts.
#include "animation/motion_track_fixup.h"
#include "motion_test_support.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace
{

using motiontest::RotationDistance;
using motiontest::ToQuat;
using motionw::Bytes;
using motionw::Euler;
using motionw::Rotation;

// A track inside a "TRK2"-like chunk, fixed up; `misalign` shifts it inside the buffer.
class FixedTrack
{
public:
    FixedTrack(const Bytes& track, std::size_t misalign = 0)
    {
        motionw::ChunkWriter w;
        w.Begin("TRK2", false);
        for (std::size_t i = 0; i < misalign; ++i)
            w.U8(0);
        w.Raw(track).Raw({0xEE, 0xEE}); // a guard where the next track would start
        w.End();
        bytes_ = w.Take();
        storage_.assign(bytes_.size() + 32, 0);
        const auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
        base_ = (16 - address % 16) % 16;
        std::memcpy(storage_.data() + base_, bytes_.data(), bytes_.size());
        ChunkReader r;
        ChunkReader_Construct(&r, storage_.data() + base_, static_cast<std::int32_t>(bytes_.size()));
        r.position = 16;
        EXPECT_EQ(ChunkReader_BeginChunk(&r, ChunkTag("TRK2")), 1);
        start_ = r.position + static_cast<std::int32_t>(misalign);
        r.position = start_;
        ok_ = MotionTrack_Fixup(&r);
        end_ = r.position;
    }
    bool ok() const { return ok_; }
    std::int32_t length() const { return end_ - start_; }
    MotionTrackView View() const
    {
        return MotionTrackView{storage_.data() + base_ + start_, static_cast<std::uint32_t>(bytes_.size() - start_)};
    }
    const std::uint8_t* Start() const { return storage_.data() + base_ + start_; }

private:
    Bytes bytes_;
    std::vector<std::uint8_t> storage_;
    std::size_t base_ = 0;
    std::int32_t start_ = 0, end_ = 0;
    bool ok_ = false;
};

struct ScalarCase
{
    const char* name;
    Bytes bytes;
    std::vector<std::pair<float, float>> expected; // frame, value
    float tolerance;
};

std::vector<float> Ramp(int n, float from, float step)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.push_back(from + step * static_cast<float>(i * i % 7) - 0.3f * static_cast<float>(i));
    return v;
}

// Expectations at every sample (and halfway between neighbours for the per-frame forms).
std::vector<std::pair<float, float>> PerFrame(const std::vector<float>& v)
{
    std::vector<std::pair<float, float>> e;
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        e.emplace_back(static_cast<float>(i), v[i]);
        if (i + 1 < v.size())
            e.emplace_back(static_cast<float>(i) + 0.5f, 0.5f * (v[i] + v[i + 1]));
    }
    return e;
}

std::vector<std::pair<float, float>> Keyed(const std::vector<std::uint16_t>& keys, const std::vector<float>& v)
{
    std::vector<std::pair<float, float>> e;
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        e.emplace_back(keys[i], v[i]);
        if (i + 1 < keys.size())
            e.emplace_back(0.25f * keys[i] + 0.75f * keys[i + 1], 0.25f * v[i] + 0.75f * v[i + 1]);
    }
    e.emplace_back(keys.back() + 40.0f, v.back());
    return e;
}

std::vector<ScalarCase> ScalarCases()
{
    const std::vector<float> small = Ramp(9, 0.2f, 0.11f);
    const std::vector<float> large = Ramp(9, -30.0f, 4.0f);
    const std::vector<std::uint16_t> byteKeys = {0, 4, 9, 30, 200};
    const std::vector<std::uint16_t> wideKeys = {0, 100, 700, 1000, 4000};
    const std::vector<float> keyValues = {0.5f, -0.25f, 0.75f, 0.1f, -0.6f};
    std::vector<std::pair<float, float>> segments = {{0, 0.1f},   {1, 0.3f},   {2, 0.2f},
                                                     {10, -0.4f}, {11, -0.2f}, {6, -0.4f + 0.0f}};
    // Frame 6 lies in the gap after the first run (frames 0..2): from its last sample toward the next
    // run's first sample over frames 2..10.
    segments.back().second = 0.2f + (6.0f - 2.0f) / 8.0f * (-0.4f - 0.2f);
    const std::vector<motionw::ScalarSegment> runs = {{0, {0.1f, 0.3f, 0.2f}}, {10, {-0.4f, -0.2f}}};
    return {
        {"' ' constant", motionw::EncodeConstant(3.3f), {{0, 3.3f}, {17.5f, 3.3f}}, 1e-4f},
        {"'!' per-frame 8-bit", motionw::EncodePerFrame8(small), PerFrame(small), 0.01f},
        {"'\"' per-frame 16-bit", motionw::EncodePerFrame16(large), PerFrame(large), 0.01f},
        {"'-' per-frame float", motionw::EncodePerFrameFloat(large), PerFrame(large), 1e-4f},
        {"'#' keyed", motionw::EncodeKeyed('#', byteKeys, keyValues), Keyed(byteKeys, keyValues), 0.01f},
        {"'$' keyed", motionw::EncodeKeyed('$', wideKeys, keyValues), Keyed(wideKeys, keyValues), 0.01f},
        {"'(' keyed", motionw::EncodeKeyed('(', byteKeys, keyValues), Keyed(byteKeys, keyValues), 1e-3f},
        {"')' keyed", motionw::EncodeKeyed(')', wideKeys, keyValues), Keyed(wideKeys, keyValues), 1e-3f},
        {"'%' segmented", motionw::EncodeSegmented('%', runs), segments, 0.01f},
        {"''' segmented", motionw::EncodeSegmented('\'', runs, 0, 7), segments, 0.01f},
        {"'*' segmented", motionw::EncodeSegmented('*', runs, 0, 1), segments, 1e-3f},
        {"',' segmented", motionw::EncodeSegmented(',', runs, 0, 6), segments, 1e-3f},
        {"half rate",
         motionw::EncodeKeyed(')', {0, 10}, {1.0f, 2.0f}, motionw::kHalfRate),
         {{10, 1.5f}, {20, 2.0f}},
         1e-3f},
    };
}

TEST(MotionTrackFixup, EveryScalarTypeDecodesToItsCurve)
{
    for (const ScalarCase& c : ScalarCases())
    {
        const FixedTrack track(c.bytes);
        ASSERT_TRUE(track.ok()) << c.name;
        EXPECT_EQ(track.length(), static_cast<std::int32_t>(c.bytes.size())) << c.name;
        for (const auto& [frame, value] : c.expected)
            EXPECT_NEAR(MotionTrack_SampleScalar(track.View(), frame), value, c.tolerance) << c.name << " @" << frame;
    }
}

struct RotationCase
{
    const char* name;
    Bytes bytes;
    std::vector<std::pair<float, Rotation>> expected;
    float tolerance; // of 1 - |dot|
};

std::vector<RotationCase> RotationCases()
{
    std::vector<Euler> angles;
    std::vector<Rotation> turns;
    std::vector<float> spins;
    for (int i = 0; i < 8; ++i)
    {
        const float t = 0.4f * static_cast<float>(i);
        angles.push_back(Euler{0.3f * std::sin(t), -0.5f * std::cos(t), 0.7f * std::sin(0.5f * t)});
        turns.push_back(motionw::RotationFromEuler(angles.back()));
        spins.push_back(2.5f * std::sin(t));
    }
    const Euler axis{0.48f, 0.6f, 0.64f};
    auto at = [](const std::vector<std::uint16_t>& frames, const std::vector<Rotation>& values)
    {
        std::vector<std::pair<float, Rotation>> e;
        for (std::size_t i = 0; i < frames.size(); ++i)
            e.emplace_back(frames[i], values[i]);
        return e;
    };
    std::vector<std::uint16_t> perFrame;
    for (std::uint16_t i = 0; i < 8; ++i)
        perFrame.push_back(i);
    std::vector<Rotation> spun;
    for (float a : spins)
        spun.push_back(motionw::RotationAboutAxis(axis, a));
    const std::vector<std::uint16_t> keys = {0, 3, 7, 12, 20, 26, 40, 90};
    const std::vector<std::uint16_t> wide = {0, 30, 300, 301, 900, 1000, 2000, 3000};
    const std::vector<motionw::RotationSegment> runs = {{0, {turns[0], turns[1], turns[2]}},
                                                        {10, {turns[3], turns[4]}}};
    const std::vector<motionw::ScalarSegment> spinRuns = {{0, {spins[0], spins[1], spins[2]}},
                                                          {10, {spins[3], spins[4]}}};
    const std::vector<std::uint16_t> runFrames = {0, 1, 2, 10, 11};
    const std::vector<Rotation> runTurns = {turns[0], turns[1], turns[2], turns[3], turns[4]};
    const std::vector<Rotation> runSpins = {spun[0], spun[1], spun[2], spun[3], spun[4]};
    const Rotation fixed = motionw::RotationFromEuler(Euler{0.2f, 0.4f, -0.3f});
    return {
        {"'a' Euler 16-bit", motionw::EncodeEulerAngle16(angles), at(perFrame, turns), 1e-6f},
        {"'b' constant", motionw::EncodeConstantRotation(fixed), {{0, fixed}, {55, fixed}}, 1e-6f},
        {"'c' packed", motionw::EncodePackedPerFrame(turns), at(perFrame, turns), 1e-5f},
        {"'d' packed keyed", motionw::EncodePackedKeyed('d', keys, turns), at(keys, turns), 1e-5f},
        {"'e' packed keyed", motionw::EncodePackedKeyed('e', wide, turns), at(wide, turns), 1e-5f},
        {"'f' packed segmented", motionw::EncodePackedSegmented('f', runs), at(runFrames, runTurns), 1e-5f},
        {"'h' packed segmented", motionw::EncodePackedSegmented('h', runs, 0, 7), at(runFrames, runTurns), 1e-5f},
        {"'i' axis-angle", motionw::EncodeAxisAnglePerFrame(axis, spins), at(perFrame, spun), 1e-6f},
        {"'j' axis-angle keyed", motionw::EncodeAxisAngleKeyed('j', axis, keys, spins), at(keys, spun), 1e-5f},
        {"'k' axis-angle keyed", motionw::EncodeAxisAngleKeyed('k', axis, wide, spins), at(wide, spun), 1e-5f},
        {"'l' axis-angle segmented", motionw::EncodeAxisAngleSegmented(axis, spinRuns, 0, 3), at(runFrames, runSpins),
         1e-5f},
        {"'m' Euler radians", motionw::EncodeEulerRadians(angles), at(perFrame, turns), 1e-6f},
    };
}

TEST(MotionTrackFixup, EveryRotationTypeDecodesToItsCurve)
{
    for (const RotationCase& c : RotationCases())
    {
        const FixedTrack track(c.bytes);
        ASSERT_TRUE(track.ok()) << c.name;
        EXPECT_EQ(track.length(), static_cast<std::int32_t>(c.bytes.size())) << c.name;
        for (const auto& [frame, q] : c.expected)
            EXPECT_LT(RotationDistance(MotionTrack_SampleRotation(track.View(), frame), ToQuat(q)), c.tolerance)
                << c.name << " @" << frame;
    }
}

TEST(MotionTrackFixup, ConstantIsWrittenAtTheFourByteBoundaryAfterTheTypeByte)
{
    // a = 3, b = 4, c = 2: 2 / 4 + 3 / 32.
    const Bytes bytes = motionw::TrackBuilder(' ', 0).S16(3).U16(4).S16(2).Take();
    for (std::size_t misalign = 0; misalign < 3; ++misalign)
    {
        const FixedTrack track(bytes, misalign);
        ASSERT_TRUE(track.ok());
        EXPECT_EQ(track.length(), 8);
        const auto address = reinterpret_cast<std::uintptr_t>(track.Start());
        float stored;
        std::memcpy(&stored, reinterpret_cast<const void*>((address + 4) & ~std::uintptr_t{3}), 4);
        EXPECT_EQ(stored, 0.5f + 3.0f / 32.0f) << misalign;
        EXPECT_EQ(MotionTrack_SampleScalar(track.View(), 9.0f), stored) << misalign;
    }
    // Three past a 4-byte boundary the value would land on the type byte: the track is refused.
    EXPECT_FALSE(FixedTrack(bytes, 3).ok());
}

TEST(MotionTrackFixup, TypesWithoutFieldsAreTwoBytesLong)
{
    for (char type : {'g', '&', '+', 'z', '\x7f'})
    {
        const FixedTrack track(motionw::EncodeHeaderOnly(type));
        ASSERT_TRUE(track.ok());
        EXPECT_EQ(track.length(), 2) << type;
    }
}

TEST(MotionTrackFixup, TrackPastItsChunkIsRefused)
{
    for (const motionw::NamedTrack& t : motionw::EveryTrackType())
    {
        if (t.bytes.size() <= 2)
            continue;
        Bytes cut(t.bytes.begin(), t.bytes.end() - 1);
        motionw::ChunkWriter w;
        w.Begin("TRK2", false).Raw(cut).End();
        w.Raw(Bytes(64, 0)); // room after the chunk that a track must not reach
        Bytes image = w.Take();
        ChunkReader r;
        ChunkReader_Construct(&r, image.data(), static_cast<std::int32_t>(image.size()));
        r.position = 16;
        ASSERT_EQ(ChunkReader_BeginChunk(&r, ChunkTag("TRK2")), 1);
        EXPECT_FALSE(MotionTrack_Fixup(&r)) << t.name;
        EXPECT_NE(r.error, nullptr) << t.name;
    }
}

// A run of every track type, three times over, fixed in one call as the loader does: each offset is
// where the track starts, each track decodes as the same track fixed alone, the bytes after the run
// stay as they were, and a run whose last track is cut fails without touching what follows.
TEST(MotionTrackFixup, ARunOfTracksDecodesAsEachTrackFixedAlone)
{
    std::vector<Bytes> tracks;
    for (int round = 0; round < 3; ++round)
    {
        for (const motionw::NamedTrack& t : motionw::EveryTrackType())
            tracks.push_back(t.bytes);
    }
    for (bool cut : {false, true})
    {
        motionw::ChunkWriter w;
        w.Begin("TRK2", false);
        Bytes run;
        for (const Bytes& t : tracks)
            run.insert(run.end(), t.begin(), t.end());
        if (cut)
            run.resize(run.size() - 2);
        w.Raw(run).End();
        const Bytes guard = {0x12, 0x34, 0x56, 0x78};
        w.Raw(guard);
        Bytes image = w.Take();
        std::vector<std::uint8_t> storage(image.size() + 16);
        const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        std::uint8_t* base = storage.data() + (16 - address % 16) % 16;
        std::memcpy(base, image.data(), image.size());
        ChunkReader r;
        ChunkReader_Construct(&r, base, static_cast<std::int32_t>(image.size()));
        r.position = 16;
        ASSERT_EQ(ChunkReader_BeginChunk(&r, ChunkTag("TRK2")), 1);
        const std::int32_t start = r.position;
        std::vector<std::uint32_t> offsets(tracks.size());
        const bool ok = MotionTrack_FixupTracks(&r, static_cast<std::uint32_t>(tracks.size()), offsets.data());
        EXPECT_EQ(Bytes(base + image.size() - guard.size(), base + image.size()), guard) << cut;
        if (cut)
        {
            EXPECT_FALSE(ok);
            EXPECT_NE(r.error, nullptr);
            continue;
        }
        ASSERT_TRUE(ok);
        std::uint32_t at = static_cast<std::uint32_t>(start);
        for (std::size_t i = 0; i < tracks.size(); ++i)
        {
            ASSERT_EQ(offsets[i], at) << i;
            at += static_cast<std::uint32_t>(tracks[i].size());
            const FixedTrack alone(tracks[i]);
            ASSERT_TRUE(alone.ok()) << i;
            const MotionTrackView inRun{base + offsets[i], static_cast<std::uint32_t>(image.size() - offsets[i])};
            for (float frame : {0.0f, 1.5f, 4.0f, 11.25f, 90.0f})
            {
                EXPECT_EQ(MotionTrack_SampleScalar(inRun, frame), MotionTrack_SampleScalar(alone.View(), frame))
                    << i << " @" << frame;
                const Quat a = MotionTrack_SampleRotation(inRun, frame);
                const Quat b = MotionTrack_SampleRotation(alone.View(), frame);
                EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) << i << " @" << frame;
            }
        }
        EXPECT_EQ(r.position, static_cast<std::int32_t>(at));
    }
}

} // namespace
