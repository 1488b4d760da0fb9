#include "animation/motion_sampling.h"

#include "animation/bone_pose.h"
#include "animation/motion_player.h"
#include "animation/motion_track.h"
#include "animation/quat_rows.h"
#include "core/float_math.h"

namespace motion_sampling_cpp
{

constexpr float kAngle16ToRadians = 9.58738019e-5f; // 2 pi / 65536

const MotionRecord* ResidentRecord(MotionSet* set, std::int32_t bankIndex, std::uint32_t id)
{
    if (id == kNoMotionId || static_cast<std::int32_t>(id) < 0)
        return nullptr;
    const MotionRecord* record = MotionSet_FindMotion(set, bankIndex, static_cast<std::int32_t>(id));
    return record != nullptr && (record->flags & kMotionFlagResident) != 0 ? record : nullptr;
}

// The index of the bone's first track in every motion of the bank, or -1 when the bank's tables do not
// hold one.
std::int32_t FirstTrack(const MotionBank* bank, std::int32_t bone)
{
    if (bank->boneValues2 == nullptr || bank->extraTable == nullptr)
        return -1;
    const std::uint32_t slot = bank->boneValues2[bone];
    if (slot >= static_cast<std::uint32_t>(bank->extraCount))
        return -1;
    return bank->extraTable[slot];
}

bool TracksFit(const MotionRecord* record, std::int32_t first, std::uint32_t count)
{
    return first >= 0 && static_cast<std::uint32_t>(first) + count <= record->trackCount;
}

Vec4 RestTranslation(const MotionBank* bank, std::int32_t bone, const float* boneOffsets, float scale)
{
    if (boneOffsets != nullptr)
        return Vec4{boneOffsets[3 * bone], boneOffsets[3 * bone + 1], boneOffsets[3 * bone + 2], 0.0f};
    if (bank->restOffsets == nullptr)
        return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    const float s = bank->restOffsetScale * scale;
    return Vec4{bank->restOffsets[8 * bone] * s, bank->restOffsets[8 * bone + 1] * s,
                bank->restOffsets[8 * bone + 2] * s, 0.0f};
}

// Steps 2 to 6 of the per-bone sampling for source bone s; false when a track index is out of range.
bool SampleSource(const MotionBank* bank, const MotionRecord* record, std::int32_t s, float frame, float scale,
                  const float* boneOffsets, LocalPose* out)
{
    const std::uint32_t flags = bank->boneFlags[s];
    if ((flags & kBoneFlagStatic) != 0)
    {
        out->translation = RestTranslation(bank, s, boneOffsets, scale);
        MotionBank_RestRotation(&out->rotation, s, bank);
        return true;
    }
    if ((flags & kBoneFlagTranslation) != 0)
    {
        const std::int32_t first = FirstTrack(bank, s);
        if ((flags & kBoneFlagNoRotation) != 0)
        {
            if (!TracksFit(record, first, 3))
                return false;
            MotionTrackView views[3];
            MotionRecord_GetTracks(record, static_cast<std::uint32_t>(first), 3, views);
            out->translation = Vec4{MotionTrack_SampleScalar(views[0], frame) * scale,
                                    MotionTrack_SampleScalar(views[1], frame) * scale,
                                    MotionTrack_SampleScalar(views[2], frame) * scale, 0.0f};
            out->rotation = Quat_Identity();
            return true;
        }
        if (!TracksFit(record, first, 4))
            return false;
        MotionTrack_SampleBonePose(record, static_cast<std::uint32_t>(first), out, frame, scale);
        return true;
    }
    out->translation = RestTranslation(bank, s, boneOffsets, scale);
    if ((flags & kBoneFlagNoRotation) != 0)
    {
        out->rotation = Quat_Identity();
        return true;
    }
    const std::int32_t first = FirstTrack(bank, s);
    if (!TracksFit(record, first, 1))
        return false;
    MotionTrack_SampleBoneRotation(record, static_cast<std::uint32_t>(first), out, frame);
    return true;
}

inline LocalPose MirrorPose(LocalPose p, bool swapHalves)
{
    p.translation.x = -p.translation.x;
    const Quat q = p.rotation;
    p.rotation = swapHalves ? Quat{q.z, q.w, q.x, q.y} : Quat{q.x, -q.y, -q.z, q.w};
    return p;
}

// Steps 1 to 7 for output bone i: the source bone s (its mirror partner when mirrored) and the sample.
// The partner of a bone without one (-1) is the bone itself.
bool SampleBone(const MotionBank* bank, const MotionRecord* record, std::int32_t i, float frame, bool mirrored,
                float scale, const float* boneOffsets, LocalPose* out, std::int32_t* source)
{
    std::int32_t s = i;
    bool mirror = false;
    if (mirrored && bank->mirrorCode.data[i] != 1)
    {
        mirror = true;
        const std::int32_t partner = bank->mirrorBone.data[i];
        if (partner >= 0 && static_cast<std::uint32_t>(partner) < bank->boneCount)
            s = partner;
    }
    *source = s;
    if (!SampleSource(bank, record, s, frame, scale, boneOffsets, out))
        return false;
    if (mirror)
        *out = MirrorPose(*out, (bank->mirrorCode.data[i] & 0x80) != 0);
    return true;
}

inline LocalPose Lerp(const LocalPose& a, const LocalPose& b, float t)
{
    LocalPose out;
    out.translation = Vec4_Add(a.translation, Vec4_Scale(Vec4_Sub(b.translation, a.translation), t));
    out.rotation = Quat_CorrectedNlerp(a.rotation, b.rotation, t); // normalised by the nlerp itself
    return out;
}

struct MotionInput
{
    const MotionRecord* record;
    float frame;
    bool mirrored;
};

// Up to four motions per bone, combined in pairs (0 with 1 by w01, 2 with 3 by w23, then by pair), and
// the ancestor conversion applied once to the combination.
void SampleCombined(MotionSet* set, std::int32_t bankIndex, LocalPose* out, const MotionInput* inputs, int count,
                    float w01, float w23, float pair, float scale, const float* boneOffsets)
{
    const MotionBank* bank = MotionSet_Bank(set, bankIndex);
    if (bank == nullptr || bank->loaded == 0 || bank->boneFlags == nullptr)
        return;
    for (int k = 0; k < count; ++k)
        if (inputs[k].record == nullptr)
            return;
    for (std::uint32_t i = 0; i < bank->boneCount; ++i)
    {
        LocalPose samples[4];
        std::int32_t source = static_cast<std::int32_t>(i);
        for (int k = 0; k < count; ++k)
        {
            std::int32_t s = 0;
            if (!SampleBone(bank, inputs[k].record, static_cast<std::int32_t>(i), inputs[k].frame, inputs[k].mirrored,
                            scale, boneOffsets, &samples[k], &s))
                return;
            if (k == 0)
                source = s;
        }
        LocalPose pose = samples[0];
        if (count == 2)
            pose = Lerp(samples[0], samples[1], pair);
        else if (count == 4)
            pose = Lerp(Lerp(samples[0], samples[1], w01), Lerp(samples[2], samples[3], w23), pair);
        if ((bank->boneFlags[source] & kBoneFlagAncestorRelative) != 0)
            MotionBank_ToParentSpace(static_cast<std::int32_t>(i), bank, &out[i], out, &pose);
        else
            out[i] = pose;
    }
}

// The rigid matrix of a pose (w of the translation 1).
void PoseMatrix(const LocalPose& p, Mat44* m)
{
    Quat_ToRotationRows(p.rotation, m);
    m->r[3] = Vec4{p.translation.x, p.translation.y, p.translation.z, 1.0f};
}

} // namespace motion_sampling_cpp

AddedMotionExtra* MotionSet_GetAddedExtra(MotionSet* set, std::uint32_t id)
{
    if (set == nullptr || id < static_cast<std::uint32_t>(kAddedMotionIdBase) || static_cast<std::int32_t>(id) < 0)
        return nullptr;
    const std::uint32_t slot = id - static_cast<std::uint32_t>(kAddedMotionIdBase);
    return slot < set->addedExtras.count ? set->addedExtras.data[slot] : nullptr;
}

float MotionSet_TimeScale(MotionSet* set, std::uint32_t id)
{
    const AddedMotionExtra* extra = MotionSet_GetAddedExtra(set, id);
    return extra != nullptr ? extra->timeScale : 1.0f;
}

void MotionPlayer_SampleMotion(MotionSet* set, std::int32_t bankIndex, LocalPose* out, std::uint32_t id, float frame,
                               std::int32_t mirrored, float appearanceScale, const float* boneOffsets)
{
    const motion_sampling_cpp::MotionInput input{motion_sampling_cpp::ResidentRecord(set, bankIndex, id),
                                                 frame * MotionSet_TimeScale(set, id), mirrored != 0};
    motion_sampling_cpp::SampleCombined(set, bankIndex, out, &input, 1, 0.0f, 0.0f, 0.0f, appearanceScale, boneOffsets);
}

void MotionPlayer_SampleMotionPair(MotionSet* set, std::int32_t bankIndex, LocalPose* out, std::uint32_t id0,
                                   float frame0, std::uint32_t id1, float frame1, float weight, std::int32_t mirrored0,
                                   std::int32_t mirrored1, float appearanceScale, const float* boneOffsets)
{
    const motion_sampling_cpp::MotionInput inputs[2] = {{motion_sampling_cpp::ResidentRecord(set, bankIndex, id0),
                                                         frame0 * MotionSet_TimeScale(set, id0), mirrored0 != 0},
                                                        {motion_sampling_cpp::ResidentRecord(set, bankIndex, id1),
                                                         frame1 * MotionSet_TimeScale(set, id1), mirrored1 != 0}};
    motion_sampling_cpp::SampleCombined(set, bankIndex, out, inputs, 2, 0.0f, 0.0f, weight, appearanceScale,
                                        boneOffsets);
}

void MotionPlayer_SampleMotionQuad(MotionSet* set, std::int32_t bankIndex, LocalPose* out, const std::uint32_t ids[4],
                                   const float frames[4], float weight01, float weight23, float pairWeight,
                                   std::int32_t mirrored, float appearanceScale, const float* boneOffsets)
{
    motion_sampling_cpp::MotionInput inputs[4];
    for (int k = 0; k < 4; ++k)
        inputs[k] = {motion_sampling_cpp::ResidentRecord(set, bankIndex, ids[k]),
                     frames[k] * MotionSet_TimeScale(set, ids[k]), mirrored != 0};
    motion_sampling_cpp::SampleCombined(set, bankIndex, out, inputs, 4, weight01, weight23, pairWeight, appearanceScale,
                                        boneOffsets);
}

bool MotionPlayer_SampleBone(MotionSet* set, std::int32_t bankIndex, LocalPose* out, std::uint32_t id,
                             std::int32_t bone, float frame, float translationScale, const float* boneOffsets)
{
    const MotionBank* bank = MotionSet_Bank(set, bankIndex);
    if (bank == nullptr || bank->loaded == 0 || bank->boneFlags == nullptr || bone < 0 ||
        static_cast<std::uint32_t>(bone) >= bank->boneCount)
        return false;
    const MotionRecord* record = motion_sampling_cpp::ResidentRecord(set, bankIndex, id);
    if (record == nullptr)
        return false;
    LocalPose sample;
    if (!motion_sampling_cpp::SampleSource(bank, record, bone, frame, translationScale, boneOffsets, &sample))
        return false;
    *out = sample;
    return true;
}

void MotionBank_RestRotation(Quat* out, std::int32_t bone, const MotionBank* bank)
{
    if (bank->restOffsets == nullptr || bone < 0 || static_cast<std::uint32_t>(bone) >= bank->restOffsetCount)
    {
        *out = Quat_Identity();
        return;
    }
    const UnalignedS16* entry = bank->restOffsets + 8 * bone;
    float angles[3];
    for (int k = 0; k < 3; ++k)
        angles[k] = static_cast<float>(entry[3 + k] >> 1) * (motion_sampling_cpp::kAngle16ToRadians);
    float sx, cx, sy, cy, sz, cz;
    Float_SinCos(angles[0], &sx, &cx);
    Float_SinCos(angles[1], &sy, &cy);
    Float_SinCos(angles[2], &sz, &cz);
    *out = Quat{cz * cy * sx - sz * sy * cx, cz * sy * cx + sz * cy * sx, sz * cy * cx - cz * sy * sx,
                sz * sy * sx + cz * cy * cx};
}

void MotionBank_ToParentSpace(std::int32_t bone, const MotionBank* bank, LocalPose* out, const LocalPose* poses,
                              const LocalPose* sampled)
{
    if ((bank->boneFlags[bone] & kBoneFlagAncestorRelative) == 0)
    {
        *out = *sampled;
        return;
    }
    Vec4 b{0.0f, 0.0f, 0.0f, 0.0f};
    Quat c = Quat_Identity();
    // Parents come before their children (the bank refuses anything else), so the walk ends.
    for (std::int32_t a = bank->parents[bone]; a > 0; a = bank->parents[a])
    {
        b = Vec4_Add(Quat_RotateVector(b, poses[a].rotation), poses[a].translation);
        c = Quat_Mul(poses[a].rotation, c);
    }
    const Quat inverse{-c.x, -c.y, -c.z, c.w};
    const Vec4 t = Quat_RotateVector(Vec4_Sub(sampled->translation, b), inverse);
    out->translation = Vec4{t.x, t.y, t.z, 0.0f};
    out->rotation = Quat_Mul(inverse, sampled->rotation);
}

void MotionChannel_RootDelta(const MotionPlayer* player, Vec4* translation, Quat* rotation, MotionBank* bank,
                             const MotionChannel* channel, std::int32_t loopAware)
{
    *translation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    *rotation = Quat_Identity();
    MotionSet* set = player->motionSet;
    if (bank == nullptr || bank->loaded == 0 || set == nullptr)
        return;
    const std::uint32_t id = channel->motionId;
    const MotionRecord* record = motion_sampling_cpp::ResidentRecord(set, bank->bankIndex, id);
    if (record == nullptr)
        return;
    const float scale = MotionSet_TimeScale(set, id);
    const float p = channel->previousFrame, c = channel->currentFrame;
    LocalPose s0, s1;
    if (!MotionPlayer_SampleBone(set, bank->bankIndex, &s0, id, 0, p * scale, 1.0f, player->boneOffsets) ||
        !MotionPlayer_SampleBone(set, bank->bankIndex, &s1, id, 0, c * scale, 1.0f, player->boneOffsets))
        return;
    const bool mirror = channel->mirrored != 0 || (id & kMotionIdMirrored) != 0;
    if (mirror)
    {
        s0 = motion_sampling_cpp::MirrorPose(s0, false);
        s1 = motion_sampling_cpp::MirrorPose(s1, false);
    }
    Mat44 m0, m1;
    motion_sampling_cpp::PoseMatrix(s0, &m0);
    motion_sampling_cpp::PoseMatrix(s1, &m1);
    const bool reverse = player->channels[0].reverse != 0;
    if (loopAware != 0 && (reverse ? c > p : p > c))
    {
        LocalPose loop{MotionRecord_GetRootOffset(record), MotionRecord_GetRootRotation(record)};
        if (mirror)
            loop = motion_sampling_cpp::MirrorPose(loop, false);
        const Vec4 t = loop.translation;
        Vec4 along = Vec4_Add(Vec4_Add(Vec4_Scale(m1.r[0], t.x), Vec4_Scale(m1.r[1], t.y)), Vec4_Scale(m1.r[2], t.z));
        along.w = 0.0f;
        m1.r[3] = reverse ? Vec4_Sub(m1.r[3], along) : Vec4_Add(m1.r[3], along);
        Mat44_RotateByQuat(&m1, &m1, loop.rotation);
    }
    Mat44 inverse, delta;
    Mat44_InverseRigid(&inverse, &m0);
    Mat44_Multiply(&delta, &m1, &inverse);
    *translation = Vec4{delta.r[3].x, delta.r[3].y, delta.r[3].z, 0.0f};
    *rotation = Quat_Normalize(Quat_FromRotationRows(&delta));
}

void MotionPlayer_GetRootMotionDelta(const MotionPlayer* player, Vec4* translation, Quat* rotation, std::uint32_t id,
                                     float from, float to)
{
    MotionChannel channel;
    MotionChannel_Init(&channel);
    channel.motionId = id;
    channel.previousFrame = from;
    channel.currentFrame = to;
    channel.olderFrame = 2.0f * from - to;
    MotionSet* set = player->motionSet;
    MotionChannel_RootDelta(player, translation, rotation,
                            set != nullptr ? MotionSet_Bank(set, player->bankIndex) : nullptr, &channel, 1);
}

void MotionPlayer_BlendPoses(const LocalPose* source, std::uint32_t count, LocalPose* destination, float t)
{
    for (std::uint32_t i = 0; i < count; ++i)
        destination[i] = motion_sampling_cpp::Lerp(destination[i], source[i], t);
}
