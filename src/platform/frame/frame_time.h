// The frame-time record: the simulation step of the current frame and the running totals that every
// subsystem reads.
//
//   const FrameTime& ft = FrameTime_Get();
//   position += velocity * ft.dt;                      // or the vector form: ft.dtVec
//   countdown -= ft.ticks;                             // ticks of 1/3000 s (0 while frozen)
//   FrameTime_SetForcedStep(level * ft.clampedDt);     // a script stretches the next step
//
// The frame loop measures it once per frame after the present (FrameTime_Advance); the sequence
// manager's step calls FrameTime_Unfreeze on every frame in which it does not freeze the game; the
// scene switch zeroes the totals. Until the first measured frame the dt fields are 0.
//
// Thread contract: written on the main thread outside the parallel phases, read by any job during a
// frame; forcedStep alone may be written by any job (through FrameTime_SetForcedStep).
#pragma once

#include "core/vec4.h"

#include <cstddef>
#include <cstdint>

inline constexpr float kGameTicksPerSecond = 3000.0f;

struct alignas(16) FrameTime
{
    std::uint64_t lastCounter; // performance counter of the previous measurement
    float dt;                  // the simulation step in seconds
    std::int32_t ticks;        // dt in ticks of 1/3000 s, rounded to nearest (0 while frozen)
    float dtSquared;
    float invDt;
    float invDtSquared;
    float halfDt;
    Vec4 dtVec; // the same five values, each as four equal lanes
    Vec4 invDtVec;
    Vec4 dtSquaredVec;
    Vec4 invDtSquaredVec;
    Vec4 halfDtVec;
    float totalSeconds;       // sum of dt over unpaused frames
    float totalRealSeconds;   // sum of realDt over unpaused frames
    std::uint32_t totalTicks; // sum of ticks over unpaused frames
    std::uint32_t frameCount; // number of unpaused frames
    float forcedStep;         // one-shot override of the next step in seconds (0 = none)
    float realDt;             // the measured delta clamped to 1 ns .. 1 s
    float clampedDt;          // the measured delta clamped to 1/60 .. 1/12 s
    float shaderTime;         // copy of the graphics device's wrapping shader clock
    std::int32_t shaderTimeTicks;
};
static_assert(offsetof(FrameTime, dtVec) % 16 == 0, "the vector forms are aligned loads");

const FrameTime& FrameTime_Get();
// The writers' view (frame loop, scene switch, tests).
FrameTime& FrameTime_Mutable();
// Everything to 0, as at program start.
void FrameTime_Clear();

// Stores dt and ticks with the derived values and their vector forms (ticks is taken as given).
void FrameTime_Publish(float dt, std::int32_t ticks);

inline constexpr std::uint32_t kFrameStepMinNs = 16666666;   // 1/60 s
inline constexpr std::uint32_t kFrameStepMaxNs = 83333333;   // 1/12 s
inline constexpr std::uint32_t kFrozenStepNs = 1000;         // 1 microsecond
inline constexpr std::uint32_t kForcedStepMaxNs = 200000000; // 0.2 s

// One measurement: `elapsedNs` is the counter difference converted to nanoseconds as a 32-bit value
// (0x80000000 for a difference too large to convert); `modeWord` the mode word now. Sets realDt,
// clampedDt, the step (frozen: 1 microsecond; a pending forcedStep wins and is consumed), the totals
// of an unpaused frame and lastCounter. Returns true when the device's shader clock should advance
// by dt (unpaused frame with a non-zero tick count).
bool FrameTime_Advance(std::uint64_t counter, std::uint32_t elapsedNs, std::uint32_t modeWord);

// Clears mode bit 2; when the last step was frozen (ticks 0) publishes a step of 1/960 s at once.
void FrameTime_Unfreeze();

// Zeroes totalSeconds, totalRealSeconds, totalTicks, frameCount, shaderTime and shaderTimeTicks.
void FrameTime_ResetTotals();
// Stores the device's shader clock in shaderTime and shaderTimeTicks (x 3000, truncated).
void FrameTime_SetShaderTime(float shaderClock);

// Any job: the next measured step becomes `seconds` (at most 0.2 s); 0 cancels.
void FrameTime_SetForcedStep(float seconds);
