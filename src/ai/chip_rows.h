// ChipRow: the per-thread AI chip scratch records, one per worker thread index 0..7. A chip create
// function leaves the chip it has just created in its thread's new-chip slot; the chip runtime
// pushes and pops the three small lists (the second is the chip stack).
//
//   ChipRow* row = &ChipRows[threadIndex];
//   row->newChip = chip;
//   AIChip* pushed = AIChipRow_PushNew(row);           // onto the chip stack
//
// Every list's element pointer points at its own inline storage from constant initialisation on and
// never changes. An exit routine sets every count back to 0 at program exit.
// Thread contract: row n belongs to the thread of index n; rows are never shared.
#pragma once

#include <cstdint>

struct AIChip;

inline constexpr int kChipRowCount = 8;
inline constexpr std::uint32_t kChipRowListCapacity = 16;

struct ChipRowList
{
    AIChip** elements; // always `storage`
    std::uint32_t count;
    AIChip* storage[kChipRowListCapacity];
};

struct ChipRow
{
    ChipRowList lists[3];
    AIChip* newChip;
};

extern ChipRow ChipRows[kChipRowCount];

// Pushes the row's new-chip slot onto its chip stack (the second list) and returns it; a full stack
// refuses the push and answers null.
AIChip* AIChipRow_PushNew(ChipRow* row);

// Sets the three counts of every row back to 0 (the exit routine).
void ChipRows_Reset();
