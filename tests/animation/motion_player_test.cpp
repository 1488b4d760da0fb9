// Motion players: binding and bone mapping, the lookups, playback (play, cross-fade, loops, mirrors,
// set-ups), and a tick that allocates nothing.
#include "animation/motion_matrices.h"
#include "animation/motion_playback.h"
#include "animation/motion_sampling.h"
#include "core/memory_heap.h"
#include "motion_player_test_support.h"
#include "resource/loader_test_support.h"
#include "support/diag_capture.h"

namespace
{

using namespace motiontest;

class MotionPlayerTest : public PlayerTest
{
protected:
    void LoadDemo(std::int32_t bankIndex, int bones = 17)
    {
        ASSERT_EQ(LoadBank(bankIndex, motionw::DemoBank("demo", bones)), 1);
    }
    void LoadWalk(std::int32_t bankIndex, std::uint16_t id, int frames, float step, std::uint32_t flags = 1,
                  std::int32_t fileId = 7, int bones = 17)
    {
        ASSERT_EQ(LoadFile(bankIndex, fileId, motionw::WriteMotionFile({Walk(id, bones, frames, step, flags)})), 0);
    }
};

TEST_F(MotionPlayerTest, WithoutASkeletonEveryBoneDrivesNothingAndNodesAreIdentity)
{
    LoadDemo(4);
    ASSERT_EQ(MotionPlayer_BindAndSelectBank(nullptr, &player, &set, 4), 1);
    EXPECT_EQ(player.bound, 1);
    EXPECT_EQ(player.nodeCount, player.boneCount);
    for (std::uint32_t i = 0; i < player.boneCount; ++i)
    {
        EXPECT_EQ(player.boneToNode.data[i], -1);
        EXPECT_EQ(MatrixDistance(player.nodeMatrices[i], player.rootMatrix), 0.0f);
    }
    EXPECT_EQ(player.boneOffsets, nullptr) << "only banks 0 and 34 keep bone offsets";
    EXPECT_EQ(MotionPlayer_GetNodeMatrix(-1, &player), &player.nodeMatrices[0]);
    EXPECT_EQ(MotionPlayer_GetNodeMatrix(static_cast<std::int32_t>(player.nodeCount), &player),
              &player.nodeMatrices[0]);
    LocalPose out;
    MotionPlayer_GetLocalPose(&out, -1, &player);
    EXPECT_EQ(out.translation.z, 1.0f);
}

TEST_F(MotionPlayerTest, BonesMapToNodesByNameKeyIgnoringAsciiCaseOnThirtyBytes)
{
    motionw::BankSpec bank;
    const std::string longName = "a_very_long_bone_name_that_goes_past_thirty";
    bank.parents = {-1, 0, 0, 0, 0};
    bank.names = {"Root", "HIP_c_n", "hip_x_n", longName, "missing"};
    bank.extra = {0, 4, 8, 12, 16};
    ASSERT_EQ(LoadBank(6, motionw::WriteBank(bank)), 1);
    TestSkeleton skeleton({{"root", -1, {}}, {"hip_c_n", 0, {}}, {longName.substr(0, 30) + "_other", 0, {}}});
    ASSERT_EQ(MotionPlayer_BindAndSelectBank(skeleton.get(), &player, &set, 6), 1);
    ASSERT_EQ(player.nodeCount, 3u);
    EXPECT_EQ(player.boneToNode.data[0], 0);
    EXPECT_EQ(player.boneToNode.data[1], 1) << "case differs only in A..Z";
    EXPECT_EQ(player.boneToNode.data[2], -1) << "one other byte differs";
    EXPECT_EQ(player.boneToNode.data[3], 2) << "names are compared on their first 30 bytes";
    EXPECT_EQ(player.boneToNode.data[4], -1);
    EXPECT_EQ(player.nodeToBone.data[2], 3);
    EXPECT_EQ(MotionPlayer_FindNode(&player, "HIP_C_N"), 1);
    EXPECT_EQ(MotionPlayer_FindBankBone(&player, "hip_x_n"), 2);
    EXPECT_EQ(MotionPlayer_FindBankBone(&player, "HIP_X_N"), -1) << "bank names compare exactly";
}

TEST_F(MotionPlayerTest, AConstraintIsOnOnlyWhenItsUsedBonesAreMapped)
{
    motionw::BankSpec bank;
    bank.parents = {-1, 0, 1, 2};
    bank.names = {"root", "a", "b", "c"};
    bank.extra = {0, 4, 8, 12};
    bank.constraints = {{12, 1, {2, 0, -1, 0}}, {12, 1, {3, 0, 0, 0}}, {12, 0, {1, 0, 0, 0}}};
    ASSERT_EQ(LoadBank(7, motionw::WriteBank(bank)), 1);
    TestSkeleton skeleton({{"root", -1, {}}, {"a", 0, {}}, {"b", 1, {}}});
    ASSERT_EQ(MotionPlayer_BindAndSelectBank(skeleton.get(), &player, &set, 7), 1);
    EXPECT_TRUE(MotionPlayer_ConstraintEnabled(&player, 0)) << "bones 1 and 2 mapped, the rest unused";
    EXPECT_FALSE(MotionPlayer_ConstraintEnabled(&player, 1)) << "bone 3 has no node";
    EXPECT_FALSE(MotionPlayer_ConstraintEnabled(&player, 2)) << "the driven bone must be 1 or above";
}

TEST_F(MotionPlayerTest, BankSelectionKeepsTheOldBankUntilTheNewOneIsResident)
{
    LoadDemo(34);
    LoadDemo(1);
    TestSkeleton skeleton(DemoNodes());
    ASSERT_EQ(MotionPlayer_BindAndSelectBank(skeleton.get(), &player, &set, 34), 1);
    ASSERT_NE(player.boneOffsets, nullptr);
    EXPECT_FLOAT_EQ(player.boneOffsets[3 * 4 + 0], 0.2f) << "a mapped bone takes its node's rest position";
    EXPECT_EQ(MotionPlayer_SelectBank(&player, 20), 1) << "bank 20 is not loaded";
    EXPECT_EQ(player.bankIndex, 34);
    EXPECT_EQ(MotionPlayer_SelectBank(&player, 1), 1);
    EXPECT_EQ(player.bankIndex, 1);
    EXPECT_EQ(player.boneOffsets, nullptr);
    EXPECT_EQ(player.restartPending, 1);
}

TEST_F(MotionPlayerTest, BoneChainsStopAtAChainRootAndRefusePastSixteen)
{
    ASSERT_EQ(LoadBank(8, ChainBank(20, {0x41})), 1);
    ASSERT_EQ(MotionPlayer_BindAndSelectBank(nullptr, &player, &set, 8), 1);
    std::int32_t chain[kMaxBoneChain];
    std::int32_t count = 0;
    ASSERT_EQ(MotionPlayer_GetBoneChain(5, &count, &player, chain), 1);
    EXPECT_EQ(count, 6) << "5, 4, 3, 2, 1 and the chain root 0";
    EXPECT_EQ(chain[5], 0);
    count = 0;
    EXPECT_EQ(MotionPlayer_GetBoneChain(19, &count, &player, chain), 0) << "20 bones up to the root";
}

TEST_F(MotionPlayerTest, AFailedAllocationInBankSelectionResetsThePlayer)
{
    LoadDemo(4);
    TestSkeleton skeleton(DemoNodes());
    ASSERT_EQ(MotionPlayer_Bind(&set, &player, skeleton.get()), 1);
    DiagCapture diag;
    std::int32_t result = 1;
    {
        // The player's buffers come from the current heap: an exhausted one refuses them.
        ScopedHeap temp(kHeapTemp);
        rtest::TempHeapFiller filler;
        result = MotionPlayer_SelectBank(&player, 4);
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(diag.Contains("the player is reset"));
    EXPECT_EQ(player.bankIndex, -1);
    EXPECT_EQ(player.motionSet, nullptr) << "unbound: nothing half-sized is left to sample into";
    EXPECT_EQ(player.boneMatrices, nullptr);
    EXPECT_EQ(MotionPlayer_Tick(&player, 1.0f / 30.0f), 0);
}

class PlaybackTest : public MotionPlayerTest
{
protected:
    void SetUp() override
    {
        MotionPlayerTest::SetUp();
        LoadDemo(4);
        LoadWalk(4, 200, 30, 0.1f, 1, 7);
        LoadWalk(4, 201, 20, 0.0f, 0, 8);
        LoadWalk(4, 202, 10, 0.0f, 2, 9);
        ASSERT_EQ(MotionPlayer_BindAndSelectBank(nullptr, &player, &set, 4), 1);
    }
    void Advance(int n, float dt = 1.0f / 30.0f)
    {
        for (int i = 0; i < n; ++i)
            MotionPlayer_Tick(&player, dt);
    }
};

TEST_F(PlaybackTest, PlayingTheCurrentMotionAgainChangesNothingUnlessARestartIsPending)
{
    ASSERT_EQ(Motion_Play(&player, 200, 0.0f, 0.0f), 1);
    Advance(3);
    const float frame = player.channels[0].currentFrame;
    EXPECT_EQ(Motion_Play(&player, 200, 0.0f, 4.0f), 0);
    EXPECT_EQ(player.channels[0].currentFrame, frame);
    MotionPlayer_RequestRestart(&player);
    EXPECT_EQ(Motion_Play(&player, 200, 0.0f, 0.0f), 1);
    EXPECT_EQ(player.channels[0].currentFrame, 0.0f);
    EXPECT_EQ(Motion_Play(&player, 40000, 0.0f, 0.0f), 0) << "an id the set cannot hold has no record";
    EXPECT_EQ(Motion_Play(&player, 9999, 0.0f, 0.0f), 1) << "an id not resident plays the bank's default";
}

TEST_F(PlaybackTest, CrossFadesCutAtTinyLengthsAndEndOnTheRightAdvance)
{
    ASSERT_EQ(Motion_Play(&player, 200, 0.0f, 5.0f), 1);
    EXPECT_EQ(player.blending, 0) << "nothing played before: no fade";
    Advance(1);
    ASSERT_EQ(Motion_Play(&player, 201, 0.0f, 0.0001f), 1);
    EXPECT_EQ(player.blending, 0) << "0.0001 frames cut";
    ASSERT_EQ(Motion_Play(&player, 200, 0.0f, 6.0f), 1);
    EXPECT_EQ(player.blending, 1);
    EXPECT_EQ(player.blendRemaining, 5.0f);
    for (int advance = 1; advance <= 5; ++advance)
    {
        Advance(1);
        EXPECT_EQ(player.blending, advance < 5 ? 1 : 0) << "advance " << advance;
    }
}

TEST_F(PlaybackTest, EndsClampLoopsWrapAndMirrorTogglesFlip)
{
    ASSERT_EQ(Motion_Play(&player, 201, 0.0f, 0.0f), 1);
    Advance(25);
    EXPECT_EQ(player.channels[0].currentFrame, 20.0f) << "a non-loop stops at its frame count";
    EXPECT_TRUE(MotionPlayer_ReachedEnd(&player));

    ASSERT_EQ(Motion_Play(&player, 200, 0.0f, 0.0f), 1);
    Advance(1, 28.0f / 30.0f);
    EXPECT_FALSE(MotionPlayer_ReachedEnd(&player));
    Advance(1, 5.5f / 30.0f);
    EXPECT_NEAR(player.channels[0].currentFrame, 3.5f, 1e-4f) << "a loop wraps by the remainder";
    EXPECT_EQ(player.loopCount, 1);
    EXPECT_EQ(player.wrapped, 1);
    EXPECT_TRUE(MotionPlayer_ReachedEnd(&player)) << "true on the advance that wrapped";
    Advance(1);
    EXPECT_FALSE(MotionPlayer_ReachedEnd(&player));
    EXPECT_TRUE(MotionPlayer_PassedFrame(&player, 4.0f));

    player.speed = -1.0f;
    Advance(1, 8.0f / 30.0f);
    EXPECT_NEAR(player.channels[0].currentFrame, 30.0f - 3.5f, 1e-4f) << "backwards: n + c";
    EXPECT_EQ(player.loopCount, 0);

    player.speed = 1.0f;
    ASSERT_EQ(Motion_Play(&player, 202, 0.0f, 0.0f), 1);
    EXPECT_EQ(player.channels[0].mirrored, 0);
    Advance(10);
    EXPECT_EQ(player.channels[0].mirrored, 1) << "the end reached: flipped";
    Advance(1);
    EXPECT_EQ(player.channels[0].mirrored, 0) << "and again on every advance standing at the end";
    Advance(1);
    EXPECT_EQ(player.channels[0].mirrored, 1);
}

TEST_F(PlaybackTest, ASetUpInTheSameFrameHoldsPlayBack)
{
    ASSERT_EQ(Motion_Play(&player, 200, 0.0f, 0.0f), 1);
    ASSERT_EQ(MotionPlayer_SetupPairByTime(&player, 0.0f, 200, 3.0f, 201, 4.0f, 0.5f), 1);
    EXPECT_EQ(player.channels[0].previousFrame, 3.0f) << "dt 0: previous = current";
    EXPECT_EQ(Motion_Play(&player, 201, 0.0f, 0.0f), 1);
    EXPECT_EQ(player.channels[0].motionId, 200u) << "the set-up of this frame wins";
    const MotionChannel* dominant[4];
    EXPECT_EQ(MotionPlayer_GetDominantChannels(dominant, &player), 2) << "0.5 appends both";
    Advance(1);
    EXPECT_EQ(player.sampleMode, 0);
    EXPECT_EQ(MotionPlayer_SetupPair(&player, 200, 1.0f, 0.0f, 40000, 1.0f, 0.0f, 0.5f), 0);
}

TEST_F(PlaybackTest, ATickAllocatesNothing)
{
    ASSERT_EQ(Motion_Play(&player, 200, 0.0f, 0.0f), 1);
    Advance(2);
    ASSERT_EQ(Motion_Play(&player, 201, 0.0f, 8.0f), 1);
    Mem_FlushThreadCache();
    const HeapStats before = Heap_Stats(Mem_Heap(kHeapGlobal));
    Mat44 world;
    Mat44_SetIdentity(&world);
    for (int i = 0; i < 40; ++i)
    {
        MotionPlayer_SetupPairByTime(&player, 1.0f / 30.0f, 200, static_cast<float>(i), 201, 2.0f, 0.3f);
        MotionPlayer_Tick(&player, 1.0f / 30.0f);
        MotionPlayer_PlaceInWorld(&player, &world, 1);
    }
    Mem_FlushThreadCache();
    const HeapStats after = Heap_Stats(Mem_Heap(kHeapGlobal));
    EXPECT_EQ(before.liveBlocks, after.liveBlocks);
}

TEST_F(PlaybackTest, RootMotionFollowsTheCursorAndAddsALoopAcrossAWrap)
{
    ASSERT_EQ(Motion_Play(&player, 200, 0.0f, 0.0f), 1);
    Advance(3);
    MotionPlayer_Tick(&player, 1.0f / 30.0f);
    EXPECT_NEAR(player.rootMotionTranslation.x, 0.1f, 1e-4f) << "one frame of 0.1";
    MotionPlayer_SetFrames(&player, 28.0f, 1.0f);
    Vec4 t;
    Quat r;
    MotionChannel_RootDelta(&player, &t, &r, MotionPlayer_Bank(&player), &player.channels[0], 1);
    EXPECT_NEAR(t.x, 0.3f, 1e-3f) << "28 -> 30 is 0.2 carried over the loop, then 0 -> 1 is 0.1";
    MotionChannel_RootDelta(&player, &t, &r, MotionPlayer_Bank(&player), &player.channels[0], 0);
    EXPECT_NEAR(t.x, -2.7f, 1e-3f) << "without the loop the cursor jumps back";
}

} // namespace
