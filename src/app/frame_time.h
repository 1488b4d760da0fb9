// The frame loop's clocks: the measurement of each frame's step into the frame-time record
// (platform/frame/frame_time.h), the reset of its totals at a scene switch, and the program's
// elapsed time.
//
//   App_StartClocks();            // start-up: the frame stopwatch and the start counter
//   ... each frame, after the present:
//   App_MeasureFrameTime();
//   float seconds = App_ElapsedMs();
//
// The performance counter is the stopwatch's counter (net/stopwatch.h); tests replace it with
// Stopwatch_SetCounterSource to drive frames with an injected clock.
// Thread contract: main thread only.
#pragma once

#include "net/stopwatch.h"

#include <cstdint>

// The frame stopwatch restarts now; the start counter is now minus 12 hours.
void App_StartClocks();
// The stopwatch the idle step reads its real time from.
Stopwatch& App_FrameStopwatch();

// Counter ticks to nanoseconds as a 32-bit value; a difference too large to convert (about 2.15 s and
// more, or a counter that went backwards) gives 0x80000000, as the processor's conversion does.
std::int32_t App_CounterToNs(std::uint64_t ticks);

// Measures the time since the last measurement and publishes the frame-time record; advances the
// device's shader clock on an unpaused frame with a non-zero tick count.
void App_MeasureFrameTime();
// The scene switch's reset: the device's shader constants and clock, and the record's totals.
void App_ResetTimeTotals();
// Seconds since the start counter (milliseconds x 0.001).
float App_ElapsedMs();
