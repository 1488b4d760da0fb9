#include "animation/motion_track.h"
#include "animation/motion_track_reader.h"

#include <array>
#include <cstdint>
#include <utility>
#include <xmmintrin.h>

using namespace motion_track;

ScalarTrackDecoder ScalarDecoderTable[256];

namespace motion_track_scalar_cpp
{

constexpr float k2Pow14Inv = 1.0f / 16384.0f;
constexpr float k2Pow8Inv = 1.0f / 256.0f;

// The two quantised forms: 8-bit samples with offset unit 2^-14, 16-bit samples with offset unit 1/32.
__attribute__((always_inline)) inline float Value8(std::int8_t q, std::int16_t offset, std::uint16_t scale)
{
    return (static_cast<float>(scale) * k2Pow14Inv) * static_cast<float>(q) * k2Pow8Inv +
           static_cast<float>(offset) * k2Pow14Inv;
}

__attribute__((always_inline)) inline float Value16(std::int16_t q, std::int16_t offset, std::uint16_t scale)
{
    // A broken track with scale 0 gives the offset alone rather than an infinity.
    const float sample = scale != 0 ? static_cast<float>(q) / static_cast<float>(scale) : 0.0f;
    return sample + static_cast<float>(offset) / 32.0f;
}

__attribute__((always_inline)) inline float Mix(float a, float b, float t)
{
    return a + t * (b - a);
}

float DecodeNone(MotionTrackView, float)
{
    return 0.0f;
}

// ' ': one float at the first 4-byte boundary after the track's first byte.
float DecodeConstant(MotionTrackView track, float)
{
    Reader r(track);
    const auto address = reinterpret_cast<std::uintptr_t>(track.data);
    const std::uint64_t at = ((address + 4) & ~std::uintptr_t{3}) - address;
    const float value = r.F32(at);
    return r.Ok() ? value : 0.0f;
}

// '!' 8-bit form, '"' 16-bit form, '-' float: one sample per frame, linear between frames.
template <int Kind>
float DecodePerFrame(MotionTrackView track, float x)
{
    Reader r(track);
    const std::uint32_t n = r.U16(2);
    std::int16_t offset = 0;
    std::uint16_t scale = 0;
    std::uint64_t samples = 4;
    if constexpr (Kind != '-')
    {
        offset = r.S16(4);
        scale = r.U16(6);
        samples = 8;
    }
    const int width = Kind == '!' ? 1 : (Kind == '"' ? 2 : 4);
    if (!r.Ok() || n == 0 || !r.Has(samples, static_cast<std::uint64_t>(n) * width))
    {
        return 0.0f;
    }
    auto value = [&](std::uint32_t i)
    {
        const auto at = samples + static_cast<std::uint64_t>(i) * width;
        if constexpr (Kind == '!')
        {
            return Value8(r.S8(at), offset, scale);
        }
        else if constexpr (Kind == '"')
        {
            return Value16(r.S16(at), offset, scale);
        }
        else
        {
            return r.F32(at);
        }
    };
    return PerFrameWalk(n, x, value, &Mix);
}

// '#', '$', '(', ')': key frames (bytes or u16) then one value per key (8-bit or 16-bit form).
template <bool WideKeys, bool WideValues>
float DecodeKeyed(MotionTrackView track, float x)
{
    Reader r(track);
    if (!r.Has(0, 8))
    {
        return 0.0f;
    }
    const std::uint32_t n = r.At<std::uint16_t>(2);
    const auto offset = r.At<std::int16_t>(4);
    const auto scale = r.At<std::uint16_t>(6);
    const std::uint64_t keys = 8;
    const std::uint64_t values = keys + ArrayBytes(n, WideKeys ? 2 : 1);
    if (n == 0 || !r.Has(values, static_cast<std::uint64_t>(n) * (WideValues ? 2 : 1)))
    {
        return 0.0f;
    }
    // Both arrays lie whole inside the view (checked above).
    auto key = [&](std::uint32_t i) { return CheckedArrayEntry(r, keys, i, WideKeys); };
    auto value = [&](std::uint32_t i)
    {
        if constexpr (WideValues)
        {
            return Value16(r.At<std::int16_t>(values + 2ull * i), offset, scale);
        }
        else
        {
            return Value8(r.At<std::int8_t>(values + i), offset, scale);
        }
    };
    if constexpr (WideValues)
    {
        // The two samples' divisions by the scale and the weight's division in one vector division
        // (each lane rounds as the scalar division would).
        const KeySearch found = SearchKeys(n, UnsignedFrame(FloorFrame(x)), key);
        if (!found.found)
        {
            return value(found.lo);
        }
        const float f0 = static_cast<float>(key(found.lo));
        const float f1 = static_cast<float>(key(found.lo + 1));
        const float q0 = static_cast<float>(r.At<std::int16_t>(values + 2ull * found.lo));
        const float q1 = static_cast<float>(r.At<std::int16_t>(values + 2ull * found.lo + 2));
        alignas(16) float quotients[4];
        _mm_store_ps(quotients,
                     _mm_div_ps(_mm_setr_ps(q0, q1, x - f0, 0.0f),
                                _mm_setr_ps(static_cast<float>(scale), static_cast<float>(scale), f1 - f0, 1.0f)));
        const float base = static_cast<float>(offset) / 32.0f;
        // A broken track with scale 0 gives the offset alone rather than an infinity.
        const float a = (scale != 0 ? quotients[0] : 0.0f) + base;
        const float b = (scale != 0 ? quotients[1] : 0.0f) + base;
        return Mix(a, b, quotients[2]);
    }
    else
    {
        return KeyedWalk(n, x, key, value, &Mix);
    }
}

// '%', ''', '*', ',': runs of per-frame samples starting at key frames; the layout bits choose the
// widths (bit 0 start frames, bit 1 sample starts, bit 2 lengths: u16 when set; bit 3: 8-bit samples).
template <int Layout>
float DecodeSegmentedLayout(Reader& r, std::uint32_t k, std::uint32_t n, std::int16_t offset, std::uint16_t scale,
                            float x)
{
    constexpr bool kByteSamples = (Layout & 8) != 0;
    return SegmentedWalk<Layout & 7>(
        r, 12, k, n, kByteSamples ? 1 : 2, x, 0.0f,
        [&](std::uint64_t base, std::uint64_t index) {
            return kByteSamples ? Value8(r.S8(base + index), offset, scale)
                                : Value16(r.S16(base + 2 * index), offset, scale);
        },
        &Mix);
}

using SegmentedDecoder = float (*)(Reader&, std::uint32_t, std::uint32_t, std::int16_t, std::uint16_t, float);

template <int... Layouts>
constexpr auto MakeSegmentedTable(std::integer_sequence<int, Layouts...>)
{
    return std::array<SegmentedDecoder, sizeof...(Layouts)>{&DecodeSegmentedLayout<Layouts>...};
}

constexpr auto kSegmentedDecoders = MakeSegmentedTable(std::make_integer_sequence<int, 16>{});

float DecodeSegmented(MotionTrackView track, float x)
{
    Reader r(track);
    const std::uint32_t k = r.U16(2);
    const std::uint32_t n = r.U16(4);
    const std::int16_t offset = r.S16(6);
    const std::uint16_t scale = r.U16(8);
    const std::uint16_t layout = r.U16(10);
    if (!r.Ok() || layout >= kSegmentedDecoders.size())
    {
        return 0.0f;
    }
    return kSegmentedDecoders[layout](r, k, n, offset, scale, x);
}

// Table entries by their type character.
void Set(char type, ScalarTrackDecoder decoder)
{
    ScalarDecoderTable[static_cast<unsigned char>(type)] = decoder;
}

} // namespace motion_track_scalar_cpp

void ScalarDecoderTable_Init()
{
    for (ScalarTrackDecoder& entry : ScalarDecoderTable)
    {
        entry = &motion_track_scalar_cpp::DecodeNone;
    }
    motion_track_scalar_cpp::Set(' ', &motion_track_scalar_cpp::DecodeConstant);
    motion_track_scalar_cpp::Set('!', &motion_track_scalar_cpp::DecodePerFrame<'!'>);
    motion_track_scalar_cpp::Set('"', &motion_track_scalar_cpp::DecodePerFrame<'"'>);
    motion_track_scalar_cpp::Set('-', &motion_track_scalar_cpp::DecodePerFrame<'-'>);
    motion_track_scalar_cpp::Set('#', &motion_track_scalar_cpp::DecodeKeyed<false, false>);
    motion_track_scalar_cpp::Set('$', &motion_track_scalar_cpp::DecodeKeyed<true, false>);
    motion_track_scalar_cpp::Set('(', &motion_track_scalar_cpp::DecodeKeyed<false, true>);
    motion_track_scalar_cpp::Set(')', &motion_track_scalar_cpp::DecodeKeyed<true, true>);
    motion_track_scalar_cpp::Set('%', &motion_track_scalar_cpp::DecodeSegmented);
    motion_track_scalar_cpp::Set('\'', &motion_track_scalar_cpp::DecodeSegmented);
    motion_track_scalar_cpp::Set('*', &motion_track_scalar_cpp::DecodeSegmented);
    motion_track_scalar_cpp::Set(',', &motion_track_scalar_cpp::DecodeSegmented);
}
