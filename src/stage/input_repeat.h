// Auto-repeat of held buttons for lists and scrolling: a button counts on the frame it is newly
// pressed and, while held, once it has been held 1500 ticks (1/3000 s) and then every 200 ticks.
//
//   InputPadBlock* block = PadListener_ClaimPad(listener);
//   if (InputButtons_GetRepeated(block, 29, frameTicks)) ++row;   // down, d-pad or left stick
//
// The hold timers of the pad block advance by the real frame time; `frameTicks` is how far they moved
// this frame. Thread contract: main thread.
#pragma once

#include <cstdint>

struct InputPadBlock;

inline constexpr std::int32_t kRepeatDelayTicks = 1500;
inline constexpr std::int32_t kRepeatIntervalTicks = 200;

bool InputButtons_GetRepeated(const InputPadBlock* block, std::int32_t bit, std::int32_t frameTicks);
