// Logical buttons: what the game's 17 logical buttons mean under the control layout chosen by the
// player, with triggers and shoulders traded through the shoulder table.
//
//   ButtonMap_SetShoulderTable(kShoulderSwapTable);      // start-up: triggers and shoulders trade
//   InputPadBlock* block = PadListener_ClaimPad(this);
//   if (ButtonMap_Resolve(block, kLogicalJump) & block->currentMask->buttonMask & block->pad.pressed) ...
//
// The layout comes from the block's manager (its options); layouts 0, 2 and 3 are the same table. A
// layout outside 0..3 reads as 0; a logical button outside 0..16 resolves to no button (0).
// Thread contract: main thread; the shoulder table is set at start-up.
#pragma once

#include <cstdint>

struct InputPadBlock;

inline constexpr std::int32_t kLogicalButtonCount = 17;
inline constexpr std::int32_t kControlLayoutCount = 4;

// Codes 0x10, 0x20, 0x40, 0x80 (left trigger, right trigger, left shoulder, right shoulder) map to
// these entries in order.
inline constexpr std::uint32_t kShoulderIdentityTable[4] = {0x10, 0x20, 0x40, 0x80};
inline constexpr std::uint32_t kShoulderSwapTable[4] = {0x40, 0x80, 0x10, 0x20};

void ButtonMap_SetShoulderTable(const std::uint32_t table[4]);
// The button code of a logical button under a layout, before the shoulder table.
std::uint32_t ButtonMap_LayoutCode(std::int32_t layout, std::int32_t logical);
// The button code of a logical button for the block's manager's control layout, through the
// shoulder table.
std::uint32_t ButtonMap_Resolve(const InputPadBlock* block, std::int32_t logical);
