#include "track_encoders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace motionw
{

namespace
{

constexpr float kPi = 3.14159265358979f;

std::int16_t ClampS16(long v)
{
    return static_cast<std::int16_t>(std::clamp<long>(v, -32768, 32767));
}

std::uint16_t ClampU16(long v)
{
    return static_cast<std::uint16_t>(std::clamp<long>(v, 0, 65535));
}

// value = q / scale + offset / 32.
struct Form16
{
    std::int16_t offset;
    std::uint16_t scale;
    std::int16_t Quantise(float v) const { return ClampS16(std::lround((v - offset / 32.0f) * scale)); }
};

Form16 ChooseForm16(const std::vector<float>& values)
{
    float lo = 0.0f, hi = 0.0f;
    if (!values.empty())
    {
        lo = *std::min_element(values.begin(), values.end());
        hi = *std::max_element(values.begin(), values.end());
    }
    Form16 f{ClampS16(std::lround((lo + hi) * 0.5f * 32.0f)), 1};
    float reach = 0.0f;
    for (float v : values)
        reach = std::max(reach, std::fabs(v - f.offset / 32.0f));
    f.scale = reach > 0.0f ? ClampU16(static_cast<long>(std::floor(32767.0f / reach))) : 1;
    if (f.scale == 0)
        f.scale = 1;
    return f;
}

// value = scale * 2^-14 * q * 2^-8 + offset * 2^-14.
struct Form8
{
    std::int16_t offset;
    std::uint16_t scale;
    std::uint8_t Quantise(float v) const
    {
        const float step = scale * std::ldexp(1.0f, -22);
        const long q = std::clamp<long>(std::lround((v - offset * std::ldexp(1.0f, -14)) / step), -128, 127);
        return static_cast<std::uint8_t>(static_cast<std::int8_t>(q));
    }
};

Form8 ChooseForm8(const std::vector<float>& values)
{
    float lo = 0.0f, hi = 0.0f;
    if (!values.empty())
    {
        lo = *std::min_element(values.begin(), values.end());
        hi = *std::max_element(values.begin(), values.end());
    }
    Form8 f{ClampS16(std::lround((lo + hi) * 0.5f * 16384.0f)), 1};
    float reach = 0.0f;
    for (float v : values)
        reach = std::max(reach, std::fabs(v - f.offset * std::ldexp(1.0f, -14)));
    f.scale = ClampU16(std::max<long>(1, static_cast<long>(std::ceil(reach * std::ldexp(1.0f, 22) / 127.0f))));
    return f;
}

// The packed-quaternion box and words.
struct PackedBox
{
    std::int16_t minimum[4];
    std::uint16_t range[4];
};

void Canonical(const Rotation& in, float q[4], int* missing)
{
    const float length = std::sqrt(in.x * in.x + in.y * in.y + in.z * in.z + in.w * in.w);
    q[0] = in.x / length, q[1] = in.y / length, q[2] = in.z / length, q[3] = in.w / length;
    int d = 0;
    for (int c = 1; c < 4; ++c)
        if (std::fabs(q[c]) > std::fabs(q[d]))
            d = c;
    if (q[d] < 0.0f)
        for (int c = 0; c < 4; ++c)
            q[c] = -q[c];
    *missing = d;
}

PackedBox ChooseBox(const std::vector<Rotation>& values)
{
    float lo[4] = {1, 1, 1, 1}, hi[4] = {-1, -1, -1, -1};
    bool used[4] = {};
    for (const Rotation& r : values)
    {
        float q[4];
        int d;
        Canonical(r, q, &d);
        for (int c = 0; c < 4; ++c)
        {
            if (c == d)
                continue;
            used[c] = true;
            lo[c] = std::min(lo[c], q[c]);
            hi[c] = std::max(hi[c], q[c]);
        }
    }
    PackedBox box{};
    for (int c = 0; c < 4; ++c)
    {
        if (!used[c])
            continue;
        box.minimum[c] = ClampS16(static_cast<long>(std::floor(lo[c] * 32768.0f)));
        const float span = hi[c] - box.minimum[c] / 32768.0f;
        box.range[c] = ClampU16(static_cast<long>(std::ceil(span * 32768.0f * 1024.0f / 1023.0f)) + 1);
    }
    return box;
}

std::uint32_t PackWord(const PackedBox& box, const Rotation& r)
{
    float q[4];
    int d;
    Canonical(r, q, &d);
    std::uint32_t word = static_cast<std::uint32_t>(d);
    const int shifts[3] = {22, 12, 2};
    int lane = 0;
    for (int c = 0; c < 4; ++c)
    {
        if (c == d)
            continue;
        const float m = box.minimum[c] / 32768.0f;
        const float range = box.range[c] / 32768.0f;
        const long field = range > 0.0f ? std::clamp<long>(std::lround((q[c] - m) / range * 1024.0f), 0, 1023) : 0;
        word |= static_cast<std::uint32_t>(field) << shifts[lane++];
    }
    return word;
}

void WriteBox(TrackBuilder& t, const PackedBox& box)
{
    for (std::int16_t m : box.minimum)
        t.S16(m);
    for (std::uint16_t r : box.range)
        t.U16(r);
}

// Axis-angle: half angle = ((v / 32767) * (scale / 32767) + offset / 32767) * pi / 2, with offset 0
// and scale 32767: v = angle / pi * 32767.
std::uint16_t AxisAngleSample(float angle)
{
    return static_cast<std::uint16_t>(ClampS16(std::lround(angle / kPi * 32767.0f)));
}

void WriteAxisHeader(TrackBuilder& t, Euler axis)
{
    t.S16(0).U16(32767);
    t.S16(ClampS16(std::lround(axis.x * 32767.0f)));
    t.S16(ClampS16(std::lround(axis.y * 32767.0f)));
    t.S16(ClampS16(std::lround(axis.z * 32767.0f)));
}

// The three segment arrays and their layout bits.
struct SegmentArrays
{
    std::vector<std::uint16_t> starts, firsts, lengths;
    std::uint16_t layout = 0;
};

template <typename Segment>
SegmentArrays BuildSegments(const std::vector<Segment>& segments, std::uint16_t wide)
{
    SegmentArrays a;
    std::uint16_t next = 0;
    for (const Segment& s : segments)
    {
        a.starts.push_back(s.start);
        a.firsts.push_back(next);
        a.lengths.push_back(static_cast<std::uint16_t>(s.samples.size()));
        next = static_cast<std::uint16_t>(next + s.samples.size());
    }
    a.layout = wide & 7;
    auto needsWide = [](const std::vector<std::uint16_t>& v)
    { return std::any_of(v.begin(), v.end(), [](std::uint16_t x) { return x > 255; }); };
    if (needsWide(a.starts))
        a.layout |= 1;
    if (needsWide(a.firsts))
        a.layout |= 2;
    if (needsWide(a.lengths))
        a.layout |= 4;
    return a;
}

void WriteSegmentArrays(TrackBuilder& t, const SegmentArrays& a)
{
    const std::vector<std::uint16_t>* arrays[3] = {&a.starts, &a.firsts, &a.lengths};
    for (int i = 0; i < 3; ++i)
    {
        if ((a.layout >> i & 1) != 0)
            t.U16Array(*arrays[i]);
        else
            t.ByteArray(std::vector<std::uint8_t>(arrays[i]->begin(), arrays[i]->end()));
    }
}

template <typename T>
std::vector<T> Flatten(const std::vector<std::vector<T>>& runs)
{
    std::vector<T> all;
    for (const auto& run : runs)
        all.insert(all.end(), run.begin(), run.end());
    return all;
}

void CheckKeys(const std::vector<std::uint16_t>& keys, std::size_t values)
{
    if (keys.size() != values)
        throw std::invalid_argument("motion track: one value per key frame");
}

} // namespace

TrackBuilder::TrackBuilder(char type, std::uint8_t flags)
{
    bytes_ = {flags, static_cast<std::uint8_t>(type)};
}

TrackBuilder& TrackBuilder::U16(std::uint16_t v)
{
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(v));
    return *this;
}

TrackBuilder& TrackBuilder::U32(std::uint32_t v)
{
    U16(static_cast<std::uint16_t>(v >> 16));
    return U16(static_cast<std::uint16_t>(v));
}

TrackBuilder& TrackBuilder::F32(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}

TrackBuilder& TrackBuilder::ByteArray(const std::vector<std::uint8_t>& values)
{
    bytes_.insert(bytes_.end(), values.begin(), values.end());
    if (values.size() % 2 != 0)
        bytes_.push_back(0);
    return *this;
}

TrackBuilder& TrackBuilder::U16Array(const std::vector<std::uint16_t>& values)
{
    for (std::uint16_t v : values)
        U16(v);
    return *this;
}

TrackBuilder& TrackBuilder::U32Array(const std::vector<std::uint32_t>& values)
{
    for (std::uint32_t v : values)
        U32(v);
    return *this;
}

Bytes EncodeConstant(float value, std::uint8_t flags)
{
    // value = c / b + a / 32: a carries the 1/32 steps, c / b the rest.
    const std::int16_t a = ClampS16(static_cast<long>(std::trunc(value * 32.0f)));
    const std::uint16_t b = 32767;
    const std::int16_t c = ClampS16(std::lround((value - a / 32.0f) * b));
    return TrackBuilder(' ', flags).S16(a).U16(b).S16(c).Take();
}

Bytes EncodePerFrame8(const std::vector<float>& samples, std::uint8_t flags)
{
    const Form8 f = ChooseForm8(samples);
    std::vector<std::uint8_t> q;
    for (float v : samples)
        q.push_back(f.Quantise(v));
    return TrackBuilder('!', flags)
        .U16(static_cast<std::uint16_t>(samples.size()))
        .S16(f.offset)
        .U16(f.scale)
        .ByteArray(q)
        .Take();
}

Bytes EncodePerFrame16(const std::vector<float>& samples, std::uint8_t flags)
{
    const Form16 f = ChooseForm16(samples);
    TrackBuilder t('"', flags);
    t.U16(static_cast<std::uint16_t>(samples.size())).S16(f.offset).U16(f.scale);
    for (float v : samples)
        t.S16(f.Quantise(v));
    return t.Take();
}

Bytes EncodePerFrameFloat(const std::vector<float>& samples, std::uint8_t flags)
{
    TrackBuilder t('-', flags);
    t.U16(static_cast<std::uint16_t>(samples.size()));
    for (float v : samples)
        t.F32(v);
    return t.Take();
}

Bytes EncodeKeyed(char type, const std::vector<std::uint16_t>& keys, const std::vector<float>& values,
                  std::uint8_t flags)
{
    CheckKeys(keys, values.size());
    const bool wideKeys = type == '$' || type == ')';
    const bool eightBit = type == '#' || type == '$';
    if (!eightBit && type != '(' && type != ')')
        throw std::invalid_argument("EncodeKeyed: type is one of # $ ( )");
    TrackBuilder t(type, flags);
    t.U16(static_cast<std::uint16_t>(keys.size()));
    if (eightBit)
    {
        const Form8 f = ChooseForm8(values);
        t.S16(f.offset).U16(f.scale);
        if (wideKeys)
            t.U16Array(keys);
        else
            t.ByteArray(std::vector<std::uint8_t>(keys.begin(), keys.end()));
        std::vector<std::uint8_t> q;
        for (float v : values)
            q.push_back(f.Quantise(v));
        t.ByteArray(q);
    }
    else
    {
        const Form16 f = ChooseForm16(values);
        t.S16(f.offset).U16(f.scale);
        if (wideKeys)
            t.U16Array(keys);
        else
            t.ByteArray(std::vector<std::uint8_t>(keys.begin(), keys.end()));
        for (float v : values)
            t.S16(f.Quantise(v));
    }
    return t.Take();
}

Bytes EncodeSegmented(char type, const std::vector<ScalarSegment>& segments, std::uint8_t flags, std::uint16_t wide)
{
    const bool eightBit = type == '%' || type == '\'';
    if (!eightBit && type != '*' && type != ',')
        throw std::invalid_argument("EncodeSegmented: type is one of % ' * ,");
    std::vector<std::vector<float>> runs;
    for (const ScalarSegment& s : segments)
        runs.push_back(s.samples);
    const std::vector<float> all = Flatten(runs);
    SegmentArrays a = BuildSegments(segments, wide);
    if (eightBit)
        a.layout |= 8;
    TrackBuilder t(type, flags);
    t.U16(static_cast<std::uint16_t>(segments.size())).U16(static_cast<std::uint16_t>(all.size()));
    if (eightBit)
    {
        const Form8 f = ChooseForm8(all);
        t.S16(f.offset).U16(f.scale).U16(a.layout);
        WriteSegmentArrays(t, a);
        std::vector<std::uint8_t> q;
        for (float v : all)
            q.push_back(f.Quantise(v));
        t.ByteArray(q);
    }
    else
    {
        const Form16 f = ChooseForm16(all);
        t.S16(f.offset).U16(f.scale).U16(a.layout);
        WriteSegmentArrays(t, a);
        for (float v : all)
            t.S16(f.Quantise(v));
    }
    return t.Take();
}

Bytes EncodeEulerAngle16(const std::vector<Euler>& samples, std::uint8_t flags)
{
    // Half angle = (u16 >> 1) x 2 pi / 65536: store twice the half angle's units.
    auto units = [](float angle)
    {
        float wrapped = std::fmod(angle, 2.0f * kPi);
        if (wrapped < 0.0f)
            wrapped += 2.0f * kPi;
        const long half = std::lround(wrapped * 0.5f * 65536.0f / (2.0f * kPi)) & 0x7FFF;
        return static_cast<std::uint16_t>(half << 1);
    };
    TrackBuilder t('a', flags);
    t.U16(static_cast<std::uint16_t>(samples.size()));
    for (const Euler& e : samples)
        t.U16(units(e.x)).U16(units(e.y)).U16(units(e.z));
    return t.Take();
}

Bytes EncodeConstantRotation(Rotation q, std::uint8_t flags)
{
    return TrackBuilder('b', flags)
        .S16(ClampS16(std::lround(q.x * 16384.0f)))
        .S16(ClampS16(std::lround(q.y * 16384.0f)))
        .S16(ClampS16(std::lround(q.z * 16384.0f)))
        .S16(ClampS16(std::lround(q.w * 16384.0f)))
        .Take();
}

Bytes EncodePackedPerFrame(const std::vector<Rotation>& samples, std::uint8_t flags)
{
    const PackedBox box = ChooseBox(samples);
    TrackBuilder t('c', flags);
    t.U16(static_cast<std::uint16_t>(samples.size()));
    WriteBox(t, box);
    for (const Rotation& r : samples)
        t.U32(PackWord(box, r));
    return t.Take();
}

Bytes EncodePackedKeyed(char type, const std::vector<std::uint16_t>& keys, const std::vector<Rotation>& values,
                        std::uint8_t flags)
{
    CheckKeys(keys, values.size());
    if (type != 'd' && type != 'e')
        throw std::invalid_argument("EncodePackedKeyed: type is d or e");
    const PackedBox box = ChooseBox(values);
    TrackBuilder t(type, flags);
    t.U16(static_cast<std::uint16_t>(keys.size()));
    WriteBox(t, box);
    if (type == 'e')
        t.U16Array(keys);
    else
        t.ByteArray(std::vector<std::uint8_t>(keys.begin(), keys.end()));
    for (const Rotation& r : values)
        t.U32(PackWord(box, r));
    return t.Take();
}

Bytes EncodePackedSegmented(char type, const std::vector<RotationSegment>& segments, std::uint8_t flags,
                            std::uint16_t wide)
{
    if (type != 'f' && type != 'h')
        throw std::invalid_argument("EncodePackedSegmented: type is f or h");
    std::vector<std::vector<Rotation>> runs;
    for (const RotationSegment& s : segments)
        runs.push_back(s.samples);
    const std::vector<Rotation> all = Flatten(runs);
    const SegmentArrays a = BuildSegments(segments, wide);
    const PackedBox box = ChooseBox(all);
    TrackBuilder t(type, flags);
    t.U16(static_cast<std::uint16_t>(segments.size())).U16(static_cast<std::uint16_t>(all.size()));
    WriteBox(t, box);
    t.U16(a.layout);
    WriteSegmentArrays(t, a);
    for (const Rotation& r : all)
        t.U32(PackWord(box, r));
    return t.Take();
}

Bytes EncodeAxisAnglePerFrame(Euler axis, const std::vector<float>& angles, std::uint8_t flags)
{
    TrackBuilder t('i', flags);
    t.U16(static_cast<std::uint16_t>(angles.size()));
    WriteAxisHeader(t, axis);
    for (float angle : angles)
        t.U16(AxisAngleSample(angle));
    return t.Take();
}

Bytes EncodeAxisAngleKeyed(char type, Euler axis, const std::vector<std::uint16_t>& keys,
                           const std::vector<float>& angles, std::uint8_t flags)
{
    CheckKeys(keys, angles.size());
    if (type != 'j' && type != 'k')
        throw std::invalid_argument("EncodeAxisAngleKeyed: type is j or k");
    TrackBuilder t(type, flags);
    t.U16(static_cast<std::uint16_t>(keys.size()));
    WriteAxisHeader(t, axis);
    if (type == 'k')
        t.U16Array(keys);
    else
        t.ByteArray(std::vector<std::uint8_t>(keys.begin(), keys.end()));
    for (float angle : angles)
        t.U16(AxisAngleSample(angle));
    return t.Take();
}

Bytes EncodeAxisAngleSegmented(Euler axis, const std::vector<ScalarSegment>& segments, std::uint8_t flags,
                               std::uint16_t wide)
{
    std::vector<std::vector<float>> runs;
    for (const ScalarSegment& s : segments)
        runs.push_back(s.samples);
    const std::vector<float> all = Flatten(runs);
    const SegmentArrays a = BuildSegments(segments, wide);
    TrackBuilder t('l', flags);
    t.U16(static_cast<std::uint16_t>(segments.size())).U16(static_cast<std::uint16_t>(all.size()));
    WriteAxisHeader(t, axis);
    t.U16(a.layout);
    WriteSegmentArrays(t, a);
    for (float angle : all)
        t.U16(AxisAngleSample(angle));
    return t.Take();
}

Bytes EncodeEulerRadians(const std::vector<Euler>& samples, std::uint8_t flags)
{
    TrackBuilder t('m', flags);
    t.U16(static_cast<std::uint16_t>(samples.size()));
    for (const Euler& e : samples)
        t.F32(e.x).F32(e.y).F32(e.z);
    return t.Take();
}

Bytes EncodeHeaderOnly(char type, std::uint8_t flags)
{
    return TrackBuilder(type, flags).Take();
}

Rotation RotationFromEuler(Euler e)
{
    const float a = e.x * 0.5f, b = e.y * 0.5f, c = e.z * 0.5f;
    const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c),
                cc = std::cos(c);
    return Rotation{sa * cb * cc - ca * sb * sc, ca * sb * cc + sa * cb * sc, ca * cb * sc - sa * sb * cc,
                    ca * cb * cc + sa * sb * sc};
}

Rotation RotationAboutAxis(Euler axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Rotation{axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

} // namespace motionw
