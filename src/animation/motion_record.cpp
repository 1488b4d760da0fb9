#include "animation/motion_record.h"

#include "core/heap.h"

#include <cstring>
#include <emmintrin.h>

namespace motion_record
{

__attribute__((always_inline)) inline MotionTrackView ViewAt(const MotionTrackTable* table, std::uint64_t offset)
{
    if (offset >= table->imageSize)
        return MotionTrackView{nullptr, 0};
    return MotionTrackView{table->image + offset, static_cast<std::uint32_t>(table->imageSize - offset)};
}

MotionTrackTable* NewTable(std::size_t payloadBytes)
{
    return static_cast<MotionTrackTable*>(Mem_Alloc(sizeof(MotionTrackTable) + payloadBytes));
}

// Drops a record's track table; whether `count` tracks can have one.
bool ResetTrackTable(MotionRecord* record, std::uint32_t count)
{
    Mem_Free(record->trackTable);
    record->trackTable = nullptr;
    record->flags &= static_cast<std::uint16_t>(~(kMotionFlagTableCompact | kMotionFlagTableBlocked));
    record->trackCount = 0;
    return count != 0 && count <= 0xFFFF;
}

} // namespace motion_record

using namespace motion_record;

namespace motion_record
{

// One track's view from a record that has a table and tracks. Inlined into both look-ups: a pose
// reads four neighbouring tracks per bone, and a call per track cost as much as decoding it.
__attribute__((always_inline)) inline MotionTrackView TrackOf(const MotionTrackTable* table, std::uint16_t flags,
                                                              std::uint32_t count, std::uint32_t index)
{
    if ((flags & kMotionFlagTableCompact) == 0)
        return ViewAt(table, table->offsets()[index < count ? index : 0]);
    if (index >= count)
        return MotionTrackView{nullptr, 0};
    const std::uint16_t* w = table->words();
    if ((flags & kMotionFlagTableBlocked) == 0)
        return ViewAt(table, table->base + 2ull * w[index]);
    const std::uint32_t block = index / kTrackBlockSize;
    const std::uint32_t j = index % kTrackBlockSize;
    const std::uint16_t* head = w + block * kTrackBlockWords;
    std::uint64_t units = static_cast<std::uint64_t>(head[0]) << 16 | head[1];
    if (j != 0)
        units += head[1 + j];
    return ViewAt(table, table->base + 2 * units);
}

} // namespace motion_record

MotionTrackView MotionRecord_GetTrack(std::uint32_t index, const MotionRecord* record)
{
    const MotionTrackTable* table = record != nullptr ? record->trackTable : nullptr;
    if (table == nullptr || record->trackCount == 0)
        return MotionTrackView{nullptr, 0};
    return TrackOf(table, record->flags, record->trackCount, index);
}

void MotionRecord_GetTracks(const MotionRecord* record, std::uint32_t first, std::uint32_t count, MotionTrackView* out)
{
    const MotionTrackTable* table = record != nullptr ? record->trackTable : nullptr;
    if (table == nullptr || record->trackCount == 0)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            out[i] = MotionTrackView{nullptr, 0};
        return;
    }
    const std::uint16_t flags = record->flags;
    const std::uint32_t tracks = record->trackCount;
    const std::uint32_t j = first % kTrackBlockSize;
    constexpr std::uint16_t kBlocked = kMotionFlagTableCompact | kMotionFlagTableBlocked;
    if ((flags & kBlocked) == kBlocked && first < tracks && count <= tracks - first && count <= kTrackBlockSize - j)
    {
        // The tracks of a bone share one block: its head is read once for all of them.
        const std::uint16_t* head = table->words() + first / kTrackBlockSize * kTrackBlockWords;
        const std::uint64_t units = static_cast<std::uint64_t>(head[0]) << 16 | head[1];
        for (std::uint32_t i = 0; i < count; ++i)
            out[i] = ViewAt(table, table->base + 2 * (units + (j + i != 0 ? head[1 + j + i] : 0u)));
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = TrackOf(table, flags, tracks, first + i);
}

bool MotionRecord_AllocTrackTable(MotionRecord* record, const std::uint8_t* image, std::uint32_t imageSize,
                                  std::uint32_t count, std::uint32_t firstOffset)
{
    if (!ResetTrackTable(record, count))
        return count == 0;
    MotionTrackTable* table = NewTable(std::size_t{count} * 4);
    if (table == nullptr)
        return false;
    table->image = image;
    table->imageSize = imageSize;
    table->base = firstOffset;
    std::memset(table->offsets(), 0, std::size_t{count} * 4);
    table->offsets()[0] = firstOffset;
    record->trackTable = table;
    record->trackCount = static_cast<std::uint16_t>(count);
    return true;
}

namespace motion_record
{

// The most compact table for n > 0 offsets `t`: the blocked form, the 16-bit form or an exact plain
// copy, whichever fits first; null when the heap cannot give it. `backToBack` says the tracks follow
// one another (ascending, at even distances), which the loader knows: only each block's ends are
// then compared, not every track.
MotionTrackTable* BuildTable(const std::uint32_t* __restrict t, std::uint32_t n, bool backToBack, std::uint16_t* form)
{
    // Distances from track 0 in 2-byte units; an odd or negative one keeps the plain form. The blocked
    // form needs every block's first track, and every track from its block's first, within reach.
    bool even = true;
    bool blocked = true;
    std::uint32_t farthest = t[0];
    if (backToBack)
    {
        farthest = t[n - 1];
        for (std::uint32_t first = 0; first < n; first += kTrackBlockSize)
        {
            const std::uint32_t last = (first + kTrackBlockSize < n ? first + kTrackBlockSize : n) - 1;
            blocked =
                blocked && t[last] - t[first] <= 2 * kTrackBlockReach && (t[first] - t[0]) / 2 <= kTrackBlockReach;
        }
    }
    for (std::uint32_t first = 0; first < n && even && !backToBack; first += kTrackBlockSize)
    {
        const std::uint32_t base = t[first];
        const std::uint32_t last = first + kTrackBlockSize < n ? first + kTrackBlockSize : n;
        std::uint32_t odd = 0;
        std::uint32_t behind = 0;
        std::uint32_t far = 0;
        for (std::uint32_t i = first; i < last; ++i)
        {
            odd |= t[i] - t[0];
            behind |= static_cast<std::uint32_t>(t[i] < base);
            far |= static_cast<std::uint32_t>(t[i] - base > 2 * kTrackBlockReach);
            farthest = t[i] > farthest ? t[i] : farthest;
        }
        even = (odd & 1) == 0 && behind == 0 && base >= t[0];
        blocked = blocked && far == 0 && (base - t[0]) / 2 <= kTrackBlockReach;
    }
    MotionTrackTable* compact = nullptr;
    *form = 0;
    if (even && blocked)
    {
        const std::uint32_t blocks = (n + kTrackBlockSize - 1) / kTrackBlockSize;
        compact = NewTable(std::size_t{blocks} * kTrackBlockWords * 2);
        if (compact != nullptr)
        {
            std::uint16_t* __restrict w = compact->words();
            for (std::uint32_t first = 0; first < n; first += kTrackBlockSize)
            {
                std::uint16_t* head = w + (first / kTrackBlockSize) * kTrackBlockWords;
                const std::uint32_t b = (t[first] - t[0]) / 2;
                head[0] = static_cast<std::uint16_t>(b >> 16);
                head[1] = static_cast<std::uint16_t>(b & 0xFFFF);
                const std::size_t count = (first + kTrackBlockSize < n ? first + kTrackBlockSize : n) - first;
                const std::uint32_t* __restrict block = t + first;
                std::uint16_t* __restrict out = head + 1;
                const std::uint32_t start = block[0];
                std::size_t j = 1;
                // Eight distances a step: each fits in 16 bits (checked above), so its low half,
                // sign-extended, packs back unchanged.
                const __m128i origin = _mm_set1_epi32(static_cast<int>(start));
                for (; j + 8 <= count; j += 8)
                {
                    const __m128i a = _mm_srli_epi32(
                        _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + j)), origin), 1);
                    const __m128i b = _mm_srli_epi32(
                        _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + j + 4)), origin), 1);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                                     _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                                                     _mm_srai_epi32(_mm_slli_epi32(b, 16), 16)));
                }
                for (; j < count; ++j)
                    out[j] = static_cast<std::uint16_t>((block[j] - start) >> 1);
                // The words of a short last block stay zero.
                for (std::size_t j = count; j < kTrackBlockSize; ++j)
                    out[j] = 0;
            }
            *form = kMotionFlagTableCompact | kMotionFlagTableBlocked;
        }
    }
    else if (even && (farthest - t[0]) / 2 < 0x10000)
    {
        compact = NewTable(std::size_t{n} * 2);
        if (compact != nullptr)
        {
            for (std::uint32_t i = 0; i < n; ++i)
                compact->words()[i] = static_cast<std::uint16_t>((t[i] - t[0]) / 2);
            *form = kMotionFlagTableCompact;
        }
    }
    else
    {
        compact = NewTable(std::size_t{n} * 4);
        if (compact != nullptr)
            std::memcpy(compact->offsets(), t, std::size_t{n} * 4);
    }
    if (compact != nullptr)
        compact->base = t[0];
    return compact;
}

} // namespace motion_record

void MotionRecord_CompactTrackTable(MotionRecord* record)
{
    MotionTrackTable* plain = record->trackTable;
    const std::uint32_t n = record->trackCount;
    if (plain == nullptr || n == 0 || (record->flags & kMotionFlagTableCompact) != 0)
        return;
    std::uint16_t form = 0;
    MotionTrackTable* compact = BuildTable(plain->offsets(), n, false, &form);
    if (compact == nullptr)
        return; // no memory: the loaded table serves as it is
    compact->image = plain->image;
    compact->imageSize = plain->imageSize;
    Mem_Free(plain);
    record->trackTable = compact;
    record->flags =
        static_cast<std::uint16_t>((record->flags & ~(kMotionFlagTableCompact | kMotionFlagTableBlocked)) | form);
}

bool MotionRecord_SetBackToBackTracks(MotionRecord* record, const std::uint8_t* image, std::uint32_t imageSize,
                                      const std::uint32_t* offsets, std::uint32_t count)
{
    if (!ResetTrackTable(record, count))
        return count == 0;
    std::uint16_t form = 0;
    MotionTrackTable* table = BuildTable(offsets, count, true, &form);
    if (table == nullptr)
        return false;
    table->image = image;
    table->imageSize = imageSize;
    record->trackTable = table;
    record->trackCount = static_cast<std::uint16_t>(count);
    record->flags = static_cast<std::uint16_t>(record->flags | form);
    return true;
}

void MotionRecord_RelocateTracks(MotionRecord* record, std::intptr_t delta)
{
    // Offsets count from the image in every form, so only the image address moves.
    if (record->trackTable != nullptr)
        record->trackTable->image = reinterpret_cast<const std::uint8_t*>(
            reinterpret_cast<std::uintptr_t>(record->trackTable->image) + static_cast<std::uintptr_t>(delta));
}

void MotionRecord_Init(MotionRecord* record)
{
    std::memset(record, 0, sizeof *record);
}

void MotionRecord_Reset(MotionRecord* record)
{
    Mem_Free(record->trackTable);
    MotionRecord_Init(record);
}

void MotionRecord_ResetKeepFlags(MotionRecord* record)
{
    const std::uint16_t keep = record->flags & kMotionFlagAttributes;
    MotionRecord_Reset(record);
    record->flags = keep;
}
