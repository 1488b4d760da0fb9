// Motion players against the libraries an animation programmer would reach for, on the same inputs:
//
// - bone_matrices: 100 bones, MotionPlayer_BuildBoneMatrices and MotionPlayer_PlaceInWorld against
//   Eigen Affine3f built from the same poses, composed down the parents and by the world.
// - player_tick: MotionPlayer_Tick sampling and blending two motions (a pair, re-issued every frame)
//   plus the placement, 100 bones, against glm on the same keys decoded once (a binary search of each
//   track's key frames, glm::mix and glm::slerp for each motion and between them, glm::mat4_cast,
//   composition).
// - motion_compact_vs_copy: one compaction call that moves 512 KiB of motion images in the relocatable
//   heap, against a memmove of the same bytes (the physical limit of moving them).
//
// Outputs are compared once before timing.
#include "animation/motion_manager.h"
#include "animation/motion_matrices.h"
#include "animation/motion_playback.h"
#include "animation/motion_player.h"
#include "animation/motion_sampling.h"
#include "animation/quat_rows.h"
#include "motion_bench_support.h"
#include "motion_demo.h"
#include "render/model_skeleton.h"

#include <Eigen/Geometry>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

namespace
{

constexpr int kBones = 100;
constexpr int kMotionFrames = 300;
constexpr int kKeyStep = 10;
constexpr std::int32_t kBank = 6;
constexpr std::uint32_t kMotionA = 2100;
constexpr std::uint32_t kMotionB = 2101;
constexpr float kDt = 1.0f / 30.0f;
constexpr float kPairWeight = 0.5f;

std::string BoneName(int b)
{
    return "bone_" + std::to_string(b);
}

// Each bone's parent: a tree of chains, parents before children.
std::int16_t ParentOf(int b)
{
    return b == 0 ? -1 : static_cast<std::int16_t>(b % 10 == 1 ? 0 : b - 1);
}

// A 100-bone bank (4 tracks a bone) and its skeleton of the same names, placeable.
struct Rig
{
    Rig()
    {
        motionw::BankSpec bank;
        for (int b = 0; b < kBones; ++b)
        {
            bank.parents.push_back(ParentOf(b));
            bank.boneFlags.push_back(b == 0 ? 0x41u : 0x1u);
            bank.extra.push_back(static_cast<std::uint16_t>(4 * b));
            bank.names.push_back(BoneName(b));
        }
        bankBytes = motionw::WriteBank(bank);
        std::vector<std::pair<NameKey, std::uint16_t>> keyed;
        nodes.resize(kBones);
        rest.resize(kBones);
        binds.resize(kBones);
        for (int b = 0; b < kBones; ++b)
        {
            NameKey key;
            NameKey_FromString(BoneName(b).c_str(), &key);
            keyed.push_back({key, static_cast<std::uint16_t>(b)});
        }
        std::sort(keyed.begin(), keyed.end(),
                  [](const auto& a, const auto& b) { return NameKey_Less(a.first, b.first); });
        for (int k = 0; k < kBones; ++k)
        {
            keys.push_back(keyed[static_cast<std::size_t>(k)].first);
            values.push_back(keyed[static_cast<std::size_t>(k)].second);
            nodes[keyed[static_cast<std::size_t>(k)].second].nameIndex = static_cast<std::uint16_t>(k);
        }
        for (int b = 0; b < kBones; ++b)
        {
            ModelSkeletonNode& n = nodes[static_cast<std::size_t>(b)];
            n.parent = ParentOf(b) < 0 ? 0xFFFF : static_cast<std::uint16_t>(ParentOf(b));
            n.firstChild = -1;
            n.nextSibling = -1;
            n.restRotation = Quat{0, 0, 0, 1};
            Mat44_SetIdentity(&binds[static_cast<std::size_t>(b)]);
        }
        table = NameKeyTable{kBones, keys.data(), values.data()};
        skeleton = ModelSkeleton{kBones, nodes.data(), nullptr, rest.data(), binds.data(), &table, 0};
    }

    motionw::Bytes bankBytes;
    std::vector<ModelSkeletonNode> nodes;
    std::vector<ModelSkeletonRestPose> rest;
    std::vector<Mat44> binds;
    std::vector<NameKey> keys;
    std::vector<std::uint16_t> values;
    NameKeyTable table{};
    ModelSkeleton skeleton{};
};

Rig& TheRig()
{
    static Rig rig;
    return rig;
}

// A player on the shared set's bank 6 with both motions loaded, or null.
MotionPlayer* ThePlayer()
{
    static MotionPlayer* player = []() -> MotionPlayer*
    {
        if (!motionbench::Ready())
            return nullptr;
        MotionSet* set = motionbench::SharedSet();
        const motionw::Bytes& bank = TheRig().bankBytes;
        if (MotionSet_LoadBankFile(set, kBank, bank.data(), static_cast<std::int32_t>(bank.size())) < 0)
            return nullptr;
        static const motionw::Bytes file =
            motionw::WriteMotionFile({motionw::PoseMotion(kMotionA, kBones, kMotionFrames, kKeyStep),
                                      motionw::PoseMotion(kMotionB, kBones, kMotionFrames, kKeyStep)});
        if (MotionSet_LoadMotionFile(set, kBank, 91, file.data(), static_cast<std::int32_t>(file.size())) < 0)
            return nullptr;
        auto* p = static_cast<MotionPlayer*>(Mem_AllocAligned(sizeof(MotionPlayer), 16));
        MotionPlayer_Construct(p);
        if (MotionPlayer_BindAndSelectBank(&TheRig().skeleton, p, set, kBank) != 1 || p->boneCount != kBones)
            return nullptr;
        // Bones of a character's size: the sample motions' tracks run to about ten units.
        p->appearanceScale = 0.05f;
        return p;
    }();
    return player;
}

Mat44 World()
{
    Mat44 w;
    Mat44_SetIdentity(&w);
    Quat_ToRotationRows(Quat_Normalize(Quat{0.1f, 0.3f, -0.2f, 0.9f}), &w);
    w.r[3] = Vec4{3.0f, -1.0f, 2.0f, 1.0f};
    return w;
}

// Our row-vector matrix against Eigen's column-vector one: our rows are its columns.
float Difference(const Mat44& ours, const Eigen::Affine3f& ref)
{
    float d = 0.0f;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            d = std::max(d, std::fabs((&ours.r[r].x)[c] - ref.matrix()(c, r)));
    return d;
}

// --- bone_matrices ---------------------------------------------------------------------------------

std::vector<LocalPose> Poses()
{
    std::vector<LocalPose> poses(kBones);
    for (int b = 0; b < kBones; ++b)
    {
        const float f = static_cast<float>(b);
        poses[static_cast<std::size_t>(b)] =
            LocalPose{{0.1f * std::sin(f), 0.2f + 0.01f * f, 0.05f * std::cos(f), 0.0f},
                      Quat_Normalize(Quat{std::sin(0.3f * f), std::cos(0.7f * f), 0.2f, 1.0f + 0.1f * std::sin(f)})};
    }
    return poses;
}

void EigenMatrices(const std::vector<LocalPose>& poses, const Eigen::Affine3f& world, Eigen::Affine3f* model,
                   Eigen::Affine3f* nodes)
{
    for (int b = 0; b < kBones; ++b)
    {
        const LocalPose& p = poses[static_cast<std::size_t>(b)];
        Eigen::Affine3f local = Eigen::Translation3f(p.translation.x, p.translation.y, p.translation.z) *
                                Eigen::Quaternionf(p.rotation.w, p.rotation.x, p.rotation.y, p.rotation.z);
        const int parent = ParentOf(b);
        model[b] = parent < 0 ? local : model[parent] * local;
        nodes[b] = world * model[b];
    }
}

void BM_BoneMatricesOurs(benchmark::State& state)
{
    MotionPlayer* player = ThePlayer();
    if (player == nullptr)
    {
        state.SkipWithError("the player does not bind");
        return;
    }
    const std::vector<LocalPose> poses = Poses();
    std::copy(poses.begin(), poses.end(), player->pose.data);
    const Mat44 world = World();
    Eigen::Affine3f ew;
    ew.matrix().setIdentity();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            ew.matrix()(c, r) = (&world.r[r].x)[c];
    std::vector<Eigen::Affine3f> model(kBones), nodes(kBones);
    EigenMatrices(poses, ew, model.data(), nodes.data());
    MotionPlayer_BuildBoneMatrices(player->boneMatrices, kBones, player->parents.data, player->pose.data);
    MotionPlayer_PlaceInWorld(player, &world, 0);
    for (int b = 0; b < kBones; ++b)
        if (Difference(player->nodeMatrices[player->boneToNode.data[b]], nodes[static_cast<std::size_t>(b)]) > 1e-4f)
        {
            state.SkipWithError("the matrices disagree with Eigen's");
            return;
        }
    for (auto _ : state)
    {
        MotionPlayer_BuildBoneMatrices(player->boneMatrices, kBones, player->parents.data, player->pose.data);
        MotionPlayer_PlaceInWorld(player, &world, 0);
        benchmark::DoNotOptimize(player->nodeMatrices);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBones);
}

void BM_BoneMatricesEigen(benchmark::State& state)
{
    const std::vector<LocalPose> poses = Poses();
    const Mat44 world = World();
    Eigen::Affine3f ew;
    ew.matrix().setIdentity();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            ew.matrix()(c, r) = (&world.r[r].x)[c];
    std::vector<Eigen::Affine3f> model(kBones), nodes(kBones);
    for (auto _ : state)
    {
        EigenMatrices(poses, ew, model.data(), nodes.data());
        benchmark::DoNotOptimize(nodes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBones);
}

// --- player_tick -----------------------------------------------------------------------------------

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
using GlmMotion = std::vector<GlmBone>;

GlmMotion DecodeOnce(std::uint32_t id)
{
    MotionSet* set = motionbench::SharedSet();
    const MotionRecord* r = MotionSet_FindMotion(set, kBank, static_cast<std::int32_t>(id));
    GlmMotion out(kBones);
    for (int b = 0; b < kBones; ++b)
        for (int k = 0; k <= kMotionFrames; k += kKeyStep)
        {
            const auto frame = static_cast<float>(k);
            for (int a = 0; a < 3; ++a)
            {
                out[static_cast<std::size_t>(b)].axis[a].frames.push_back(frame);
                out[static_cast<std::size_t>(b)].axis[a].values.push_back(
                    0.05f *
                    MotionTrack_SampleScalar(MotionRecord_GetTrack(static_cast<std::uint32_t>(4 * b + a), r), frame));
            }
            const Quat q =
                MotionTrack_SampleRotation(MotionRecord_GetTrack(static_cast<std::uint32_t>(4 * b + 3), r), frame);
            out[static_cast<std::size_t>(b)].rotationFrames.push_back(frame);
            out[static_cast<std::size_t>(b)].rotations.push_back(glm::quat(q.w, q.x, q.y, q.z));
        }
    return out;
}

// Every track searches its own key frames, as stored tracks keep their own keys.
void GlmSample(const GlmBone& bone, float x, glm::vec3* t, glm::quat* q)
{
    for (int a = 0; a < 3; ++a)
    {
        float w;
        const std::size_t i = motionbench::Segment(bone.axis[a].frames, x, &w);
        const std::size_t j = std::min(i + 1, bone.axis[a].frames.size() - 1);
        (*t)[a] = glm::mix(bone.axis[a].values[i], bone.axis[a].values[j], w);
    }
    float w;
    const std::size_t i = motionbench::Segment(bone.rotationFrames, x, &w);
    const std::size_t j = std::min(i + 1, bone.rotationFrames.size() - 1);
    *q = glm::slerp(bone.rotations[i], bone.rotations[j], w);
}

// Both motions sampled at their frames, blended by the weight, placed down the parents and in the world.
void GlmTick(const GlmMotion& a, const GlmMotion& b, float fa, float fb, float weight, const glm::mat4& world,
             glm::mat4* model, glm::mat4* nodes)
{
    for (int bone = 0; bone < kBones; ++bone)
    {
        glm::vec3 ta, tb;
        glm::quat qa, qb;
        GlmSample(a[static_cast<std::size_t>(bone)], fa, &ta, &qa);
        GlmSample(b[static_cast<std::size_t>(bone)], fb, &tb, &qb);
        const glm::vec3 t = glm::mix(ta, tb, weight);
        glm::mat4 local = glm::mat4_cast(glm::slerp(qa, qb, weight));
        local[3] = glm::vec4(t, 1.0f);
        const int parent = ParentOf(bone);
        model[bone] = parent < 0 ? local : model[parent] * local;
        nodes[bone] = world * model[bone];
    }
}

void BM_TickOurs(benchmark::State& state)
{
    MotionPlayer* player = ThePlayer();
    if (player == nullptr)
    {
        state.SkipWithError("the player does not bind");
        return;
    }
    const Mat44 world = World();
    glm::mat4 gw(1.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            gw[r][c] = (&world.r[r].x)[c];
    const GlmMotion a = DecodeOnce(kMotionA), b = DecodeOnce(kMotionB);
    std::vector<glm::mat4> model(kBones), nodes(kBones);
    // One frame compared at key frames (120 and 40), where neither side interpolates between keys; at
    // the pair weight 0.5 the corrected nlerp and glm's slerp meet exactly.
    MotionPlayer_SetupPairByTime(player, kDt, kMotionA, 120.0f, kMotionB, 40.0f, kPairWeight);
    MotionPlayer_Tick(player, 0.0f);
    MotionPlayer_PlaceInWorld(player, &world, 0);
    GlmTick(a, b, 120.0f, 40.0f, kPairWeight, gw, model.data(), nodes.data());
    for (int bone = 0; bone < kBones; ++bone)
    {
        const Mat44& ours = player->nodeMatrices[player->boneToNode.data[bone]];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                if (std::fabs((&ours.r[r].x)[c] - nodes[static_cast<std::size_t>(bone)][r][c]) > 2e-3f)
                {
                    state.SkipWithError("the placed poses disagree with glm's");
                    return;
                }
    }
    float frame = 0.0f;
    for (auto _ : state)
    {
        MotionPlayer_SetupPairByTime(player, kDt, kMotionA, frame, kMotionB, 0.5f * frame, kPairWeight);
        MotionPlayer_Tick(player, kDt);
        MotionPlayer_PlaceInWorld(player, &world, 0);
        benchmark::DoNotOptimize(player->nodeMatrices);
        frame = frame >= 290.0f ? 0.0f : frame + 1.37f;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBones);
}

void BM_TickGlm(benchmark::State& state)
{
    if (ThePlayer() == nullptr)
    {
        state.SkipWithError("the motions do not load");
        return;
    }
    const Mat44 world = World();
    glm::mat4 gw(1.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            gw[r][c] = (&world.r[r].x)[c];
    const GlmMotion a = DecodeOnce(kMotionA), b = DecodeOnce(kMotionB);
    std::vector<glm::mat4> model(kBones), nodes(kBones);
    float frame = 0.0f;
    for (auto _ : state)
    {
        GlmTick(a, b, frame, 0.5f * frame, kPairWeight, gw, model.data(), nodes.data());
        benchmark::DoNotOptimize(nodes.data());
        frame = frame >= 290.0f ? 0.0f : frame + 1.37f;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBones);
}

// --- motion_compact_vs_copy ------------------------------------------------------------------------

constexpr int kCompactFiles = 6;
constexpr std::int32_t kCompactBank = 7;

struct Compaction
{
    MotionManager* manager = nullptr;
    std::vector<motionw::Bytes> files;
    std::vector<motionw::Bytes> spacers;
};

Compaction& TheCompaction()
{
    static Compaction c = []
    {
        Compaction out;
        if (!motionbench::Ready())
            return out;
        DiagSink previous = Diag_SetSink([](const char*) {});
        out.manager = new MotionManager; // no loader here: its boot requests stay pending, unused
        Diag_SetSink(previous);
        const motionw::Bytes bank = motionw::DemoBank("bench", 17);
        MotionSet_LoadBankFile(&out.manager->motionSet, kCompactBank, bank.data(),
                               static_cast<std::int32_t>(bank.size()));
        for (int i = 0; i < kCompactFiles; ++i)
        {
            // About 130 KiB each (17 bones of 18 bytes a key): the budget is spent on the fourth.
            out.files.push_back(
                motionw::WriteMotionFile({motionw::PoseMotion(static_cast<std::uint16_t>(600 + i), 17, 430, 1)}));
            out.spacers.push_back(
                motionw::WriteMotionFile({motionw::PoseMotion(static_cast<std::uint16_t>(700 + i), 17, 430, 1)}));
        }
        return out;
    }();
    return c;
}

std::uint32_t& CompactedBytes()
{
    static std::uint32_t bytes = 0;
    return bytes;
}

// Files with a released spacer after each: every file has room to move.
void Fragment(Compaction& c)
{
    MotionSet* set = &c.manager->motionSet;
    ScopedHeap global(kHeapGlobal);
    for (int i = 0; i < kCompactFiles; ++i)
    {
        MotionSet_LoadMotionFile(set, kCompactBank, 400 + i, c.files[static_cast<std::size_t>(i)].data(),
                                 static_cast<std::int32_t>(c.files[static_cast<std::size_t>(i)].size()));
        MotionSet_LoadMotionFile(set, kCompactBank, 500 + i, c.spacers[static_cast<std::size_t>(i)].data(),
                                 static_cast<std::int32_t>(c.spacers[static_cast<std::size_t>(i)].size()));
    }
    for (int i = 0; i < kCompactFiles; ++i)
        MotionSet_ReleaseMotionFile(kCompactBank, set, 500 + i);
}

void Unload(Compaction& c)
{
    ScopedHeap global(kHeapGlobal);
    for (int i = 0; i < kCompactFiles; ++i)
        MotionSet_ReleaseMotionFile(kCompactBank, &c.manager->motionSet, 400 + i);
}

void BM_CompactOurs(benchmark::State& state)
{
    Compaction& c = TheCompaction();
    if (c.manager == nullptr)
    {
        state.SkipWithError("no manager");
        return;
    }
    // Compared once: the motions sample the same after their images moved.
    Fragment(c);
    std::vector<LocalPose> before(17), after(17);
    MotionPlayer_SampleMotion(&c.manager->motionSet, kCompactBank, before.data(), 602, 277.5f, 0, 1.0f, nullptr);
    MotionManager_CompactMotionData(c.manager, 0, 0);
    MotionPlayer_SampleMotion(&c.manager->motionSet, kCompactBank, after.data(), 602, 277.5f, 0, 1.0f, nullptr);
    const std::uint32_t moved = c.manager->lastCompactionBytes;
    CompactedBytes() = moved;
    Unload(c);
    if (moved < kMotionCompactionBudget || std::memcmp(before.data(), after.data(), sizeof(LocalPose) * 17) != 0)
    {
        state.SkipWithError("the compaction did not move its budget, or the motions changed");
        return;
    }
    std::uint64_t bytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Fragment(c);
        state.ResumeTiming();
        MotionManager_CompactMotionData(c.manager, 0, 0);
        state.PauseTiming();
        bytes += c.manager->lastCompactionBytes;
        Unload(c);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The same moves by memmove: the images the compaction moved (its budget, up to the end of the image
// that reached it), each up by one image into the space its released neighbour left, in a buffer
// written whole before each run as the loads write the heap.
void BM_CompactMemmove(benchmark::State& state)
{
    Compaction& c = TheCompaction();
    if (c.manager == nullptr || CompactedBytes() == 0)
    {
        state.SkipWithError("the compaction did not run");
        return;
    }
    const std::size_t image = (c.files[0].size() + 15) & ~std::size_t{15};
    const std::size_t moves = (CompactedBytes() + image - 1) / image;
    std::vector<std::uint8_t> buffer(2 * kCompactFiles * image, 0x5A);
    std::uint64_t bytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::memset(buffer.data(), static_cast<int>(bytes & 0xFF), buffer.size());
        state.ResumeTiming();
        for (std::size_t m = 0; m < moves; ++m)
            std::memmove(buffer.data() + (2 * m + 1) * image, buffer.data() + 2 * m * image, image);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
        bytes += moves * image;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

BENCHMARK(BM_BoneMatricesOurs)->Name("bone_matrices/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoneMatricesEigen)->Name("bone_matrices/ref")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickOurs)->Name("player_tick/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickGlm)->Name("player_tick/ref")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompactOurs)->Name("motion_compact_vs_copy/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompactMemmove)->Name("motion_compact_vs_copy/ref")->Unit(benchmark::kMicrosecond);

} // namespace
