#include "ui/layout/surb_layout.h"

#include "core/diagnostics.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <tmmintrin.h>
#include <vector>

namespace surb_layout_cpp
{

// One conversion: the image, its byte order, the header's table sizes and the record claims.
// Every record is claimed in 4-byte units before it is converted; a unit claimed twice means a
// record reached twice, which would be swapped twice and read with counts nobody checked.
class Conversion
{
public:
    Conversion(std::byte* base, std::uint32_t size, bool swap)
        : base_(base), size_(size), swap_(swap), claims_(size / 4 / 64 + 1, 0)
    {
    }

    HRESULT Run();

private:
    bool Fail(const char* what, std::uint32_t at)
    {
        Diag_Print("SurbLayout_Check: %s at 0x%X\n", what, at);
        return false;
    }
    bool Fits(std::uint64_t at, std::uint64_t bytes) const { return at + bytes <= size_; }
    // Claims [at, at + bytes) (4-byte aligned, inside the image, not claimed before).
    bool Claim(std::uint32_t at, std::uint32_t bytes, const char* what);

    std::uint16_t Load16(std::uint32_t at) const
    {
        std::uint16_t v;
        std::memcpy(&v, base_ + at, 2);
        return v;
    }
    std::uint32_t Load32(std::uint32_t at) const
    {
        std::uint32_t v;
        std::memcpy(&v, base_ + at, 4);
        return v;
    }
    std::uint16_t Swap16(std::uint32_t at)
    {
        std::uint16_t v = Load16(at);
        if (swap_)
        {
            v = static_cast<std::uint16_t>(v >> 8 | v << 8);
            std::memcpy(base_ + at, &v, 2);
        }
        return v;
    }
    std::uint32_t Swap32(std::uint32_t at)
    {
        std::uint32_t v = Load32(at);
        if (swap_)
        {
            v = __builtin_bswap32(v);
            std::memcpy(base_ + at, &v, 4);
        }
        return v;
    }
    void Swap32Run(std::uint32_t at, std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            Swap32(at + i * 4);
    }
    // Swaps the offset field, checks `count` records of `bytes` fit from its target and rewrites it
    // as a self-relative offset. The target is returned (0 = none).
    bool Link(std::uint32_t field, std::uint64_t count, std::uint32_t bytes, std::uint32_t* target, const char* what);
    bool ImageIdValid(std::uint32_t id) const
    {
        if (textureCount_ == 0 || id == kSurbNoImage)
            return true;
        return (id & 0xFFFF) < rectCount_ && (id >> 16) < textureCount_;
    }

    bool Groups(std::uint32_t at, std::uint32_t count);
    bool Part(std::uint32_t at);
    bool Element(std::uint32_t at, std::uint32_t anchorCount);
    bool Node(std::uint32_t at, std::uint32_t patterns, std::uint32_t anchorCount, std::vector<std::uint32_t>& pending);
    // The nineteen tracks of one pattern.
    bool TrackSet(std::uint32_t at);
    // A keyed track whose record is swapped already: its key index and keys.
    bool KeyedTrack(std::uint32_t at, std::uint32_t index, std::uint16_t keyCount);

    std::byte* base_;
    std::uint32_t size_;
    bool swap_;
    std::vector<std::uint64_t> claims_;
    std::vector<std::uint32_t> pending_;
    std::uint32_t rectCount_ = 0;
    std::uint32_t textureCount_ = 0;
};

// The walk's steps are inline: a global function of a position-independent library is otherwise
// never inlined.
inline bool Conversion::Claim(std::uint32_t at, std::uint32_t bytes, const char* what)
{
    if (at % 4 != 0)
        return Fail(what, at), Fail("misaligned", at);
    if (!Fits(at, bytes))
        return Fail(what, at), Fail("past the end of the image", at);
    if (bytes == 0)
        return true;
    // A head word, full middle words and a tail word: every word is tested before any is marked,
    // without a per-word loop over partial masks (a node's claim spans two or three words).
    const std::uint32_t first = at / 4;
    const auto last = static_cast<std::uint32_t>((static_cast<std::uint64_t>(at) + bytes - 1) / 4);
    const std::uint32_t firstWord = first / 64;
    const std::uint32_t lastWord = last / 64;
    const std::uint64_t head = ~0ull << (first % 64);
    const std::uint64_t tail = ~0ull >> (63 - last % 64);
    std::uint64_t* words = claims_.data();
    if (firstWord == lastWord)
    {
        const std::uint64_t mask = head & tail;
        if ((words[firstWord] & mask) != 0)
            return Fail(what, at), Fail("reached twice", at);
        words[firstWord] |= mask;
        return true;
    }
    if (lastWord - firstWord <= 2)
    {
        // A node, the usual claim: at most one middle word, set in place (a fill loop here becomes a
        // call to memset, dearer than the whole claim).
        const bool middle = lastWord - firstWord == 2;
        const std::uint64_t between = middle ? words[firstWord + 1] : 0;
        if (((words[firstWord] & head) | (words[lastWord] & tail) | between) != 0)
            return Fail(what, at), Fail("reached twice", at);
        words[firstWord] |= head;
        if (middle)
            words[firstWord + 1] = ~0ull;
        words[lastWord] |= tail;
        return true;
    }
    bool taken = (words[firstWord] & head) != 0 || (words[lastWord] & tail) != 0;
    for (std::uint32_t w = firstWord + 1; w < lastWord; ++w)
        taken |= words[w] != 0;
    if (taken)
        return Fail(what, at), Fail("reached twice", at);
    words[firstWord] |= head;
    for (std::uint32_t w = firstWord + 1; w < lastWord; ++w)
        words[w] = ~0ull;
    words[lastWord] |= tail;
    return true;
}

inline bool Conversion::Link(std::uint32_t field, std::uint64_t count, std::uint32_t bytes, std::uint32_t* target,
                             const char* what)
{
    const std::uint32_t offset = Swap32(field);
    *target = offset;
    if (offset == 0)
        return true;
    if (offset % 4 != 0 || !Fits(offset, count * bytes) || offset == field)
        return Fail(what, field);
    const auto relative = static_cast<std::int32_t>(static_cast<std::int64_t>(offset) - field);
    std::memcpy(base_ + field, &relative, 4);
    return true;
}

bool Conversion::Groups(std::uint32_t at, std::uint32_t count)
{
    if (!Claim(at, count * 32, "group table"))
        return false;
    for (std::uint32_t g = 0; g < count; ++g)
        for (std::uint32_t list = 0; list < 4; ++list)
        {
            const std::uint32_t entry = at + g * 32 + list * 8;
            Swap16(entry);
            const std::uint16_t entries = Swap16(entry + 2);
            std::uint32_t target = 0;
            if (!Link(entry + 4, entries, 8, &target, "group entries"))
                return false;
            if (target == 0)
                continue;
            if (!Claim(target, entries * 8u, "group entries"))
                return false;
            for (std::uint32_t i = 0; i < entries; ++i)
            {
                Swap32(target + i * 8);
                Swap16(target + i * 8 + 4);
                Swap16(target + i * 8 + 6);
            }
        }
    return true;
}

bool Conversion::Part(std::uint32_t at)
{
    const auto elementCount = static_cast<std::uint8_t>(base_[at + 0x0C]);
    const auto anchorCount = static_cast<std::uint8_t>(base_[at + 0x0D]);
    std::uint32_t elements = 0;
    std::uint32_t anchors = 0;
    if (!Link(at, elementCount, sizeof(SurbElement), &elements, "element table") ||
        !Link(at + 4, anchorCount, sizeof(SurbAnchor), &anchors, "anchor table"))
        return false;
    if (elementCount != 0 && elements == 0)
        return Fail("elements without a table", at);
    if (anchors != 0)
    {
        if (!Claim(anchors, anchorCount * 36u, "anchor table"))
            return false;
        Swap32Run(anchors, anchorCount * 9u);
    }
    const std::uint32_t usableAnchors = anchors != 0 ? anchorCount : 0;
    if (elements != 0 && !Claim(elements, elementCount * 144u, "element table"))
        return false;
    for (std::uint32_t e = 0; e < elementCount; ++e)
        if (!Element(elements + e * 144, usableAnchors))
            return false;
    return true;
}

bool Conversion::Element(std::uint32_t at, std::uint32_t anchorCount)
{
    Swap32(at + 0x08);
    Swap32Run(at + 0x0C, 4);
    Swap32(at + 0x1C);
    Swap32Run(at + 0x20, 4);
    for (std::uint32_t i = 0; i < kSurbMaxPatterns; ++i)
        Swap16(at + 0x50 + i * 2);
    const auto patterns = static_cast<std::uint8_t>(base_[at + 5]);
    if (patterns > kSurbMaxPatterns)
        return Fail("more than 32 patterns", at);
    base_[at + 7] = std::byte{0};
    std::uint32_t root = 0;
    if (!Link(at, 1, sizeof(SurbNode), &root, "root node"))
        return false;
    pending_.clear();
    if (root != 0)
        pending_.push_back(root);
    // Depth-first along first children, siblings after: an explicit stack, so a deep file cannot
    // run the loading thread out of stack.
    while (!pending_.empty())
    {
        const std::uint32_t node = pending_.back();
        pending_.pop_back();
        if (!Node(node, patterns, anchorCount, pending_))
            return false;
    }
    return true;
}

inline bool Conversion::Node(std::uint32_t at, std::uint32_t patterns, std::uint32_t anchorCount,
                             std::vector<std::uint32_t>& pending)
{
    if (at % 4 != 0 || !Fits(at, sizeof(SurbNode)))
        return Fail("node past the end of the image", at);
    std::uint16_t flags = Load16(at + 0x0C);
    if (swap_)
        flags = static_cast<std::uint16_t>(flags >> 8 | flags << 8);
    const bool grid = (flags & kSurbNodeGrid) != 0;
    const std::uint32_t tracksAt = grid ? kSurbGridTracksAt : 0x20;
    if (!Claim(at, tracksAt + patterns * kSurbTrackSetBytes, "node"))
        return false;
    if (swap_)
    {
        // The id and the flags, then the second half of the head in one register: two u16, two u32
        // (their halves exchanged after the byte swap), two u16. The links are swapped by Link.
        std::byte* node = base_ + at;
        const std::uint32_t id = __builtin_bswap32(Load32(at + 0x08));
        std::memcpy(node + 0x08, &id, 4);
        std::memcpy(node + 0x0C, &flags, 2);
        __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(node + 0x10));
        tail = _mm_or_si128(_mm_slli_epi16(tail, 8), _mm_srli_epi16(tail, 8));
        tail = _mm_shufflehi_epi16(_mm_shufflelo_epi16(tail, _MM_SHUFFLE(2, 3, 1, 0)), _MM_SHUFFLE(3, 2, 0, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(node + 0x10), tail);
    }
    const std::uint16_t styleOrRows = Load16(at + 0x1C);
    const std::uint16_t columns = Load16(at + 0x1E);
    const auto anchor = static_cast<std::int8_t>(base_[at + 0x0F]);
    if (anchor >= 0 && static_cast<std::uint32_t>(anchor) >= anchorCount)
        return Fail("anchor index past the anchor table", at);
    if (grid)
    {
        if (styleOrRows > 3 || columns > 3)
            return Fail("more than nine grid cells", at);
        for (std::uint32_t c = 0; c < kSurbGridCells; ++c)
        {
            const std::uint32_t cell = at + 0x20 + c * sizeof(SurbGridCell);
            const std::uint16_t image = Swap16(cell);
            Swap16(cell + 2);
            Swap16(cell + 4);
            Swap16(cell + 6);
            const bool used = c / 3 < styleOrRows && c % 3 < columns;
            if (used && textureCount_ != 0 && image >= rectCount_)
                return Fail("grid cell image past the rectangle table", cell);
        }
    }
    for (std::uint32_t p = 0; p < patterns; ++p)
        if (!TrackSet(at + tracksAt + p * kSurbTrackSetBytes))
            return false;
    if (!grid && styleOrRows != 0)
    {
        const std::uint64_t style = at + 0x20 + static_cast<std::uint64_t>(styleOrRows) * kSurbTrackSetBytes;
        if (!Fits(style, sizeof(SurbTextStyle)) ||
            !Claim(static_cast<std::uint32_t>(style), sizeof(SurbTextStyle), "text style"))
            return Fail("text style past its node", at);
        const auto s = static_cast<std::uint32_t>(style);
        const std::uint16_t alignment = Swap16(s);
        Swap16(s + 4);
        const std::uint16_t variant = Swap16(s + 6);
        if ((alignment > 8 && alignment != 0xFFFF) || (variant > 2 && variant != 0xFFFF))
            return Fail("text style alignment or variant past its table", s);
    }
    std::uint32_t child = 0;
    std::uint32_t sibling = 0;
    if (!Link(at, 1, sizeof(SurbNode), &child, "first child") ||
        !Link(at + 4, 1, sizeof(SurbNode), &sibling, "next sibling"))
        return false;
    if (sibling != 0)
        pending.push_back(sibling);
    if (child != 0)
        pending.push_back(child);
    return true;
}

// Four 16-bit words, then two 32-bit words, swapped in one register.
inline __m128i SwapTrackRecord(__m128i record)
{
    const __m128i halves = _mm_or_si128(_mm_slli_epi16(record, 8), _mm_srli_epi16(record, 8));
    return _mm_shufflehi_epi16(halves, 0xB1);
}

// Stores `Count` records of a set from `First` once swapped; their constant flags come back as bits
// First.. gathered from the four flag words in one register. A constant colour keeps the bytes of its
// colour word (the third word), chosen per record from the same flags.
template <std::uint32_t First, std::uint32_t Count>
__attribute__((always_inline)) inline std::uint32_t StoreTrackGroup(std::byte* set, const __m128i* raw,
                                                                    const __m128i* swapped)
{
    const __m128i firstWords =
        _mm_unpacklo_epi64(_mm_unpacklo_epi32(swapped[0], swapped[1]), _mm_unpacklo_epi32(swapped[2], swapped[3]));
    static_assert(kSurbTrackConstant == 1, "the constant flag is bit 0 of the flags word");
    const __m128i flagged = _mm_slli_epi32(firstWords, 31);
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(flagged)));
    const __m128i constantLanes = _mm_srai_epi32(flagged, 31);
    const __m128i colorWord = _mm_set_epi32(0, -1, 0, 0);
    for (std::uint32_t i = 0; i < Count; ++i)
    {
        __m128i out = swapped[i];
        if (SurbTrack_IsColor(First + i))
        {
            __m128i lane;
            switch (i)
            {
            case 0:
                lane = _mm_shuffle_epi32(constantLanes, _MM_SHUFFLE(0, 0, 0, 0));
                break;
            case 1:
                lane = _mm_shuffle_epi32(constantLanes, _MM_SHUFFLE(1, 1, 1, 1));
                break;
            case 2:
                lane = _mm_shuffle_epi32(constantLanes, _MM_SHUFFLE(2, 2, 2, 2));
                break;
            default:
                lane = _mm_shuffle_epi32(constantLanes, _MM_SHUFFLE(3, 3, 3, 3));
                break;
            }
            const __m128i keep = _mm_and_si128(colorWord, lane);
            out = _mm_or_si128(_mm_and_si128(keep, raw[i]), _mm_andnot_si128(keep, out));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(set + (First + i) * 16), out);
    }
    return (bits & ((1u << Count) - 1)) << First;
}

// Up to four records of a set from `First`, swapped and stored; their constant flags as bits First...
template <std::uint32_t First, std::uint32_t Count>
__attribute__((always_inline)) inline std::uint32_t SwapTrackGroup(std::byte* set)
{
    static_assert(Count >= 1 && Count <= 4 && First + Count <= kSurbTracksPerSet, "a group of one to four records");
    __m128i raw[4];
    __m128i swapped[4];
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        raw[i] =
            i < Count ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(set + (First + i) * 16)) : _mm_setzero_si128();
        swapped[i] = SwapTrackRecord(raw[i]);
    }
    return StoreTrackGroup<First, Count>(set, raw, swapped);
}

// The same with one byte shuffle a record, where the processor has it.
template <std::uint32_t First, std::uint32_t Count>
__attribute__((target("ssse3"), always_inline)) inline std::uint32_t SwapTrackGroupSsse3(std::byte* set)
{
    static_assert(Count >= 1 && Count <= 4 && First + Count <= kSurbTracksPerSet, "a group of one to four records");
    // Four 16-bit words, then two 32-bit words, reversed by one byte shuffle.
    const __m128i kTrackRecordSwap = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 11, 10, 9, 8, 15, 14, 13, 12);
    __m128i raw[4];
    __m128i swapped[4];
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        raw[i] =
            i < Count ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(set + (First + i) * 16)) : _mm_setzero_si128();
        swapped[i] = _mm_shuffle_epi8(raw[i], kTrackRecordSwap);
    }
    return StoreTrackGroup<First, Count>(set, raw, swapped);
}

// A whole set of nineteen records: its constant flags as bits 0..18.
std::uint32_t SwapTrackSetSse2(std::byte* set)
{
    return SwapTrackGroup<0, 4>(set) | SwapTrackGroup<4, 4>(set) | SwapTrackGroup<8, 4>(set) |
           SwapTrackGroup<12, 4>(set) | SwapTrackGroup<16, 3>(set);
}

__attribute__((target("ssse3"))) std::uint32_t SwapTrackSetSsse3(std::byte* set)
{
    return SwapTrackGroupSsse3<0, 4>(set) | SwapTrackGroupSsse3<4, 4>(set) | SwapTrackGroupSsse3<8, 4>(set) |
           SwapTrackGroupSsse3<12, 4>(set) | SwapTrackGroupSsse3<16, 3>(set);
}

using SwapTrackSetFn = std::uint32_t (*)(std::byte*);

SwapTrackSetFn ChooseTrackSetSwap()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") ? &SwapTrackSetSsse3 : &SwapTrackSetSse2;
}

inline bool Conversion::TrackSet(std::uint32_t at)
{
    // Tracks are most of a layout, so this is the hot path of the conversion: every 16-byte record
    // in one register, swapped without branches (a constant colour keeps the bytes of its colour
    // word); keyed tracks are rare and handled after the set.
    std::byte* set = base_ + at;
    std::uint32_t constant = 0;
    if (swap_)
    {
        static const SwapTrackSetFn swapSet = ChooseTrackSetSwap();
        constant = swapSet(set);
    }
    else
        for (std::uint32_t t = 0; t < kSurbTracksPerSet; ++t)
            constant |= static_cast<std::uint32_t>(Load16(at + t * 16) & kSurbTrackConstant) << t;
    if ((constant & 1u << kSurbTrackImage) != 0 && !ImageIdValid(Load32(at + kSurbTrackImage * 16 + 8)))
        return Fail("image id past its tables", at + kSurbTrackImage * 16);
    std::uint32_t keyed = ~constant & ((1u << kSurbTracksPerSet) - 1);
    while (keyed != 0)
    {
        const auto t = static_cast<std::uint32_t>(__builtin_ctz(keyed));
        keyed &= keyed - 1;
        if (!KeyedTrack(at + t * 16, t, Load16(at + t * 16 + 4)))
            return false;
    }
    return true;
}

bool Conversion::KeyedTrack(std::uint32_t at, std::uint32_t index, std::uint16_t keyCount)
{
    const bool color = SurbTrack_IsColor(index);
    if (keyCount == 0)
        return Fail("keyed track without keys", at);
    // The key index offset is swapped already: Link must not swap it again.
    const bool swapped = swap_;
    swap_ = false;
    std::uint32_t keys = 0;
    const bool linked = Link(at + 8, keyCount, 4, &keys, "key index");
    swap_ = swapped;
    if (!linked)
        return false;
    if (keys == 0)
        return Fail("keyed track without a key index", at);
    if (!Claim(keys, keyCount * 4u, "key index"))
        return false;
    for (std::uint32_t k = 0; k < keyCount; ++k)
    {
        Swap16(keys + k * 4);
        const std::uint16_t position = Swap16(keys + k * 4 + 2);
        const std::uint64_t key = keys + static_cast<std::uint64_t>(position) * 4;
        if (!Fits(key, 4))
            return Fail("key past the end of the image", at);
        const auto keyAt = static_cast<std::uint32_t>(key);
        const auto kind = static_cast<std::uint8_t>(base_[keyAt + 2]);
        const std::uint32_t bytes = kind == 12 || kind == 16 || kind == 24 ? kind : 8;
        if (!Claim(keyAt, bytes, "key"))
            return false;
        Swap16(keyAt);
        if (kind == 16 && color)
        {
            Swap32(keyAt + 8);
            continue;
        }
        const std::uint32_t words = (bytes - 4) / 4;
        for (std::uint32_t w = 0; w < words; ++w)
            Swap32(keyAt + 4 + w * 4);
        if (index == kSurbTrackImage)
        {
            if (kind != 8 && kind != 16)
                return Fail("image key that is not a value or a blend", keyAt);
            if (!ImageIdValid(Load32(keyAt + 4)) || (kind == 16 && !ImageIdValid(Load32(keyAt + 12))))
                return Fail("key image id past its tables", keyAt);
        }
    }
    return true;
}

HRESULT Conversion::Run()
{
    if (!Claim(0, sizeof(SurbHeader), "header"))
        return E_FAIL;
    if (swap_)
    {
        Swap32Run(0, 18);
        for (std::uint32_t at = 0x50; at < 0x58; at += 2)
            Swap16(at);
    }
    std::uint32_t flags = Load32(0x10) & ~kSurbConverted;
    const std::uint32_t partCount = Load32(0x20);
    rectCount_ = Load32(0x24);
    textureCount_ = Load16(0x56);
    if (partCount > kSurbMaxParts)
        return Fail("more than 8 parts", 0x20), E_FAIL;
    // The header was swapped as a whole; the links are rewritten without a second swap.
    const bool swapped = swap_;
    swap_ = false;
    std::uint32_t parts = 0;
    std::uint32_t rects = 0;
    std::uint32_t textures = 0;
    std::uint32_t groups = 0;
    const std::uint32_t groupCount = (flags & kSurbHasGroups) != 0 ? Load32(0x34) : 0;
    bool ok = Link(0x14, partCount, sizeof(SurbPart), &parts, "part table") &&
              Link(0x18, rectCount_, sizeof(SurbImageRect), &rects, "rectangle table") &&
              Link(0x1C, textureCount_, sizeof(SurbTextureEntry), &textures, "texture table");
    if (ok && (flags & kSurbHasGroups) != 0)
        ok = Link(0x30, groupCount, sizeof(SurbGroup), &groups, "group table");
    else
        std::memset(base_ + 0x30, 0, 8);
    swap_ = swapped;
    if (!ok)
        return E_FAIL;
    if ((partCount != 0 && parts == 0) || (rectCount_ != 0 && rects == 0) || (textureCount_ != 0 && textures == 0))
        return Fail("a counted table without an offset", 0x14), E_FAIL;
    if (rects != 0)
    {
        if (!Claim(rects, rectCount_ * 16, "rectangle table"))
            return E_FAIL;
        Swap32Run(rects, rectCount_ * 4);
    }
    if (textures != 0)
    {
        if (!Claim(textures, textureCount_ * 4u, "texture table"))
            return E_FAIL;
        for (std::uint32_t i = 0; i < textureCount_; ++i)
            Swap16(textures + i * 4);
    }
    if (groups != 0 && !Groups(groups, groupCount))
        return E_FAIL;
    if (parts != 0)
    {
        if (!Claim(parts, partCount * 16, "part table"))
            return E_FAIL;
        for (std::uint32_t p = 0; p < partCount; ++p)
            if (!Part(parts + p * 16))
                return E_FAIL;
    }
    flags |= kSurbConverted;
    std::memcpy(base_ + 0x10, &flags, 4);
    return S_OK;
}

const SurbKeyIndexEntry* KeyIndex(const SurbTrack* track)
{
    return track->keys.Get();
}

float LoadFloat(const void* at)
{
    float v;
    std::memcpy(&v, at, 4);
    return v;
}

std::uint32_t LoadWord(const void* at)
{
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

std::uint32_t BlendColor(std::uint32_t a, std::uint32_t b, float x)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float ca = static_cast<float>(a >> shift & 0xFF);
        const float cb = static_cast<float>(b >> shift & 0xFF);
        float c = ca + (cb - ca) * x;
        c = c < 0.0f ? 0.0f : (c > 255.0f ? 255.0f : c);
        out |= static_cast<std::uint32_t>(c + 0.5f) << shift;
    }
    return out;
}

} // namespace surb_layout_cpp

HRESULT SurbLayout_Check(void* image, std::uint32_t size)
{
    if (image == nullptr || size < sizeof(SurbHeader) || size > kFixUpImageMaxSize)
    {
        Diag_Print("SurbLayout_Check: an image of %u bytes is no layout\n", size);
        return E_FAIL;
    }
    auto* bytes = static_cast<std::byte*>(image);
    if (std::memcmp(bytes, "SURB", 4) != 0)
    {
        Diag_Print("SurbLayout_Check: not a layout (magic)\n");
        return E_FAIL;
    }
    surb_layout_cpp::Conversion conversion(bytes, size, bytes[5] != std::byte{0});
    return conversion.Run();
}

bool SurbLayout_IsConverted(const void* image)
{
    return image != nullptr && (static_cast<const SurbHeader*>(image)->flags & kSurbConverted) != 0;
}

const SurbTrack* SurbNode_TrackSet(const SurbNode* node, std::uint32_t pattern)
{
    const std::uint32_t at = (SurbNode_IsGrid(node) ? kSurbGridTracksAt : 0x20) + pattern * kSurbTrackSetBytes;
    return reinterpret_cast<const SurbTrack*>(reinterpret_cast<const std::byte*>(node) + at);
}

const SurbTextStyle* SurbNode_TextStyle(const SurbNode* node)
{
    if (SurbNode_IsGrid(node) || node->textStyleOrRows == 0)
        return nullptr;
    return reinterpret_cast<const SurbTextStyle*>(reinterpret_cast<const std::byte*>(node) + 0x20 +
                                                  node->textStyleOrRows * kSurbTrackSetBytes);
}

const SurbGridCell* SurbNode_GridCells(const SurbNode* node)
{
    if (!SurbNode_IsGrid(node))
        return nullptr;
    return reinterpret_cast<const SurbGridCell*>(reinterpret_cast<const std::byte*>(node) + 0x20);
}

std::uint32_t SurbTrack_ConstantWord(const SurbTrack* track)
{
    return static_cast<std::uint32_t>(track->keys.RawOffset());
}

float SurbTrack_MapTime(const SurbTrack* track, float time, bool loop)
{
    if ((track->flags & kSurbTrackLoops) != 0 || loop)
    {
        const float length = static_cast<float>(track->loopLength != 0 ? track->loopLength : track->length);
        if (length > 0.0f)
            time -= length * std::floor(time / length);
    }
    const SurbKeyIndexEntry* index = surb_layout_cpp::KeyIndex(track);
    const float first = index != nullptr && track->keyCount != 0 ? static_cast<float>(index[0].frame) : 0.0f;
    const float last = static_cast<float>(track->length);
    if (time > last)
        time = last;
    if (time < first)
        time = first;
    return time;
}

const SurbKeyHead* SurbTrack_FindKey(const SurbTrack* track, float time)
{
    const SurbKeyIndexEntry* index = surb_layout_cpp::KeyIndex(track);
    if ((track->flags & kSurbTrackConstant) != 0 || index == nullptr || track->keyCount == 0)
        return nullptr;
    const float whole = std::floor(time);
    std::uint32_t k = 0;
    while (k + 1 < track->keyCount && static_cast<float>(index[k + 1].frame) <= whole)
        ++k;
    return reinterpret_cast<const SurbKeyHead*>(reinterpret_cast<const std::byte*>(index) + index[k].position * 4u);
}

float SurbTrack_SampleFloat(const SurbTrack* track, float time, bool loop)
{
    if ((track->flags & kSurbTrackConstant) != 0)
    {
        const std::uint32_t word = SurbTrack_ConstantWord(track);
        return surb_layout_cpp::LoadFloat(&word);
    }
    const float t = SurbTrack_MapTime(track, time, loop);
    const SurbKeyHead* key = SurbTrack_FindKey(track, t);
    if (key == nullptr)
        return 0.0f;
    const auto* data = reinterpret_cast<const std::byte*>(key) + 4;
    const float f = t - static_cast<float>(key->frame);
    const float v = surb_layout_cpp::LoadFloat(data);
    switch (key->kind)
    {
    case 12:
        return v + f * surb_layout_cpp::LoadFloat(data + 4);
    case 16:
    {
        const float x = f * surb_layout_cpp::LoadFloat(data + 4);
        return v + (surb_layout_cpp::LoadFloat(data + 8) - v) * x;
    }
    case 24:
    {
        const float x = f * surb_layout_cpp::LoadFloat(data + 4);
        const float c3 = surb_layout_cpp::LoadFloat(data + 8);
        const float c2 = surb_layout_cpp::LoadFloat(data + 12);
        const float c1 = surb_layout_cpp::LoadFloat(data + 16);
        return v + c1 * x + c2 * x * x + c3 * x * x * x;
    }
    default:
        return v;
    }
}

std::uint32_t SurbTrack_SampleColor(const SurbTrack* track, float time, bool loop)
{
    if ((track->flags & kSurbTrackConstant) != 0)
        return SurbTrack_ConstantWord(track);
    const float t = SurbTrack_MapTime(track, time, loop);
    const SurbKeyHead* key = SurbTrack_FindKey(track, t);
    if (key == nullptr)
        return 0xFFFFFFFFu;
    const auto* data = reinterpret_cast<const std::byte*>(key) + 4;
    const std::uint32_t a = surb_layout_cpp::LoadWord(data);
    if (key->kind != 16)
        return a;
    float x = (t - static_cast<float>(key->frame)) * surb_layout_cpp::LoadFloat(data + 4);
    x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    return surb_layout_cpp::BlendColor(a, surb_layout_cpp::LoadWord(data + 8), x);
}

std::uint32_t SurbTrack_SampleWord(const SurbTrack* track, float time, bool loop)
{
    if ((track->flags & kSurbTrackConstant) != 0)
        return SurbTrack_ConstantWord(track);
    const SurbKeyHead* key = SurbTrack_FindKey(track, SurbTrack_MapTime(track, time, loop));
    return key != nullptr ? surb_layout_cpp::LoadWord(reinterpret_cast<const std::byte*>(key) + 4) : 0;
}
