#include "animation/bone_pose.h"

namespace bone_pose_cpp
{

// A bone's four tracks. Inside one block of a blocked table (the loader's usual form) they are read
// here from the block head, inlined into the pose; any other case goes through the general look-up.
__attribute__((always_inline)) inline void BoneTracks(const MotionRecord* record, std::uint32_t first,
                                                      MotionTrackView out[4])
{
    constexpr std::uint16_t kBlocked = kMotionFlagTableCompact | kMotionFlagTableBlocked;
    const MotionTrackTable* table = record != nullptr ? record->trackTable : nullptr;
    const std::uint32_t j = first % kTrackBlockSize;
    if (table == nullptr || (record->flags & kBlocked) != kBlocked || first >= record->trackCount ||
        record->trackCount - first < 4 || j > kTrackBlockSize - 4)
    {
        MotionRecord_GetTracks(record, first, 4, out);
        return;
    }
    const std::uint16_t* head = table->words() + first / kTrackBlockSize * kTrackBlockWords;
    const std::uint64_t base = table->base + 2 * (static_cast<std::uint64_t>(head[0]) << 16 | head[1]);
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        const std::uint64_t offset = base + 2ull * (j + i != 0 ? head[1 + j + i] : 0u);
        out[i] = offset < table->imageSize
                     ? MotionTrackView{table->image + offset, static_cast<std::uint32_t>(table->imageSize - offset)}
                     : MotionTrackView{nullptr, 0};
    }
}

} // namespace bone_pose_cpp

void MotionTrack_SampleBonePose(const MotionRecord* record, std::uint32_t track, LocalPose* out, float frame,
                                float translationScale)
{
    MotionTrackView views[4];
    bone_pose_cpp::BoneTracks(record, track, views);
    const float x = MotionTrack_SampleScalar(views[0], frame);
    const float y = MotionTrack_SampleScalar(views[1], frame);
    const float z = MotionTrack_SampleScalar(views[2], frame);
    out->translation = Vec4{x * translationScale, y * translationScale, z * translationScale, 0.0f};
    out->rotation = MotionTrack_SampleRotation(views[3], frame);
}

void MotionTrack_SampleBoneRotation(const MotionRecord* record, std::uint32_t track, LocalPose* out, float frame)
{
    out->rotation = MotionTrack_SampleRotation(MotionRecord_GetTrack(track, record), frame);
}

Vec4 MotionRecord_GetRootOffset(const MotionRecord* record)
{
    if (record == nullptr || (record->flags & kMotionFlagResident) == 0)
        return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    return Vec4{record->rootOffset[0] * 0.005f, record->rootOffset[1] * 0.005f, record->rootOffset[2] * 0.005f, 0.0f};
}

Quat MotionRecord_GetRootRotation(const MotionRecord* record)
{
    if (record == nullptr || (record->flags & kMotionFlagResident) == 0)
        return Quat_Identity();
    constexpr float kAngle16ToRadians = 2.0f * 3.14159265358979f / 65536.0f;
    return Quat_FromHalfAnglesXYZ(static_cast<float>(record->rootRotation[0] >> 1) * kAngle16ToRadians,
                                  static_cast<float>(record->rootRotation[1] >> 1) * kAngle16ToRadians,
                                  static_cast<float>(record->rootRotation[2] >> 1) * kAngle16ToRadians);
}
