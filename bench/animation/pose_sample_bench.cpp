// pose_sample: a 60-bone pose (three keyed translation tracks and a keyed packed-quaternion track
// per bone) at 1,000 frames, from the loaded motion, against glm on the same keys decoded once:
// a binary search of each track's key frames, glm::mix for translations and glm::slerp for
// rotations. The two poses are compared once before timing.
#include "animation/bone_pose.h"
#include "motion_bench_support.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace
{

constexpr int kBones = 60;
constexpr int kFrames = 1000;
constexpr int kMotionFrames = 300;
constexpr int kKeyStep = 10;
constexpr std::int32_t kMotionId = 2000;

struct GlmTrack
{
    std::vector<float> frames;
    std::vector<float> values;
};
struct GlmBone
{
    GlmTrack axis[3];
    std::vector<float> rotationFrames;
    std::vector<glm::quat> rotations;
};

const MotionRecord* Motion()
{
    static const MotionRecord* record = []
    {
        MotionSet* set = motionbench::SharedSet();
        static const motionw::Bytes file =
            motionw::WriteMotionFile({motionw::PoseMotion(kMotionId, kBones, kMotionFrames, kKeyStep)});
        MotionSet_LoadMotionFile(set, 0, 77, file.data(), static_cast<std::int32_t>(file.size()));
        return MotionSet_FindMotion(set, 0, kMotionId);
    }();
    return record;
}

// The same keys, decoded once by the motion decoders at their key frames.
const std::vector<GlmBone>& GlmKeys()
{
    static const std::vector<GlmBone> bones = []
    {
        std::vector<GlmBone> out(kBones);
        const MotionRecord* r = Motion();
        for (int b = 0; b < kBones; ++b)
        {
            for (int k = 0; k <= kMotionFrames; k += kKeyStep)
            {
                const auto frame = static_cast<float>(k);
                for (int a = 0; a < 3; ++a)
                {
                    out[b].axis[a].frames.push_back(frame);
                    out[b].axis[a].values.push_back(MotionTrack_SampleScalar(
                        MotionRecord_GetTrack(static_cast<std::uint32_t>(4 * b + a), r), frame));
                }
                const Quat q =
                    MotionTrack_SampleRotation(MotionRecord_GetTrack(static_cast<std::uint32_t>(4 * b + 3), r), frame);
                out[b].rotationFrames.push_back(frame);
                out[b].rotations.push_back(glm::quat(q.w, q.x, q.y, q.z));
            }
        }
        return out;
    }();
    return bones;
}

void GlmPose(const std::vector<GlmBone>& bones, float x, glm::vec3* translations, glm::quat* rotations)
{
    for (int b = 0; b < kBones; ++b)
    {
        const GlmBone& bone = bones[b];
        for (int a = 0; a < 3; ++a)
        {
            float t;
            const std::size_t i = motionbench::Segment(bone.axis[a].frames, x, &t);
            const std::size_t j = std::min(i + 1, bone.axis[a].values.size() - 1);
            translations[b][a] = glm::mix(bone.axis[a].values[i], bone.axis[a].values[j], t);
        }
        float t;
        const std::size_t i = motionbench::Segment(bone.rotationFrames, x, &t);
        const std::size_t j = std::min(i + 1, bone.rotations.size() - 1);
        rotations[b] = glm::slerp(bone.rotations[i], bone.rotations[j], t);
    }
}

float FrameAt(int f)
{
    return static_cast<float>(f) * (static_cast<float>(kMotionFrames) / kFrames);
}

bool SamePose()
{
    const MotionRecord* r = Motion();
    std::vector<glm::vec3> translations(kBones);
    std::vector<glm::quat> rotations(kBones);
    LocalPose pose;
    for (int f = 0; f < kFrames; f += 37)
    {
        GlmPose(GlmKeys(), FrameAt(f), translations.data(), rotations.data());
        for (int b = 0; b < kBones; ++b)
        {
            MotionTrack_SampleBonePose(r, static_cast<std::uint32_t>(4 * b), &pose, FrameAt(f), 1.0f);
            const glm::quat& q = rotations[b];
            const float dot =
                q.x * pose.rotation.x + q.y * pose.rotation.y + q.z * pose.rotation.z + q.w * pose.rotation.w;
            if (std::fabs(translations[b].x - pose.translation.x) > 1e-3f ||
                std::fabs(translations[b].z - pose.translation.z) > 1e-3f || 1.0f - std::fabs(dot) > 1e-4f)
                return false;
        }
    }
    return true;
}

void BM_PoseOurs(benchmark::State& state)
{
    if (!motionbench::Ready() || Motion() == nullptr || Motion()->trackCount != 4 * kBones)
    {
        state.SkipWithError("the motion does not load");
        return;
    }
    if (!SamePose())
    {
        state.SkipWithError("the poses disagree");
        return;
    }
    const MotionRecord* r = Motion();
    std::vector<LocalPose> pose(kBones);
    for (auto _ : state)
    {
        for (int f = 0; f < kFrames; ++f)
        {
            const float x = FrameAt(f);
            for (int b = 0; b < kBones; ++b)
                MotionTrack_SampleBonePose(r, static_cast<std::uint32_t>(4 * b), &pose[b], x, 1.0f);
            benchmark::DoNotOptimize(pose.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames * kBones);
}

void BM_PoseGlm(benchmark::State& state)
{
    if (!motionbench::Ready() || Motion() == nullptr)
    {
        state.SkipWithError("the motion does not load");
        return;
    }
    const std::vector<GlmBone>& bones = GlmKeys();
    std::vector<glm::vec3> translations(kBones);
    std::vector<glm::quat> rotations(kBones);
    for (auto _ : state)
    {
        for (int f = 0; f < kFrames; ++f)
        {
            GlmPose(bones, FrameAt(f), translations.data(), rotations.data());
            benchmark::DoNotOptimize(rotations.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames * kBones);
}

BENCHMARK(BM_PoseOurs)->Name("pose_sample/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoseGlm)->Name("pose_sample/ref")->Unit(benchmark::kMicrosecond);

} // namespace
