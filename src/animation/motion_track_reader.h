// What the scalar and rotation decoders share: bounded little-endian reads of a track, the frame
// split, the key search over ascending key frames and the per-frame, keyed and segmented walks.
// Internal to the animation core.
#pragma once

#include "animation/motion_track.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace motion_track
{

// A track's bytes with every read checked: a read outside the view yields 0 and marks the reader bad.
class Reader
{
public:
    explicit Reader(MotionTrackView view) : view_(view) {}

    bool Has(std::uint64_t offset, std::uint64_t bytes) const
    {
        return view_.data != nullptr && offset + bytes <= view_.size;
    }
    bool Ok() const { return ok_; }

    std::uint8_t U8(std::uint64_t offset) { return Read<std::uint8_t>(offset); }
    std::int8_t S8(std::uint64_t offset) { return Read<std::int8_t>(offset); }
    std::uint16_t U16(std::uint64_t offset) { return Read<std::uint16_t>(offset); }
    std::int16_t S16(std::uint64_t offset) { return Read<std::int16_t>(offset); }
    std::uint32_t U32(std::uint64_t offset) { return Read<std::uint32_t>(offset); }
    float F32(std::uint64_t offset) { return Read<float>(offset); }
    const std::uint8_t* Data() const { return view_.data; }

    // Reads inside a range that Has() has already accepted: the hot loops check an array once.
    template <typename T>
    T At(std::uint64_t offset) const
    {
        T value;
        std::memcpy(&value, view_.data + offset, sizeof(T));
        return value;
    }

private:
    template <typename T>
    T Read(std::uint64_t offset)
    {
        T value{};
        if (!Has(offset, sizeof(T)))
        {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, view_.data + offset, sizeof(T));
        return value;
    }

    MotionTrackView view_;
    bool ok_ = true;
};

// Bytes of an array of n elements of `width` bytes; byte arrays are padded to an even length.
inline std::uint64_t ArrayBytes(std::uint32_t n, int width)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(width);
    return width == 1 ? (bytes + 1) & ~std::uint64_t{1} : bytes;
}

// A key frame or segment array entry: u16 when wide, else a byte.
inline std::uint32_t ArrayEntry(Reader& r, std::uint64_t base, std::uint32_t index, bool wide)
{
    return wide ? r.U16(base + 2ull * index) : r.U8(base + index);
}

// The same inside an array that has been checked whole.
inline std::uint32_t CheckedArrayEntry(const Reader& r, std::uint64_t base, std::uint32_t index, bool wide)
{
    return wide ? r.At<std::uint16_t>(base + 2ull * index) : r.At<std::uint8_t>(base + index);
}

// floor(x) as an integer (saturating far outside the frame range, so no cast overflows).
inline std::int64_t FloorFrame(float x)
{
    if (!(std::fabs(x) < 1e15f)) // one test on the sampled path; NaN and the far ends below
    {
        if (!(x == x))
        {
            return 0;
        }
        return x > 0.0f ? static_cast<std::int64_t>(1e15) : static_cast<std::int64_t>(-1e15);
    }
    // Truncation, then one step down for a negative fraction: below 2^23 the integer is exact as a
    // float, above it x has no fraction. Cheaper than the library floor without SSE4.1.
    const auto i = static_cast<std::int64_t>(x);
    return static_cast<float>(i) > x ? i - 1 : i;
}

// The fraction of the per-frame encodings: x - trunc(x).
inline float FrameFraction(float x)
{
    if (!(x == x) || std::fabs(x) >= 1e15f)
    {
        return 0.0f;
    }
    return x - std::trunc(x);
}

inline std::int64_t ClampIndex(std::int64_t i, std::uint32_t n)
{
    return i < 0 ? 0 : (i > static_cast<std::int64_t>(n) - 1 ? static_cast<std::int64_t>(n) - 1 : i);
}

// The key search over n ascending key frames with the integer frame compared as an unsigned 32-bit
// number. `found` is set with the pair (lo, lo + 1); otherwise lo = hi: 0 before the first key, n - 1
// at or after the last.
struct KeySearch
{
    std::uint32_t lo;
    bool found;
};

// The pair around the frame for keys with first <= frame < last: halving with a conditional move and
// no early exit (the step's branch, taken at random between bones, would cost more in misses than the
// steps it saves). Every read stays below n - 1.
template <typename KeyAt>
__attribute__((noinline)) std::uint32_t HalveKeys(std::uint32_t n, std::uint32_t frame, KeyAt keyAt)
{
    std::uint32_t base = 0;
    std::uint32_t length = n - 1;
    while (length > 1)
    {
        const std::uint32_t half = length >> 1;
        base = keyAt(base + half) <= frame ? base + half : base;
        length -= half;
    }
    return base;
}

// Outside the keys the answer is known from the first and last key. Inside them, keys are usually
// about evenly spaced, so the frame's place between the first and last key names the pair at once;
// the guess is checked against its two keys and only a miss halves (out of line: it is rare). Nothing
// is kept between calls, so sampling stays stateless, and every read stays below n. Key frames are at
// most 16 bits, so the guess's product fits 32 bits; a wild guess only misses.
template <typename KeyAt>
__attribute__((always_inline)) inline KeySearch SearchKeys(std::uint32_t n, std::uint32_t frame, KeyAt keyAt)
{
    const std::uint32_t first = keyAt(0);
    const std::uint32_t last = keyAt(n - 1);
    if (frame < first)
    {
        return KeySearch{0, false};
    }
    if (frame >= last)
    {
        return KeySearch{n - 1, false};
    }
    // Here first <= frame < last, so n >= 2.
    std::uint32_t guess = (frame - first) * (n - 1) / (last - first);
    guess = guess < n - 2 ? guess : n - 2;
    if (keyAt(guess) <= frame && frame < keyAt(guess + 1))
    {
        return KeySearch{guess, true};
    }
    return KeySearch{HalveKeys(n, frame, keyAt), true};
}

inline std::uint32_t UnsignedFrame(std::int64_t i)
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(i));
}

// The three sample walks, shared by scalar and rotation tracks; `mix(a, b, t)` interpolates from a
// toward b. A per-frame track of n samples: the samples around the frame, mixed by its fraction.
template <typename SampleAt, typename Mix>
auto PerFrameWalk(std::uint32_t n, float x, SampleAt sampleAt, Mix mix)
{
    const std::int64_t i = FloorFrame(x);
    const auto v0 = sampleAt(static_cast<std::uint32_t>(ClampIndex(i, n)));
    const auto v1 = sampleAt(static_cast<std::uint32_t>(ClampIndex(i + 1, n)));
    return mix(v0, v1, FrameFraction(x));
}

// A keyed track of n keys: the values of the keys around the frame mixed by the frame's position
// between them; outside the keys the first or last value.
template <typename KeyAt, typename ValueAt, typename Mix>
auto KeyedWalk(std::uint32_t n, float x, KeyAt keyAt, ValueAt valueAt, Mix mix)
{
    const KeySearch s = SearchKeys(n, UnsignedFrame(FloorFrame(x)), keyAt);
    if (!s.found)
    {
        return valueAt(s.lo);
    }
    const float f0 = static_cast<float>(keyAt(s.lo));
    const float f1 = static_cast<float>(keyAt(s.lo + 1));
    return mix(valueAt(s.lo), valueAt(s.lo + 1), (x - f0) / (f1 - f0));
}

// A segmented track: k runs of per-frame samples starting at key frames, over n samples of
// `sampleWidth` bytes. At `arrays` lie the start frames, sample starts and run lengths (layout bits
// 0, 1, 2 choose u16 over bytes for each), then the samples; `sampleAt(samplesOffset, index)` reads
// one. Inside a run the neighbouring samples are mixed, across the gap to the next run the last sample
// and the next run's first; before the first run the first sample, after the last run its last sample.
// A broken track (no room, a zero length, a sample index past n) gives `none`.
template <int Layout, typename T, typename SampleAt, typename Mix>
T SegmentedWalk(Reader& r, std::uint64_t arrays, std::uint32_t k, std::uint32_t n, int sampleWidth, float x, T none,
                SampleAt sampleAt, Mix mix)
{
    constexpr bool kWideStarts = (Layout & 1) != 0;
    constexpr bool kWideIndices = (Layout & 2) != 0;
    constexpr bool kWideLengths = (Layout & 4) != 0;
    const std::uint64_t indices = arrays + ArrayBytes(k, kWideStarts ? 2 : 1);
    const std::uint64_t lengths = indices + ArrayBytes(k, kWideIndices ? 2 : 1);
    const std::uint64_t samples = lengths + ArrayBytes(k, kWideLengths ? 2 : 1);
    if (k == 0 || n == 0 || !r.Has(samples, static_cast<std::uint64_t>(n) * sampleWidth))
    {
        return none;
    }
    auto start = [&](std::uint32_t s) { return ArrayEntry(r, arrays, s, kWideStarts); };
    auto sample = [&](std::uint64_t index, T* out)
    {
        if (index >= n)
        {
            return false; // a sample index outside the track: the track is broken
        }
        *out = sampleAt(samples, index);
        return true;
    };
    const std::uint32_t i = UnsignedFrame(FloorFrame(x));
    const KeySearch found = SearchKeys(k, i, start);
    T a{};
    if (!found.found && i < start(found.lo))
    {
        return sample(0, &a) ? a : none;
    }
    const std::uint32_t s = found.lo;
    const std::uint32_t first = ArrayEntry(r, indices, s, kWideIndices);
    const std::uint32_t length = ArrayEntry(r, lengths, s, kWideLengths);
    if (length == 0)
    {
        return none;
    }
    std::uint32_t local = i - start(s);
    if (local >= length)
    {
        local = length - 1;
    }
    const float u = static_cast<float>(start(s) + local);
    if (!sample(static_cast<std::uint64_t>(first) + local, &a))
    {
        return none;
    }
    T b{};
    if (local + 1 < length)
    {
        return sample(static_cast<std::uint64_t>(first) + local + 1, &b) ? mix(a, b, x - u) : none;
    }
    if (s + 1 < k)
    {
        const float gap = static_cast<float>(start(s + 1)) - u;
        if (!sample(ArrayEntry(r, indices, s + 1, kWideIndices), &b))
        {
            return none;
        }
        return gap > 0.0f ? mix(a, b, (x - u) / gap) : a;
    }
    return a;
}

// The box of a packed-quaternion track: one minimum and one range per component x, y, z, w.
struct alignas(16) PackedBox
{
    float minimum[4];
    float range[4];
};

// Four s16 minima and four u16 ranges (both times 2^-15), widened and scaled in one vector each; the
// caller has checked that both lie in the track.
__attribute__((always_inline)) inline PackedBox PackedBoxAt(const std::uint8_t* minima, const std::uint8_t* ranges)
{
    PackedBox box;
    const __m128i m = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(minima));
    const __m128i range = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ranges));
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
    _mm_store_ps(box.minimum, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(m, m), 16)), scale));
    _mm_store_ps(box.range, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(range, _mm_setzero_si128())), scale));
    return box;
}

// Three 10-bit fractions of the stored components in increasing component order; the fourth, never
// negative, completes the unit length. Worked in one vector, inlined into the walks: a call would pass
// the quaternion through memory. The word, shifted down by 2 and copied to every lane, is masked per
// lane by the missing component's row so each lane keeps the field of the component it holds (the
// missing one none); the conversion is exact and the row's power-of-two scale takes the field's shift
// and the 1/1024 at once, so each fraction is the same float as (field) / 1024 without a branch on
// the missing component. The square sum adds the components in order, as a scalar loop would.
struct PackedLanes
{
    std::uint32_t mask[4];
    float scale[4];
    std::uint32_t hole[4];
};

alignas(16) inline constexpr PackedLanes kPackedLanes[4] = {
    {{0, 0x3FFu << 20, 0x3FFu << 10, 0x3FFu}, {0.0f, 0x1p-30f, 0x1p-20f, 0x1p-10f}, {~0u, 0, 0, 0}},
    {{0x3FFu << 20, 0, 0x3FFu << 10, 0x3FFu}, {0x1p-30f, 0.0f, 0x1p-20f, 0x1p-10f}, {0, ~0u, 0, 0}},
    {{0x3FFu << 20, 0x3FFu << 10, 0, 0x3FFu}, {0x1p-30f, 0x1p-20f, 0.0f, 0x1p-10f}, {0, 0, ~0u, 0}},
    {{0x3FFu << 20, 0x3FFu << 10, 0x3FFu, 0}, {0x1p-30f, 0x1p-20f, 0x1p-10f, 0.0f}, {0, 0, 0, ~0u}}};

__attribute__((always_inline)) inline Quat DecodePacked(const PackedBox& box, std::uint32_t word)
{
    const PackedLanes& lanes = kPackedLanes[word & 3];
    const __m128i fields = _mm_and_si128(_mm_srli_epi32(_mm_set1_epi32(static_cast<int>(word)), 2),
                                         _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.mask)));
    const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(fields), _mm_load_ps(lanes.scale));
    const __m128 hole = _mm_load_ps(reinterpret_cast<const float*>(lanes.hole));
    const __m128 q = _mm_andnot_ps(hole, _mm_add_ps(_mm_load_ps(box.minimum), _mm_mul_ps(_mm_load_ps(box.range), f)));
    const __m128 sq = _mm_mul_ps(q, q);
    __m128 sum = _mm_add_ss(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(1, 1, 1, 1)));
    sum = _mm_add_ss(sum, _mm_movehl_ps(sq, sq));
    sum = _mm_add_ss(sum, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(3, 3, 3, 3)));
    const __m128 rest = _mm_sqrt_ss(_mm_max_ss(_mm_sub_ss(_mm_set_ss(1.0f), sum), _mm_setzero_ps()));
    const __m128 filled = _mm_or_ps(q, _mm_and_ps(hole, _mm_shuffle_ps(rest, rest, 0)));
    return Vec4_FromM128(filled);
}

} // namespace motion_track
