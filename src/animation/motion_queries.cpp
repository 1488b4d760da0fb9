#include "animation/motion_queries.h"

#include "animation/added_track_tables.h"
#include "animation/bone_pose.h"
#include "animation/motion_bank.h"
#include "animation/motion_matrices.h"
#include "animation/motion_playback.h"
#include "animation/motion_player.h"
#include "animation/motion_sampling.h"
#include "animation/motion_track.h"
#include "animation/quat_rows.h"
#include "core/float_math.h"
#include "render/model_skeleton.h"

#include <cstring>

namespace motion_queries_cpp
{

constexpr Mat44 kIdentity = {
    {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};

const MotionRecord* ResidentRecord(const MotionPlayer* player, std::uint32_t id)
{
    const MotionRecord* record = MotionPlayer_FindMotion(player, id);
    return record != nullptr && (record->flags & kMotionFlagResident) != 0 ? record : nullptr;
}

inline float Remainder(float x, float n)
{
    return x - Float_Trunc(x / n) * n;
}

Vec4 DeltaOf(const MotionPlayer* player, MotionBank* bank, const MotionChannel& channel, Quat* rotation)
{
    Vec4 t;
    MotionChannel_RootDelta(player, &t, rotation, bank, &channel, 0);
    return t;
}

void RigidMatrix(Mat44* out, Quat rotation, Vec4 translation)
{
    Quat_ToRotationRows(rotation, out);
    out->r[3] = Vec4{translation.x, translation.y, translation.z, 1.0f};
}

// The added motion channel 0 plays, and its extra; null for every other id.
AddedMotionExtra* CurrentExtra(MotionPlayer* player)
{
    return MotionSet_GetAddedExtra(player->motionSet, player->channels[0].motionId);
}

} // namespace motion_queries_cpp

void MotionPlayer_SampleRootBonePose(MotionPlayer* player, Mat44* out, std::uint32_t id, float frame)
{
    *out = motion_queries_cpp::kIdentity;
    if (MotionPlayer_Bank(player) == nullptr || motion_queries_cpp::ResidentRecord(player, id) == nullptr)
        return;
    LocalPose pose;
    if (!MotionPlayer_SampleBone(player->motionSet, player->bankIndex, &pose, id, 0,
                                 frame * MotionSet_TimeScale(player->motionSet, id), 1.0f, player->boneOffsets))
        return;
    if (player->channels[0].mirrored != 0)
    {
        pose.translation.x = -pose.translation.x;
        pose.rotation = Quat{pose.rotation.x, -pose.rotation.y, -pose.rotation.z, pose.rotation.w};
    }
    motion_queries_cpp::RigidMatrix(out, pose.rotation, pose.translation);
}

void MotionPlayer_SampleCurrentRootBonePose(MotionPlayer* player, Mat44* out, float frame)
{
    MotionPlayer_SampleRootBonePose(player, out, player->channels[0].motionId, frame);
}

std::int32_t MotionPlayer_SampleRootMatrix(MotionPlayer* player, Mat44* out, std::uint32_t id, float frame)
{
    MotionBank* bank = MotionPlayer_Bank(player);
    const MotionRecord* record = motion_queries_cpp::ResidentRecord(player, id);
    if (bank == nullptr || record == nullptr)
        return 0;
    MotionChannel scratch;
    MotionChannel_Copy(&scratch, &player->channels[0]);
    scratch.motionId = id;
    const float n = record->frameCount != 0 ? static_cast<float>(record->frameCount) : 1.0f;
    scratch.frameCount = n;
    scratch.previousFrame = 0.0f;
    scratch.olderFrame = 0.0f;
    Quat rotation;
    Vec4 translation;
    if (frame < 0.0f || frame > n)
    {
        scratch.currentFrame =
            frame < 0.0f ? motion_queries_cpp::Remainder(n + frame, n) : motion_queries_cpp::Remainder(frame, n);
        translation = motion_queries_cpp::DeltaOf(player, bank, scratch, &rotation);
        MotionChannel cycle;
        MotionChannel_Copy(&cycle, &scratch);
        cycle.currentFrame = n;
        Quat unused;
        const Vec4 whole = motion_queries_cpp::DeltaOf(player, bank, cycle, &unused);
        translation = frame < 0.0f ? Vec4_Sub(translation, whole) : Vec4_Add(translation, whole);
    }
    else
    {
        scratch.currentFrame = frame;
        translation = motion_queries_cpp::DeltaOf(player, bank, scratch, &rotation);
    }
    motion_queries_cpp::RigidMatrix(out, rotation, translation);
    return 1;
}

std::int32_t MotionPlayer_SampleCurrentRootMatrix(MotionPlayer* player, Mat44* out)
{
    return MotionPlayer_SampleRootMatrix(player, out, player->channels[0].motionId, player->channels[0].currentFrame);
}

std::int32_t MotionPlayer_SampleRootMatrixAt(MotionPlayer* player, Mat44* out, float frame)
{
    return MotionPlayer_SampleRootMatrix(player, out, player->channels[0].motionId, frame);
}

std::int32_t MotionPlayer_SampleChainMatrix(MotionPlayer* player, Mat44* out, const std::int32_t* chain,
                                            std::int32_t length, std::uint32_t id, float frame, std::int32_t withRoot)
{
    if (MotionPlayer_Bank(player) == nullptr || motion_queries_cpp::ResidentRecord(player, id) == nullptr)
        return 0;
    Mat44 root = motion_queries_cpp::kIdentity;
    if (withRoot != 0)
        MotionPlayer_SampleRootMatrix(player, &root, id, frame);
    const float scaled = frame * MotionSet_TimeScale(player->motionSet, id);
    Mat44 m = motion_queries_cpp::kIdentity;
    for (std::int32_t i = length - 1; i >= 0; --i)
    {
        if (chain[i] < 0)
            continue;
        LocalPose pose;
        if (!MotionPlayer_SampleBone(player->motionSet, player->bankIndex, &pose, id, chain[i], scaled,
                                     player->appearanceScale, player->boneOffsets))
            continue;
        const Vec4 t = pose.translation;
        Vec4 along = Vec4_Add(Vec4_Add(Vec4_Scale(m.r[0], t.x), Vec4_Scale(m.r[1], t.y)), Vec4_Scale(m.r[2], t.z));
        along.w = 0.0f;
        m.r[3] = Vec4_Add(m.r[3], along);
        Mat44_RotateByQuat(&m, &m, pose.rotation);
    }
    MotionMatrix_Multiply(out, &m, &root);
    return 1;
}

std::int32_t MotionPlayer_SampleNodeMatrix(std::int32_t bone, MotionPlayer* player, Mat44* out, std::uint32_t id,
                                           float frame, std::int32_t withRoot)
{
    std::int32_t chain[kMaxBoneChain];
    std::int32_t count = 0;
    if (MotionPlayer_GetBoneChain(bone, &count, player, chain) == 0)
        return 0;
    return MotionPlayer_SampleChainMatrix(player, out, chain, count, id, frame, withRoot);
}

std::int32_t MotionPlayer_SampleCurrentNodeMatrix(std::int32_t bone, MotionPlayer* player, Mat44* out, float frame)
{
    return MotionPlayer_SampleNodeMatrix(bone, player, out, player->channels[0].motionId, frame, 1);
}

std::int32_t MotionPlayer_SampleNodeMatrixPair(std::int32_t bone, MotionPlayer* player, Mat44* outA, Mat44* outB,
                                               std::uint32_t id, float frameA, float frameB)
{
    std::int32_t chain[kMaxBoneChain];
    std::int32_t count = 0;
    if (MotionPlayer_GetBoneChain(bone, &count, player, chain) == 0)
        return 0;
    return MotionPlayer_SampleChainMatrix(player, outA, chain, count, id, frameA, 1) != 0 &&
                   MotionPlayer_SampleChainMatrix(player, outB, chain, count, id, frameB, 1) != 0
               ? 1
               : 0;
}

void MotionPlayer_SampleBoneInAncestorSpace(LocalPose* out, MotionPlayer* player, std::int32_t bone, std::uint32_t id,
                                            float frame)
{
    *out = kLocalPoseIdentity;
    const MotionBank* bank = MotionPlayer_Bank(player);
    if (bank == nullptr)
        return;
    const float scaled = frame * MotionSet_TimeScale(player->motionSet, id);
    // Parents come before children, so the walk ends within the bank's bones.
    while (bone > 0 && static_cast<std::uint32_t>(bone) < player->boneCount)
    {
        LocalPose s;
        if (!MotionPlayer_SampleBone(player->motionSet, player->bankIndex, &s, id, bone, scaled,
                                     player->appearanceScale, player->boneOffsets))
            return;
        out->translation = Vec4_Add(s.translation, Quat_RotateVector(out->translation, s.rotation));
        out->rotation = Quat_Mul(s.rotation, out->rotation);
        if ((bank->boneFlags[bone] & kBoneFlagAncestorRelative) != 0)
            return;
        bone = bank->parents[bone];
    }
}

void MotionPlayer_GetMotionVector(MotionPlayer* player, Vec4* out)
{
    *out = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    const MotionRecord* record = motion_queries_cpp::ResidentRecord(player, player->channels[0].motionId);
    if (record == nullptr)
        return;
    *out = MotionRecord_GetRootOffset(record);
    if (player->channels[0].mirrored != 0)
        out->x = -out->x;
}

void MotionPlayer_GetAddedMotionOffset(MotionPlayer* player, Vec4* out)
{
    *out = AddedMotionExtra_GetTranslation(motion_queries_cpp::CurrentExtra(player));
}

void MotionPlayer_GetAddedMotionRotation(MotionPlayer* player, Quat* out)
{
    *out = AddedMotionExtra_GetRotation(motion_queries_cpp::CurrentExtra(player));
}

void MotionPlayer_UpdateFreeNodes(MotionPlayer* player, std::int32_t withNodeTracks)
{
    const ModelSkeleton* skeleton = player->skeleton;
    if (skeleton == nullptr || player->nodeMatrices == nullptr)
        return;
    std::uint32_t n = player->nodeCount < skeleton->nodeCount ? player->nodeCount : skeleton->nodeCount;
    if (player->nodeToBone.count < n)
        n = player->nodeToBone.count;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const std::int32_t bone = player->nodeToBone.data[i];
        const std::uint32_t parent = skeleton->nodes[i].parent;
        if (bone >= 0 || bone == -2 || parent == 0xFFFF || parent >= n)
            continue;
        Mat44 local;
        Quat_ToRotationRows(skeleton->nodes[i].restRotation, &local);
        const Vec4 t = skeleton->nodes[i].restTranslation;
        local.r[3] = Vec4{t.x, t.y, t.z, 1.0f};
        MotionMatrix_Multiply(&player->nodeMatrices[i], &local, &player->nodeMatrices[parent]);
    }
    if (withNodeTracks != 0)
        MotionPlayer_ApplyAddedNodeTracks(player, -1);
}

void MotionPlayer_ApplyAddedNodeTracks(MotionPlayer* player, std::int32_t boneLimit)
{
    const ModelSkeleton* skeleton = player->skeleton;
    AddedMotionExtra* extra = motion_queries_cpp::CurrentExtra(player);
    if (skeleton == nullptr || extra == nullptr || player->nodeMatrices == nullptr)
        return;
    const MotionRecord* record = motion_queries_cpp::ResidentRecord(player, player->channels[0].motionId);
    if (record == nullptr)
        return;
    const float frame = extra->timeScale * player->channels[0].previousFrame;
    AddedTrackCursor cursor = AddedTrackCursor_NodeTracks(extra);
    AddedTrackEntry entry;
    while (AddedTrackCursor_Next(&cursor, &entry))
    {
        char name[256];
        const std::uint32_t length = entry.nameLength < sizeof name - 1 ? entry.nameLength : sizeof name - 1;
        std::memcpy(name, entry.name, length);
        name[length] = '\0';
        const std::int32_t node = MotionPlayer_FindNode(player, name);
        if (node < 0 || static_cast<std::uint32_t>(node) >= player->nodeCount)
            continue;
        if (boneLimit >= 0 && static_cast<std::uint32_t>(node) < player->nodeToBone.count &&
            player->nodeToBone.data[node] >= boneLimit)
            continue;
        const auto fits = [&](std::int16_t track)
        { return track >= 0 && static_cast<std::uint32_t>(track) < record->trackCount; };
        Vec4 t{0.0f, 0.0f, 0.0f, 1.0f};
        if (fits(entry.tracks[0]) && fits(entry.tracks[1]) && fits(entry.tracks[2]))
        {
            const float s = player->appearanceScale;
            t.x = MotionTrack_SampleScalar(MotionRecord_GetTrack(static_cast<std::uint32_t>(entry.tracks[0]), record),
                                           frame) *
                  s;
            t.y = MotionTrack_SampleScalar(MotionRecord_GetTrack(static_cast<std::uint32_t>(entry.tracks[1]), record),
                                           frame) *
                  s;
            t.z = MotionTrack_SampleScalar(MotionRecord_GetTrack(static_cast<std::uint32_t>(entry.tracks[2]), record),
                                           frame) *
                  s;
        }
        Quat r = Quat_Identity();
        if (fits(entry.tracks[3]))
            r = MotionTrack_SampleRotation(MotionRecord_GetTrack(static_cast<std::uint32_t>(entry.tracks[3]), record),
                                           frame);
        const std::uint32_t parent = skeleton->nodes[node].parent;
        if (parent >= static_cast<std::uint32_t>(node))
            continue;
        Mat44 local;
        Quat_ToRotationRows(r, &local);
        local.r[3] = t;
        MotionMatrix_Multiply(&player->nodeMatrices[node], &local, &player->nodeMatrices[parent]);
    }
}

void MotionPlayer_SetPoseFromNodeMatrices(MotionPlayer* player, const Mat44* nodes, const Mat44* world,
                                          const std::int16_t* boneToNode)
{
    const MotionBank* bank = MotionPlayer_Bank(player);
    if (player->bound == 0 || bank == nullptr || nodes == nullptr)
        return;
    const std::int16_t* map = boneToNode != nullptr ? boneToNode : player->boneToNode.data;
    const std::uint32_t n = player->boneCount;
    if (map == nullptr || player->pose.count < n || player->targetPose.count < n)
        return;
    const bool crossFade = player->hasPose != 0 && player->blending != 0 && player->blendDuration > 0.0001f;
    LocalPose* out = crossFade ? player->targetPose.data : player->pose.data;
    if (!crossFade)
        player->hasPose = 1;
    Mat44 worldInverse;
    Mat44_InverseRigid(&worldInverse, world);
    for (std::uint32_t d = 0; d < n; ++d)
    {
        const std::int32_t node = map[d];
        if (node < 0 || static_cast<std::uint32_t>(node) >= player->nodeCount)
            continue;
        const std::int32_t parent = bank->parents[d];
        Mat44 local;
        if (parent < 0)
            MotionMatrix_Multiply(&local, &nodes[node], &worldInverse);
        else
        {
            const std::int32_t parentNode = static_cast<std::uint32_t>(parent) < n ? map[parent] : -1;
            if (parentNode < 0 || static_cast<std::uint32_t>(parentNode) >= player->nodeCount)
                continue;
            Mat44 inverse;
            Mat44_InverseRigid(&inverse, &nodes[parentNode]);
            MotionMatrix_Multiply(&local, &nodes[node], &inverse);
        }
        out[d].translation = local.r[3];
        out[d].rotation = Quat_Normalize(Quat_FromRotationRows(&local));
    }
    if (crossFade)
        MotionPlayer_BlendPoses(player->targetPose.data, n, player->pose.data,
                                1.0f - player->blendRemaining / player->blendDuration);
}
