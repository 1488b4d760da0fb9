#include "motion_samples.h"

#include <cmath>

namespace motionw
{

namespace
{

constexpr float kPi = 3.14159265358979f;

std::vector<float> Wave(int n, float amplitude, float phase)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.push_back(amplitude * std::sin(0.21f * static_cast<float>(i) + phase) + 0.25f * amplitude);
    return v;
}

std::vector<Rotation> Turns(int n, float phase)
{
    std::vector<Rotation> v;
    for (int i = 0; i < n; ++i)
    {
        const float t = 0.13f * static_cast<float>(i) + phase;
        v.push_back(RotationFromEuler(Euler{0.6f * std::sin(t), 0.4f * std::cos(1.3f * t), 0.9f * std::sin(0.7f * t)}));
    }
    return v;
}

std::vector<Euler> Angles(int n, float phase)
{
    std::vector<Euler> v;
    for (int i = 0; i < n; ++i)
    {
        const float t = 0.17f * static_cast<float>(i) + phase;
        v.push_back(Euler{0.5f * std::sin(t), 0.3f * std::cos(t), 0.8f * std::sin(0.5f * t)});
    }
    return v;
}

std::vector<std::uint16_t> Keys(int n, int step, int first = 0)
{
    std::vector<std::uint16_t> k;
    for (int i = 0; i < n; ++i)
        k.push_back(static_cast<std::uint16_t>(first + i * step));
    return k;
}

std::vector<float> AngleRun(int n, float phase)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.push_back(2.0f * std::sin(0.11f * static_cast<float>(i) + phase));
    return v;
}

} // namespace

std::vector<NamedTrack> EveryTrackType()
{
    const Euler axis{0.0f, 0.6f, 0.8f};
    std::vector<NamedTrack> t;
    t.push_back({"constant", EncodeConstant(1.37f), false});
    t.push_back({"per-frame 8-bit", EncodePerFrame8(Wave(40, 0.8f, 0.0f)), false});
    t.push_back({"per-frame 16-bit", EncodePerFrame16(Wave(40, 12.0f, 0.5f)), false});
    t.push_back({"per-frame float", EncodePerFrameFloat(Wave(40, 3.0f, 1.0f)), false});
    t.push_back({"keyed bytes 8-bit", EncodeKeyed('#', Keys(6, 7), Wave(6, 1.1f, 0.2f)), false});
    t.push_back({"keyed u16 8-bit", EncodeKeyed('$', Keys(6, 9, 2), Wave(6, 0.9f, 0.4f)), false});
    t.push_back({"keyed bytes 16-bit", EncodeKeyed('(', Keys(5, 8), Wave(5, 40.0f, 0.6f)), false});
    t.push_back({"keyed u16 16-bit", EncodeKeyed(')', Keys(7, 300), Wave(7, 5.0f, 0.8f)), false});
    const std::vector<ScalarSegment> runs = {
        {0, Wave(5, 0.7f, 0.0f)}, {12, Wave(4, 0.7f, 1.0f)}, {30, Wave(6, 0.7f, 2.0f)}};
    t.push_back({"segmented 8-bit", EncodeSegmented('%', runs), false});
    t.push_back({"segmented 8-bit wide", EncodeSegmented('\'', runs, 0, 7), false});
    t.push_back({"segmented 16-bit", EncodeSegmented('*', runs, 0, 2), false});
    t.push_back({"segmented 16-bit wide",
                 EncodeSegmented(',', {{3, Wave(4, 9.0f, 0.3f)}, {300, Wave(3, 9.0f, 1.3f)}}, 0, 5), false});
    t.push_back({"half-rate keyed", EncodeKeyed(')', Keys(4, 10), Wave(4, 2.0f, 0.1f), kHalfRate), false});
    t.push_back({"no decoder", EncodeHeaderOnly('&'), false});
    t.push_back({"euler 16-bit", EncodeEulerAngle16(Angles(30, 0.0f)), true});
    t.push_back({"constant rotation", EncodeConstantRotation(RotationFromEuler(Euler{0.3f, -0.2f, 0.9f})), true});
    t.push_back({"packed per-frame", EncodePackedPerFrame(Turns(30, 0.0f)), true});
    t.push_back({"packed keyed bytes", EncodePackedKeyed('d', Keys(5, 9), Turns(5, 1.0f)), true});
    t.push_back({"packed keyed u16", EncodePackedKeyed('e', Keys(5, 11, 1), Turns(5, 2.0f)), true});
    const std::vector<RotationSegment> turnRuns = {{0, Turns(4, 0.0f)}, {10, Turns(5, 1.0f)}, {25, Turns(3, 2.0f)}};
    t.push_back({"packed segmented", EncodePackedSegmented('f', turnRuns), true});
    t.push_back({"packed segmented wide", EncodePackedSegmented('h', turnRuns, 0, 7), true});
    t.push_back({"axis-angle per-frame", EncodeAxisAnglePerFrame(axis, AngleRun(30, 0.0f)), true});
    t.push_back({"axis-angle keyed bytes", EncodeAxisAngleKeyed('j', axis, Keys(5, 8), AngleRun(5, 0.5f)), true});
    t.push_back({"axis-angle keyed u16", EncodeAxisAngleKeyed('k', axis, Keys(5, 12), AngleRun(5, 1.5f)), true});
    t.push_back({"axis-angle segmented",
                 EncodeAxisAngleSegmented(axis, {{0, AngleRun(4, 0.0f)}, {9, AngleRun(6, 1.0f)}}), true});
    t.push_back({"axis-angle segmented wide",
                 EncodeAxisAngleSegmented(axis, {{2, AngleRun(3, 0.0f)}, {20, AngleRun(3, 1.0f)}}, 0, 7), true});
    t.push_back({"euler radians", EncodeEulerRadians(Angles(30, 0.7f)), true});
    t.push_back({"half-rate packed", EncodePackedKeyed('e', Keys(4, 6), Turns(4, 0.5f), kHalfRate), true});
    t.push_back({"g", EncodeHeaderOnly('g'), true});
    return t;
}

Bytes SampleBank(int bones)
{
    BankSpec bank;
    bank.header = "sample_bank";
    for (int b = 0; b < bones; ++b)
    {
        bank.parents.push_back(static_cast<std::int16_t>(b - 1));
        bank.boneFlags.push_back(b == 0 ? 0x40u : 0u);
        bank.offsets.push_back({static_cast<std::int16_t>(100 * b), 50, static_cast<std::int16_t>(-20 * b)});
        bank.names.push_back("bone_" + std::to_string(b));
        bank.mirrorBone.push_back(static_cast<std::int16_t>(bones - 1 - b));
        bank.mirrorCode.push_back(static_cast<std::int16_t>(b % 3));
    }
    bank.extra = {1, 2, 3};
    bank.mirror = BankSpec::Mirror::Codes;
    if (bones >= 3)
        bank.constraints.push_back(ConstraintSpec{12, 2, {1, 0, -1, 0}});
    bank.openedOnly = {"COL0", "EYE0"};
    return WriteBank(bank);
}

MotionSpec PoseMotion(std::uint16_t id, int bones, int frames, int keyStep)
{
    MotionSpec m;
    m.id = id;
    m.length = static_cast<std::uint16_t>(frames);
    m.rate = 30;
    m.flags = 1;
    const int keys = frames / keyStep + 1;
    for (int b = 0; b < bones; ++b)
    {
        const float phase = 0.37f * static_cast<float>(b) + 0.11f * static_cast<float>(id);
        for (int axis = 0; axis < 3; ++axis)
            m.tracks.push_back(EncodeKeyed(')', Keys(keys, keyStep), Wave(keys, 10.0f + axis, phase + axis), 0));
        m.tracks.push_back(EncodePackedKeyed('e', Keys(keys, keyStep), Turns(keys, phase)));
    }
    return m;
}

Bytes SampleMotionFile(const std::vector<std::uint16_t>& ids)
{
    std::vector<MotionSpec> motions;
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        MotionSpec m;
        if (i == 0)
        {
            m.id = ids[i];
            m.length = 60;
            m.rate = 60;
            for (const NamedTrack& t : EveryTrackType())
                m.tracks.push_back(t.bytes);
        }
        else
            m = PoseMotion(ids[i], 2, 30, 5);
        m.name = "motion_" + std::to_string(ids[i]);
        m.root = i % 2 == 0 ? MotionSpec::Root::Prg0 : MotionSpec::Root::Prg2;
        const Rotation q = RotationFromEuler(Euler{0.1f, 0.2f, 0.3f});
        m.rootValues = {0.5f, 0.0f, -1.25f, 0.0f, q.x, q.y, q.z, q.w, 0, 0, 0, 0};
        if (m.root == MotionSpec::Root::Prg2)
            m.rootValues = {0.5f, 0.0f, -1.25f, 0.1f, 0.2f, 0.3f, 0, 0, 0, 0, 0, 0};
        m.skipped = {"CVF0"};
        motions.push_back(m);
    }
    return WriteMotionFile(motions);
}

Bytes SampleRawMotion()
{
    MotionSpec m = PoseMotion(0, 3, 20, 4);
    m.name = "scene_raw";
    m.time = 0.5f;
    m.root = MotionSpec::Root::Prg1;
    m.rootValues = {1.0f, 2.0f, 3.0f, 0.1f, -0.2f, kPi / 4, 0.25f, 0.0f, 0.5f, 0.0f, 0.3f, 0.0f};
    return WriteRawMotion(m);
}

Bytes SampleAddedMotion()
{
    MotionSpec m = PoseMotion(0, 3, 20, 4);
    m.name = "scene_added";
    m.time = 0.5f;
    for (int k = 0; k < 8; ++k)
        m.namedTracks.push_back(
            {"normal_pattern_set.area" + std::to_string(k), static_cast<std::int16_t>(k == 5 ? 400 : k)});
    m.nodeTracks = {{"extra", {0, 1, 2, 3}}, {"bone_1", {4, 5, 6, 7}}, {"_throat_c_n", {-1, 300, 2, 9000}}};
    return WriteRawMotion(m);
}

Bytes SampleBankWithBadTracks()
{
    BankSpec bank;
    bank.parents = {-1, 0, 1, 2, 3, 4};
    bank.boneFlags = {0x41, 0x1, 0x3, 0x0, 0x2, 0x45};
    bank.extra = {0, 4, 60000};
    bank.trackSlots = {0, 1, 2, 3, 900, 1};
    bank.names = {"bone_0", "bone_1", "bone_2", "bone_3", "bone_4", "bone_5"};
    bank.mirror = BankSpec::Mirror::Codes;
    bank.mirrorBone = {-1, 2, 1, 3, 5, 4};
    bank.mirrorCode = {0, 0x80, 0, 1, 0, 0};
    bank.constraints.push_back(ConstraintSpec{12, 5, {4, 3, -1, 0}});
    return WriteBank(bank);
}

Bytes SamplePattern()
{
    PatternSpec p;
    p.value = 7;
    for (const NamedTrack& t : EveryTrackType())
    {
        if (t.rotation)
            continue;
        p.names.push_back(t.name == "no decoder" ? std::string() : t.name);
        p.tracks.push_back(t.bytes);
    }
    return WritePatternFile(p);
}

} // namespace motionw
