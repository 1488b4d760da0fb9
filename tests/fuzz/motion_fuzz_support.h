// What the four motion fuzz targets share: heaps and decoder tables set up once, a motion set with
// a sample bank in slot 0, an exact-size copy of the input (so a read past it is caught by the
// sanitizer) and a sweep that samples every track of a motion.
#pragma once

#include "animation/bone_pose.h"
#include "animation/matrix_set_blend.h"
#include "animation/motion_loading.h"
#include "animation/motion_matrices.h"
#include "animation/motion_playback.h"
#include "animation/motion_player.h"
#include "animation/motion_queries.h"
#include "animation/motion_set.h"
#include "animation/motion_track_queries.h"
#include "animation/pattern_track_set.h"
#include "animation/test_skeleton.h"
#include "core/diagnostics.h"
#include "core/heap.h"
#include "motion_samples.h"
#include "render/model_skeleton.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace motionfuzz
{

inline void Quiet(const char*) {}

inline void Start()
{
    static const bool started = []
    {
        Mem_InitHeaps();
        MotionDecoders_Init();
        Diag_SetSink(&Quiet);
        return true;
    }();
    (void)started;
}

// A set with its pool; `withBank` loads the sample bank into slot 0.
class FuzzSet
{
public:
    explicit FuzzSet(bool withBank)
    {
        MotionSet_Construct(&set);
        MotionSet_Init(&set);
        MotionSet_CreateRecordPool(&set);
        if (withBank)
        {
            static const motionw::Bytes bank = motionw::SampleBank(6);
            MotionSet_LoadBankFile(&set, 0, bank.data(), static_cast<std::int32_t>(bank.size()));
        }
    }
    ~FuzzSet()
    {
        MotionSet_Clear(&set);
        MotionSet_FreeRecordPool(&set);
        MotionSet_Destruct(&set);
    }
    MotionSet set;
};

// The input in a block of exactly its size.
inline std::unique_ptr<std::uint8_t[]> ExactCopy(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size == 0 ? 1 : size]);
    if (size != 0)
        std::memcpy(copy.get(), data, size);
    return copy;
}

// Every track of a record decoded both ways at a few frames, one past the count, and the bone poses.
inline float SampleRecord(const MotionRecord* record)
{
    static const float kFrames[] = {0.0f, 1.5f, 7.25f, 63.0f, 1000.0f};
    float sum = 0.0f;
    for (std::uint32_t i = 0; i <= record->trackCount; ++i)
    {
        const MotionTrackView track = MotionRecord_GetTrack(i, record);
        for (float frame : kFrames)
        {
            sum += MotionTrack_SampleScalar(track, frame);
            sum += MotionTrack_SampleRotation(track, frame).w;
        }
    }
    LocalPose pose;
    for (std::uint32_t b = 0; b + 4 <= record->trackCount; b += 4)
    {
        MotionTrack_SampleBonePose(record, b, &pose, 3.5f, 1.0f);
        sum += pose.translation.x + pose.rotation.w;
    }
    sum += MotionRecord_GetRootOffset(record).x + MotionRecord_GetRootRotation(record).w;
    return sum;
}

// Every resident motion of the set.
inline float SampleResident(MotionSet* set)
{
    float sum = 0.0f;
    for (std::uint32_t id = 0; id < kMotionIdCount; ++id)
    {
        if (set->idTable[id] != kNoRecord && MotionSet_IsMotionLoaded(static_cast<std::int32_t>(id), set))
            sum += SampleRecord(&set->recordPool[set->idTable[id]]);
    }
    for (std::uint32_t slot = 0; slot < set->addedRecords.count; ++slot)
    {
        if (const MotionRecord* r = set->addedRecords.data[slot])
            sum += SampleRecord(r);
    }
    return sum;
}

// A model skeleton named as the sample banks name their bones, a node without a bone and the throat,
// for the player pass: a chain, each node 0.1 above its parent.
inline const motiontest::TestSkeleton& FuzzSkeleton()
{
    static const motiontest::TestSkeleton skeleton(
        []
        {
            const char* names[] = {"bone_0", "bone_1", "bone_2", "bone_3", "bone_4", "bone_5", "extra", "_throat_c_n"};
            std::vector<motiontest::TestSkeleton::Node> chain;
            for (int i = 0; i < static_cast<int>(sizeof names / sizeof names[0]); ++i)
                chain.push_back({names[i], i - 1, Vec4{0.0f, 0.1f, 0.0f, 0.0f}});
            return chain;
        }());
    return skeleton;
}

// A player on the bank plays each motion: ticks with a cross-fade and a pair, places in the world,
// runs the queries, track reads and blends. Nothing may read outside a table whatever the data says.
inline float PlayerPass(MotionSet* set, std::int32_t bankIndex, const std::vector<std::uint32_t>& ids)
{
    const motiontest::TestSkeleton& skeleton = FuzzSkeleton();
    MotionPlayer player;
    MotionPlayer_Construct(&player);
    float sum = 0.0f;
    if (MotionPlayer_BindAndSelectBank(skeleton.get(), &player, set, bankIndex) != 0 && player.bound != 0)
    {
        Mat44 world;
        Mat44_SetIdentity(&world);
        world.r[3] = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
        for (std::uint32_t id : ids)
        {
            Motion_Play(&player, id, 0.0f, 4.0f);
            for (int tick = 0; tick < 4; ++tick)
            {
                if (tick == 2)
                    MotionPlayer_SetupPairByTime(&player, 1.0f / 30.0f, id, 3.0f, ids.front(), 5.0f, 0.5f);
                MotionPlayer_Tick(&player, 1.0f / 30.0f);
                MotionPlayer_PlaceInWorld(&player, &world, 1);
                MotionPlayer_UpdateFreeNodes(&player, 1);
            }
            Mat44 m;
            sum += static_cast<float>(MotionPlayer_SampleRootMatrix(&player, &m, id, 45.0f)) + m.r[3].x;
            for (std::int32_t bone = -1; bone <= static_cast<std::int32_t>(player.boneCount); ++bone)
            {
                sum += static_cast<float>(MotionPlayer_SampleNodeMatrix(bone, &player, &m, id, 2.5f, 1));
                sum += MotionPlayer_HeadHasKeys(&player, bone, id) ? 1.0f : 0.0f;
                sum += MotionPlayer_BoneTreeHasKeys(&player, bone, id) ? 1.0f : 0.0f;
                sum += MotionPlayer_BoneHasKeysInRange(bankIndex, set, id, bone, 0.0f, 12.0f) ? 1.0f : 0.0f;
            }
            for (std::int32_t track = -1; track < 80; track += 7)
                sum += static_cast<float>(MotionPlayer_GetTrackValue(&player, track));
            Vec4 a, b;
            MotionPlayer_GetPatternSetAreas(&player, &a, &b);
            sum += a.x + b.w + MotionPlayer_GetNamedTrackValue(&player, "normal_pattern_set.area3", 2.0f).x;
            MotionPlayer_SetPoseFromNodeMatrices(&player, player.nodeMatrices, &world, nullptr);
        }
        std::vector<Mat44> other(player.nodeMatrices, player.nodeMatrices + player.nodeCount);
        const BoneBlendEntry entries[] = {{0, 0.5f, 0.25f}, {3, 1.0f, 1.0f}, {40, 1.0f, 1.0f}, {-2, 1.0f, 1.0f}};
        MotionPlayer_BlendBonesEased(player.nodeMatrices, &player, other.data(), entries, 4);
        MotionPlayer_BlendNodeMatrices(&player, player.nodeMatrices, other.data(), 0.3f, 0.6f);
        sum += player.nodeMatrices[0].r[3].x;
    }
    MotionPlayer_Destruct(&player);
    return sum;
}

// The ids the set holds resident, for the player pass.
inline std::vector<std::uint32_t> ResidentIds(MotionSet* set)
{
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id = 0; id < kMotionIdCount && ids.size() < 8; ++id)
        if (set->idTable[id] != kNoRecord && MotionSet_IsMotionLoaded(static_cast<std::int32_t>(id), set))
            ids.push_back(id);
    for (std::uint32_t slot = 0; slot < set->addedRecords.count && ids.size() < 8; ++slot)
        if (MotionSet_IsMotionLoaded(kAddedMotionIdBase + static_cast<std::int32_t>(slot), set))
            ids.push_back(static_cast<std::uint32_t>(kAddedMotionIdBase) + slot);
    if (ids.empty())
        ids.push_back(0);
    return ids;
}

} // namespace motionfuzz
