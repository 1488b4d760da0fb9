// A bone's pose from its track group, the root accessors, and the golden sweep of every track type.
#include "animation/bone_pose.h"
#include "core/crc32.h"
#include "motion_test_support.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

using motiontest::MotionSetTest;
using motionw::MotionSpec;

class BonePoseTest : public MotionSetTest
{
protected:
    void SetUp() override
    {
        MotionSetTest::SetUp();
        ASSERT_EQ(LoadBank(0, motionw::SampleBank(2)), 1);
    }
};

TEST_F(BonePoseTest, PoseTakesThreeTranslationsAndTheRotationAfterThem)
{
    const motionw::Rotation turn = motionw::RotationFromEuler({0.3f, 0.0f, 0.0f});
    MotionSpec m;
    m.id = 50;
    m.tracks = {motionw::EncodeConstant(9.0f), // another bone's track before the group
                motionw::EncodeConstant(1.0f), motionw::EncodeConstant(-2.0f), motionw::EncodeConstant(0.5f),
                motionw::EncodeConstantRotation(turn)};
    ASSERT_EQ(LoadFile(0, 1, motionw::WriteMotionFile({m})), 0);
    const MotionRecord* r = Record(50);
    LocalPose pose{{7, 7, 7, 7}, {7, 7, 7, 7}};
    MotionTrack_SampleBonePose(r, 1, &pose, 4.0f, 2.0f);
    EXPECT_FLOAT_EQ(pose.translation.x, 2.0f);
    EXPECT_FLOAT_EQ(pose.translation.y, -4.0f);
    EXPECT_FLOAT_EQ(pose.translation.z, 1.0f);
    EXPECT_EQ(pose.translation.w, 0.0f);
    EXPECT_LT(motiontest::RotationDistance(pose.rotation, motiontest::ToQuat(turn)), 1e-6f);

    LocalPose kept{{3, 4, 5, 0}, {0, 0, 0, 1}};
    MotionTrack_SampleBoneRotation(r, 4, &kept, 0.0f);
    EXPECT_EQ(kept.translation.x, 3.0f);
    EXPECT_EQ(kept.translation.z, 5.0f);
    EXPECT_LT(motiontest::RotationDistance(kept.rotation, motiontest::ToQuat(turn)), 1e-6f);
}

TEST_F(BonePoseTest, RootAccessorsOfANonResidentRecordAreZeroAndIdentity)
{
    MotionRecord* r = Record(51);
    r->rootOffset[0] = 200;
    r->rootRotation[0] = 8000;
    EXPECT_EQ(MotionRecord_GetRootOffset(r).x, 0.0f);
    EXPECT_EQ(MotionRecord_GetRootRotation(r).w, 1.0f);
    EXPECT_EQ(MotionRecord_GetRootOffset(nullptr).x, 0.0f);
    EXPECT_EQ(MotionRecord_GetRootRotation(nullptr).w, 1.0f);
    r->flags |= kMotionFlagResident;
    EXPECT_FLOAT_EQ(MotionRecord_GetRootOffset(r).x, 1.0f);
    // 8000 units halved by a shift: a half angle of 4000 units about X.
    EXPECT_NEAR(MotionRecord_GetRootRotation(r).x, std::sin(4000.0f * 2.0f * 3.14159265f / 65536.0f), 1e-6f);
    r->flags = 0;
}

TEST_F(BonePoseTest, PoseOfAMissingGroupIsTheIdentity)
{
    MotionSpec m;
    m.id = 52;
    m.tracks = {motionw::EncodeConstant(1.0f)};
    ASSERT_EQ(LoadFile(0, 1, motionw::WriteMotionFile({m})), 0);
    LocalPose pose;
    MotionTrack_SampleBonePose(Record(52), 4, &pose, 1.0f, 1.0f);
    // Past the count a plain table answers track 0 (a constant): its rotation is the identity.
    EXPECT_EQ(pose.rotation.w, 1.0f);
}

// Every stored type decoded over a sweep of frames, hashed: decoding is a pure function of the bytes
// and the frame, so the hash is fixed. A change here is a change in what motions look like.
TEST_F(BonePoseTest, GoldenSweepOfEveryTrackType)
{
    ASSERT_EQ(LoadFile(0, 1, motionw::SampleMotionFile({100})), 0);
    const MotionRecord* r = Record(100);
    const std::vector<motionw::NamedTrack> types = motionw::EveryTrackType();
    ASSERT_EQ(r->trackCount, types.size());
    constexpr int kFrames = 480;
    std::uint32_t crc = 0;
    for (std::uint32_t i = 0; i < r->trackCount; ++i)
    {
        const MotionTrackView track = MotionRecord_GetTrack(i, r);
        for (int f = 0; f < kFrames; ++f)
        {
            const float frame = static_cast<float>(f) * 0.125f;
            if (types[i].rotation)
            {
                const Quat q = MotionTrack_SampleRotation(track, frame);
                crc = Crc32_Update(crc, &q, sizeof q);
            }
            else
            {
                const float v = MotionTrack_SampleScalar(track, frame);
                crc = Crc32_Update(crc, &v, sizeof v);
            }
        }
    }
    EXPECT_EQ(crc, 0xEE0CDA2Fu);
}

// The pose reads the common keyed forms (')' axes, 'e' rotations) inline; every pose must equal, bit
// for bit, the four tracks decoded one by one, whatever the forms, flags, key positions and damage.
TEST_F(BonePoseTest, PoseEqualsItsTracksDecodedOneByOne)
{
    const std::vector<std::uint16_t> keys = {2, 5, 9, 20, 21, 40};
    const std::vector<float> wave = {0.5f, -1.25f, 3.0f, 2.75f, -0.125f, 1.0f};
    std::vector<motionw::Rotation> turns;
    for (int i = 0; i < 6; ++i)
        turns.push_back(motionw::RotationFromEuler({0.4f * i, -0.3f * i + 0.2f, 0.1f * i * i}));
    const motionw::Bytes x = motionw::EncodeKeyed(')', keys, wave);
    const motionw::Bytes xHalf = motionw::EncodeKeyed(')', keys, wave, motionw::kHalfRate);
    const motionw::Bytes q = motionw::EncodePackedKeyed('e', keys, turns);
    const motionw::Bytes qHalf = motionw::EncodePackedKeyed('e', keys, turns, motionw::kHalfRate);
    MotionSpec m;
    m.id = 53;
    // Groups of four tracks: x, y, z, rotation.
    const std::vector<std::vector<motionw::Bytes>> groups = {
        {x, xHalf, x, q}, // the inline forms, half rates mixed
        {xHalf, x, xHalf, qHalf},
        {motionw::EncodeKeyed('(', keys, wave), x, motionw::EncodeConstant(2.0f),
         motionw::EncodePackedKeyed('d', keys, turns)}, // other forms beside them
        {x, x, x, q},                                   // tracks 12 .. 15, damaged below
        {x, x, x, q},                                   // tracks 16 .. 19, damaged below
        {x, motionw::EncodeHeaderOnly('g'), x, motionw::EncodeConstantRotation(turns[2])},
        {x, x, x, q}, // the last: its rotation ends the image's tracks
    };
    for (const std::vector<motionw::Bytes>& group : groups)
        m.tracks.insert(m.tracks.end(), group.begin(), group.end());
    ASSERT_EQ(LoadFile(0, 1, motionw::WriteMotionFile({m})), 0);
    const MotionRecord* r = Record(53);
    ASSERT_EQ(r->trackCount, 28);
    auto bytes = [&](std::uint32_t t) { return const_cast<std::uint8_t*>(MotionRecord_GetTrack(t, r).data); };
    auto put16 = [&](std::uint32_t t, int at, std::uint16_t v) { std::memcpy(bytes(t) + at, &v, 2); };
    put16(12, 6, 0);      // scale 0: the offset alone
    put16(13, 2, 0);      // no keys
    put16(14, 8, 30);     // keys out of order
    put16(15, 2, 0);      // a rotation without keys
    put16(16, 2, 0xFFFF); // counts past the image
    put16(17, 10, 45);    // first two keys out of order
    put16(18, 2, 7);      // a count that runs into the next track
    put16(19, 2, 0xFFFF);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> frames = {nan, inf, -inf, 1e20f, -1e20f, 65535.5f, 70000.0f, 131071.0f, -0.0f};
    for (float f = -3.0f; f < 90.0f; f += 0.37f)
        frames.push_back(f);
    for (std::uint32_t group = 0; group < 28; group += 4)
    {
        for (const float frame : frames)
        {
            for (const float scale : {1.0f, -2.5f})
            {
                LocalPose pose;
                MotionTrack_SampleBonePose(r, group, &pose, frame, scale);
                const Vec4 t{MotionTrack_SampleScalar(MotionRecord_GetTrack(group, r), frame) * scale,
                             MotionTrack_SampleScalar(MotionRecord_GetTrack(group + 1, r), frame) * scale,
                             MotionTrack_SampleScalar(MotionRecord_GetTrack(group + 2, r), frame) * scale, 0.0f};
                const Quat rotation = MotionTrack_SampleRotation(MotionRecord_GetTrack(group + 3, r), frame);
                EXPECT_EQ(std::memcmp(&pose.translation, &t, sizeof t), 0) << "group " << group << " frame " << frame;
                EXPECT_EQ(std::memcmp(&pose.rotation, &rotation, sizeof rotation), 0)
                    << "group " << group << " frame " << frame;
            }
        }
    }
}

} // namespace
