// Unpackers generated per record type: a table whose field list is a constant gets its own unpack
// code, so each record is a short run of fixed-size loads and stores with one room check per run of
// fixed fields, instead of a walk over the field list.
//
//   constexpr ParamFieldSpec kRows[] = {PARAM_FIELD(Word, Row, id), PARAM_FIELD(Text, Row, name)};
//   ParseUnpacked(image, size, ParamLayout_Compiled<Row, kRows>(), "db/rows.bin");
//
// The layout still carries its field list: ParamRecords_Unpack runs the compiled code, and the
// field-list interpreter stays the reference the tests and the fuzz target compare it with
// (ParamRecords_SetInterpreted). Both give the same records and fail on the same images with the
// same diagnostics.
// Thread contract: pure functions of the image and the output array.
#pragma once

#include "core/diagnostics.h"
#include "resource/db/param_table.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The end of the string that starts at `at` (its NUL), or null when the image ends first; sixteen
// bytes at a time while sixteen remain (most names end in their first sixteen), then eight.
inline const std::uint8_t* ParamText_End(const std::uint8_t* at, const std::uint8_t* end)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; end - at >= 16; at += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const auto nuls = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
        if (nuls != 0)
            return at + __builtin_ctz(nuls);
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    for (; end - at >= 8; at += 8)
    {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        const std::uint64_t zeros = (word - kOnes) & ~word & kHighs;
        if (zeros != 0)
            return at + (__builtin_ctzll(zeros) >> 3);
    }
    for (; at < end; ++at)
        if (*at == 0)
            return at;
    return nullptr;
}

namespace param_unpack
{

enum class Op : std::uint8_t
{
    Copy,    // `bytes` bytes unchanged
    Swap16,  // one half, swapped
    Swap32s, // bytes / 4 words, each swapped
    Skip,    // `bytes` file bytes not kept
    Text,    // pointer to the string, null when it starts with NUL
    SkipText,
};

struct Step
{
    Op op;
    std::uint32_t to;       // offset in the record
    std::uint32_t bytes;    // file bytes (0 for the strings)
    std::uint32_t runBytes; // at the first step of a run of fixed steps: the run's file bytes, else 0
};

// The step that reads one field in one byte order (before runs are merged); the field-list plan of
// param_table.cpp maps its fields with the same function.
constexpr Step StepOf(const ParamFieldSpec& field, bool swap)
{
    switch (field.kind)
    {
    case ParamField::Byte:
        return {Op::Copy, field.offset, 1, 0};
    case ParamField::Half:
        return {swap ? Op::Swap16 : Op::Copy, field.offset, 2, 0};
    case ParamField::Word:
        return {swap ? Op::Swap32s : Op::Copy, field.offset, 4, 0};
    case ParamField::Words:
        return {swap ? Op::Swap32s : Op::Copy, field.offset, std::uint32_t{field.length} * 4, 0};
    case ParamField::Bytes:
        return {Op::Copy, field.offset, field.length, 0};
    case ParamField::Skip:
        return {Op::Skip, field.offset, field.length, 0};
    case ParamField::Text:
        return {Op::Text, field.offset, 0, 0};
    case ParamField::SkipText:
        return {Op::SkipText, field.offset, 0, 0};
    }
    return {Op::Skip, field.offset, 0, 0};
}

// A run of record bytes that no field writes (padding, members the parse leaves for later).
struct Gap
{
    std::uint32_t offset;
    std::uint32_t bytes;
};

template <std::size_t N, std::size_t RecordBytes>
struct Plan
{
    Step steps[N];
    std::size_t count = 0;
    Gap gaps[N + 1]; // fields break the record into at most N + 1 unwritten runs
    std::size_t gapCount = 0;
};

// The steps of a field list for one byte order: fixed fields that follow each other in the file and
// in the record merge into one copy (or one run of swapped words), and the first step of each run of
// fixed fields carries the run's bytes for its one room check.
template <std::size_t N, std::size_t RecordBytes>
constexpr Plan<N, RecordBytes> Compile(const ParamFieldSpec (&fields)[N], bool swap)
{
    Plan<N, RecordBytes> plan{};
    bool written[RecordBytes] = {};
    auto mark = [&written](std::uint32_t from, std::uint32_t bytes)
    {
        for (std::uint32_t b = from; b < from + bytes && b < RecordBytes; ++b)
            written[b] = true;
    };
    std::size_t runStart = N;
    for (const ParamFieldSpec& field : fields)
    {
        Step step = StepOf(field, swap);
        if (step.op == Op::Text)
            mark(step.to, sizeof(const char*));
        else if (step.op != Op::Skip && step.op != Op::SkipText)
            mark(step.to, step.bytes);
        if (step.op == Op::Text || step.op == Op::SkipText)
        {
            runStart = N;
            plan.steps[plan.count++] = step;
            continue;
        }
        if (step.bytes == 0)
            continue;
        if (runStart != N)
        {
            Step& last = plan.steps[plan.count - 1];
            const bool joins = (last.op == step.op && (step.op == Op::Copy || step.op == Op::Swap32s) &&
                                last.to + last.bytes == step.to) ||
                               (last.op == Op::Skip && step.op == Op::Skip);
            plan.steps[runStart].runBytes += step.bytes;
            if (joins)
            {
                last.bytes += step.bytes;
                continue;
            }
            plan.steps[plan.count++] = step;
            continue;
        }
        runStart = plan.count;
        step.runBytes = step.bytes;
        plan.steps[plan.count++] = step;
    }
    for (std::uint32_t b = 0; b < RecordBytes; ++b)
    {
        if (written[b])
            continue;
        if (plan.gapCount != 0 && plan.gaps[plan.gapCount - 1].offset + plan.gaps[plan.gapCount - 1].bytes == b)
            plan.gaps[plan.gapCount - 1].bytes += 1;
        else
            plan.gaps[plan.gapCount++] = {b, 1};
    }
    return plan;
}

enum class Failure : std::uint8_t
{
    None,
    PastImage,
    OpenText,
    Retry, // a record read without room checks had a string end past its first 64 bytes
};

// `Bytes` bytes of words from `from` to `to` (which may be the same), each word swapped: four words
// at a time in a vector (the bytes of each half exchanged, then the halves), the rest one by one.
template <std::size_t Bytes>
inline void SwapWords(const std::uint8_t* from, std::uint8_t* to)
{
    std::size_t w = 0;
#if defined(__SSE2__)
    for (; w + 16 <= Bytes; w += 16)
    {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + w));
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + w), v);
    }
#endif
    for (; w < Bytes; w += 4)
    {
        const std::uint32_t value = __builtin_bswap32(ParamLoad32(from + w));
        std::memcpy(to + w, &value, 4);
    }
}

// The NUL bytes of the 32 bytes from `at` as bits (bit k: at[k] is 0); all 32 must be in the image.
inline std::uint64_t ZeroMask32(const std::uint8_t* at)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
    const auto lowBits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero)));
    const auto highBits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, zero)));
    return std::uint64_t{lowBits | highBits << 16};
#else
    std::uint64_t mask = 0;
    for (int k = 0; k < 32; ++k)
        mask |= std::uint64_t{at[k] == 0} << k;
    return mask;
#endif
}

// Where a record's strings end: from a mask of the NUL bytes of the record's first 32 bytes, widened
// to 64 when a string runs past them, when it has several strings; else by the scan. `pending` holds
// the NULs of the mask past the last string's end, so a string that directly follows another ends at
// its lowest bit: the ends of consecutive strings are a chain of bit clears rather than of shifts by
// the length before them.
struct TextEnds
{
    const std::uint8_t* base;
    std::uint64_t zeros = 0;   // the NULs of the first 32 bytes, or 64 once widened; 0 when not made
    std::uint64_t pending = 0; // the NULs of `zeros` past the last end found
    bool wide = true;          // no more bytes to add to the mask (64 in it, or fewer than 64 left)

    // The mask of a record with at least 64 bytes left in the image.
    void Make()
    {
        zeros = ZeroMask32(base);
        wide = false;
    }

    // A string starts `offset` bytes into the record, after fixed fields.
    void Seek(std::size_t offset) { pending = offset < 64 ? zeros & (~std::uint64_t{0} << offset) : 0; }

    // The end of the string at `at`, the first NUL from `at` on: the lowest pending bit, or after
    // the mask widens to the record's 64 bytes, or the scan when the mask holds none (the string runs
    // past the record's first 64 bytes, or the mask was not made); nothing stays pending after a
    // scan, whose end lies past the mask.
    __attribute__((always_inline)) const std::uint8_t* Next(const std::uint8_t* at, const std::uint8_t* end)
    {
        if (pending == 0 && !wide)
        {
            wide = true;
            zeros |= ZeroMask32(base + 32) << 32;
            Seek(static_cast<std::size_t>(at - base));
        }
        if (pending != 0)
        {
            const std::uint8_t* nul = base + __builtin_ctzll(pending);
            pending &= pending - 1;
            return nul;
        }
        return ParamText_End(at, end);
    }

    // Next for a record read without room checks: null when the string does not end inside the mask
    // (the record is read again with its checks).
    __attribute__((always_inline)) const std::uint8_t* NextInMask(const std::uint8_t* at)
    {
        if (pending == 0 && !wide)
        {
            wide = true;
            zeros |= ZeroMask32(base + 32) << 32;
            Seek(static_cast<std::size_t>(at - base));
        }
        if (pending == 0)
            return nullptr;
        const std::uint8_t* nul = base + static_cast<unsigned>(__builtin_ctzll(pending));
        pending &= pending - 1;
        return nul;
    }
};

// The hook of a plain unpack: nothing to do per record.
struct NoHook
{
    void operator()(std::uint8_t*, std::uint32_t) const {}
};

template <typename Row, const auto& Fields, bool Swap>
struct Unpacker
{
    static constexpr auto kPlan = Compile<std::size(Fields), sizeof(Row)>(Fields, Swap);

    static constexpr std::size_t TextCount()
    {
        std::size_t n = 0;
        for (std::size_t s = 0; s < kPlan.count; ++s)
            n += kPlan.steps[s].op == Op::Text || kPlan.steps[s].op == Op::SkipText ? 1 : 0;
        return n;
    }
    static constexpr bool kMasked = TextCount() >= 2;

    static constexpr bool IsText(std::size_t s)
    {
        return kPlan.steps[s].op == Op::Text || kPlan.steps[s].op == Op::SkipText;
    }
    // Where step S starts in the file record when no string comes before it, else npos.
    static constexpr std::size_t FixedStart(std::size_t s)
    {
        std::size_t offset = 0;
        for (std::size_t k = 0; k < s; ++k)
        {
            if (IsText(k))
                return static_cast<std::size_t>(-1);
            offset += kPlan.steps[k].bytes;
        }
        return offset;
    }

    // File bytes of a record outside its strings.
    static constexpr std::size_t FixedBytes()
    {
        std::size_t n = 0;
        for (std::size_t s = 0; s < kPlan.count; ++s)
            n += IsText(s) ? 0 : kPlan.steps[s].bytes;
        return n;
    }
    static constexpr std::size_t kFixedBytes = FixedBytes();
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Where the record's first string starts, npos when it has none.
    static constexpr std::size_t FirstTextStart()
    {
        for (std::size_t s = 0; s < kPlan.count; ++s)
            if (IsText(s))
                return FixedStart(s);
        return kNone;
    }
    // How far into the record the strings of a record read without room checks must end: inside the
    // NUL mask of its first 64 bytes (several strings), or 64 bytes past where its one string starts.
    static constexpr std::size_t kTextLimit = FirstTextStart() == kNone ? 0 : (kMasked ? 64 : FirstTextStart() + 64);
    // File bytes of the fixed fields after a record's last string.
    static constexpr std::size_t FixedAfterLastText()
    {
        std::size_t n = 0;
        for (std::size_t s = 0; s < kPlan.count; ++s)
            n = IsText(s) ? 0 : n + kPlan.steps[s].bytes;
        return n;
    }
    // With this much image left a record whose strings end inside kTextLimit lies in the image whole
    // (every fixed field before its last string lies before that string's NUL), so its runs of fixed
    // fields need no room check of their own; the NUL mask's 64 bytes are in the image too.
    static constexpr std::size_t kUncheckedRoom = kTextLimit + FixedAfterLastText();
    // Where the last string of a record of empty strings ends: the fixed bytes and the NULs before it.
    static constexpr std::size_t LastEmptyTextEnd()
    {
        std::size_t offset = 0;
        std::size_t last = 0;
        for (std::size_t s = 0; s < kPlan.count; ++s)
        {
            offset += IsText(s) ? 1 : kPlan.steps[s].bytes;
            last = IsText(s) ? offset : last;
        }
        return last;
    }
    // The room checks of a checked record: one per run of fixed fields, and the mask's.
    static constexpr std::size_t RoomChecks()
    {
        std::size_t n = kMasked ? 1 : 0;
        for (std::size_t s = 0; s < kPlan.count; ++s)
            n += kPlan.steps[s].runBytes != 0 ? 1 : 0;
        return n;
    }
    // Records with strings are read without room checks first when that saves checks (the unchecked
    // read has one of its own) and short names still end inside the mask; a layout whose strings lie
    // late in the record would be read twice every time.
    static constexpr bool kTextsUnchecked =
        FirstTextStart() != kNone && RoomChecks() >= 2 && (!kMasked || LastEmptyTextEnd() <= 40);

    // One step of a record. `Checked`: each run of fixed fields has its room checked and a string
    // may run to the image end; unchecked (the caller made sure kUncheckedRoom bytes are left), a
    // string that does not end inside kTextLimit stops the record with Failure::Retry.
    template <std::size_t S, bool Checked>
    static bool Step(const std::uint8_t*& at, const std::uint8_t* end, std::uint8_t* record, TextEnds& texts,
                     Failure* failure)
    {
        constexpr param_unpack::Step step = kPlan.steps[S];
        if constexpr (Checked && step.runBytes != 0)
            if (static_cast<std::size_t>(end - at) < step.runBytes)
            {
                *failure = Failure::PastImage;
                return false;
            }
        std::uint8_t* const to = record + step.to;
        if constexpr (step.op == Op::Copy)
            std::memcpy(to, at, step.bytes);
        else if constexpr (step.op == Op::Swap16)
        {
            const std::uint16_t value = __builtin_bswap16(ParamLoad16(at));
            std::memcpy(to, &value, 2);
        }
        else if constexpr (step.op == Op::Swap32s)
            SwapWords<step.bytes>(at, to);
        else if constexpr (step.op == Op::Text || step.op == Op::SkipText)
        {
            const std::uint8_t* nul = nullptr;
            if constexpr (kMasked)
            {
                // Right after a string the pending NULs already start at `at`.
                if constexpr (FixedStart(S) != static_cast<std::size_t>(-1))
                    texts.Seek(FixedStart(S));
                else if constexpr (!IsText(S - 1))
                    texts.Seek(static_cast<std::size_t>(at - texts.base));
                if constexpr (Checked)
                    nul = texts.Next(at, end);
                else
                    nul = texts.NextInMask(at);
            }
            else if constexpr (Checked)
                nul = ParamText_End(at, end);
            else
                nul = ParamText_End(at, texts.base + kTextLimit);
            if (nul == nullptr)
            {
                *failure = Checked ? Failure::OpenText : Failure::Retry;
                return false;
            }
            if constexpr (step.op == Op::Text)
            {
                // The string is empty when its first byte is its NUL.
                const char* text = nul != at ? reinterpret_cast<const char*>(at) : nullptr;
                std::memcpy(to, &text, sizeof text);
            }
            at = nul + 1;
            return true;
        }
        at += step.bytes;
        return true;
    }

    // Only the bytes no field writes are zeroed, each run with a store of its constant size.
    template <std::size_t... G>
    static void ZeroGaps([[maybe_unused]] std::uint8_t* record, std::index_sequence<G...>)
    {
        (std::memset(record + kPlan.gaps[G].offset, 0, kPlan.gaps[G].bytes), ...);
    }

    // `ZeroUnwritten`: the record bytes no field writes are zeroed (a row handed on by Each is read
    // field by field, its padding never). `Checked`: as for Step; an unchecked record needs
    // kUncheckedRoom bytes left, and after Failure::Retry it is read again checked from its start.
    template <bool ZeroUnwritten, bool Checked, std::size_t... S>
    static Failure Record(const std::uint8_t*& at, const std::uint8_t* end, std::uint8_t* record,
                          std::index_sequence<S...>)
    {
        Failure failure = Failure::None;
        TextEnds texts{at};
        if constexpr (kMasked)
        {
            if constexpr (Checked)
            {
                if (end - at >= 64)
                    texts.Make();
            }
            else
                texts.Make();
        }
        if constexpr (ZeroUnwritten)
            ZeroGaps(record, std::make_index_sequence<kPlan.gapCount>{});
        (Step<S, Checked>(at, end, record, texts, &failure) && ...);
        return failure;
    }

    // A record read with its room checks, out of line (its position passed and returned by value, so
    // the inline loops keep theirs in a register): the loops below keep only the unchecked read
    // inline, and most records never come here (only those near the image end, or whose strings run
    // long).
    struct Checked
    {
        Failure failure;
        const std::uint8_t* at;
    };
    template <bool ZeroUnwritten>
    __attribute__((noinline)) static Checked CheckedRecord(const std::uint8_t* at, const std::uint8_t* end,
                                                           std::uint8_t* record)
    {
        const Failure failure = Record<ZeroUnwritten, true>(at, end, record, std::make_index_sequence<kPlan.count>{});
        return {failure, at};
    }

    // One record: read without room checks when the image has room for it and its strings end early,
    // else (or when they do not) with them.
    template <bool ZeroUnwritten, bool Unchecked>
    __attribute__((always_inline)) static Failure AnyRecord(const std::uint8_t*& at, const std::uint8_t* end,
                                                            std::uint8_t* record)
    {
        using Steps = std::make_index_sequence<kPlan.count>;
        if constexpr (Unchecked && kTextsUnchecked)
        {
            if (__builtin_expect(static_cast<std::size_t>(end - at) >= kUncheckedRoom, 1))
            {
                const std::uint8_t* next = at;
                if (__builtin_expect(Record<ZeroUnwritten, false>(next, end, record, Steps{}) == Failure::None, 1))
                {
                    at = next;
                    return Failure::None;
                }
            }
            const Checked read = CheckedRecord<ZeroUnwritten>(at, end, record);
            at = read.at;
            return read.failure;
        }
        else
            return Record<ZeroUnwritten, true>(at, end, record, Steps{});
    }

    // Records without strings all have kFixedBytes: those that fit in the image are read without
    // room checks (the rest are read checked, and the first of them fails).
    template <bool Unchecked>
    static constexpr bool kFixedUnchecked = (Unchecked && FirstTextStart() == kNone && kFixedBytes != 0);
    static std::uint32_t FixedRecordsThatFit(const std::uint8_t* at, const std::uint8_t* end, std::uint32_t count)
    {
        const std::size_t fit = static_cast<std::size_t>(end - at) / kFixedBytes;
        return fit < count ? static_cast<std::uint32_t>(fit) : count;
    }

    // Reports a record that did not decode (false returned).
    static bool Report(Failure failure, const ParamImage& image, std::uint32_t i, const char* what)
    {
        if (failure == Failure::OpenText)
            Diag_Print("%s: a string of record %u is not terminated inside the image\n", what, i);
        else
            Diag_Print("%s: record %u of %u runs past the %u-byte image\n", what, i, image.count, image.size);
        return false;
    }

    // Each record decoded into one row on the stack and handed to `perRow(row, i, recordEnd)` before
    // the next is read: decoding and building are one pass, and the row never goes to memory.
    // `recordEnd` is where the record ends in the image, so a run of fixed fields the field list only
    // skips (room checked) can be read by the builder straight from the image.
    // `Unchecked` false reads every record with its room checks (the tests compare the two ways).
    template <bool Unchecked = true, typename PerRow>
    static bool Each(const ParamImage& image, const char* what, PerRow& perRow)
    {
        const std::uint8_t* at = image.bytes + kParamTableHeaderSize;
        const std::uint8_t* const end = image.bytes + image.size;
        const std::uint32_t count = image.count;
        std::uint32_t i = 0;
        if constexpr (kFixedUnchecked<Unchecked>)
            for (const std::uint32_t fits = FixedRecordsThatFit(at, end, count); i < fits; ++i)
            {
                Row row;
                Record<false, false>(at, end, reinterpret_cast<std::uint8_t*>(&row),
                                     std::make_index_sequence<kPlan.count>{});
                perRow(static_cast<const Row&>(row), i, at);
            }
        for (; i < count; ++i)
        {
            Row row;
            const Failure failure = AnyRecord<false, Unchecked>(at, end, reinterpret_cast<std::uint8_t*>(&row));
            if (failure != Failure::None)
                return Report(failure, image, i, what);
            perRow(static_cast<const Row&>(row), i, at);
        }
        return true;
    }

    // `after(record, i)` sees each record once it is written, before the next is read.
    template <bool Unchecked = true, typename After = NoHook>
    static bool Run(const ParamImage& image, void* out, const char* what, After after = {})
    {
        const std::uint8_t* at = image.bytes + kParamTableHeaderSize;
        const std::uint8_t* const end = image.bytes + image.size;
        auto* record = static_cast<std::uint8_t*>(out);
        // The count in a local: for all the compiler knows a record's stores could land on the image
        // header, and the count would be read again after every record.
        const std::uint32_t count = image.count;
        std::uint32_t i = 0;
        if constexpr (kFixedUnchecked<Unchecked>)
            for (const std::uint32_t fits = FixedRecordsThatFit(at, end, count); i < fits; ++i, record += sizeof(Row))
            {
                Record<true, false>(at, end, record, std::make_index_sequence<kPlan.count>{});
                after(record, i);
            }
        for (; i < count; ++i, record += sizeof(Row))
        {
            const Failure failure = AnyRecord<true, Unchecked>(at, end, record);
            if (failure != Failure::None)
                return Report(failure, image, i, what);
            after(record, i);
        }
        return true;
    }
};

template <typename Row, const auto& Fields>
bool UnpackAs(const ParamImage& image, void* out, const char* what)
{
    return image.bigEndian ? Unpacker<Row, Fields, true>::Run(image, out, what)
                           : Unpacker<Row, Fields, false>::Run(image, out, what);
}

// UnpackAs with the word index's nodes filled on the way: node i gets record i's `Key` at `keyOffset`
// and the record, as ParamIndex_BuildWord fills them, while the record is at hand; `*inOrder` tells
// whether the keys came in order (each not below the one before). The nodes' links are not written.
template <typename Row, const auto& Fields, typename Key>
bool UnpackIndexedAs(const ParamImage& image, void* out, UIntMapNode* nodes, std::uint32_t keyOffset, bool* inOrder,
                     const char* what)
{
    ParamWordNodeFill<Key> fill{nodes, keyOffset};
    const auto hook = [&fill](std::uint8_t* record, std::uint32_t i) { fill.Fill(record, i); };
    const bool ok = image.bigEndian ? Unpacker<Row, Fields, true>::Run(image, out, what, hook)
                                    : Unpacker<Row, Fields, false>::Run(image, out, what, hook);
    *inOrder = fill.inOrder;
    return ok;
}

// Every record of the image as a `Row` of the field list, in file order, to `perRow(row, i, recordEnd)`
// (recordEnd: where the record ends in the image); false (reported, as ParamRecords_Unpack reports) at
// the first record that runs past the image, after the rows before it were handed on.
template <typename Row, const auto& Fields, typename PerRow>
bool UnpackEach(const ParamImage& image, const char* what, PerRow perRow)
{
    return image.bigEndian ? Unpacker<Row, Fields, true>::Each(image, what, perRow)
                           : Unpacker<Row, Fields, false>::Each(image, what, perRow);
}

} // namespace param_unpack

// The layout of `Row` records from a constant field list, with its generated unpacker.
template <typename Row, const auto& Fields>
constexpr ParamLayout ParamLayout_Compiled()
{
    return ParamLayout{Fields, static_cast<std::uint32_t>(std::size(Fields)), sizeof(Row),
                       &param_unpack::UnpackAs<Row, Fields>};
}

namespace param_unpack
{

// One entry of a swap list, its fields as constants: `repeat` halves or words swapped in place.
template <std::uint32_t Offset, std::uint32_t Size, std::uint32_t Repeat>
inline void SwapRun(std::uint8_t* record)
{
    if constexpr (Size == 4 && Repeat >= 4)
    {
        SwapWords<std::size_t{Repeat} * 4>(record + Offset, record + Offset);
        return;
    }
    for (std::uint32_t k = 0; k < Repeat; ++k)
    {
        std::uint8_t* const at = record + Offset + k * Size;
        if constexpr (Size == 4)
        {
            const std::uint32_t value = __builtin_bswap32(ParamLoad32(at));
            std::memcpy(at, &value, 4);
        }
        else
        {
            const std::uint16_t value = __builtin_bswap16(ParamLoad16(at));
            std::memcpy(at, &value, 2);
        }
    }
}

template <std::size_t RecordBytes, const auto& Swaps, std::size_t... S>
void SwapRecordsOf(std::uint8_t* records, std::uint32_t count, std::index_sequence<S...>)
{
    for (std::uint32_t i = 0; i < count; ++i, records += RecordBytes)
        (SwapRun<Swaps[S].offset, Swaps[S].size, Swaps[S].repeat>(records), ...);
}

template <std::size_t RecordBytes, const auto& Swaps>
void SwapRecords(std::uint8_t* records, std::uint32_t count)
{
    SwapRecordsOf<RecordBytes, Swaps>(records, count, std::make_index_sequence<std::size(Swaps)>{});
}

} // namespace param_unpack

// The in-place layout of `Row` records from a constant swap list, with its generated swap code.
template <typename Row, const auto& Swaps>
constexpr ParamInPlaceLayout ParamInPlace_Compiled()
{
    return ParamInPlaceLayout{sizeof(Row), Swaps, static_cast<std::uint32_t>(std::size(Swaps)),
                              &param_unpack::SwapRecords<sizeof(Row), Swaps>};
}

template <typename Row, const auto& Fields, typename Key>
HRESULT ParamTableRequest::ParseUnpackedIndexed(void* imageBytes, std::uint32_t size, std::uint32_t keyOffset,
                                                const char* what)
{
    static_assert(sizeof(Key) == 2 || sizeof(Key) == 4, "word index keys are u16 or u32");
    constexpr ParamLayout layout = ParamLayout_Compiled<Row, Fields>();
    const auto twoCalls = [&](const ParamImage* opened) -> HRESULT
    {
        const HRESULT unpacked = opened != nullptr ? AdoptUnpacked(imageBytes, *opened, layout, what)
                                                   : ParseUnpacked(imageBytes, size, layout, what);
        if (FAILED(unpacked))
            return E_FAIL;
        return SUCCEEDED(BuildWordIndex(keyOffset, sizeof(Key))) ? S_OK : E_FAIL;
    };
    if (ParamRecords_Interpreted())
        return twoCalls(nullptr);
    ParamImage table;
    if (FAILED(ParamImage_OpenRecords(imageBytes, size, what, &table)))
        return E_FAIL;
    // The nodes are had before the records here (after them in the two calls); an empty table, or
    // one without memory for its nodes, takes the two calls' steps from the header on.
    auto* const nodeArray = ParamArray_New<UIntMapNode>(table.count);
    if (nodeArray == nullptr)
        return twoCalls(&table);
    void* const array = Mem_NewArray(ParamArray_Bytes(table.count, sizeof(Row)));
    if (array == nullptr)
    {
        Mem_DeleteArray(nodeArray);
        Diag_Print("%s: no memory for %u records\n", what, table.count);
        return E_FAIL;
    }
    bool inOrder = true;
    if (!param_unpack::UnpackIndexedAs<Row, Fields, Key>(table, array, nodeArray, keyOffset, &inOrder, what))
    {
        Mem_DeleteArray(array);
        Mem_DeleteArray(nodeArray);
        return E_FAIL;
    }
    TakeRecords(imageBytes, array, table.count, sizeof(Row));
    ParamIndex_Free(&index, &nodes);
    nodes = nodeArray;
    ParamIndex_LinkWordNodes(&index, nodeArray, array, table.count, sizeof(Row), inOrder);
    return S_OK;
}
