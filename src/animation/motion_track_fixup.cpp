#include "animation/motion_track_fixup.h"

#include <cstring>
#include <emmintrin.h>

namespace motion_track_fixup
{

// The fix-up runs once per track of every loaded motion, so it walks a local cursor with one bound
// check per field or array instead of going through the reader's calls. Every step is forced inline,
// and so is the walk of one track: a single step left out of line makes the compiler keep the whole
// cursor in memory, which put a store and a reload on the path from each track to the next.
struct Cursor
{
    std::uint8_t* p;
    std::uint8_t* end;
    bool ok;

    __attribute__((always_inline)) bool Need(std::uint64_t bytes)
    {
        ok = ok && bytes <= static_cast<std::uint64_t>(end - p);
        return ok;
    }
    __attribute__((always_inline)) std::uint16_t SwapU16()
    {
        if (!Need(2))
            return 0;
        const std::uint16_t v = static_cast<std::uint16_t>(p[0] << 8 | p[1]);
        std::memcpy(p, &v, 2);
        p += 2;
        return v;
    }
    // The runs are short (a few words per track): whole 16-byte blocks go through a vector, the rest
    // through at most one 8-, 4- and 2-byte step, each stored at its exact size so that no later
    // load straddles an earlier store.
    static __m128i Swap16(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }
    static __m128i Swap32(__m128i v)
    {
        v = Swap16(v);
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
    }
    template <typename T, T (*Swap)(T)>
    __attribute__((always_inline)) void SwapStep()
    {
        T v;
        std::memcpy(&v, p, sizeof v);
        v = Swap(v);
        std::memcpy(p, &v, sizeof v);
        p += sizeof v;
    }
    static std::uint64_t Swap16x4(std::uint64_t v)
    {
        return (v >> 8 & 0x00FF00FF00FF00FFull) | (v & 0x00FF00FF00FF00FFull) << 8;
    }
    static std::uint64_t Swap32x2(std::uint64_t v)
    {
        v = __builtin_bswap64(v);
        return v >> 32 | v << 32;
    }
    static std::uint32_t Swap16x2(std::uint32_t v) { return (v >> 8 & 0x00FF00FFu) | (v & 0x00FF00FFu) << 8; }
    static std::uint32_t Swap32x1(std::uint32_t v) { return __builtin_bswap32(v); }
    static std::uint16_t Swap16x1(std::uint16_t v) { return __builtin_bswap16(v); }

    template <__m128i (*Swap)(__m128i), int Width>
    __attribute__((always_inline)) void SwapRun(std::uint64_t n)
    {
        std::uint64_t bytes = n * Width;
        if (!Need(bytes))
            return;
        for (; bytes >= 16; bytes -= 16, p += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), Swap(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
        if ((bytes & 8) != 0)
            SwapStep<std::uint64_t, Width == 2 ? &Swap16x4 : &Swap32x2>();
        if ((bytes & 4) != 0)
            SwapStep<std::uint32_t, Width == 2 ? &Swap16x2 : &Swap32x1>();
        if constexpr (Width == 2)
        {
            if ((bytes & 2) != 0)
                SwapStep<std::uint16_t, &Swap16x1>();
        }
    }
    __attribute__((always_inline)) void SwapU16s(std::uint64_t n) { SwapRun<&Swap16, 2>(n); }
    __attribute__((always_inline)) void SwapU32s(std::uint64_t n) { SwapRun<&Swap32, 4>(n); }
    // The big-endian u16 `index` words ahead, not converted (0 when it is not there).
    std::uint32_t PeekU16(std::uint64_t index)
    {
        if (2 * index + 2 > static_cast<std::uint64_t>(end - p))
            return 0;
        return static_cast<std::uint32_t>(p[2 * index] << 8 | p[2 * index + 1]);
    }
    __attribute__((always_inline)) void SkipBytes(std::uint64_t n)
    {
        const std::uint64_t padded = (n + 1) & ~std::uint64_t{1};
        if (Need(padded))
            p += padded;
    }
    // The three segment arrays of k entries, each u16 when its flag bit is set, else bytes.
    __attribute__((always_inline)) void SegmentArrays(std::uint32_t k, std::uint32_t flags)
    {
        for (int array = 0; array < 3; ++array)
        {
            if ((flags >> array & 1) != 0)
                SwapU16s(k);
            else
                SkipBytes(k);
        }
    }
};

} // namespace motion_track_fixup

using namespace motion_track_fixup;

namespace motion_track_fixup
{

// One track at `track`, bounded by `end`: the next track's start, or null with the fault.
__attribute__((always_inline)) inline std::uint8_t* FixupOne(std::uint8_t* track, std::uint8_t* end, const char** fault)
{
    if (end - track < 2)
    {
        *fault = "a track runs past its chunk";
        return nullptr;
    }
    Cursor c{track + 2, end, true};
    const char type = static_cast<char>(track[1]);
    switch (type)
    {
    case ' ':
    {
        const auto a = static_cast<std::int16_t>(c.SwapU16());
        const std::uint16_t b = c.SwapU16();
        const auto cc = static_cast<std::int16_t>(c.SwapU16());
        if (!c.ok)
            break;
        // The first 4-byte boundary after the first byte. Tracks lie at even addresses; at an address
        // of 3 modulo 4 that boundary would fall on the type byte and change what the track is.
        const auto address = reinterpret_cast<std::uintptr_t>(track);
        if (((address + 4) & ~std::uintptr_t{3}) < address + 2)
        {
            *fault = "a constant track lies at an odd address";
            return nullptr;
        }
        const float value = static_cast<float>(cc) / static_cast<float>(b) + static_cast<float>(a) / 32.0f;
        std::memcpy(reinterpret_cast<std::uint8_t*>((address + 4) & ~std::uintptr_t{3}), &value, sizeof value);
        break;
    }
    // Tracks whose fields are one run of u16 (then perhaps one run of u32) are converted run by run:
    // these are nearly all the tracks of a motion.
    case '"':
        c.SwapU16s(3ull + c.PeekU16(0));
        break;
    case ')':
        c.SwapU16s(3ull + 2ull * c.PeekU16(0));
        break;
    case '!':
    case '#':
    case '$':
    case '(':
    {
        const std::uint32_t n = c.SwapU16();
        c.SwapU16s(2);
        if (type == '$')
            c.SwapU16s(n);
        else
            c.SkipBytes(n);
        if (type == '#' || type == '$')
            c.SkipBytes(n);
        else if (type == '(')
            c.SwapU16s(n);
        break;
    }
    case '%':
    case '\'':
    case '*':
    case ',':
    {
        const std::uint32_t k = c.SwapU16();
        const std::uint32_t n = c.SwapU16();
        c.SwapU16s(2);
        c.SegmentArrays(k, c.SwapU16());
        if (type == '%' || type == '\'')
            c.SkipBytes(n);
        else
            c.SwapU16s(n);
        break;
    }
    case '-':
        c.SwapU32s(c.SwapU16());
        break;
    case 'a':
        c.SwapU16s(1ull + 3ull * c.PeekU16(0));
        break;
    case 'b':
        c.SwapU16s(4);
        break;
    case 'c':
    case 'e':
    {
        const std::uint32_t n = c.PeekU16(0);
        c.SwapU16s(9ull + (type == 'e' ? n : 0));
        c.SwapU32s(n);
        break;
    }
    case 'd':
    {
        const std::uint32_t n = c.SwapU16();
        c.SwapU16s(8);
        c.SkipBytes(n);
        c.SwapU32s(n);
        break;
    }
    case 'f':
    case 'h':
    {
        const std::uint32_t k = c.SwapU16();
        const std::uint32_t n = c.SwapU16();
        c.SwapU16s(8);
        c.SegmentArrays(k, c.SwapU16());
        c.SwapU32s(n);
        break;
    }
    case 'i':
        c.SwapU16s(6ull + c.PeekU16(0));
        break;
    case 'k':
        c.SwapU16s(6ull + 2ull * c.PeekU16(0));
        break;
    case 'j':
    {
        const std::uint32_t n = c.SwapU16();
        c.SwapU16s(5);
        c.SkipBytes(n);
        c.SwapU16s(n);
        break;
    }
    case 'l':
    {
        const std::uint32_t k = c.SwapU16();
        const std::uint32_t n = c.SwapU16();
        c.SwapU16s(5);
        c.SegmentArrays(k, c.SwapU16());
        c.SwapU16s(n);
        break;
    }
    case 'm':
        c.SwapU32s(3ull * c.SwapU16());
        break;
    default:
        break; // 'g' and every type without a decoder: the header alone
    }
    if (!c.ok)
    {
        *fault = "a track runs past its chunk";
        return nullptr;
    }
    return c.p;
}

} // namespace motion_track_fixup

bool MotionTrack_Fixup(ChunkReader* reader)
{
    return MotionTrack_FixupTracks(reader, 1, nullptr);
}

bool MotionTrack_FixupTracks(ChunkReader* reader, std::uint32_t count, std::uint32_t* offsets)
{
    const std::int32_t limit = ChunkReader_Limit(reader);
    if (reader->error != nullptr || reader->position < 0 || reader->position > limit)
    {
        ChunkReader_Fail(reader, "a track runs past its chunk");
        return false;
    }
    std::uint8_t* const image = reader->image;
    std::uint8_t* const end = image + limit;
    std::uint8_t* p = image + reader->position;
    const char* fault = nullptr;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (offsets != nullptr)
            offsets[i] = static_cast<std::uint32_t>(p - image);
        p = FixupOne(p, end, &fault);
        if (p == nullptr)
        {
            ChunkReader_Fail(reader, fault);
            return false;
        }
    }
    reader->position = static_cast<std::int32_t>(p - image);
    return true;
}
