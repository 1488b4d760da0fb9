// The high-resolution timer and its conversions.
//
//   Timers_Init();                                   // once, at platform start
//   std::uint64_t start = Timer_Read();
//   ...
//   std::int32_t us = Timer_TicksToUs(Timer_Read() - start);
//
// The counter is the monotonic clock in nanoseconds (frequency 1e9). A conversion multiplies the tick
// count (taken as unsigned) by the unit's factor in double precision, rounds to float and truncates
// toward zero; a result outside the int32 range reads 0x80000000, as the processor's conversion gives,
// and callers rely on that for very long or backward differences.
// Thread contract: Timers_Init and Timers_End on the main thread at start-up and shutdown; the readers
// from any thread.
#pragma once

#include <cstdint>

// Sets the conversion factors. Returns 0.
std::int32_t Timers_Init();
void Timers_End();

std::uint64_t Timer_Read();
std::uint64_t Timer_Frequency();

std::int32_t Timer_TicksToNs(std::uint64_t ticks);
std::int32_t Timer_TicksToUs(std::uint64_t ticks);
std::int32_t Timer_TicksToMs(std::uint64_t ticks);
// Ticks of 1/3000 second.
std::int32_t Timer_TicksToGameTicks(std::uint64_t ticks);
