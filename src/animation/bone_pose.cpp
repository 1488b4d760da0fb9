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
// the translation axes, 'e' for the rotation) inline: one key search per track, then the six value
// divisions and the four weight divisions in three vector divisions (each lane rounds as the scalar
// decoder's division does), and the slerp inlined. The arithmetic is the decoders' own, so the pose
// is the same bit for bit; any other form, or a track these checks refuse, goes to its decoder.
constexpr unsigned char kKeyedScalar = ')';
constexpr unsigned char kKeyedPacked = 'e';

// A translation axis: what follows the divisions.
struct AxisPending
{
    float value;  // the decoded value when `inlined` is false
    float base;   // offset / 32
    bool inlined; // the value comes from the lanes
    bool pair;    // between two keys (else one key held)
    bool noScale; // a scale of 0 gives the offset alone
};

__attribute__((always_inline)) inline float HalvedFrame(MotionTrackView v, float frame)
{
    return (v.data[0] & 1) != 0 ? frame * 0.5f : frame;
}

// Sets lanes 3i .. 3i + 2 of the numerators and denominators for axis i, or decodes it in full.
__attribute__((always_inline)) inline void PrepareAxis(MotionTrackView v, float frame, float* num, float* den,
                                                       AxisPending* axis)
{
    axis->inlined = false;
    num[0] = num[1] = num[2] = 0.0f;
    den[0] = den[1] = den[2] = 1.0f;
    if (v.data == nullptr || v.size < 8 || v.data[1] != kKeyedScalar || ScalarDecoderTable[kKeyedScalar] == nullptr)
    {
        axis->value = MotionTrack_SampleScalar(v, frame);
        return;
    }
    const motion_track::Reader r(v);
    const std::uint32_t n = r.At<std::uint16_t>(2);
    const auto offset = r.At<std::int16_t>(4);
    const auto scale = r.At<std::uint16_t>(6);
    const std::uint64_t values = 8 + 2ull * n;
    if (n == 0 || !r.Has(values, 2ull * n))
    {
        axis->value = 0.0f;
        return;
    }
    const float x = HalvedFrame(v, frame);
    auto key = [&](std::uint32_t i) { return static_cast<std::uint32_t>(r.At<std::uint16_t>(8 + 2ull * i)); };
    const motion_track::KeySearch found =
        motion_track::SearchKeys(n, motion_track::UnsignedFrame(motion_track::FloorFrame(x)), key);
    const float q0 = static_cast<float>(r.At<std::int16_t>(values + 2ull * found.lo));
    num[0] = q0;
    num[1] = q0;
    den[0] = den[1] = static_cast<float>(scale);
    if (found.found)
    {
        const float f0 = static_cast<float>(key(found.lo));
        const float f1 = static_cast<float>(key(found.lo + 1));
        num[1] = static_cast<float>(r.At<std::int16_t>(values + 2ull * found.lo + 2));
        num[2] = x - f0;
        den[2] = f1 - f0;
    }
    axis->inlined = true;
    axis->pair = found.found;
    axis->noScale = scale == 0;
    axis->base = static_cast<float>(offset) / 32.0f;
}

__attribute__((always_inline)) inline float FinishAxis(const AxisPending& axis, const float* quotients)
{
    if (!axis.inlined)
        return axis.value;
    const float a = (axis.noScale ? 0.0f : quotients[0]) + axis.base;
    if (!axis.pair)
        return a;
    const float b = (axis.noScale ? 0.0f : quotients[1]) + axis.base;
    return a + quotients[2] * (b - a);
}

} // namespace bone_pose_cpp

void MotionTrack_SampleBonePose(const MotionRecord* record, std::uint32_t track, LocalPose* out, float frame,
                                float translationScale)
{
    MotionTrackView views[4];
    bone_pose_cpp::BoneTracks(record, track, views);
    // Lanes 0 .. 8: the three axes' (q0, q1, weight) quotients; lane 9 the rotation's weight.
    alignas(16) float num[12];
    alignas(16) float den[12];
    bone_pose_cpp::AxisPending axes[3];
    for (int i = 0; i < 3; ++i)
        bone_pose_cpp::PrepareAxis(views[i], frame, num + 3 * i, den + 3 * i, &axes[i]);
    num[9] = num[10] = num[11] = 0.0f;
    den[9] = den[10] = den[11] = 1.0f;

    const MotionTrackView v = views[3];
    Quat rotation = Quat_Identity();
    Quat q0 = rotation;
    Quat q1 = rotation;
    bool slerp = false;
    if (v.data != nullptr && v.size >= 20 && v.data[1] == bone_pose_cpp::kKeyedPacked &&
        KeyDecoderTable[bone_pose_cpp::kKeyedPacked] != nullptr)
    {
        const motion_track::Reader r(v);
        const std::uint32_t n = r.At<std::uint16_t>(2);
        const std::uint64_t words = 20 + 2ull * n;
        if (n != 0 && r.Has(words, 4ull * n))
        {
            const float x = bone_pose_cpp::HalvedFrame(v, frame);
            const motion_track::PackedBox box = motion_track::PackedBoxAt(v.data + 4, v.data + 12);
            auto key = [&](std::uint32_t i) { return static_cast<std::uint32_t>(r.At<std::uint16_t>(20 + 2ull * i)); };
            const motion_track::KeySearch found =
                motion_track::SearchKeys(n, motion_track::UnsignedFrame(motion_track::FloorFrame(x)), key);
            q0 = motion_track::DecodePacked(box, r.At<std::uint32_t>(words + 4ull * found.lo));
            rotation = q0;
            if (found.found)
            {
                q1 = motion_track::DecodePacked(box, r.At<std::uint32_t>(words + 4ull * found.lo + 4));
                const float f0 = static_cast<float>(key(found.lo));
                num[9] = x - f0;
                den[9] = static_cast<float>(key(found.lo + 1)) - f0;
                slerp = true;
            }
        }
    }
    else
        rotation = MotionTrack_SampleRotation(v, frame);

    alignas(16) float quotients[12];
    for (int i = 0; i < 12; i += 4)
        _mm_store_ps(quotients + i, _mm_div_ps(_mm_load_ps(num + i), _mm_load_ps(den + i)));
    const float x = bone_pose_cpp::FinishAxis(axes[0], quotients);
    const float y = bone_pose_cpp::FinishAxis(axes[1], quotients + 3);
    const float z = bone_pose_cpp::FinishAxis(axes[2], quotients + 6);
    out->translation = Vec4{x * translationScale, y * translationScale, z * translationScale, 0.0f};
    out->rotation = slerp ? Quat_Slerp(q0, q1, quotients[9]) : rotation;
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
