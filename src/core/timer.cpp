#include "core/timer.h"

#include <cmath>
#include <limits>
#include <time.h>

namespace
{

constexpr std::uint64_t kFrequency = 1000000000ull; // the counter counts nanoseconds

// Factors per counter tick: 1 / (frequency x unit). Constant-initialised so that busy waits work even
// before Timers_Init (the counter cannot fail here).
struct TimerFactors
{
    double ns = 1.0 / (kFrequency * 1e-9);
    double us = 1.0 / (kFrequency * 1e-6);
    double ms = 1.0 / (kFrequency * 0.001);
    double gameTicks = 1.0 / (kFrequency * (1.0 / 3000.0));
};
TimerFactors g_factors;

std::int32_t Convert(std::uint64_t ticks, double factor)
{
    const float value = static_cast<float>(static_cast<double>(ticks) * factor);
    const float truncated = std::trunc(value);
    // The processor's conversion gives 0x80000000 for anything out of range; callers depend on it.
    if (!(truncated >= -2147483648.0f && truncated < 2147483648.0f))
    {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(truncated);
}

} // namespace

std::int32_t Timers_Init()
{
    g_factors = TimerFactors{};
    return 0;
}

void Timers_End() {}

std::uint64_t Timer_Read()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * kFrequency + static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t Timer_Frequency()
{
    return kFrequency;
}

std::int32_t Timer_TicksToNs(std::uint64_t ticks)
{
    return Convert(ticks, g_factors.ns);
}

std::int32_t Timer_TicksToUs(std::uint64_t ticks)
{
    return Convert(ticks, g_factors.us);
}

std::int32_t Timer_TicksToMs(std::uint64_t ticks)
{
    return Convert(ticks, g_factors.ms);
}

std::int32_t Timer_TicksToGameTicks(std::uint64_t ticks)
{
    return Convert(ticks, g_factors.gameTicks);
}
