// The microsecond stopwatch over the high-resolution counter: the frame pacing's real-time source.
//
//   Stopwatch& sw = Stopwatch_GetGlobal();          // reset on first use
//   std::uint32_t us = Stopwatch_ElapsedMicroseconds(sw);   // since the previous call
//
// The fraction of a microsecond left by one call is carried into the next, so repeated calls never
// lose time. Tests replace the counter with Stopwatch_SetCounterSource. Thread contract: main thread.
#pragma once

#include <cstdint>

struct Stopwatch
{
    std::uint64_t totalMicroseconds;
    std::uint64_t remainder; // counter ticks x 1 000 000 not yet turned into whole microseconds
    std::uint64_t lastCounter;
};

using StopwatchCounterFn = std::uint64_t (*)();

// Null restores the monotonic clock (nanoseconds, frequency 1e9). The frequency is read once per
// source change, as the program reads its counter frequency once.
void Stopwatch_SetCounterSource(StopwatchCounterFn counter, std::uint64_t frequency);
std::uint64_t Stopwatch_Counter();
std::uint64_t Stopwatch_Frequency();

void Stopwatch_Reset(Stopwatch& stopwatch);
Stopwatch& Stopwatch_GetGlobal();
// Whole microseconds since the previous call (low 32 bits).
std::uint32_t Stopwatch_ElapsedMicroseconds(Stopwatch& stopwatch);
// The global stopwatch's elapsed microseconds x 1e-6.
float Stopwatch_ElapsedSeconds();
