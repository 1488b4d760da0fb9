// What the motion player tests share: a model skeleton built in the test (named nodes, parents, rest
// poses, sorted name keys), banks and motions from the motion writer loaded into a motion set, and
// pose and matrix comparisons.
#pragma once

#include "animation/motion_player.h"
#include "animation/quat_rows.h"
#include "motion_demo.h"
#include "motion_test_support.h"
#include "render/model_skeleton.h"
#include "test_skeleton.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace motiontest
{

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
