#include "resource/containers/history_ring.h"

void WeakHistoryRing65_Push(WeakHistoryRing65* ring, const HistoryEntry65& entry)
{
    HistoryEntry65& slot = ring->entries[ring->index];
    slot.words[0] = entry.words[0];
    slot.words[1] = entry.words[1];
    slot.word = entry.word;
    WeakRef_Set(&slot.reference, WeakRef_Get(&entry.reference));
    ring->index = ring->index + 1 == kHistoryRing65Size ? 0 : ring->index + 1;
    ring->total += 1;
}

void WeakHistoryRing6_Push(WeakHistoryRing6* ring, const HistoryEntry6& entry)
{
    ring->index = ring->index == 0 ? kHistoryRing6Size - 1 : ring->index - 1;
    HistoryEntry6& slot = ring->entries[ring->index];
    slot.word = entry.word;
    slot.counts[0] = entry.counts[0];
    slot.counts[1] = entry.counts[1];
    WeakRef_Set(&slot.reference, WeakRef_Get(&entry.reference));
    ring->total += 1;
}

void WeakHistoryRing65_ClearFrom(WeakHistoryRing65* ring)
{
    if (ring->total == 0)
        return;
    const std::uint32_t written = ring->total < kHistoryRing65Size ? ring->total : kHistoryRing65Size;
    // The written entries end just before the current index; before the ring wrapped, the ones from
    // the current index on were never written.
    const std::uint32_t start = ring->total < kHistoryRing65Size ? 0 : ring->index;
    for (std::uint32_t n = 0; n < written; ++n)
    {
        const std::uint32_t i = (start + n) % kHistoryRing65Size;
        WeakRef_Set(&ring->entries[i].reference, nullptr);
    }
}
