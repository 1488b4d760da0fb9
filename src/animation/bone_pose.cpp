#include "animation/bone_pose.h"

void MotionTrack_SampleBonePose(const MotionRecord* record, std::uint32_t track, LocalPose* out, float frame,
                                float translationScale)
{
    MotionTrackView views[4];
    MotionRecord_GetTracks(record, track, 4, views);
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
