#include "animation/bone_pose.h"

#include "animation/motion_track_reader.h"

#include <xmmintrin.h>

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

// The pose reads the keyed forms with u16 key frames that nearly every bone of a motion uses (')' for
// the translation axes, 'e' for the rotation) inline, with no call per track: per axis one key
// search, then its two value divisions and its weight division in one vector division (each lane
// rounds as the scalar decoder's division does); the rotation's key search, weight and slerp inline.
// The arithmetic is the decoders' own, so the pose is the same bit for bit; any other form, or a
// track these checks refuse, goes to its decoder.
constexpr unsigned char kKeyedScalar = ')';
constexpr unsigned char kKeyedPacked = 'e';

// The frame at full and half rate with their integer frames, split once per bone rather than once
// per track; each track takes the pair its rate flag names.
struct BoneFrames
{
    float x[2];
    std::uint32_t whole[2];
};

__attribute__((always_inline)) inline BoneFrames SplitFrame(float frame)
{
    const float half = frame * 0.5f;
    return BoneFrames{{frame, half},
                      {motion_track::UnsignedFrame(motion_track::FloorFrame(frame)),
                       motion_track::UnsignedFrame(motion_track::FloorFrame(half))}};
}

__attribute__((always_inline)) inline int FrameRate(MotionTrackView v)
{
    return v.data[0] & 1;
}

// One translation axis.
__attribute__((always_inline)) inline float SampleAxis(MotionTrackView v, float frame, const BoneFrames& frames)
{
    if (v.data == nullptr || v.size < 8 || v.data[1] != kKeyedScalar || ScalarDecoderTable[kKeyedScalar] == nullptr)
        return MotionTrack_SampleScalar(v, frame);
    const motion_track::Reader r(v);
    const std::uint32_t n = r.At<std::uint16_t>(2);
    const auto offset = r.At<std::int16_t>(4);
    const auto scale = r.At<std::uint16_t>(6);
    const std::uint64_t values = 8 + 2ull * n;
    if (n == 0 || !r.Has(values, 2ull * n))
        return 0.0f;
    const float x = frames.x[FrameRate(v)];
    auto key = [&](std::uint32_t i) { return static_cast<std::uint32_t>(r.At<std::uint16_t>(8 + 2ull * i)); };
    const motion_track::KeySearch found = motion_track::SearchKeys(n, frames.whole[FrameRate(v)], key);
    const float q0 = static_cast<float>(r.At<std::int16_t>(values + 2ull * found.lo));
    const float s = static_cast<float>(scale);
    const float base = static_cast<float>(offset) / 32.0f;
    if (!found.found)
        return (scale != 0 ? q0 / s : 0.0f) + base;
    const float f0 = static_cast<float>(key(found.lo));
    const float f1 = static_cast<float>(key(found.lo + 1));
    const float q1 = static_cast<float>(r.At<std::int16_t>(values + 2ull * found.lo + 2));
    alignas(16) float quotients[4];
    _mm_store_ps(quotients, _mm_div_ps(_mm_setr_ps(q0, q1, x - f0, 0.0f), _mm_setr_ps(s, s, f1 - f0, 1.0f)));
    // A broken track with scale 0 gives the offset alone rather than an infinity.
    const float a = (scale != 0 ? quotients[0] : 0.0f) + base;
    const float b = (scale != 0 ? quotients[1] : 0.0f) + base;
    return a + quotients[2] * (b - a);
}

// The rotation.
__attribute__((always_inline)) inline Quat SampleRotation(MotionTrackView v, float frame, const BoneFrames& frames)
{
    if (v.data == nullptr || v.size < 20 || v.data[1] != kKeyedPacked || KeyDecoderTable[kKeyedPacked] == nullptr)
        return MotionTrack_SampleRotation(v, frame);
    const motion_track::Reader r(v);
    const std::uint32_t n = r.At<std::uint16_t>(2);
    const std::uint64_t words = 20 + 2ull * n;
    if (n == 0 || !r.Has(words, 4ull * n))
        return Quat_Identity();
    const float x = frames.x[FrameRate(v)];
    const motion_track::PackedBox box = motion_track::PackedBoxAt(v.data + 4, v.data + 12);
    auto key = [&](std::uint32_t i) { return static_cast<std::uint32_t>(r.At<std::uint16_t>(20 + 2ull * i)); };
    const motion_track::KeySearch found = motion_track::SearchKeys(n, frames.whole[FrameRate(v)], key);
    const Quat q0 = motion_track::DecodePacked(box, r.At<std::uint32_t>(words + 4ull * found.lo));
    if (!found.found)
        return q0;
    const Quat q1 = motion_track::DecodePacked(box, r.At<std::uint32_t>(words + 4ull * found.lo + 4));
    const float f0 = static_cast<float>(key(found.lo));
    const float f1 = static_cast<float>(key(found.lo + 1));
    return Quat_Slerp(q0, q1, (x - f0) / (f1 - f0));
}

} // namespace bone_pose_cpp

void MotionTrack_SampleBonePose(const MotionRecord* record, std::uint32_t track, LocalPose* out, float frame,
                                float translationScale)
{
    MotionTrackView views[4];
    bone_pose_cpp::BoneTracks(record, track, views);
    const bone_pose_cpp::BoneFrames frames = bone_pose_cpp::SplitFrame(frame);
    const float x = bone_pose_cpp::SampleAxis(views[0], frame, frames);
    const float y = bone_pose_cpp::SampleAxis(views[1], frame, frames);
    const float z = bone_pose_cpp::SampleAxis(views[2], frame, frames);
    out->translation = Vec4{x * translationScale, y * translationScale, z * translationScale, 0.0f};
    out->rotation = bone_pose_cpp::SampleRotation(views[3], frame, frames);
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
