// Pose sampling (mirrors, static bones, ancestor-relative bones), matrices and their way back, the
// queries (root matrices, free nodes, track values, subtree keys) and the matrix-set blends.
#include "animation/added_track_tables.h"
#include "animation/matrix_set_blend.h"
#include "animation/motion_matrices.h"
#include "animation/motion_playback.h"
#include "animation/motion_queries.h"
#include "animation/motion_sampling.h"
#include "animation/motion_track_queries.h"
#include "motion_player_test_support.h"

#include <cmath>
#include <set>

namespace
{

using namespace motiontest;

Quat Q(const motionw::Rotation& r)
{
    return Quat{r.x, r.y, r.z, r.w};
}

motionw::Rotation AboutZ(float radians)
{
    return motionw::RotationFromEuler(motionw::Euler{0.0f, 0.0f, radians});
}

// A bank of named bones with given parents, flags and mirror map; 4 tracks a bone.
Bytes NamedBank(const std::vector<std::string>& names, const std::vector<std::int16_t>& parents,
                const std::vector<std::uint32_t>& flags = {}, const std::vector<std::int16_t>& mirrorBone = {},
                const std::vector<std::int16_t>& mirrorCode = {})
{
    motionw::BankSpec bank;
    bank.parents = parents;
    bank.names = names;
    bank.boneFlags = flags;
    for (std::size_t b = 0; b < names.size(); ++b)
    {
        bank.extra.push_back(static_cast<std::uint16_t>(4 * b));
        bank.offsets.push_back({static_cast<std::int16_t>(1000 * (b + 1)), 0, 0});
        bank.mirrorBone.push_back(b < mirrorBone.size() ? mirrorBone[b] : static_cast<std::int16_t>(b));
        bank.mirrorCode.push_back(b < mirrorCode.size() ? mirrorCode[b] : 0);
    }
    bank.restScale = 1000.0f;
    bank.mirror = motionw::BankSpec::Mirror::Codes;
    return motionw::WriteBank(bank);
}

// Bone b: translation (1 + b, 0.5 b, 0) and a turn of 0.3 (b + 1) about Z; the bones in `animated`
// carry a moving x track instead.
motionw::MotionSpec PoseOf(std::uint16_t id, int bones, const std::set<int>& animated = {}, int frames = 20)
{
    motionw::MotionSpec m;
    m.id = id;
    m.length = static_cast<std::uint16_t>(frames);
    m.flags = 1;
    for (int b = 0; b < bones; ++b)
    {
        if (animated.count(b) != 0)
        {
            std::vector<float> x;
            for (int f = 0; f < frames; ++f)
                x.push_back(static_cast<float>(f));
            m.tracks.push_back(motionw::EncodePerFrameFloat(x));
        }
        else
            m.tracks.push_back(motionw::EncodeConstant(1.0f + static_cast<float>(b)));
        m.tracks.push_back(motionw::EncodeConstant(0.5f * static_cast<float>(b)));
        m.tracks.push_back(motionw::EncodeConstant(0.0f));
        m.tracks.push_back(motionw::EncodeConstantRotation(AboutZ(0.3f * static_cast<float>(b + 1))));
    }
    return m;
}

class PoseTest : public PlayerTest
{
protected:
    std::vector<LocalPose> Sample(std::int32_t bank, std::uint32_t id, std::int32_t mirrored, float scale = 1.0f,
                                  const float* offsets = nullptr)
    {
        std::vector<LocalPose> pose(8, kLocalPoseIdentity);
        MotionPlayer_SampleMotion(&set, bank, pose.data(), id, 3.0f, mirrored, scale, offsets);
        return pose;
    }
};

TEST_F(PoseTest, MirroringReadsThePartnerAndReflectsByTheBonesMode)
{
    ASSERT_EQ(LoadBank(4, NamedBank({"a", "b", "c"}, {-1, 0, 0}, {1, 1, 1}, {-1, 2, 1}, {0, 1, 0x80})), 1);
    ASSERT_EQ(LoadFile(4, 7, motionw::WriteMotionFile({PoseOf(300, 3)})), 0);
    const std::vector<LocalPose> plain = Sample(4, 300, 0);
    const std::vector<LocalPose> mirrored = Sample(4, 300, 1);
    const Quat q0 = Q(AboutZ(0.3f)), q1 = Q(AboutZ(0.6f));
    EXPECT_NEAR(plain[2].translation.x, 3.0f, 1e-5f);
    EXPECT_NEAR(mirrored[0].translation.x, -1.0f, 1e-5f) << "a partner of -1 samples the bone itself";
    EXPECT_LT(RotationDistance(mirrored[0].rotation, Quat{q0.x, -q0.y, -q0.z, q0.w}), 1e-5f);
    EXPECT_NEAR(mirrored[1].translation.x, 2.0f, 1e-5f) << "mode 1 never mirrors";
    EXPECT_LT(RotationDistance(mirrored[1].rotation, q1), 1e-5f);
    EXPECT_NEAR(mirrored[2].translation.x, -2.0f, 1e-5f) << "bone 2 reads its partner, bone 1";
    EXPECT_LT(RotationDistance(mirrored[2].rotation, Quat{q1.z, q1.w, q1.x, q1.y}), 1e-5f) << "bit 7 swaps halves";
}

TEST_F(PoseTest, StaticBonesTakeTheSkeletonsOffsetsInBanks0And34AndScaledRestOffsetsElsewhere)
{
    const std::vector<std::string> names = {"root", "hip_c_n", "spine_c_n"};
    for (std::int32_t bank : {34, 5})
        ASSERT_EQ(LoadBank(bank, NamedBank(names, {-1, 0, 1}, {1, 4, 8})), 1);
    ASSERT_EQ(LoadFile(34, 7, motionw::WriteMotionFile({PoseOf(300, 3)})), 0);
    ASSERT_EQ(LoadFile(5, 8, motionw::WriteMotionFile({PoseOf(301, 3)})), 0);
    TestSkeleton skeleton({{"root", -1, {}}, {"hip_c_n", 0, {0.0f, 0.75f, 0.0f, 0.0f}}});
    ASSERT_EQ(MotionPlayer_BindAndSelectBank(skeleton.get(), &player, &set, 34), 1);
    player.appearanceScale = 2.0f;
    const std::vector<LocalPose> hands = Sample(34, 300, 0, player.appearanceScale, player.boneOffsets);
    EXPECT_NEAR(hands[1].translation.y, 0.75f, 1e-6f) << "the node's rest position, unscaled";
    EXPECT_NEAR(hands[2].translation.x, 3.0f, 1e-6f) << "unmapped: the bank's rest offset, unscaled";
    const std::vector<LocalPose> other = Sample(5, 301, 0, 2.0f, nullptr);
    EXPECT_NEAR(other[1].translation.x, 4.0f, 1e-5f) << "rest offset 2 times the appearance scale";
    EXPECT_NEAR(other[0].translation.x, 2.0f, 1e-5f) << "tracks are scaled too";
}

TEST_F(PoseTest, AncestorRelativeBonesComeBackToParentSpaceAndBadTracksStopThePose)
{
    ASSERT_EQ(LoadBank(4, NamedBank({"a", "b", "c", "d"}, {-1, 0, 1, 2}, {1, 1, 0x41, 1})), 1);
    ASSERT_EQ(LoadFile(4, 7, motionw::WriteMotionFile({PoseOf(300, 4)})), 0);
    const std::vector<LocalPose> pose = Sample(4, 300, 0);
    // Bone 2 is stored in bone 0's children's space: its parent chain (bone 1 only) brings it back.
    const Vec4 back = Vec4_Add(Quat_RotateVector(pose[2].translation, pose[1].rotation), pose[1].translation);
    EXPECT_LT(Distance3(back, Vec4{3.0f, 1.0f, 0.0f, 0.0f}), 1e-5f);
    EXPECT_LT(RotationDistance(Quat_Mul(pose[1].rotation, pose[2].rotation), Q(AboutZ(0.9f))), 1e-5f);

    // A motion with fewer tracks than the bank needs: the bones past them keep their pose.
    ASSERT_EQ(LoadFile(4, 8, motionw::WriteMotionFile({PoseOf(301, 2)})), 0);
    std::vector<LocalPose> partial(8, LocalPose{{9, 9, 9, 0}, {0, 0, 0, 1}});
    MotionPlayer_SampleMotion(&set, 4, partial.data(), 301, 3.0f, 0, 1.0f, nullptr);
    EXPECT_NEAR(partial[1].translation.x, 2.0f, 1e-5f);
    EXPECT_EQ(partial[2].translation.x, 9.0f);
    EXPECT_EQ(partial[3].translation.x, 9.0f);
}

class MatrixTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        ASSERT_EQ(LoadBank(4, motionw::DemoBank("demo", 17)), 1);
        ASSERT_EQ(LoadFile(4, 7, motionw::WriteMotionFile({motionw::PoseMotion(300, 17, 30, 5)})), 0);
        ASSERT_EQ(MotionPlayer_BindAndSelectBank(skeleton.get(), &player, &set, 4), 1);
        ASSERT_EQ(Motion_Play(&player, 300, 7.0f, 0.0f), 1);
        // Bones of a character's size: the sample motion's tracks run to about ten units.
        player.appearanceScale = 0.05f;
        MotionPlayer_Tick(&player, 1.0f / 30.0f);
        Mat44_SetIdentity(&world);
        Quat_ToRotationRows(Quat_Normalize(Quat{0.1f, 0.7f, -0.2f, 0.6f}), &world);
        world.r[3] = Vec4{3.0f, -1.0f, 2.0f, 1.0f};
    }

    TestSkeleton skeleton{DemoNodes()};
    Mat44 world;
};

TEST_F(MatrixTest, APoseGoesToNodeMatricesAndComesBack)
{
    const std::vector<LocalPose> original(player.pose.data, player.pose.data + player.boneCount);
    ASSERT_EQ(MotionPlayer_PlaceInWorld(&player, &world, 1), 1);
    EXPECT_EQ(MatrixDistance(player.rootMatrix, world), 0.0f);
    std::vector<LocalPose> scrambled(player.boneCount, LocalPose{{5, 5, 5, 0}, {0, 0, 0, 1}});
    std::copy(scrambled.begin(), scrambled.end(), player.pose.data);
    MotionPlayer_SetPoseFromMatrices(&player, &world, player.nodeMatrices);
    for (std::uint32_t i = 0; i < player.boneCount; ++i)
    {
        // Positions of some tens of units through a chain of 17 bones: float rounding at 1e-5 relative.
        EXPECT_LT(Distance3(player.pose.data[i].translation, original[i].translation), 2e-4f) << i;
        EXPECT_NEAR(player.pose.data[i].translation.w, 1.0f, 1e-5f);
        EXPECT_LT(RotationDistance(player.pose.data[i].rotation, original[i].rotation), 5e-5f) << i;
        LocalPose one;
        MotionPlayer_GetBoneLocalPose(&player, &one, static_cast<std::int32_t>(i));
        EXPECT_LT(Distance3(one.translation, original[i].translation), 2e-4f) << i;
    }
    LocalPose outside;
    MotionPlayer_GetBoneLocalPose(&player, &outside, static_cast<std::int32_t>(player.boneCount));
    EXPECT_EQ(outside.translation.z, 1.0f);
}

TEST_F(MatrixTest, SetConversionsRoundTripAndBonesArePlacedAtATarget)
{
    std::vector<Mat44> bones(player.boneMatrices + 1, player.boneMatrices + 1 + player.boneCount);
    const std::vector<Mat44> model = bones;
    MotionPlayer_BonesToLocal(&player, bones.data());
    MotionPlayer_BonesToModel(&player, bones.data());
    for (std::size_t i = 0; i < bones.size(); ++i)
        EXPECT_LT(MatrixDistance(bones[i], model[i]), 2e-4f) << i;
    MotionPlayer_PlaceInWorld(&player, &world, 1);
    std::vector<Mat44> nodes(player.nodeMatrices, player.nodeMatrices + player.nodeCount);
    MotionPlayer_NodesToLocal(nodes.data(), &player);
    MotionPlayer_NodesToModel(&player, nodes.data());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        EXPECT_LT(MatrixDistance(nodes[i], player.nodeMatrices[i]), 2e-4f) << i;
    std::vector<Mat44> placed(player.nodeCount);
    ASSERT_EQ(MotionPlayer_PlaceBonesAt(&world, &player, placed.data(), nullptr), 1);
    EXPECT_LT(MatrixDistance(placed[static_cast<std::size_t>(player.boneToNode.data[0])], world), 1e-4f);
}

TEST_F(MatrixTest, WithoutInverseBindsOnlyTheRootMatrixIsStored)
{
    TestSkeleton unplaceable(DemoNodes(), false);
    ASSERT_EQ(MotionPlayer_BindAndSelectBank(unplaceable.get(), &player, &set, 4), 1);
    const Mat44 before = player.nodeMatrices[3];
    MotionPlayer_PlaceInWorld(&player, &world, 1);
    EXPECT_EQ(MatrixDistance(player.rootMatrix, world), 0.0f);
    EXPECT_EQ(MatrixDistance(player.nodeMatrices[3], before), 0.0f);
}

TEST_F(PoseTest, RootMatricesCountWholeCyclesOnce)
{
    ASSERT_EQ(LoadBank(4, ChainBank(2, {0x41})), 1);
    ASSERT_EQ(LoadFile(4, 7, motionw::WriteMotionFile({Walk(300, 2, 30, 0.1f)})), 0);
    ASSERT_EQ(MotionPlayer_BindAndSelectBank(nullptr, &player, &set, 4), 1);
    Mat44 m;
    struct Case
    {
        float frame;
        float x;
    };
    for (const Case c : {Case{0.0f, 0.0f}, Case{30.0f, 3.0f}, Case{60.0f, 3.0f}, Case{10.0f, 1.0f}, Case{-10.0f, -1.0f},
                         Case{45.0f, 4.5f}})
    {
        ASSERT_EQ(MotionPlayer_SampleRootMatrix(&player, &m, 300, c.frame), 1);
        EXPECT_NEAR(m.r[3].x, c.x, 1e-3f) << "frame " << c.frame;
    }
    EXPECT_EQ(MotionPlayer_SampleRootMatrix(&player, &m, 40000, 3.0f), 0);
}

TEST_F(PoseTest, FreeNodesFollowTheirParentsButNodesMarkedMinusTwoStay)
{
    ASSERT_EQ(LoadBank(4, NamedBank({"root"}, {-1})), 1);
    TestSkeleton skeleton({{"root", -1, {}}, {"free", 0, {0.0f, 1.0f, 0.0f, 0.0f}}, {"kept", 0, {0, 2, 0, 0}}});
    ASSERT_EQ(MotionPlayer_BindAndSelectBank(skeleton.get(), &player, &set, 4), 1);
    player.nodeMatrices[0].r[3] = Vec4{5, 0, 0, 1};
    player.nodeToBone.data[2] = -2;
    const Mat44 kept = player.nodeMatrices[2];
    MotionPlayer_UpdateFreeNodes(&player, 1);
    EXPECT_LT(Distance3(player.nodeMatrices[1].r[3], Vec4{5, 1, 0, 1}), 1e-6f);
    EXPECT_EQ(MatrixDistance(player.nodeMatrices[2], kept), 0.0f);
}

TEST_F(PoseTest, TrackValuesReadTheNearestWholeKeyAndBadIndicesReadNothing)
{
    ASSERT_EQ(LoadBank(4, ChainBank(1)), 1);
    motionw::MotionSpec m;
    m.id = 300;
    m.length = 30;
    std::vector<float> keys;
    for (int k = 0; k < 15; ++k)
        keys.push_back(static_cast<float>(k));
    m.tracks = {motionw::EncodePerFrameFloat(keys, motionw::kHalfRate), motionw::EncodePerFrameFloat(keys),
                motionw::EncodeConstant(0.0f), motionw::EncodeConstantRotation(AboutZ(0.0f))};
    ASSERT_EQ(LoadFile(4, 7, motionw::WriteMotionFile({m})), 0);
    ASSERT_EQ(MotionPlayer_BindAndSelectBank(nullptr, &player, &set, 4), 1);
    ASSERT_EQ(Motion_Play(&player, 300, 0.0f, 0.0f), 1);
    MotionPlayer_SetFrames(&player, 7.4f, 8.0f);
    EXPECT_EQ(MotionPlayer_GetTrackValue(&player, 0), 4) << "half rate: key round(3.7)";
    EXPECT_EQ(MotionPlayer_GetTrackValue(&player, 1), 7);
    EXPECT_EQ(MotionPlayer_GetTrackValue(&player, 4), 0) << "past the motion's tracks";
    EXPECT_EQ(MotionPlayer_GetTrackValue(&player, -1), 0);
    EXPECT_FALSE(MotionPlayer_HasPatternSet(&player)) << "not an added motion";
}

TEST_F(PoseTest, HeadKeysIgnoreTheThroatTheNodesBelowItAndTheSiblingsAfterIt)
{
    const std::vector<std::string> names = {"root", "head", "jaw", "_throat_c_n", "neck_low", "after"};
    ASSERT_EQ(LoadBank(4, NamedBank(names, {-1, 0, 1, 1, 3, 1})), 1);
    ASSERT_EQ(LoadFile(4, 7, motionw::WriteMotionFile({PoseOf(300, 6, {4, 5}), PoseOf(301, 6, {2})})), 0);
    TestSkeleton skeleton({{"root", -1, {}},
                           {"head", 0, {}},
                           {"jaw", 1, {}},
                           {"_throat_c_n", 1, {}},
                           {"neck_low", 3, {}},
                           {"after", 1, {}}});
    ASSERT_EQ(MotionPlayer_BindAndSelectBank(skeleton.get(), &player, &set, 4), 1);
    EXPECT_FALSE(MotionPlayer_HeadHasKeys(&player, 1, 300));
    EXPECT_TRUE(MotionPlayer_HeadHasKeys(&player, 1, 301));
    EXPECT_TRUE(MotionPlayer_BoneTreeHasKeys(&player, 2, 300)) << "flags 1: the start node's later siblings too";
    EXPECT_TRUE(MotionPlayer_BoneHasKeysInRange(4, &set, 300, 4, 2.0f, 6.0f));
    EXPECT_FALSE(MotionPlayer_BoneHasKeysInRange(4, &set, 300, 4, 2.0f, 2.00001f)) << "a range under 2^-16";
    EXPECT_FALSE(MotionPlayer_BoneHasKeysInRange(4, &set, 300, 3, 0.0f, 19.0f));
}

// Model-space positions reach a few units through 17 bones; two set conversions each way round to
// about 1e-5 of that.
constexpr float kModelTolerance = 5e-4f;

TEST_F(PoseTest, AddedMotionsCarryNamedTracksNodeTracksAndTheirTimeScale)
{
    ASSERT_EQ(LoadBank(4, NamedBank({"root"}, {-1}, {1})), 1);
    motionw::MotionSpec m;
    m.length = 20;
    m.flags = 1;
    m.time = 0.5f; // time scale 2
    std::vector<float> x;
    for (int f = 0; f <= 40; ++f)
        x.push_back(static_cast<float>(f));
    m.tracks = {motionw::EncodePerFrameFloat(x), motionw::EncodeConstant(0.0f), motionw::EncodeConstant(0.0f),
                motionw::EncodeConstantRotation(AboutZ(0.0f))};
    for (int k = 0; k < 8; ++k)
    {
        m.tracks.push_back(motionw::EncodeConstant(0.125f * static_cast<float>(k + 1)));
        m.namedTracks.push_back({"normal_pattern_set.area" + std::to_string(k), static_cast<std::int16_t>(4 + k)});
    }
    m.namedTracks.push_back({"bad", 99});
    m.tracks.insert(m.tracks.end(), {motionw::EncodePerFrameFloat(x), motionw::EncodeConstant(0.5f),
                                     motionw::EncodeConstant(0.0f), motionw::EncodeConstantRotation(AboutZ(0.0f))});
    m.nodeTracks = {{"jaw", {12, 13, 14, 15}}, {"nowhere", {12, 13, 14, 15}}, {"root2", {99, 99, 99, 99}}};
    m.root = motionw::MotionSpec::Root::Prg1;
    m.rootValues = {1.0f, 2.0f, 3.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes raw = motionw::WriteRawMotion(m);
    const std::int32_t id = MotionSet_AddRawMotion(&set, 4, raw.data(), static_cast<std::int32_t>(raw.size()));
    ASSERT_GE(id, kAddedMotionIdBase);
    TestSkeleton skeleton({{"root", -1, {}}, {"jaw", 0, {0.0f, 1.0f, 0.0f, 0.0f}}, {"root2", 0, {}}});
    ASSERT_EQ(MotionPlayer_BindAndSelectBank(skeleton.get(), &player, &set, 4), 1);
    ASSERT_EQ(Motion_Play(&player, static_cast<std::uint32_t>(id), 0.0f, 0.0f), 1);
    MotionPlayer_SetFrames(&player, 3.0f, 4.0f);

    Vec4 a, b;
    MotionPlayer_GetPatternSetAreas(&player, &a, &b);
    EXPECT_FLOAT_EQ(a.x, 0.125f);
    EXPECT_FLOAT_EQ(b.w, 1.0f);
    EXPECT_TRUE(MotionPlayer_HasPatternSet(&player));
    EXPECT_TRUE(MotionPlayer_HasNamedTrack(&player, "bad"));
    EXPECT_EQ(MotionPlayer_GetNamedTrackValue(&player, "bad", 3.0f).x, 0.0f) << "its track is past the motion's";
    EXPECT_FALSE(MotionPlayer_HasNamedTrack(&player, "normal_pattern_set.area"));

    std::vector<LocalPose> pose(1, kLocalPoseIdentity);
    MotionPlayer_SampleMotion(&set, 4, pose.data(), static_cast<std::uint32_t>(id), 3.0f, 0, 1.0f, nullptr);
    EXPECT_NEAR(pose[0].translation.x, 6.0f, 1e-5f) << "time scale 2";

    Mat44 world;
    Mat44_SetIdentity(&world);
    MotionPlayer_Tick(&player, 0.0f);
    MotionPlayer_SetFrames(&player, 3.0f, 4.0f);
    MotionPlayer_PlaceInWorld(&player, &world, 1);
    const Mat44 untouched = player.nodeMatrices[2];
    MotionPlayer_UpdateFreeNodes(&player, 1);
    const Vec4 jaw = player.nodeMatrices[1].r[3];
    const Vec4 root = player.nodeMatrices[0].r[3];
    EXPECT_NEAR(jaw.x - root.x, 6.0f, 1e-4f) << "the jaw's node track at frame 2 x 3";
    EXPECT_NEAR(jaw.y - root.y, 0.5f, 1e-4f);
    EXPECT_LT(MatrixDistance(player.nodeMatrices[2], untouched), 1e-5f) << "bad track indices: rest pose only";
    EXPECT_TRUE(MotionPlayer_NodeHasAddedKeysInRange(&player, static_cast<std::uint32_t>(id), "jaw", 0.0f, 10.0f));
    EXPECT_FALSE(MotionPlayer_NodeHasAddedKeysInRange(&player, static_cast<std::uint32_t>(id), "root2", 0.0f, 10.0f));
    Vec4 offset;
    MotionPlayer_GetAddedMotionOffset(&player, &offset);
    EXPECT_EQ(offset.y, 2.0f);
    MotionSet_ReleaseAddedMotion(raw.data(), &set, 4);
}

TEST(AddedTrackTables, CountsOfZeroOrPastTheSignAndEntriesPastTheTableReadNothing)
{
    // count, then one entry: L = 3, "jaw" and its pad byte, 2 unread bytes, four tracks.
    const std::uint8_t entry[] = {0, 3, 'j', 'a', 'w', 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4};
    struct Case
    {
        const char* what;
        std::uint16_t count;
        std::uint32_t size;
        int entries;
    };
    const Case cases[] = {{"one entry", 1, 18, 1},
                          {"count 0", 0, 18, 0},
                          {"count 0x8000", 0x8000, 18, 0},
                          {"count past the entries", 2, 18, 1},
                          {"an entry past the table", 1, 17, 0}};
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> table = {static_cast<std::uint8_t>(c.count >> 8), static_cast<std::uint8_t>(c.count)};
        table.insert(table.end(), std::begin(entry), std::end(entry));
        AddedMotionExtra extra{};
        extra.nodeTracks = table.data();
        extra.nodeTracksSize = c.size;
        AddedTrackCursor cursor = AddedTrackCursor_NodeTracks(&extra);
        AddedTrackEntry e;
        int n = 0;
        while (AddedTrackCursor_Next(&cursor, &e))
        {
            ++n;
            EXPECT_TRUE(AddedTrackEntry_NameIs(&e, "jaw"));
            EXPECT_EQ(e.tracks[3], 4);
        }
        EXPECT_EQ(n, c.entries) << c.what;
    }
}

class BlendTest : public MatrixTest
{
protected:
    std::vector<Mat44> Nodes()
    {
        return std::vector<Mat44>(player.nodeMatrices, player.nodeMatrices + player.nodeCount);
    }
};

TEST_F(BlendTest, WeightZeroKeepsASetAndOneTakesTheOther)
{
    MotionPlayer_PlaceInWorld(&player, &world, 1);
    std::vector<Mat44> a(player.boneMatrices + 1, player.boneMatrices + 1 + player.boneCount);
    std::vector<Mat44> b = a;
    for (Mat44& m : b)
        m.r[3] = Vec4_Add(m.r[3], Vec4{0.5f, 0.0f, 0.0f, 0.0f});
    const std::vector<Mat44> a0 = a, b0 = b;
    MotionPlayer_BlendBoneMatrices(a.data(), &player, b.data(), 0.0f);
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_LT(MatrixDistance(a[i], a0[i]), kModelTolerance) << i;
    MotionPlayer_BlendBoneMatrices(a.data(), &player, b.data(), 1.0f);
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_LT(MatrixDistance(a[i], b0[i]), kModelTolerance) << i;
        EXPECT_LT(MatrixDistance(b[i], b0[i]), kModelTolerance) << "B is unchanged in the end";
    }
}

TEST_F(BlendTest, EasedEntriesSkipTinyWeightsAndSmoothTheRest)
{
    MotionPlayer_PlaceInWorld(&player, &world, 1);
    std::vector<Mat44> s = Nodes();
    std::vector<Mat44> o = Nodes();
    MotionPlayer_NodesToLocal(o.data(), &player);
    for (int node : {4, 7})
        o[static_cast<std::size_t>(node)].r[3] = Vec4_Add(o[static_cast<std::size_t>(node)].r[3], Vec4{1, 0, 0, 0});
    MotionPlayer_NodesToModel(&player, o.data());
    const std::vector<Mat44> s0 = s;
    const BoneBlendEntry entries[] = {{4, 0.25f, 0.0f}, {7, 0.0009f, 0.0009f}, {-1, 1, 1}, {400, 1, 1}};
    MotionPlayer_BlendBonesEased(s.data(), &player, o.data(), entries, 4);
    std::vector<Mat44> local = s, local0 = s0;
    MotionPlayer_NodesToLocal(local.data(), &player);
    MotionPlayer_NodesToLocal(local0.data(), &player);
    EXPECT_NEAR(local[4].r[3].x - local0[4].r[3].x, 0.15625f, 1e-4f) << "smoothstep(0.25)";
    EXPECT_LT(MatrixDistance(local[7], local0[7]), kModelTolerance) << "both weights under 0.001";
}

TEST_F(BlendTest, NodeBlendsTakeTheShorterArc)
{
    std::vector<Mat44> f(player.nodeCount), l(player.nodeCount);
    for (std::uint32_t i = 0; i < player.nodeCount; ++i)
    {
        Mat44_SetIdentity(&f[i]);
        Mat44_SetIdentity(&l[i]);
    }
    // Node 0 (bone 0) turned by 200 degrees about Z: the short way round is -160.
    const float turn = 200.0f * 3.14159265f / 180.0f;
    Quat_ToRotationRows(Quat{0.0f, 0.0f, std::sin(turn / 2), std::cos(turn / 2)}, &l[0]);
    MotionPlayer_BlendNodeMatrices(&player, f.data(), l.data(), 0.5f, 0.5f);
    const float angle = std::atan2(f[0].r[0].y, f[0].r[0].x) * 180.0f / 3.14159265f;
    EXPECT_NEAR(angle, -80.0f, 0.5f);
}

} // namespace
