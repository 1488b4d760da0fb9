// The attribute bits of particular motion ids: 141 entries {id, bits}, sorted once when the motion
// data starts, then found by binary search whenever a record is made for an id.
//
//   MotionIdFlagTable_Sort();                                  // start-up, once
//   if (const MotionIdFlag* e = MotionIdFlagTable_Find(2982)) record->flags |= e->bits;   // 0x200
//
// Thread contract: sorted on the main thread before any motion is looked up; read-only afterwards.
#pragma once

#include <cstdint>

struct MotionIdFlag
{
    std::uint16_t id;
    std::uint16_t bits; // 0x100, 0x200 or 0x400: the high byte of a record's flags
};

inline constexpr int kMotionIdFlagCount = 141;

// Passes from the last entry down, swapping neighbours out of order, until a pass swaps nothing (at
// most 140 passes).
void MotionIdFlagTable_Sort();
bool MotionIdFlagTable_Sorted();
// The entry of an id, or null; sorts the table first if start-up has not.
const MotionIdFlag* MotionIdFlagTable_Find(std::uint32_t id);
