// A bone's pose from its track group, the root accessors, and the golden sweep of every track type.
#include "animation/bone_pose.h"
#include "core/crc32.h"
#include "motion_test_support.h"

#include <cstring>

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

} // namespace
