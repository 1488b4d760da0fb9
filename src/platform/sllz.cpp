#include "platform/sllz.h"

#include "platform/file_image.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{

std::uint16_t Swap16(std::uint16_t v)
{
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

std::uint32_t Swap32(std::uint32_t v)
{
    return __builtin_bswap32(v);
}

// The largest raw size the int32 results can report.
constexpr std::uint32_t kMaxRawSize = 0x7FFFFFFFu;

enum class Run
{
    Done,      // the raw size has been produced
    NeedInput, // the input ended before the raw size was reached
    Bad,       // a back reference points before the start of the output
};

// The decoder's registers; the resumable decoder keeps them in its SllzStream between chunks.
struct Registers
{
    std::uint32_t flag;
    std::uint32_t bits;
    std::uint32_t b0;
    std::uint32_t phase;
};

// Copies a back reference whose whole 24-byte reach lies inside the output.
inline void CopyMatchFast(std::uint8_t* out, std::uint32_t distance, std::uint32_t length)
{
    const std::uint8_t* src = out - distance;
    if (distance >= 16 && length <= 16)
    {
        // One 16-byte move: fewer overlapping stores for the next references to read through.
        std::uint8_t chunk[16];
        std::memcpy(chunk, src, 16);
        std::memcpy(out, chunk, 16);
        return;
    }
    if (distance >= 8)
    {
        // Eight bytes at a time: with distance >= 8 every source word was written before it is read.
        std::memcpy(out, src, 8);
        std::memcpy(out + 8, src + 8, 8);
        if (length > 16)
            std::memcpy(out + 16, src + 16, 8);
        return;
    }
    for (std::uint32_t i = 0; i < length; ++i)
        out[i] = src[i];
}

// Input and output margins of one whole flag group: 17 input bytes at most for the group, plus the
// slack of an 8-byte literal copy; 8 items of at most 18 bytes, plus the slack of a 24-byte copy.
constexpr std::ptrdiff_t kGroupInputMargin = 17 + 8;
constexpr std::ptrdiff_t kGroupOutputMargin = 7 * 18 + 24;

// One back reference of a flag group while both group margins hold. False for a reference before
// the start of the output.
inline bool GroupRef(const std::uint8_t*& in, std::uint8_t*& out, const std::uint8_t* outStart)
{
    const std::uint32_t b0 = in[0];
    const std::uint32_t b1 = in[1];
    in += 2;
    const std::uint32_t distance = ((b0 >> 4) | (b1 << 4)) + 1;
    const std::uint32_t length = (b0 & 15u) + 3;
    if (distance > static_cast<std::uint32_t>(out - outStart))
        return false;
    CopyMatchFast(out, distance, length);
    out += length;
    return true;
}

// Mixed flag groups through a table of layouts. The eighth item of a group follows the next group's
// flag byte, so a flag byte is followed in the input by eight contiguous items: the eighth item of
// the previous group (the low bit of the previous flag byte) and items 1 to 7 of its own group (its
// top seven bits). The decoder takes such units of eight: an 8-bit unit index, ((previous & 1) << 7) |
// (flag >> 1), fixes where every item of the unit sits behind the flag byte (a literal takes one
// byte, a reference two). A unit with at most three references is described by four slots: slots 0
// to 2 are each a run of literals (one 8-byte copy) and a reference, or nothing; slot 3 holds the
// literals after the last reference. Every slot does the same work whatever the flags, so the data
// steer no branch (an item-by-item walk of a mixed group is mispredicted about once a group).
// A run of units starts at a group's first item, where the unit has only items 1 to 7 and no flag
// byte in front: those units sit after the 256 of the run (index 256 + (flag >> 1)).
constexpr int kSllzSlots = 4;
constexpr int kSllzShiftedUnits = 256;

// Forms of a tabled unit by its references. Only the form with one or two has a slot that may be
// empty (slot 1), so the others need no reference masks.
constexpr std::uint8_t kSllzNoReference = 1; // items 1 to 7 of a group, all literals
constexpr std::uint8_t kSllzOneOrTwo = 2;    // slot 0 a reference, slot 1 one or nothing
constexpr std::uint8_t kSllzThree = 3;
constexpr int kSllzUnits = kSllzShiftedUnits + 128;

struct alignas(16) SllzUnitLayout
{
    std::uint8_t literalOffset[kSllzSlots];       // input offset of the slot's literals
    std::uint8_t literals[kSllzSlots];            // their count
    std::uint8_t referenceOffset[kSllzSlots - 1]; // input offset of the bytes after them
    std::int8_t referenceMask[kSllzSlots - 1];    // -1 when those bytes are a reference, else 0
    std::uint8_t nextFlag;                        // input offset of the flag byte after the unit
    std::uint8_t form;                            // kSllzNoReference, kSllzOneOrTwo, kSllzThree; 0: too many
};
static_assert(sizeof(SllzUnitLayout) == 16, "a unit's layout is one 16-byte line of its table");

struct SllzUnitLayouts
{
    SllzUnitLayout byIndex[kSllzUnits];
};

// The layout of `items` items whose kinds are the low bits of `bits`, first item in the highest,
// laid out from input offset `offset`.
constexpr SllzUnitLayout MakeSllzUnitLayout(int bits, int items, int offset)
{
    SllzUnitLayout u{};
    int slot = 0;
    int runStart = offset;
    const auto setSlot = [&u](int s, int start, int end, bool reference)
    {
        u.literalOffset[s] = static_cast<std::uint8_t>(start);
        u.literals[s] = static_cast<std::uint8_t>(end - start);
        if (s < kSllzSlots - 1)
        {
            u.referenceOffset[s] = static_cast<std::uint8_t>(end);
            u.referenceMask[s] = static_cast<std::int8_t>(reference ? -1 : 0);
        }
    };
    for (int item = items - 1; item >= 0; --item)
    {
        if ((bits & (1 << item)) == 0)
        {
            ++offset;
            continue;
        }
        if (slot == kSllzSlots - 1)
            return SllzUnitLayout{}; // not tabled
        setSlot(slot++, runStart, offset, true);
        offset += 2;
        runStart = offset;
    }
    u.form = slot == 0 ? kSllzNoReference : slot <= 2 ? kSllzOneOrTwo : kSllzThree;
    // Slots without a reference of their own produce nothing; the trailing literals take slot 3,
    // which never has a reference.
    for (; slot < kSllzSlots - 1; ++slot)
        setSlot(slot, runStart, runStart, false);
    setSlot(kSllzSlots - 1, runStart, offset, false);
    u.nextFlag = static_cast<std::uint8_t>(offset);
    return u;
}

constexpr SllzUnitLayouts MakeSllzUnitLayouts()
{
    SllzUnitLayouts t{};
    // Unit 0 is eight literals: runs of whole literal groups have faster paths of their own.
    for (int index = 1; index < kSllzShiftedUnits; ++index)
        t.byIndex[index] = MakeSllzUnitLayout(index, 8, 1);
    for (int index = 0; index < kSllzUnits - kSllzShiftedUnits; ++index)
        t.byIndex[kSllzShiftedUnits + index] = MakeSllzUnitLayout(index, 7, 0);
    return t;
}

constexpr SllzUnitLayouts kSllzUnitLayouts = MakeSllzUnitLayouts();

// One tabled unit at `in` while both group margins hold and a whole window has been produced (so no
// distance reaches before the output): returns false when a reference needs the item-by-item path
// (closer than 16 bytes, where the copy would read what it writes, or 16 bytes or longer); the
// output written so far is then to be redone. A slot without a reference copies from wherever its
// bytes point, inside the window, and advances by nothing.
// Instantiated per form: most units have one or two references, and choosing between the forms
// costs less than the empty slots' work and their masks.
template <std::uint8_t kForm>
inline bool SllzTabledUnit(const SllzUnitLayout& u, const std::uint8_t* in, std::uint8_t*& outRef)
{
    constexpr int kReferenceSlots = kForm == kSllzThree ? 3 : kForm == kSllzOneOrTwo ? 2 : 0;
    std::uint8_t* out = outRef;
    std::uint32_t lengths = 0;   // OR of the slots' lengths: bit 4 for one above 15
    std::uint32_t distances = 0; // OR of the slots' distance - 16: bit 31 for one under 16
    for (int s = 0; s < kReferenceSlots; ++s)
    {
        std::memcpy(out, in + u.literalOffset[s], 8);
        out += u.literals[s];
        std::uint16_t bytes; // b0 | b1 << 8: length - 3 in bits 0-3, distance - 1 in bits 4-15
        std::memcpy(&bytes, in + u.referenceOffset[s], 2);
        const std::uint32_t item = bytes;
        const std::uint32_t distanceLess1 = item >> 4;
        // The reference moves as two 8-byte halves. A load that spans stores still in flight waits
        // until they have all retired, and the upper half of the source holds the output written
        // last: a reference of 8 bytes or less (most of them in record-like data, which reach about
        // one record back) takes its unused upper half from the input, which nothing writes, so it
        // does not wait for the newest stores (the bytes are written over later).
        std::uint32_t length = (item & 15u) + 3u;
        const std::uint8_t* source = out - distanceLess1 - 1;
        const std::uint8_t* sourceHigh = length > 8 ? source + 8 : in;
        std::uint64_t low, high;
        std::memcpy(&low, source, 8);
        std::memcpy(&high, sourceHigh, 8);
        std::memcpy(out, &low, 8);
        std::memcpy(out + 8, &high, 8);
        std::uint32_t distanceCheck = distanceLess1 - 15u;
        if (kForm == kSllzOneOrTwo && s == 1)
        {
            const auto mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(u.referenceMask[s]));
            length &= mask;
            distanceCheck &= mask;
        }
        lengths |= length;
        distances |= distanceCheck;
        out += length;
    }
    std::memcpy(out, in + u.literalOffset[kSllzSlots - 1], 8);
    out += u.literals[kSllzSlots - 1];
    if (((lengths & 16u) | (distances >> 31)) != 0)
        return false;
    outRef = out;
    return true;
}

// Input and output bytes of a unit the table path takes at most: three references (lengths up to
// 15) and five literals behind its flag byte.
constexpr std::ptrdiff_t kUnitInput = 1 + 3 * 2 + 5;
constexpr std::ptrdiff_t kUnitOutput = 3 * 15 + 5;

// Any unit with a form: false for one without (too many references) too.
inline bool SllzTabledUnit(const SllzUnitLayout& u, const std::uint8_t* in, std::uint8_t*& out)
{
    switch (u.form)
    {
    case kSllzOneOrTwo:
        return SllzTabledUnit<kSllzOneOrTwo>(u, in, out);
    case kSllzThree:
        return SllzTabledUnit<kSllzThree>(u, in, out);
    case kSllzNoReference:
        return SllzTabledUnit<kSllzNoReference>(u, in, out);
    default:
        return false;
    }
}

// Runs of whole literal groups (incompressible data). A group of eight literals is laid out as seven
// literals, the next group's flag byte and the eighth literal, so output byte i of a run comes from
// input byte i + i / 8, or one further for the eighth byte of a group. With `flag` zero at the start
// of a group, these move several groups at once while their inner flag bytes are zero, and single
// groups otherwise, and a lone group with references between them in passing (SllzRunSparseGroup);
// they return at the first group with references they do not take (its flag byte left in `flag`)
// or when fewer than 9 input or 8 output bytes remain (flag still zero).
using SllzLiteralRunFn = void (*)(const std::uint8_t*& in, const std::uint8_t* inEnd, const std::uint8_t* outStart,
                                  std::uint8_t*& out, std::uint8_t* outEnd, std::uint32_t& flag);

// A group with a few references inside a run of literal groups (already-compressed data has a chance
// match now and then), taken through its table entry so that the run goes on without a trip back
// through the caller. True when the group was decoded and the next flag byte is zero; otherwise the
// run ends, either before the group (not one the table path takes: in, out and flag unchanged) or
// after it (the next group has references: its flag byte left in `flag`).
inline bool SllzRunSparseGroup(const std::uint8_t*& in, const std::uint8_t* inEnd, const std::uint8_t* outStart,
                               std::uint8_t*& out, const std::uint8_t* outEnd, std::uint32_t& flag)
{
    const SllzUnitLayout& u = kSllzUnitLayouts.byIndex[kSllzShiftedUnits + (flag >> 1)];
    if (u.form == 0 || out - outStart < static_cast<std::ptrdiff_t>(kSllzWindow) || inEnd - in < kGroupInputMargin ||
        outEnd - out < kGroupOutputMargin)
        return false;
    std::uint8_t* groupOut = out;
    if (!SllzTabledUnit(u, in, groupOut))
        return false;
    // The next flag byte, then item 8.
    const std::uint8_t* item = in + u.nextFlag + 1;
    const std::uint32_t next = item[-1];
    if ((flag & 1u) != 0)
    {
        const std::uint32_t b0 = item[0];
        const std::uint32_t b1 = item[1];
        const std::uint32_t length = (b0 & 15u) + 3;
        // Within the window already produced: the distance needs no test.
        CopyMatchFast(groupOut, ((b0 >> 4) | (b1 << 4)) + 1, length);
        groupOut += length;
        in = item + 2;
    }
    else
    {
        *groupOut++ = item[0];
        in = item + 1;
    }
    out = groupOut;
    flag = next;
    return flag == 0;
}

// One group of eight literals; false when the input or the output is too short for it.
inline bool LiteralGroupOne(const std::uint8_t*& in, const std::uint8_t* inEnd, std::uint8_t*& out,
                            const std::uint8_t* outEnd, std::uint32_t& flag)
{
    if (inEnd - in < 9 || outEnd - out < 8)
        return false;
    std::memcpy(out, in, 7);
    flag = in[7];
    out[7] = in[8];
    in += 9;
    out += 8;
    return true;
}

// Four groups (36 input bytes, 32 output bytes) in 64-bit words: word j takes bytes 0-6 of the input
// word at 9j and byte 7 of the one at 9j + 1.
void LiteralRunsScalar(const std::uint8_t*& inRef, const std::uint8_t* inEnd, const std::uint8_t* outStart,
                       std::uint8_t*& outRef, std::uint8_t* outEnd, std::uint32_t& flagRef)
{
    constexpr std::uint64_t kHigh = 0xFF00000000000000ull;
    const std::uint8_t* in = inRef;
    std::uint8_t* out = outRef;
    std::uint32_t flag = flagRef;
    for (;;)
    {
        while (flag == 0 && inEnd - in >= 36 && outEnd - out >= 32 && (in[7] | in[16] | in[25]) == 0)
        {
            for (int j = 0; j < 4; ++j)
            {
                std::uint64_t low, high;
                std::memcpy(&low, in + 9 * j, 8);
                std::memcpy(&high, in + 9 * j + 1, 8);
                const std::uint64_t word = (low & ~kHigh) | (high & kHigh);
                std::memcpy(out + 8 * j, &word, 8);
            }
            flag = in[34];
            in += 36;
            out += 32;
        }
        if (flag != 0 ? !SllzRunSparseGroup(in, inEnd, outStart, out, outEnd, flag)
                      : !LiteralGroupOne(in, inEnd, out, outEnd, flag))
            break;
    }
    inRef = in;
    outRef = out;
    flagRef = flag;
}

#if defined(__x86_64__)
#define HALVANE_SLLZ_SIMD 1

// Four groups with 32-byte registers: two loads, at offsets 0 and 4, hold every byte a 16-byte lane
// needs within that lane; one in-lane shuffle of each (a negative index gives zero) and an OR
// assemble the 32 output bytes.
struct SllzShuffleMasks
{
    alignas(32) std::int8_t fromFirst[32];
    alignas(32) std::int8_t fromSecond[32];
};

constexpr SllzShuffleMasks MakeSllzShuffleMasks()
{
    SllzShuffleMasks m{};
    for (int i = 0; i < 32; ++i)
    {
        const int source = i + i / 8 + (i % 8 == 7 ? 1 : 0);
        const int lane = i / 16 * 16;
        m.fromFirst[i] = -128;
        m.fromSecond[i] = -128;
        if (source - lane < 16)
            m.fromFirst[i] = static_cast<std::int8_t>(source - lane);
        else
            m.fromSecond[i] = static_cast<std::int8_t>(source - lane - 4);
    }
    return m;
}

constexpr SllzShuffleMasks kSllzShuffle = MakeSllzShuffleMasks();

__attribute__((target("avx2"))) void LiteralRunsAvx2(const std::uint8_t*& inRef, const std::uint8_t* inEnd,
                                                     const std::uint8_t* outStart, std::uint8_t*& outRef,
                                                     std::uint8_t* outEnd, std::uint32_t& flagRef)
{
    const __m256i first = _mm256_load_si256(reinterpret_cast<const __m256i*>(kSllzShuffle.fromFirst));
    const __m256i second = _mm256_load_si256(reinterpret_cast<const __m256i*>(kSllzShuffle.fromSecond));
    const std::uint8_t* in = inRef;
    std::uint8_t* out = outRef;
    std::uint32_t flag = flagRef;
    for (;;)
    {
        while (flag == 0 && inEnd - in >= 36 && outEnd - out >= 32 && (in[7] | in[16] | in[25]) == 0)
        {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                                _mm256_or_si256(_mm256_shuffle_epi8(a, first), _mm256_shuffle_epi8(b, second)));
            flag = in[34];
            in += 36;
            out += 32;
        }
        if (flag != 0 ? !SllzRunSparseGroup(in, inEnd, outStart, out, outEnd, flag)
                      : !LiteralGroupOne(in, inEnd, out, outEnd, flag))
            break;
    }
    inRef = in;
    outRef = out;
    flagRef = flag;
}

// Seven groups (63 input bytes, 56 output bytes) from one 64-byte load: a byte permute puts them in
// place and all 64 bytes are stored (the room is there; the last 8 are written again by what follows),
// so every turn makes one load and one store. The load also holds the flag bytes that follow the
// seven groups (7, 16, ..., 61); they are tested after the store, and a nonzero one ends the run right
// after the last whole literal group before it.
struct SllzPermuteIndexes
{
    alignas(64) std::uint8_t index[64];
};

constexpr SllzPermuteIndexes MakeSllzPermuteIndexes()
{
    SllzPermuteIndexes m{};
    for (int i = 0; i < 64; ++i)
    {
        const int source = i + i / 8 + (i % 8 == 7 ? 1 : 0);
        m.index[i] = static_cast<std::uint8_t>(source < 64 ? source : 63);
    }
    return m;
}

constexpr SllzPermuteIndexes kSllzPermute = MakeSllzPermuteIndexes();

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void
LiteralRunsVbmi(const std::uint8_t*& inRef, const std::uint8_t* inEnd, const std::uint8_t* outStart,
                std::uint8_t*& outRef, std::uint8_t* outEnd, std::uint32_t& flagRef)
{
    const __m512i index = _mm512_load_si512(kSllzPermute.index);
    constexpr __mmask64 kFlagBytes =
        (1ull << 7) | (1ull << 16) | (1ull << 25) | (1ull << 34) | (1ull << 43) | (1ull << 52) | (1ull << 61);
    // Locals, since every byte store could otherwise change the caller's pointers.
    const std::uint8_t* in = inRef;
    std::uint8_t* out = outRef;
    std::uint32_t flag = flagRef;
    while (flag == 0)
    {
        // Four steps a turn while the room for them lasts, so the bounds and the flag test are paid
        // once for 224 bytes; a turn with a nonzero flag byte leaves its steps to the loop below,
        // which finds the first such group (what the turn stored past it is written again later).
        while (inEnd - in >= 64 + 3 * 63 && outEnd - out >= 64 + 3 * 56)
        {
            const __m512i g0 = _mm512_loadu_si512(in);
            const __m512i g1 = _mm512_loadu_si512(in + 63);
            const __m512i g2 = _mm512_loadu_si512(in + 2 * 63);
            const __m512i g3 = _mm512_loadu_si512(in + 3 * 63);
            _mm512_storeu_si512(out, _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, g0));
            _mm512_storeu_si512(out + 56, _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, g1));
            _mm512_storeu_si512(out + 2 * 56, _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, g2));
            _mm512_storeu_si512(out + 3 * 56, _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, g3));
            const __mmask64 flags =
                _mm512_mask_test_epi8_mask(kFlagBytes, g0, g0) | _mm512_mask_test_epi8_mask(kFlagBytes, g1, g1) |
                _mm512_mask_test_epi8_mask(kFlagBytes, g2, g2) | _mm512_mask_test_epi8_mask(kFlagBytes, g3, g3);
            if (flags != 0)
                break;
            in += 4 * 63;
            out += 4 * 56;
        }
        while (inEnd - in >= 64 && outEnd - out >= 64)
        {
            const __m512i groups = _mm512_loadu_si512(in);
            _mm512_storeu_si512(out, _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, groups));
            const __mmask64 flags = _mm512_mask_test_epi8_mask(kFlagBytes, groups, groups);
            if (flags != 0)
            {
                // The first nonzero flag byte, 9k + 7, follows group k: groups 0 to k are literals.
                const auto k = (static_cast<std::uint32_t>(__builtin_ctzll(flags)) - 7) / 9;
                flag = in[9 * k + 7];
                in += 9 * (k + 1);
                out += 8 * (k + 1);
                break;
            }
            in += 63;
            out += 56;
        }
        if (flag == 0 || !SllzRunSparseGroup(in, inEnd, outStart, out, outEnd, flag))
            break;
    }
    while (flag == 0 && LiteralGroupOne(in, inEnd, out, outEnd, flag))
    {
    }
    inRef = in;
    outRef = out;
    flagRef = flag;
}
#endif

SllzLiteralRunFn ChooseLiteralRuns()
{
#if defined(HALVANE_SLLZ_SIMD)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw"))
        return &LiteralRunsVbmi;
    if (__builtin_cpu_supports("avx2"))
        return &LiteralRunsAvx2;
#endif
    return &LiteralRunsScalar;
}

const SllzLiteralRunFn g_sllzLiteralRuns = ChooseLiteralRuns();

// One engine for the whole-block and the chunked decoder. Resumes at regs.phase, consumes input
// from in up to inEnd and writes output from out up to outEnd (the raw size).
Run DecodeRun(Registers& regs, const std::uint8_t*& inRef, const std::uint8_t* inEnd, std::uint8_t* outStart,
              std::uint8_t*& outRef, std::uint8_t* outEnd)
{
    const std::uint8_t* in = inRef;
    std::uint8_t* out = outRef;
    std::uint32_t flag = regs.flag;
    std::uint32_t bits = regs.bits;
    std::uint32_t b0 = regs.b0;
    std::uint32_t b1 = 0;
    std::uint32_t bit = 0;
    std::uint32_t distance = 0;
    std::uint32_t length = 0;
    Run result = Run::Done;

    switch (regs.phase)
    {
    case kSllzFresh:
        if (out >= outEnd)
            goto done;
        if (in == inEnd)
        {
            regs.phase = kSllzFresh;
            goto needInput;
        }
        flag = *in++;
        bits = 8;
        goto nextItem;
    case kSllzFlagThenRef:
        goto needFlagThenRef;
    case kSllzRefB0:
        goto needB0;
    case kSllzRefB1:
        goto needB1;
    case kSllzFlagThenLiteral:
        goto needFlagThenLiteral;
    case kSllzLiteral:
        goto needLiteral;
    default:
        goto done;
    }

nextItem:
    // Whole flag groups: at the start of a flag byte's eight items, with room for all of them (at
    // most 17 input bytes and 8 x 18 output bytes plus copy slack), no byte needs its own test. The
    // eighth item's bytes follow the next flag byte, so a group always ends with a fresh flag.
    while (bits == 8 && inEnd - in >= kGroupInputMargin && outEnd - out >= kGroupOutputMargin)
    {
        if (flag == 0)
        {
            // Through copies: the registers' own addresses never leave this function, or every
            // output byte stored could change them and they would live in memory.
            const std::uint8_t* runIn = in;
            std::uint8_t* runOut = out;
            std::uint32_t runFlag = 0;
            g_sllzLiteralRuns(runIn, inEnd, outStart, runOut, outEnd, runFlag);
            in = runIn;
            out = runOut;
            flag = runFlag;
            if (flag == 0)
                break; // the input or output ends within a few groups: the single items finish
            continue;
        }
        if (flag == 0xFFu)
        {
            // Eight references (text and other repetitive data), then the next flag byte before the
            // eighth's bytes.
            for (int k = 0; k < 7; ++k)
            {
                if (!GroupRef(in, out, outStart))
                    goto bad;
            }
            flag = *in++;
            if (!GroupRef(in, out, outStart))
                goto bad;
            continue;
        }
        const SllzUnitLayout* unit = &kSllzUnitLayouts.byIndex[kSllzShiftedUnits + (flag >> 1)];
        if (out - outStart >= static_cast<std::ptrdiff_t>(kSllzWindow) && SllzTabledUnit(*unit, in, out))
        {
            // Items 1 to 7 are done; units follow while they last. The last two flag bytes read
            // sit in `flags`: bits 1 to 8 are the index of the unit behind the newer one.
            std::uint32_t flags = flag;
            const std::uint8_t* flagByte = in + unit->nextFlag;
            while (inEnd - flagByte >= kGroupInputMargin && outEnd - out >= kGroupOutputMargin)
            {
                // Units that surely start inside both margins, so that each needs no test of its own.
                std::ptrdiff_t units = 1 + std::min((inEnd - flagByte - kGroupInputMargin) / kUnitInput,
                                                    (outEnd - out - kGroupOutputMargin) / kUnitOutput);
                do
                {
                    flags = flags << 8 | *flagByte;
                    // The index times the 16 bytes of a layout.
                    unit = reinterpret_cast<const SllzUnitLayout*>(
                        reinterpret_cast<const std::uint8_t*>(kSllzUnitLayouts.byIndex) + ((flags << 3) & 0xFF0u));
                    // Units behind a flag byte always hold a reference (eight literals have no form).
                    if (unit->form == kSllzOneOrTwo)
                    {
                        if (!SllzTabledUnit<kSllzOneOrTwo>(*unit, flagByte, out))
                            goto unitsEnd;
                    }
                    else if (unit->form != kSllzThree || !SllzTabledUnit<kSllzThree>(*unit, flagByte, out))
                        goto unitsEnd;
                    flagByte += unit->nextFlag;
                } while (--units != 0);
            }
            flags <<= 8; // as if the next flag byte were read and its unit not taken
        unitsEnd:
            // The unit at flagByte was not taken: its flag byte, then the eighth item of the
            // previous group (bit 8 of `flags`), lead back to the start of a group.
            const std::uint32_t previous = flags >> 8;
            in = flagByte;
            if (inEnd - in < kGroupInputMargin || outEnd - out < kGroupOutputMargin)
            {
                flag = (previous & 1u) << 7;
                bits = 1;
                continue; // the single items finish
            }
            flag = *in++;
            if ((previous & 1u) != 0)
            {
                if (!GroupRef(in, out, outStart))
                    goto bad;
            }
            else
                *out++ = *in++;
            continue;
        }
        {
            // Items 1 to 7 as runs of literals between references: each run moves as one 8-byte
            // copy (at most seven literals), found by counting the leading zero bits of the flag.
            // The low bit stands in for item 8 and ends the walk.
            std::uint32_t walk = ((flag & 0xFEu) | 1u) << 24;
            const std::uint32_t lastBit = flag & 1u;
            for (;;)
            {
                const auto literals = static_cast<std::uint32_t>(__builtin_clz(walk));
                // The copy happens for no literals too (a reference's copy overwrites it): a
                // branch on the run length would be mispredicted about once a group.
                std::memcpy(out, in, 8);
                in += literals;
                out += literals;
                walk <<= literals + 1;
                if (walk == 0)
                    break;
                if (!GroupRef(in, out, outStart))
                    goto bad;
            }
            // The next flag byte, then item 8.
            flag = *in++;
            if (lastBit != 0)
            {
                if (!GroupRef(in, out, outStart))
                    goto bad;
            }
            else
                *out++ = *in++;
        }
    }

    // Single items: every item takes at most 3 input bytes and writes at most 24 (18 plus the slack
    // of the 8-byte copies), so while both margins hold no byte needs its own bounds test.
    while (inEnd - in >= 3 && outEnd - out >= 32)
    {
        bit = flag & 0x80u;
        flag = (flag << 1) & 0xFFu;
        if (--bits == 0)
        {
            flag = *in++;
            bits = 8;
        }
        if (bit != 0)
        {
            b0 = in[0];
            b1 = in[1];
            in += 2;
            distance = ((b0 >> 4) | (b1 << 4)) + 1;
            length = (b0 & 15u) + 3;
            if (distance > static_cast<std::uint32_t>(out - outStart))
                goto bad;
            CopyMatchFast(out, distance, length);
            out += length;
        }
        else
        {
            *out++ = *in++;
        }
    }

    // Careful path near the ends of the input or output: one item with every byte tested.
    if (out >= outEnd)
        goto done;
    bit = flag & 0x80u;
    flag = (flag << 1) & 0xFFu;
    if (--bits == 0)
    {
        if (bit != 0)
            goto needFlagThenRef;
        goto needFlagThenLiteral;
    }
    if (bit != 0)
        goto needB0;
    goto needLiteral;

needFlagThenRef:
    if (in == inEnd)
    {
        regs.phase = kSllzFlagThenRef;
        goto needInput;
    }
    flag = *in++;
    bits = 8;
needB0:
    if (in == inEnd)
    {
        regs.phase = kSllzRefB0;
        goto needInput;
    }
    b0 = *in++;
needB1:
    if (in == inEnd)
    {
        regs.phase = kSllzRefB1;
        goto needInput;
    }
    b1 = *in++;
    distance = ((b0 >> 4) | (b1 << 4)) + 1;
    length = (b0 & 15u) + 3;
    if (distance > static_cast<std::uint32_t>(out - outStart))
        goto bad;
    // A damaged stream may ask for more than the raw size: the copy stops there.
    if (length > static_cast<std::uint32_t>(outEnd - out))
        length = static_cast<std::uint32_t>(outEnd - out);
    for (std::uint32_t i = 0; i < length; ++i)
        out[i] = *(out + i - distance);
    out += length;
    goto nextItem;

needFlagThenLiteral:
    if (in == inEnd)
    {
        regs.phase = kSllzFlagThenLiteral;
        goto needInput;
    }
    flag = *in++;
    bits = 8;
needLiteral:
    if (in == inEnd)
    {
        regs.phase = kSllzLiteral;
        goto needInput;
    }
    *out++ = *in++;
    goto nextItem;

done:
    regs.phase = kSllzFinished;
    result = Run::Done;
    goto leave;
needInput:
    result = Run::NeedInput;
    goto leave;
bad:
    result = Run::Bad;
leave:
    regs.flag = flag;
    regs.bits = bits;
    regs.b0 = b0;
    inRef = in;
    outRef = out;
    return result;
}

} // namespace

HRESULT Sllz_ReadHeader(const void* block, std::size_t blockBytes, SllzHeader* out)
{
    if (block == nullptr || blockBytes < kSllzHeaderSize)
        return E_FAIL;
    SllzHeader header;
    std::memcpy(&header, block, sizeof header);
    if (std::memcmp(header.magic, "SLLZ", 4) != 0)
        return E_FAIL;
    if (header.bigEndian != 0)
    {
        header.headerSize = Swap16(header.headerSize);
        header.rawSize = Swap32(header.rawSize);
        header.blockSize = Swap32(header.blockSize);
    }
    if (header.headerSize != kSllzHeaderSize)
        return E_FAIL;
    if (out != nullptr)
        *out = header;
    return S_OK;
}

int Sllz_IsBlock(const void* block, std::size_t blockBytes)
{
    return SUCCEEDED(Sllz_ReadHeader(block, blockBytes, nullptr)) ? 1 : 0;
}

std::int32_t Sllz_Decode(const SllzHeader* header, const void* stream, std::size_t streamBytes, void* output,
                         std::size_t capacity)
{
    if (header == nullptr || header->rawSize > capacity || header->rawSize > kMaxRawSize)
        return E_FAIL;
    if (header->rawSize == 0)
        return 0;
    if (stream == nullptr || output == nullptr)
        return E_FAIL;
    Registers regs{0, 0, 0, kSllzFresh};
    const auto* in = static_cast<const std::uint8_t*>(stream);
    auto* outStart = static_cast<std::uint8_t*>(output);
    std::uint8_t* out = outStart;
    if (DecodeRun(regs, in, in + streamBytes, outStart, out, outStart + header->rawSize) != Run::Done)
        return E_FAIL;
    return static_cast<std::int32_t>(header->rawSize);
}

std::int32_t Sllz_DecodeBlock(const void* block, std::size_t blockBytes, void* output, std::size_t capacity)
{
    SllzHeader header;
    if (FAILED(Sllz_ReadHeader(block, blockBytes, &header)))
        return E_FAIL;
    return Sllz_Decode(&header, static_cast<const std::uint8_t*>(block) + kSllzHeaderSize, blockBytes - kSllzHeaderSize,
                       output, capacity);
}

HRESULT Sllz_BeginStream(SllzStream* state, const void* firstChunk, std::size_t chunkBytes, void* output,
                         std::size_t capacity)
{
    if (state == nullptr)
        return E_FAIL;
    state->phase = kSllzFinished;
    SllzHeader header;
    if (chunkBytes <= kSllzHeaderSize || FAILED(Sllz_ReadHeader(firstChunk, chunkBytes, &header)))
        return E_FAIL;
    if (header.rawSize > capacity || header.rawSize > kMaxRawSize || output == nullptr)
        return E_FAIL;
    state->rawSize = header.rawSize;
    if (header.blockSize <= chunkBytes)
    {
        // The whole block is already here.
        const std::int32_t n = Sllz_DecodeBlock(firstChunk, chunkBytes, output, capacity);
        if (n < 0)
            return E_FAIL;
        state->outputBase = static_cast<std::uint8_t*>(output);
        state->outputPosition = static_cast<std::uint32_t>(n);
        return 0;
    }
    state->outputBase = static_cast<std::uint8_t*>(output);
    state->outputPosition = 0;
    state->flag = 0;
    state->bitsLeft = 0;
    state->itemByte = 0;
    state->b1 = 0;
    state->phase = kSllzFresh;
    return Sllz_DecodeChunk(state, static_cast<const std::uint8_t*>(firstChunk) + kSllzHeaderSize,
                            chunkBytes - kSllzHeaderSize);
}

HRESULT Sllz_DecodeChunk(SllzStream* state, const void* chunk, std::size_t chunkBytes)
{
    if (state == nullptr)
        return E_FAIL;
    state->consumed = 0;
    state->chunk = static_cast<const std::uint8_t*>(chunk);
    state->chunkSize = static_cast<std::uint32_t>(chunkBytes);
    if (state->phase == kSllzFinished)
        return 0;
    if (chunk == nullptr)
        chunkBytes = 0;
    Registers regs{state->flag, state->bitsLeft, state->itemByte, state->phase};
    const auto* in = static_cast<const std::uint8_t*>(chunk);
    const std::uint8_t* inStart = in;
    std::uint8_t* out = state->outputBase + state->outputPosition;
    const Run run = DecodeRun(regs, in, in + chunkBytes, state->outputBase, out, state->outputBase + state->rawSize);
    state->consumed = static_cast<std::uint32_t>(in - inStart);
    state->outputPosition = static_cast<std::uint32_t>(out - state->outputBase);
    state->flag = static_cast<std::uint8_t>(regs.flag);
    state->bitsLeft = static_cast<std::uint8_t>(regs.bits);
    state->itemByte = static_cast<std::uint8_t>(regs.b0);
    if (run == Run::Bad)
    {
        state->phase = kSllzFinished;
        return E_FAIL;
    }
    state->phase = static_cast<std::uint8_t>(regs.phase);
    return run == Run::Done ? 0 : 1;
}

FileImage* Sllz_DecodeAlloc(const void* block, std::size_t blockBytes)
{
    SllzHeader header;
    if (FAILED(Sllz_ReadHeader(block, blockBytes, &header)) || header.rawSize > kMaxRawSize)
        return nullptr;
    FileImage* image = FileImage_Alloc(header.rawSize);
    if (image == nullptr)
        return nullptr;
    if (Sllz_DecodeBlock(block, blockBytes, image->data, header.rawSize) < 0)
    {
        FileImage_Release(image);
        return nullptr;
    }
    return image;
}
