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

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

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

// Budgets asked often ("has this much time passed since `start`?") without a clock read per question:
// the processor's time-stamp counter costs a fraction of one, and its ticks tell when the budget is
// surely not used up yet; from there on the clock answers, so every answer is the clock's.
//
//   std::uint64_t counter;
//   const std::uint64_t start = Timer_ReadWithCounter(&counter);
//   const std::uint64_t sure = Timer_CounterTicksSurelyBelow(budgetUs - 1);
//   if (sure != 0 && Timer_Counter() - counter < sure) ... not used up (the clock would say the same)
//   else if ((Timer_Read() - start) / 1000 >= budgetUs) ... used up
//
// The counter's rate is learnt from the pairs Timer_ReadWithCounter reads, 20 ms or more apart on one
// thread: two measures in a row that agree within 1 % give the rate, taken 10 % low. Without an
// invariant counter, before the rate is known, or after a measure that disagrees, the answer is 0.
// Thread contract: any thread.
std::uint64_t Timer_ReadWithCounter(std::uint64_t* counter);
// Counter ticks within which surely fewer than `microseconds` pass on the timer; 0 when not known.
std::uint64_t Timer_CounterTicksSurelyBelow(std::uint64_t microseconds);

inline std::uint64_t Timer_Counter()
{
#if defined(__x86_64__)
    return __rdtsc();
#else
    return 0;
#endif
}
