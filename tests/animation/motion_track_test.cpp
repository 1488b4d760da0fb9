// Motion track decoding through the two decoder tables, on tracks built byte by byte in the test.
#include "animation/motion_track.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{

constexpr float kPi = 3.14159265358979f;

// A track image built field by field, little-endian, with byte arrays padded to an even length.
class Track
{
public:
    Track(char type, std::uint8_t flags = 0) { bytes_ = {flags, static_cast<std::uint8_t>(type)}; }
    Track& U8(std::uint8_t v)
    {
        bytes_.push_back(v);
        return *this;
    }
    Track& U16(std::uint16_t v) { return Raw(&v, 2); }
    Track& S16(std::int16_t v) { return Raw(&v, 2); }
    Track& U32(std::uint32_t v) { return Raw(&v, 4); }
    Track& F32(float v) { return Raw(&v, 4); }
    Track& Bytes(std::vector<std::uint8_t> values)
    {
        for (std::uint8_t v : values)
            bytes_.push_back(v);
        if (values.size() % 2 != 0)
            bytes_.push_back(0);
        return *this;
    }
    Track& U16s(std::vector<std::uint16_t> values)
    {
        for (std::uint16_t v : values)
            U16(v);
        return *this;
    }
    Track& S16s(std::vector<std::int16_t> values)
    {
        for (std::int16_t v : values)
            S16(v);
        return *this;
    }
    // The track at a 16-byte aligned address plus `misalign`.
    MotionTrackView View(std::size_t misalign = 0)
    {
        storage_.assign(bytes_.size() + 32, 0);
        auto base = reinterpret_cast<std::uintptr_t>(storage_.data());
        std::size_t at = (16 - base % 16) % 16 + misalign;
        std::memcpy(storage_.data() + at, bytes_.data(), bytes_.size());
        return MotionTrackView{storage_.data() + at, static_cast<std::uint32_t>(bytes_.size())};
    }
    std::vector<std::uint8_t>& RawBytes() { return bytes_; }

private:
    Track& Raw(const void* p, std::size_t n)
    {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
        return *this;
    }
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> storage_;
};

void ExpectQuat(Quat q, float x, float y, float z, float w, float tolerance = 1e-4f)
{
    EXPECT_NEAR(q.x, x, tolerance);
    EXPECT_NEAR(q.y, y, tolerance);
    EXPECT_NEAR(q.z, z, tolerance);
    EXPECT_NEAR(q.w, w, tolerance);
}

// Packed words: d = bits 0-1, fractions of the three stored components in bits 22-31, 12-21, 2-11.
std::uint32_t Packed(int missing, int f1, int f2, int f3)
{
    return static_cast<std::uint32_t>(missing) | static_cast<std::uint32_t>(f3) << 2 |
           static_cast<std::uint32_t>(f2) << 12 | static_cast<std::uint32_t>(f1) << 22;
}

class MotionTrackTest : public testing::Test
{
protected:
    void SetUp() override { MotionDecoders_Init(); }
};

// '"' per-frame 16-bit samples: value = q / scale + offset / 32.
Track PerFrame16(std::vector<std::int16_t> samples, std::int16_t offset = 0, std::uint16_t scale = 1)
{
    Track t('"');
    t.U16(static_cast<std::uint16_t>(samples.size())).S16(offset).U16(scale).S16s(samples);
    return t;
}

// '(' keyed: byte key frames, 16-bit values.
Track Keyed16(std::vector<std::uint8_t> keys, std::vector<std::int16_t> values)
{
    Track t('(');
    t.U16(static_cast<std::uint16_t>(keys.size())).S16(0).U16(1).Bytes(keys).S16s(values);
    return t;
}

// '*' segmented, 16-bit samples, byte arrays (layout 0): starts, sample starts, lengths, samples.
Track Segmented16(std::vector<std::uint8_t> starts, std::vector<std::uint8_t> firsts, std::vector<std::uint8_t> lengths,
                  std::vector<std::int16_t> samples, std::uint16_t layout = 0)
{
    Track t('*');
    t.U16(static_cast<std::uint16_t>(starts.size())).U16(static_cast<std::uint16_t>(samples.size()));
    t.S16(0).U16(1).U16(layout).Bytes(starts).Bytes(firsts).Bytes(lengths).S16s(samples);
    return t;
}

TEST_F(MotionTrackTest, ConstantSitsAtTheFirstFourByteBoundaryAfterTheFirstByte)
{
    // Aligned track: the float lies at +4; a track two bytes past alignment finds it at +2.
    for (std::size_t misalign : {std::size_t{0}, std::size_t{2}})
    {
        Track t(' ');
        const std::size_t at = misalign == 0 ? 4 : 2;
        t.RawBytes().resize(at + 4, 0);
        float value = 2.75f;
        std::memcpy(t.RawBytes().data() + at, &value, 4);
        EXPECT_FLOAT_EQ(MotionTrack_SampleScalar(t.View(misalign), 17.0f), 2.75f) << misalign;
    }
}

TEST_F(MotionTrackTest, PerFrameTracksInterpolateBetweenFramesAndHoldTheLast)
{
    Track t = PerFrame16({0, 10, 20, 30, 40}, 32, 2); // values 0.5 * q + 1
    struct Case
    {
        float frame;
        float expected;
    } cases[] = {{0.0f, 1.0f}, {3.25f, 16.0f + 0.25f * 5.0f}, {4.0f, 21.0f}, {4.5f, 21.0f}, {99.0f, 21.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MotionTrack_SampleScalar(t.View(), c.frame), c.expected) << c.frame;

    Track bytes('!');
    bytes.U16(1).S16(0).U16(16384).Bytes({64});
    EXPECT_FLOAT_EQ(MotionTrack_SampleScalar(bytes.View(), 0.0f), 0.25f);

    Track floats('-');
    floats.U16(2).F32(1.0f).F32(3.0f);
    EXPECT_FLOAT_EQ(MotionTrack_SampleScalar(floats.View(), 0.5f), 2.0f);
}

TEST_F(MotionTrackTest, KeyedTracksFindTheirKeyPair)
{
    Track t = Keyed16({2, 6, 10}, {100, 200, 300});
    struct Case
    {
        float frame;
        float expected;
    } cases[] = {{0.0f, 100.0f}, {2.0f, 100.0f},  {4.0f, 150.0f}, {6.0f, 200.0f},
                 {8.5f, 262.5f}, {10.0f, 300.0f}, {55.0f, 300.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MotionTrack_SampleScalar(t.View(), c.frame), c.expected) << c.frame;

    Track one = Keyed16({5}, {42});
    for (float frame : {0.0f, 5.0f, 9.0f})
        EXPECT_FLOAT_EQ(MotionTrack_SampleScalar(one.View(), frame), 42.0f);

    Track wide(')');
    wide.U16(2).S16(0).U16(1).U16s({300, 700}).S16s({-10, 30});
    EXPECT_FLOAT_EQ(MotionTrack_SampleScalar(wide.View(), 500.0f), 10.0f);
}

// The key search guesses the pair from the frame's place between the first and last key and halves
// when the guess misses: uneven keys, runs of close keys, repeated keys and both ends must all find
// the last key at or before the frame and the key after it.
TEST_F(MotionTrackTest, KeyedTracksFindTheirPairAmongUnevenAndRepeatedKeys)
{
    const std::vector<std::vector<std::uint16_t>> layouts = {
        {0, 10, 20, 30, 40, 50, 60},            // even: the guess hits
        {3, 4, 5, 6, 7, 250, 251, 900},         // a crowd, a gap, a crowd
        {5, 9, 9, 9, 40, 41, 41, 60000},        // repeated keys, a far last key
        {100, 101},                             // one pair
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, // one frame apart
    };
    for (const std::vector<std::uint16_t>& keys : layouts)
    {
        std::vector<std::int16_t> values;
        for (std::size_t i = 0; i < keys.size(); ++i)
            values.push_back(static_cast<std::int16_t>(i % 2 == 0 ? 100 * i : -70 * i));
        Track t(')');
        t.U16(static_cast<std::uint16_t>(keys.size())).S16(0).U16(1).U16s(keys).S16s(values);
        const MotionTrackView view = t.View();
        std::vector<float> frames = {-1.0f, 70000.0f};
        for (std::uint16_t key : keys)
            for (float d : {-1.0f, -0.5f, 0.0f, 0.25f, 1.0f})
                frames.push_back(static_cast<float>(key) + d);
        for (const float frame : frames)
        {
            // Frames compare as unsigned 32-bit integers: a negative one lies after every key.
            const std::uint32_t whole = frame < 0.0f ? ~0u : static_cast<std::uint32_t>(std::floor(frame));
            const auto i =
                static_cast<std::size_t>(std::upper_bound(keys.begin(), keys.end(), whole,
                                                          [](std::uint32_t f, std::uint16_t key) { return f < key; }) -
                                         keys.begin());
            float expected;
            if (i == 0)
                expected = values.front();
            else if (i == keys.size())
                expected = values.back();
            else
            {
                const float w = (frame - keys[i - 1]) / static_cast<float>(keys[i] - keys[i - 1]);
                expected = values[i - 1] + w * static_cast<float>(values[i] - values[i - 1]);
            }
            EXPECT_NEAR(MotionTrack_SampleScalar(view, frame), expected, 1e-3f)
                << "first key " << keys.front() << " frame " << frame;
        }
    }
}

TEST_F(MotionTrackTest, SegmentedTracksBridgeGapsAndHoldTheEnds)
{
    // Segment 0: frames 2..4 with samples 10, 20, 30; segment 1 from frame 10: 100, 110.
    Track t = Segmented16({2, 10}, {0, 3}, {3, 2}, {10, 20, 30, 100, 110});
    struct Case
    {
        float frame;
        float expected;
    } cases[] = {
        {0.0f, 10.0f},                       // before the first segment: the first sample
        {2.5f, 15.0f},                       // inside segment 0
        {4.0f, 30.0f},                       // its last sample
        {7.0f, 30.0f + 3.0f / 6.0f * 70.0f}, // across the gap towards frame 10
        {10.5f, 105.0f},                     // inside segment 1
        {20.0f, 110.0f},                     // beyond the last segment
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MotionTrack_SampleScalar(t.View(), c.frame), c.expected) << c.frame;

    // The same with wide start frames (layout bit 0) and 8-bit samples (bit 3), type '%'.
    Track narrow('%');
    narrow.U16(2).U16(4).S16(0).U16(16384).U16(9).U16s({2, 300}).Bytes({0, 2}).Bytes({2, 2}).Bytes({0, 64, 128, 192});
    EXPECT_FLOAT_EQ(MotionTrack_SampleScalar(narrow.View(), 2.5f), 0.125f);
    EXPECT_FLOAT_EQ(MotionTrack_SampleScalar(narrow.View(), 301.0f), -0.25f);
}

TEST_F(MotionTrackTest, HalfRateTracksDecodeAtHalfTheFrame)
{
    Track t = PerFrame16({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    t.RawBytes()[0] = 1;
    EXPECT_FLOAT_EQ(MotionTrack_SampleScalar(t.View(), 10.0f), 5.0f);
    Track r('b', 1);
    r.S16(0).S16(0).S16(0).S16(16384);
    ExpectQuat(MotionTrack_SampleRotation(r.View(), 10.0f), 0, 0, 0, 1);
}

TEST_F(MotionTrackTest, TypesWithoutADecoderGiveZeroOrTheIdentity)
{
    for (int type : {int{'&'}, int{'+'}, int{'g'}, 0, 0x7F, 0xFF})
    {
        Track t(static_cast<char>(type));
        t.U16(4).U16(4).U16(4).U16(4).U16(4).U16(4);
        EXPECT_EQ(MotionTrack_SampleScalar(t.View(), 1.0f), 0.0f) << type;
        if (type != '&' && type != '+')
            ExpectQuat(MotionTrack_SampleRotation(t.View(), 1.0f), 0, 0, 0, 1);
    }
}

// Every decoder reads only the bytes of its view: a track cut anywhere decodes to the default value,
// and a segment whose sample index points past the samples does as well.
TEST_F(MotionTrackTest, TracksThatDoNotFitTheirViewDecodeToTheDefault)
{
    std::vector<Track> scalars = {PerFrame16({1, 2, 3}), Keyed16({1, 3}, {5, 6}),
                                  Segmented16({0, 4}, {0, 2}, {2, 2}, {1, 2, 3, 4})};
    for (Track& t : scalars)
    {
        const MotionTrackView whole = t.View();
        for (std::uint32_t cut = 0; cut < whole.size; ++cut)
            EXPECT_EQ(MotionTrack_SampleScalar(MotionTrackView{whole.data, cut}, 2.5f), 0.0f) << cut;
    }
    Track broken = Segmented16({0, 4}, {0, 200}, {2, 2}, {1, 2, 3, 4});
    EXPECT_EQ(MotionTrack_SampleScalar(broken.View(), 5.0f), 0.0f);
    Track layout = Segmented16({0}, {0}, {1}, {7}, 16);
    EXPECT_EQ(MotionTrack_SampleScalar(layout.View(), 0.0f), 0.0f);

    Track rotation('e');
    rotation.U16(2).S16s({0, 0, 0, 0}).U16s({32767, 32767, 32767, 32767}).U16s({0, 4});
    rotation.U32(Packed(3, 512, 0, 0)).U32(Packed(3, 512, 0, 0));
    const MotionTrackView whole = rotation.View();
    EXPECT_NEAR(MotionTrack_SampleRotation(whole, 2.0f).x, 0.5f, 1e-3f);
    for (std::uint32_t cut = 0; cut < whole.size; ++cut)
        ExpectQuat(MotionTrack_SampleRotation(MotionTrackView{whole.data, cut}, 2.0f), 0, 0, 0, 1);
    EXPECT_EQ(MotionTrack_SampleScalar(MotionTrackView{nullptr, 0}, 1.0f), 0.0f);
}

Track PackedPerFrame(std::vector<std::int16_t> minima, std::vector<std::uint16_t> ranges,
                     std::vector<std::uint32_t> words)
{
    Track t('c');
    t.U16(static_cast<std::uint16_t>(words.size())).S16s(minima).U16s(ranges);
    for (std::uint32_t w : words)
        t.U32(w);
    return t;
}

TEST_F(MotionTrackTest, PackedQuaternionsRebuildTheMissingComponentNeverNegative)
{
    Track identity = PackedPerFrame({0, 0, 0, 0}, {0, 0, 0, 0}, {Packed(3, 0, 0, 0)});
    ExpectQuat(MotionTrack_SampleRotation(identity.View(), 0.0f), 0, 0, 0, 1);

    // x = -1 + 2 * 512/1024 = 0 ... range 2 (65536 * 2^-15 would not fit): minima -1, range 1.999.
    Track overflow =
        PackedPerFrame({-32768, -32768, -32768, 0}, {65535, 65535, 65535, 0}, {Packed(3, 1023, 1023, 1023)});
    const Quat q = MotionTrack_SampleRotation(overflow.View(), 0.0f);
    EXPECT_GE(q.w, 0.0f);
    // Three components near 1 square-sum above 1: the missing one is 0 before the normalisation.
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);

    // Missing x: y = 0.5 stored first, z and w 0 → x = sqrt(0.75).
    Track missingX = PackedPerFrame({0, 0, 0, 0}, {32767, 32767, 32767, 32767}, {Packed(0, 512, 0, 0)});
    ExpectQuat(MotionTrack_SampleRotation(missingX.View(), 0.0f), std::sqrt(0.75f), 0.5f, 0, 0, 1e-3f);
}

TEST_F(MotionTrackTest, AxisAngleOfOneIsAHalfTurn)
{
    Track t('i');
    t.U16(1).S16(0).U16(32767).S16(32767).S16(0).S16(0).S16(32767);
    ExpectQuat(MotionTrack_SampleRotation(t.View(), 0.0f), 1, 0, 0, 0);
}

TEST_F(MotionTrackTest, EulerTracksTurnAboutXThenYThenZ)
{
    Track radians('m');
    radians.U16(1).F32(0.0f).F32(0.0f).F32(kPi);
    ExpectQuat(MotionTrack_SampleRotation(radians.View(), 0.0f), 0, 0, 1, 0);
    // 16-bit units: 32768 is half a turn; its half angle drops the lowest bit.
    Track units('a');
    units.U16(1).U16(32768).U16(0).U16(0);
    ExpectQuat(MotionTrack_SampleRotation(units.View(), 0.0f), 1, 0, 0, 0);
    const Quat mixed = Quat_FromHalfAnglesXYZ(0.3f, -0.2f, 0.7f);
    const Quat composed = Quat_Mul(Quat_FromHalfAnglesXYZ(0, 0, 0.7f),
                                   Quat_Mul(Quat_FromHalfAnglesXYZ(0, -0.2f, 0), Quat_FromHalfAnglesXYZ(0.3f, 0, 0)));
    ExpectQuat(mixed, composed.x, composed.y, composed.z, composed.w);
}

// Keys q and -q: the spherical interpolation takes the short arc, so the middle is a multiple of q.
TEST_F(MotionTrackTest, KeyedRotationsTakeTheShortArc)
{
    // Half angles pi/4 and -3pi/4 about x: the second key is the negated first.
    Track t('k');
    t.U16(2).S16(-16384).U16(32767).S16(32767).S16(0).S16(0).U16s({0, 10}).S16s({32767, -32767});
    const Quat first = MotionTrack_SampleRotation(t.View(), 0.0f);
    const Quat last = MotionTrack_SampleRotation(t.View(), 10.0f);
    ExpectQuat(last, -first.x, -first.y, -first.z, -first.w, 2e-3f);
    const Quat middle = MotionTrack_SampleRotation(t.View(), 5.0f);
    const float length = std::sqrt(middle.x * middle.x + middle.w * middle.w);
    EXPECT_GT(length, 0.5f);
    EXPECT_NEAR(middle.x * first.w - middle.w * first.x, 0.0f, 2e-3f);
}

TEST_F(MotionTrackTest, PerFrameRotationsHoldTheirLastRotationNormalised)
{
    Track t = PackedPerFrame({0, 0, 0, 0}, {32767, 32767, 32767, 32767}, {Packed(3, 0, 0, 0), Packed(3, 512, 0, 0)});
    const Quat last = MotionTrack_SampleRotation(t.View(), 1.0f);
    ExpectQuat(MotionTrack_SampleRotation(t.View(), 7.5f), last.x, last.y, last.z, last.w);
    EXPECT_NEAR(last.x * last.x + last.y * last.y + last.z * last.z + last.w * last.w, 1.0f, 1e-5f);
    const Quat a{0, 0, 0, 1};
    const Quat b{0, 0, 1, 0};
    ExpectQuat(Quat_CorrectedNlerp(a, b, 0.0f), 0, 0, 0, 1);
    ExpectQuat(Quat_CorrectedNlerp(a, b, 1.0f), 0, 0, 1, 0);
    ExpectQuat(Quat_CorrectedNlerp(a, b, 0.5f), 0, 0, std::sqrt(0.5f), std::sqrt(0.5f));
}

TEST_F(MotionTrackTest, SegmentedRotationsInterpolateInsideAndAcrossSegments)
{
    // 'l', layout 0: segments at frames 0 and 4 with one and two samples, axis z.
    Track t('l');
    t.U16(2).U16(3).S16(0).U16(32767).S16(0).S16(0).S16(32767).U16(0);
    t.Bytes({0, 4}).Bytes({0, 1}).Bytes({1, 2}).S16s({0, 16384, 32767});
    ExpectQuat(MotionTrack_SampleRotation(t.View(), 0.0f), 0, 0, 0, 1);
    const Quat gap = MotionTrack_SampleRotation(t.View(), 2.0f); // halfway to the second segment
    const Quat expected = Quat_Slerp(Quat{0, 0, 0, 1}, Quat{0, 0, std::sin(kPi / 4), std::cos(kPi / 4)}, 0.5f);
    ExpectQuat(gap, expected.x, expected.y, expected.z, expected.w, 1e-3f);
    ExpectQuat(MotionTrack_SampleRotation(t.View(), 9.0f), 0, 0, 1, 0, 1e-3f);
    // Layout flags above 7 decode to the identity.
    Track bad('l');
    bad.U16(1).U16(1).S16(0).U16(32767).S16(0).S16(0).S16(32767).U16(8).Bytes({0}).Bytes({0}).Bytes({1}).S16(100);
    ExpectQuat(MotionTrack_SampleRotation(bad.View(), 0.0f), 0, 0, 0, 1);
}

} // namespace
