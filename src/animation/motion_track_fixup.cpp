#include "animation/motion_track_fixup.h"

#include <array>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

namespace motion_track_fixup
{

// The fix-up runs once per track of every loaded motion, and nearly every field of a track is a u16.
// So it works in two passes over a run of tracks. The first walks the tracks reading their counts
// big-endian, checks each track against the chunk and prepares what is not a u16 so that a byte-pair
// swap will turn it right: the header bytes are exchanged, byte arrays are pair-swapped and each u32
// has its halves exchanged. The second swaps every byte pair of the run in one vector loop. The walk
// thus stores a few words per track instead of converting its fields one by one.

__attribute__((always_inline)) inline std::uint32_t Big16(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0] << 8 | p[1]);
}

__attribute__((always_inline)) inline std::uint64_t Padded(std::uint64_t n)
{
    return (n + 1) & ~std::uint64_t{1};
}

inline __m128i SwapPairs16(__m128i v)
{
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

// Exchanges the two bytes of every pair in [p, p + bytes); `bytes` is even.
void SwapPairs(std::uint8_t* p, std::uint64_t bytes)
{
    for (; bytes >= 32; bytes -= 32, p += 32)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), SwapPairs16(a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), SwapPairs16(b));
    }
    if ((bytes & 16) != 0)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                         SwapPairs16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
        p += 16;
    }
    if ((bytes & 8) != 0)
    {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        v = (v >> 8 & 0x00FF00FF00FF00FFull) | (v & 0x00FF00FF00FF00FFull) << 8;
        std::memcpy(p, &v, 8);
        p += 8;
    }
    if ((bytes & 4) != 0)
    {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        v = (v >> 8 & 0x00FF00FFu) | (v & 0x00FF00FFu) << 8;
        std::memcpy(p, &v, 4);
        p += 4;
    }
    if ((bytes & 2) != 0)
    {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        v = __builtin_bswap16(v);
        std::memcpy(p, &v, 2);
    }
}

// The same over a whole run of tracks, 32 bytes a step with a byte shuffle where the processor has
// it; the rest as above.
__attribute__((target("avx2"))) void SwapPairsAvx2(std::uint8_t* p, std::uint64_t bytes)
{
    const __m256i pairs = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7, 6,
                                           9, 8, 11, 10, 13, 12, 15, 14);
    for (; bytes >= 64; bytes -= 64, p += 64)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_shuffle_epi8(a, pairs));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), _mm256_shuffle_epi8(b, pairs));
    }
    if (bytes >= 32)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_shuffle_epi8(a, pairs));
        bytes -= 32;
        p += 32;
    }
    SwapPairs(p, bytes);
}

using SwapPairsFn = void (*)(std::uint8_t*, std::uint64_t);

SwapPairsFn ChooseRunSwap()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &SwapPairsAvx2 : &SwapPairs;
}

// Exchanges the 16-bit halves of `words` u32 at p.
__attribute__((always_inline)) inline void ExchangeHalves(std::uint8_t* p, std::uint64_t words)
{
    for (; words >= 4; words -= 4, p += 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                         _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1)));
    }
    if ((words & 2) != 0)
    {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)));
        p += 8;
    }
    if ((words & 1) != 0)
    {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        v = v >> 16 | v << 16;
        std::memcpy(p, &v, 4);
    }
}

constexpr const char* kPastChunk = "a track runs past its chunk";

// Every type but these is the 2-byte header alone; each of these needs at least 4 bytes.
constexpr bool HasFields(char type)
{
    return (type >= ' ' && type <= '-' && type != '&' && type != '+') || (type >= 'a' && type <= 'm' && type != 'g');
}

// A track in the last 2 or 3 bytes of its chunk: a header-only type fits, nothing else does.
__attribute__((noinline)) std::uint64_t PrepareShort(std::uint8_t* t, std::uint64_t room)
{
    if (room < 2 || HasFields(static_cast<char>(t[1])))
        return 0;
    const std::uint8_t flags = t[0];
    t[0] = t[1];
    t[1] = flags;
    return 2;
}

// The length of the track at t (`room` bytes to the chunk's end), prepared for the pair swap; 0 when
// it does not fit (with `fault` set when the reason is not its length). Every type.
__attribute__((noinline)) std::uint64_t PrepareAny(std::uint8_t* t, std::uint64_t room, const char** fault)
{
    if (room < 4)
        return PrepareShort(t, room);
    // The header and the count at +2 (k for the segmented forms) in one load.
    std::uint32_t head;
    std::memcpy(&head, t, 4);
    const auto type = static_cast<char>(head >> 8);
    const std::uint32_t c2 = __builtin_bswap16(static_cast<std::uint16_t>(head >> 16));
    std::uint64_t length = 2;
    switch (type)
    {
    case ' ':
    {
        if (room < 8)
            return 0;
        // The first 4-byte boundary after the first byte. Tracks lie at even addresses; at an address
        // of 3 modulo 4 that boundary would fall on the type byte and change what the track is.
        const auto address = reinterpret_cast<std::uintptr_t>(t);
        if (((address + 4) & ~std::uintptr_t{3}) < address + 2)
        {
            *fault = "a constant track lies at an odd address";
            return 0;
        }
        const auto a = static_cast<std::int16_t>(Big16(t + 2));
        const auto b = static_cast<std::uint16_t>(Big16(t + 4));
        const auto cc = static_cast<std::int16_t>(Big16(t + 6));
        // The six bytes after the header as they end: the three fields little-endian, the float over
        // them at the boundary; stored pair-swapped for the second pass.
        std::uint8_t fields[6];
        const std::uint16_t words[3] = {static_cast<std::uint16_t>(a), b, static_cast<std::uint16_t>(cc)};
        std::memcpy(fields, words, 6);
        const float value = static_cast<float>(cc) / static_cast<float>(b) + static_cast<float>(a) / 32.0f;
        std::memcpy(fields + (((address + 4) & ~std::uintptr_t{3}) - (address + 2)), &value, sizeof value);
        for (int i = 0; i < 6; i += 2)
        {
            t[2 + i] = fields[i + 1];
            t[3 + i] = fields[i];
        }
        length = 8;
        break;
    }
    case '"':
        length = 8 + 2ull * c2;
        break;
    case ')':
        length = 8 + 4ull * c2;
        break;
    case '!':
    case '#':
    case '$':
    case '(':
    {
        const std::uint64_t bytes = Padded(c2);
        const std::uint64_t first = type == '$' ? 2ull * c2 : bytes;
        const std::uint64_t second = type == '!' ? 0 : (type == '(' ? 2ull * c2 : bytes);
        length = 8 + first + second;
        if (length > room)
            return 0;
        if (type != '$')
            SwapPairs(t + 8, bytes);
        if (type == '#' || type == '$')
            SwapPairs(t + 8 + first, bytes);
        break;
    }
    case '%':
    case '\'':
    case '*':
    case ',':
    case 'f':
    case 'h':
    case 'l':
    {
        // k at +2, n at +4, fixed fields, the layout flags, three arrays of k, then n samples.
        const std::uint64_t flagsAt = type == 'f' || type == 'h' ? 22 : (type == 'l' ? 16 : 10);
        if (room < flagsAt + 2)
            return 0;
        const std::uint32_t n = Big16(t + 4);
        const std::uint32_t flags = Big16(t + flagsAt);
        std::uint64_t at = flagsAt + 2;
        std::uint64_t arrays[3];
        for (int array = 0; array < 3; ++array)
        {
            arrays[array] = at;
            at += (flags >> array & 1) != 0 ? 2ull * c2 : Padded(c2);
        }
        const bool byteSamples = type == '%' || type == '\'';
        const std::uint64_t sampleWidth = byteSamples ? 1 : (type == 'f' || type == 'h' ? 4 : 2);
        length = at + (byteSamples ? Padded(n) : sampleWidth * n);
        if (length > room)
            return 0;
        for (int array = 0; array < 3; ++array)
        {
            if ((flags >> array & 1) == 0)
                SwapPairs(t + arrays[array], Padded(c2));
        }
        if (byteSamples)
            SwapPairs(t + at, Padded(n));
        else if (sampleWidth == 4)
            ExchangeHalves(t + at, n);
        break;
    }
    case '-':
        length = 4 + 4ull * c2;
        if (length > room)
            return 0;
        ExchangeHalves(t + 4, c2);
        break;
    case 'a':
        length = 4 + 6ull * c2;
        break;
    case 'm':
        length = 4 + 12ull * c2;
        if (length > room)
            return 0;
        ExchangeHalves(t + 4, 3ull * c2);
        break;
    case 'b':
        length = 10;
        break;
    case 'c':
    case 'd':
    case 'e':
    {
        const std::uint64_t words = 20 + (type == 'e' ? 2ull * c2 : (type == 'd' ? Padded(c2) : 0));
        length = words + 4ull * c2;
        if (length > room)
            return 0;
        if (type == 'd')
            SwapPairs(t + 20, Padded(c2));
        ExchangeHalves(t + words, c2);
        break;
    }
    case 'i':
        length = 14 + 2ull * c2;
        break;
    case 'k':
        length = 14 + 4ull * c2;
        break;
    case 'j':
        length = 14 + Padded(c2) + 2ull * c2;
        if (length > room)
            return 0;
        SwapPairs(t + 14, Padded(c2));
        break;
    default:
        break; // 'g' and every type without a decoder: the header alone
    }
    if (length > room)
        return 0;
    // The header bytes exchanged, for the swap to put them back.
    const std::uint16_t swapped = __builtin_bswap16(static_cast<std::uint16_t>(head));
    std::memcpy(t, &swapped, 2);
    return length;
}

// The forms the walk steps inline, by type byte; 0 for every other (PrepareAny). One table load
// gives the walk a dense jump table instead of a tree of compares over the type characters.
enum StepForm : std::uint8_t
{
    kStepOther,
    kStepPerFrame16, // '"'
    kStepKeyed16,    // ')'
    kStepEuler16,    // 'a'
    kStepFour16,     // 'b'
    kStepAxisFrames, // 'i'
    kStepAxisKeys,   // 'k'
    kStepPackedRun,  // 'c'
    kStepPackedKeys, // 'e'
};

constexpr std::array<StepForm, 256> MakeStepForms()
{
    std::array<StepForm, 256> t{};
    t['"'] = kStepPerFrame16;
    t[')'] = kStepKeyed16;
    t['a'] = kStepEuler16;
    t['b'] = kStepFour16;
    t['i'] = kStepAxisFrames;
    t['k'] = kStepAxisKeys;
    t['c'] = kStepPackedRun;
    t['e'] = kStepPackedKeys;
    return t;
}

constexpr std::array<StepForm, 256> kStepForms = MakeStepForms();

// One step of the walk: prepares the track at t and returns where the next one starts, or null when
// it does not fit before `end`. The forms that are u16 fields and perhaps u32 words (the keyed and
// per-frame forms that make up nearly every motion) are handled here, inlined into the walk; the
// others go through PrepareAny. The next track's address is one address computation from the count
// read at +2, so the walk's chain of dependent reads stays as short as the format allows; the
// header's exchange and the u32 halves hang off it.
// `lastHead` is the address of the last 4 bytes before `end` (as a number: a chunk may be shorter).
__attribute__((always_inline)) inline std::uint8_t* StepOne(std::uint8_t* t, std::uint8_t* end, std::uintptr_t lastHead,
                                                            const char** fault)
{
    if (reinterpret_cast<std::uintptr_t>(t) > lastHead)
    {
        const std::uint64_t length = PrepareShort(t, static_cast<std::uint64_t>(end - t));
        return length != 0 ? t + length : nullptr;
    }
    std::uint16_t stored;
    std::memcpy(&stored, t + 2, 2);
    const std::uint64_t n = __builtin_bswap16(stored);
    // Addresses as numbers until the track is known to fit: a broken count may point far past the image.
    const auto at = reinterpret_cast<std::uintptr_t>(t);
    std::uintptr_t next;
    switch (kStepForms[t[1]])
    {
    case kStepPerFrame16:
        next = at + 8 + 2 * n;
        break;
    case kStepKeyed16:
        next = at + 8 + 4 * n;
        break;
    case kStepEuler16:
        next = at + 4 + 6 * n;
        break;
    case kStepFour16:
        next = at + 10;
        break;
    case kStepAxisFrames:
        next = at + 14 + 2 * n;
        break;
    case kStepAxisKeys:
        next = at + 14 + 4 * n;
        break;
    case kStepPackedRun:
        next = at + 20 + 4 * n;
        if (next > reinterpret_cast<std::uintptr_t>(end))
            return nullptr;
        ExchangeHalves(t + 20, n);
        break;
    case kStepPackedKeys:
        // n u32 words after n u16 key frames.
        next = at + 20 + 6 * n;
        if (next > reinterpret_cast<std::uintptr_t>(end))
            return nullptr;
        ExchangeHalves(t + 20 + 2 * n, n);
        break;
    default: // kStepOther
    {
        const std::uint64_t length = PrepareAny(t, static_cast<std::uint64_t>(end - t), fault);
        return length != 0 ? t + length : nullptr;
    }
    }
    if (next > reinterpret_cast<std::uintptr_t>(end))
        return nullptr;
    std::uint16_t header;
    std::memcpy(&header, t, 2);
    header = __builtin_bswap16(header);
    std::memcpy(t, &header, 2);
    return t + (next - at);
}

// The walk over `count` tracks from p, each one's offset in the image stored when kStore; the end of
// the last track that fitted, and whether all did.
template <bool kStore, bool kCopy>
__attribute__((always_inline)) inline std::uint8_t* Walk(std::uint8_t* image, std::uint8_t* p, std::uint8_t* end,
                                                         std::uint32_t count, std::uint32_t* offsets, bool* fits,
                                                         const char** fault, MotionImageCopy* copy)
{
    const std::uintptr_t lastHead = reinterpret_cast<std::uintptr_t>(end) - 4;
    std::uint64_t copyAt = 0;
    std::uint64_t copyEnd = 0;
    if constexpr (kCopy)
    {
        // Whole 32-byte steps, at most one a track.
        copyAt = copy->at;
        const std::uint64_t left = copy->end > copy->at ? copy->end - copy->at : 0;
        const std::uint64_t steps = left / 32 < count ? left / 32 : count;
        copyEnd = copyAt + 32 * steps;
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if constexpr (kCopy)
        {
            if (copyAt < copyEnd)
            {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy->source + copyAt));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy->source + copyAt + 16));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(copy->target + copyAt), a);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(copy->target + copyAt + 16), b);
                copyAt += 32;
            }
        }
        if constexpr (kStore)
            offsets[i] = static_cast<std::uint32_t>(p - image);
        std::uint8_t* next = StepOne(p, end, lastHead, fault);
        if (next == nullptr)
        {
            *fits = false;
            break;
        }
        p = next;
    }
    if constexpr (kCopy)
        copy->at = copyAt;
    return p;
}

} // namespace motion_track_fixup

bool MotionTrack_Fixup(ChunkReader* reader)
{
    return MotionTrack_FixupTracks(reader, 1, nullptr);
}

bool MotionTrack_FixupTracks(ChunkReader* reader, std::uint32_t count, std::uint32_t* offsets, MotionImageCopy* copy)
{
    const std::int32_t limit = ChunkReader_Limit(reader);
    if (reader->error != nullptr || reader->position < 0 || reader->position > limit)
    {
        ChunkReader_Fail(reader, motion_track_fixup::kPastChunk);
        return false;
    }
    std::uint8_t* const image = reader->image;
    std::uint8_t* const end = image + limit;
    std::uint8_t* const first = image + reader->position;
    std::uint8_t* p = first;
    const char* fault = motion_track_fixup::kPastChunk;
    bool fits = true;
    if (copy != nullptr && offsets != nullptr)
        p = motion_track_fixup::Walk<true, true>(image, p, end, count, offsets, &fits, &fault, copy);
    else if (offsets != nullptr)
        p = motion_track_fixup::Walk<true, false>(image, p, end, count, offsets, &fits, &fault, nullptr);
    else
        p = motion_track_fixup::Walk<false, false>(image, p, end, count, nullptr, &fits, &fault, nullptr);
    // The tracks that fitted are converted, up to the one that did not.
    static const motion_track_fixup::SwapPairsFn swapRun = motion_track_fixup::ChooseRunSwap();
    swapRun(first, static_cast<std::uint64_t>(p - first));
    if (!fits)
    {
        ChunkReader_Fail(reader, fault);
        return false;
    }
    reader->position = static_cast<std::int32_t>(p - image);
    return true;
}
