#include "animation/motion_track.h"
#include "animation/motion_track_reader.h"

#include <array>
#include <cmath>
#include <emmintrin.h>
#include <utility>

using namespace motion_track;

RotationTrackDecoder KeyDecoderTable[256];

namespace
{

constexpr float kPi = 3.14159265358979f;
constexpr float k2Pow15Inv = 1.0f / 32768.0f;
constexpr float k2Pow14Inv = 1.0f / 16384.0f;
constexpr float kInv32767 = 1.0f / 32767.0f;
constexpr float kAngle16ToRadians = 2.0f * kPi / 65536.0f;

bool g_ready = false;

// Quat_Slerp as a call the keyed walks inline (through a function pointer the compiler kept a call,
// which passed both quaternions through memory).
struct SlerpInline
{
    __attribute__((always_inline)) Quat operator()(Quat q0, Quat q1, float t) const { return Quat_Slerp(q0, q1, t); }
};

Quat Normalised(Quat q)
{
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(lengthSquared > 0.0f))
    {
        return Quat_Identity();
    }
    return Quat_Normalize(q);
}

PackedBox ReadBox(Reader& r, std::uint64_t minima, std::uint64_t ranges)
{
    if (r.Has(minima, 8) && r.Has(ranges, 8))
        return PackedBoxAt(r.Data() + minima, r.Data() + ranges);
    // A box that does not fit goes through the checked reads, which mark the reader bad.
    PackedBox box{};
    for (int c = 0; c < 4; ++c)
    {
        box.minimum[c] = static_cast<float>(r.S16(minima + 2ull * c)) * k2Pow15Inv;
        box.range[c] = static_cast<float>(r.U16(ranges + 2ull * c)) * k2Pow15Inv;
    }
    return box;
}

struct AxisAngle
{
    float offset; // all three read times 1/32767
    float scale;
    float axis[3];
};

Quat DecodeAxisAngle(const AxisAngle& a, std::int16_t sample)
{
    const float half = ((static_cast<float>(sample) * kInv32767) * a.scale + a.offset) * (kPi / 2.0f);
    const float s = std::sin(half);
    return Quat{a.axis[0] * s, a.axis[1] * s, a.axis[2] * s, std::cos(half)};
}

AxisAngle ReadAxisAngle(Reader& r, std::uint64_t offsetAt, std::uint64_t scaleAt, std::uint64_t axisAt)
{
    AxisAngle a{};
    a.offset = static_cast<float>(r.S16(offsetAt)) * kInv32767;
    a.scale = static_cast<float>(r.U16(scaleAt)) * kInv32767;
    for (int c = 0; c < 3; ++c)
    {
        a.axis[c] = static_cast<float>(r.S16(axisAt + 2ull * c)) * kInv32767;
    }
    return a;
}

Quat DecodeNone(MotionTrackView, float)
{
    return Quat_Identity();
}

// 'b': four s16 values times 2^-14, divided by their length.
Quat DecodeConstant(MotionTrackView track, float)
{
    Reader r(track);
    const Quat q{static_cast<float>(r.S16(2)) * k2Pow14Inv, static_cast<float>(r.S16(4)) * k2Pow14Inv,
                 static_cast<float>(r.S16(6)) * k2Pow14Inv, static_cast<float>(r.S16(8)) * k2Pow14Inv};
    return r.Ok() ? Normalised(q) : Quat_Identity();
}

// 'a' Euler angles in 16-bit units, 'm' Euler angles in radians.
template <bool Radians>
Quat DecodeEuler(MotionTrackView track, float x)
{
    Reader r(track);
    const std::uint32_t n = r.U16(2);
    const int width = Radians ? 12 : 6;
    if (!r.Ok() || n == 0 || !r.Has(4, static_cast<std::uint64_t>(n) * width))
    {
        return Quat_Identity();
    }
    return PerFrameWalk(
        n, x,
        [&](std::uint32_t i)
        {
            const std::uint64_t at = 4 + static_cast<std::uint64_t>(i) * width;
            float half[3];
            for (int c = 0; c < 3; ++c)
            {
                if constexpr (Radians)
                {
                    half[c] = r.F32(at + 4ull * c) * 0.5f;
                }
                else
                {
                    half[c] = static_cast<float>(r.U16(at + 2ull * c) >> 1) * kAngle16ToRadians;
                }
            }
            return Quat_FromHalfAnglesXYZ(half[0], half[1], half[2]);
        },
        &Quat_CorrectedNlerp);
}

// 'c': per-frame packed words.
Quat DecodePackedPerFrame(MotionTrackView track, float x)
{
    Reader r(track);
    const std::uint32_t n = r.U16(2);
    const PackedBox box = ReadBox(r, 4, 12);
    if (!r.Ok() || n == 0 || !r.Has(20, 4ull * n))
    {
        return Quat_Identity();
    }
    return PerFrameWalk(
        n, x, [&](std::uint32_t i) { return DecodePacked(box, r.U32(20 + 4ull * i)); }, &Quat_CorrectedNlerp);
}

// 'i': per-frame axis-angle samples.
Quat DecodeAxisAnglePerFrame(MotionTrackView track, float x)
{
    Reader r(track);
    const std::uint32_t n = r.U16(2);
    const AxisAngle a = ReadAxisAngle(r, 4, 6, 8);
    if (!r.Ok() || n == 0 || !r.Has(14, 2ull * n))
    {
        return Quat_Identity();
    }
    return PerFrameWalk(
        n, x, [&](std::uint32_t i) { return DecodeAxisAngle(a, r.S16(14 + 2ull * i)); }, &Quat_CorrectedNlerp);
}

// 'd' byte keys, 'e' u16 keys: packed words.
template <bool WideKeys>
Quat DecodePackedKeyed(MotionTrackView track, float x)
{
    Reader r(track);
    const std::uint32_t n = r.U16(2);
    const PackedBox box = ReadBox(r, 4, 12);
    const std::uint64_t words = 20 + ArrayBytes(n, WideKeys ? 2 : 1);
    if (!r.Ok() || n == 0 || !r.Has(words, 4ull * n))
    {
        return Quat_Identity();
    }
    // The key frames and the words lie whole inside the view (checked above).
    return KeyedWalk(
        n, x, [&](std::uint32_t i) { return CheckedArrayEntry(r, 20, i, WideKeys); },
        [&](std::uint32_t i) { return DecodePacked(box, r.At<std::uint32_t>(words + 4ull * i)); }, SlerpInline{});
}

// 'j' byte keys, 'k' u16 keys: axis-angle values.
template <bool WideKeys>
Quat DecodeAxisAngleKeyed(MotionTrackView track, float x)
{
    Reader r(track);
    const std::uint32_t n = r.U16(2);
    const AxisAngle a = ReadAxisAngle(r, 4, 6, 8);
    const std::uint64_t values = 14 + ArrayBytes(n, WideKeys ? 2 : 1);
    if (!r.Ok() || n == 0 || !r.Has(values, 2ull * n))
    {
        return Quat_Identity();
    }
    return KeyedWalk(
        n, x, [&](std::uint32_t i) { return ArrayEntry(r, 14, i, WideKeys); },
        [&](std::uint32_t i) { return DecodeAxisAngle(a, r.S16(values + 2ull * i)); }, &Quat_Slerp);
}

template <int Layout>
Quat DecodePackedSegmentedLayout(Reader& r, float x)
{
    const std::uint32_t k = r.U16(2);
    const std::uint32_t n = r.U16(4);
    const PackedBox box = ReadBox(r, 6, 14);
    return SegmentedWalk<Layout>(
        r, 24, k, n, 4, x, Quat_Identity(),
        [&](std::uint64_t base, std::uint64_t index) { return DecodePacked(box, r.U32(base + 4 * index)); },
        &Quat_Slerp);
}

template <int Layout>
Quat DecodeAxisAngleSegmentedLayout(Reader& r, float x)
{
    const std::uint32_t k = r.U16(2);
    const std::uint32_t n = r.U16(4);
    const AxisAngle a = ReadAxisAngle(r, 6, 8, 10);
    return SegmentedWalk<Layout>(
        r, 18, k, n, 2, x, Quat_Identity(),
        [&](std::uint64_t base, std::uint64_t index) { return DecodeAxisAngle(a, r.S16(base + 2 * index)); },
        &Quat_Slerp);
}

using SegmentedLayoutDecoder = Quat (*)(Reader&, float);

template <int... Layouts>
constexpr auto MakePackedTable(std::integer_sequence<int, Layouts...>)
{
    return std::array<SegmentedLayoutDecoder, sizeof...(Layouts)>{&DecodePackedSegmentedLayout<Layouts>...};
}

template <int... Layouts>
constexpr auto MakeAxisAngleTable(std::integer_sequence<int, Layouts...>)
{
    return std::array<SegmentedLayoutDecoder, sizeof...(Layouts)>{&DecodeAxisAngleSegmentedLayout<Layouts>...};
}

constexpr auto kPackedSegmented = MakePackedTable(std::make_integer_sequence<int, 8>{});
constexpr auto kAxisAngleSegmented = MakeAxisAngleTable(std::make_integer_sequence<int, 8>{});

// 'f' and 'h': segmented packed words; layout flags at +22, above 7 decode to the identity.
Quat DecodePackedSegmented(MotionTrackView track, float x)
{
    Reader r(track);
    const std::uint16_t layout = r.U16(22);
    if (!r.Ok() || layout >= kPackedSegmented.size())
    {
        return Quat_Identity();
    }
    return kPackedSegmented[layout](r, x);
}

// 'l': segmented axis-angle samples; layout flags at +16.
Quat DecodeAxisAngleSegmented(MotionTrackView track, float x)
{
    Reader r(track);
    const std::uint16_t layout = r.U16(16);
    if (!r.Ok() || layout >= kAxisAngleSegmented.size())
    {
        return Quat_Identity();
    }
    return kAxisAngleSegmented[layout](r, x);
}

// Table entries by their type character.
void Set(char type, RotationTrackDecoder decoder)
{
    KeyDecoderTable[static_cast<unsigned char>(type)] = decoder;
}

} // namespace

Quat Quat_FromHalfAnglesXYZ(float a, float b, float c)
{
    const float sa = std::sin(a);
    const float ca = std::cos(a);
    const float sb = std::sin(b);
    const float cb = std::cos(b);
    const float sc = std::sin(c);
    const float cc = std::cos(c);
    return Quat{sa * cb * cc - ca * sb * sc, ca * sb * cc + sa * cb * sc, ca * cb * sc - sa * sb * cc,
                ca * cb * cc + sa * sb * sc};
}

Quat Quat_CorrectedNlerp(Quat q0, Quat q1, float t)
{
    const float dot = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    const float k = 0.50692689f - 0.39936140f * dot;
    const float tc = t + k * t * (t - 1.0f) * (2.0f * t - 1.0f);
    const float sign = dot >= 0.0f ? 1.0f : -1.0f;
    const Quat mixed{q0.x + tc * (sign * q1.x - q0.x), q0.y + tc * (sign * q1.y - q0.y),
                     q0.z + tc * (sign * q1.z - q0.z), q0.w + tc * (sign * q1.w - q0.w)};
    return Normalised(mixed);
}

void KeyDecoderTable_Init()
{
    for (RotationTrackDecoder& entry : KeyDecoderTable)
    {
        entry = &DecodeNone;
    }
    Set('a', &DecodeEuler<false>);
    Set('b', &DecodeConstant);
    Set('c', &DecodePackedPerFrame);
    Set('d', &DecodePackedKeyed<false>);
    Set('e', &DecodePackedKeyed<true>);
    Set('f', &DecodePackedSegmented);
    Set('h', &DecodePackedSegmented);
    Set('i', &DecodeAxisAnglePerFrame);
    Set('j', &DecodeAxisAngleKeyed<false>);
    Set('k', &DecodeAxisAngleKeyed<true>);
    Set('l', &DecodeAxisAngleSegmented);
    Set('m', &DecodeEuler<true>);
}

void MotionDecoders_Init()
{
    ScalarDecoderTable_Init();
    KeyDecoderTable_Init();
    g_ready = true;
}

bool MotionDecoders_Ready()
{
    return g_ready;
}
