// History rings of weak references: the last entries pushed, each keeping a weak reference to its
// object so that a dead object reads null instead of dangling.
//
//   WeakHistoryRing65 recent;                 // index counts up, 64 wraps to 0
//   WeakHistoryRing65_Push(&recent, entry);   // copies the words and references the same target
//   WeakHistoryRing65_ClearFrom(&recent);     // drops the references from the current index on
//   WeakHistoryRing6 hits;                    // index counts down (0 wraps to 5), moved before storing
//
// Thread contract: no lock of its own; the owner serialises access (weak references lock themselves).
#pragma once

#include "core/weak_ref.h"

#include <cstdint>

struct HistoryEntry65
{
    std::uint32_t words[2];
    WeakRefNode reference;
    std::uint32_t word;
};

struct HistoryEntry6
{
    std::uint32_t word;
    std::uint32_t counts[2];
    WeakRefNode reference;
};

inline constexpr std::uint32_t kHistoryRing65Size = 65;
inline constexpr std::uint32_t kHistoryRing6Size = 6;

struct WeakHistoryRing65
{
    HistoryEntry65 entries[kHistoryRing65Size];
    std::uint32_t index = 0; // where the next push goes
    std::uint32_t total = 0; // pushes so far
};

struct WeakHistoryRing6
{
    HistoryEntry6 entries[kHistoryRing6Size];
    std::uint32_t index = 0; // the entry pushed last
    std::uint32_t total = 0;
};

void WeakHistoryRing65_Push(WeakHistoryRing65* ring, const HistoryEntry65& entry);
void WeakHistoryRing6_Push(WeakHistoryRing6* ring, const HistoryEntry6& entry);
// Clears the weak reference of every entry from the current index up to the last one written, each
// at most once (after 65 pushes that is the whole ring).
void WeakHistoryRing65_ClearFrom(WeakHistoryRing65* ring);
