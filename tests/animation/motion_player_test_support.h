// What the motion player tests share: a model skeleton built in the test (named nodes, parents, rest
// poses, sorted name keys), banks and motions from the motion writer loaded into a motion set, and
// pose and matrix comparisons.
#pragma once

#include "animation/motion_player.h"
#include "animation/quat_rows.h"
#include "motion_demo.h"
#include "motion_test_support.h"
#include "render/model_skeleton.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace motiontest
{

// A skeleton of named nodes; parent -1 for none. Node records, rest table, keys and inverse binds
// live in the object.
class TestSkeleton
{
public:
    struct Node
    {
        std::string name;
        int parent;
        Vec4 rest;
        Quat rotation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    };

    explicit TestSkeleton(const std::vector<Node>& nodes, bool placeable = true)
    {
        const std::size_t n = nodes.size();
        records_.resize(n);
        rest_.resize(n);
        binds_.resize(n);
        std::vector<std::pair<NameKey, std::uint16_t>> keyed;
        for (std::size_t i = 0; i < n; ++i)
        {
            NameKey key;
            NameKey_FromString(nodes[i].name.c_str(), &key);
            keyed.push_back({key, static_cast<std::uint16_t>(i)});
        }
        std::sort(keyed.begin(), keyed.end(),
                  [](const auto& a, const auto& b) { return NameKey_Less(a.first, b.first); });
        for (std::size_t k = 0; k < n; ++k)
        {
            keys_.push_back(keyed[k].first);
            values_.push_back(keyed[k].second);
            records_[keyed[k].second].nameIndex = static_cast<std::uint16_t>(k);
        }
        for (std::size_t i = 0; i < n; ++i)
        {
            ModelSkeletonNode& r = records_[i];
            r.firstChild = -1;
            r.nextSibling = -1;
            r.parent = nodes[i].parent < 0 ? 0xFFFF : static_cast<std::uint16_t>(nodes[i].parent);
            r.restTranslation = nodes[i].rest;
            r.restRotation = nodes[i].rotation;
            rest_[i].translation = nodes[i].rest;
            Mat44_SetIdentity(&binds_[i]);
        }
        // Children linked in index order: the first child, then its next siblings.
        for (std::size_t i = n; i-- > 0;)
        {
            const int p = nodes[i].parent;
            if (p < 0)
                continue;
            records_[i].nextSibling = records_[static_cast<std::size_t>(p)].firstChild;
            records_[static_cast<std::size_t>(p)].firstChild = static_cast<std::int16_t>(i);
        }
        table_ = NameKeyTable{static_cast<std::uint32_t>(n), keys_.data(), values_.data()};
        skeleton_ = ModelSkeleton{static_cast<std::uint32_t>(n),       records_.data(), nullptr, rest_.data(),
                                  placeable ? binds_.data() : nullptr, &table_,         0};
    }
    TestSkeleton(const TestSkeleton&) = delete;
    TestSkeleton& operator=(const TestSkeleton&) = delete;

    const ModelSkeleton* get() const { return &skeleton_; }
    ModelSkeletonNode& node(std::size_t i) { return records_[i]; }

private:
    std::vector<ModelSkeletonNode> records_;
    std::vector<ModelSkeletonRestPose> rest_;
    std::vector<Mat44> binds_;
    std::vector<NameKey> keys_;
    std::vector<std::uint16_t> values_;
    NameKeyTable table_{};
    ModelSkeleton skeleton_{};
};

// The demo skeleton's nodes, named as the demo banks name their bones, each 0.3 above its parent.
inline std::vector<TestSkeleton::Node> DemoNodes()
{
    static const int parents[] = {-1, 0, 1, 2, 3, 2, 5, 6, 2, 8, 9, 1, 11, 12, 1, 14, 15};
    std::vector<TestSkeleton::Node> nodes;
    const std::vector<std::string>& names = motionw::DemoBoneNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        nodes.push_back({names[i], parents[i], Vec4{0.05f * static_cast<float>(i), 0.3f, 0.0f, 0.0f}});
    return nodes;
}

// A motion set test with players: banks and motions from the writer.
class PlayerTest : public MotionSetTest
{
protected:
    void SetUp() override
    {
        MotionSetTest::SetUp();
        MotionPlayer_Construct(&player);
    }
    void TearDown() override
    {
        MotionPlayer_Destruct(&player);
        MotionSetTest::TearDown();
    }

    // A chain bank of `bones` bones, 4 tracks each, with optional per-bone flags.
    static Bytes ChainBank(int bones, const std::vector<std::uint32_t>& flags = {})
    {
        motionw::BankSpec bank;
        for (int b = 0; b < bones; ++b)
        {
            bank.parents.push_back(static_cast<std::int16_t>(b - 1));
            bank.boneFlags.push_back(b < static_cast<int>(flags.size()) ? flags[static_cast<std::size_t>(b)] : 1u);
            bank.extra.push_back(static_cast<std::uint16_t>(4 * b));
            bank.names.push_back("bone_" + std::to_string(b));
            bank.mirrorBone.push_back(static_cast<std::int16_t>(b));
            bank.mirrorCode.push_back(0);
        }
        bank.mirror = motionw::BankSpec::Mirror::Codes;
        return motionw::WriteBank(bank);
    }

    // A looping motion whose root moves along x by `step` a frame and turns about Y.
    static motionw::MotionSpec Walk(std::uint16_t id, int bones, int frames, float step, std::uint32_t flags = 1)
    {
        motionw::MotionSpec m;
        m.id = id;
        m.length = static_cast<std::uint16_t>(frames);
        m.flags = flags;
        // Samples for frames 0..n, so frame n itself holds the whole cycle's movement.
        std::vector<float> x;
        for (int f = 0; f <= frames; ++f)
            x.push_back(step * static_cast<float>(f));
        for (int b = 0; b < bones; ++b)
        {
            m.tracks.push_back(b == 0 ? motionw::EncodePerFrameFloat(x) : motionw::EncodeConstant(0.1f));
            m.tracks.push_back(motionw::EncodeConstant(b == 0 ? 0.0f : 0.5f));
            m.tracks.push_back(motionw::EncodeConstant(0.0f));
            m.tracks.push_back(motionw::EncodeConstantRotation(
                motionw::RotationFromEuler(motionw::Euler{0.0f, 0.1f * static_cast<float>(b), 0.0f})));
        }
        m.root = motionw::MotionSpec::Root::Prg0;
        m.rootValues = {step * static_cast<float>(frames), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 0, 0};
        return m;
    }

    MotionPlayer player;
};

inline float Distance3(Vec4 a, Vec4 b)
{
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}

inline float MatrixDistance(const Mat44& a, const Mat44& b)
{
    float d = 0.0f;
    for (int r = 0; r < 4; ++r)
        d = std::max(d, std::max(std::max(std::fabs(a.r[r].x - b.r[r].x), std::fabs(a.r[r].y - b.r[r].y)),
                                 std::max(std::fabs(a.r[r].z - b.r[r].z), std::fabs(a.r[r].w - b.r[r].w))));
    return d;
}

} // namespace motiontest
