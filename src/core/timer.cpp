#include "core/timer.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <time.h>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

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

namespace timer_cpp
{

constexpr std::uint64_t kRateWindowNs = 20'000'000;

// Counter ticks per microsecond in 16.16 fixed point: the last measure, and the rate the budgets use
// (0: none), 10 % below the measure.
std::atomic<std::uint64_t> g_measuredRate{0};
std::atomic<std::uint64_t> g_sureRate{0};

// The start of the calling thread's current measure.
struct RateAnchor
{
    std::uint64_t counter = 0;
    std::uint64_t ns = 0;
};
thread_local RateAnchor t_anchor;

// A counter that runs at one rate whatever the processor's power state (leaf 0x80000007, EDX bit 8).
bool CounterInvariant()
{
#if defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0x80000000u, &eax, &ebx, &ecx, &edx) == 0 || eax < 0x80000007u)
        return false;
    if (__get_cpuid(0x80000007u, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    return (edx & (1u << 8)) != 0;
#else
    return false;
#endif
}

const bool g_counterInvariant = CounterInvariant();

void Measure(std::uint64_t counter, std::uint64_t ns)
{
    RateAnchor& anchor = t_anchor;
    if (anchor.ns == 0 || counter <= anchor.counter || ns <= anchor.ns)
    {
        // The first pair, or a counter or clock that went back (another processor, a resumed machine).
        if (anchor.ns != 0)
            g_sureRate.store(0, std::memory_order_relaxed);
        anchor = RateAnchor{counter, ns};
        return;
    }
    const std::uint64_t spanNs = ns - anchor.ns;
    if (spanNs < kRateWindowNs)
        return;
    const double ticksPerUs = static_cast<double>(counter - anchor.counter) * 1000.0 / static_cast<double>(spanNs);
    anchor = RateAnchor{counter, ns};
    if (!(ticksPerUs >= 1.0 && ticksPerUs < 1.0e6))
    {
        g_sureRate.store(0, std::memory_order_relaxed);
        return;
    }
    const auto rate = static_cast<std::uint64_t>(ticksPerUs * 65536.0);
    const std::uint64_t previous = g_measuredRate.exchange(rate, std::memory_order_relaxed);
    const std::uint64_t difference = rate > previous ? rate - previous : previous - rate;
    g_sureRate.store(previous != 0 && difference * 100 <= previous ? rate / 10 * 9 : 0, std::memory_order_relaxed);
}

} // namespace timer_cpp

std::uint64_t Timer_ReadWithCounter(std::uint64_t* counter)
{
    const std::uint64_t before = Timer_Counter();
    const std::uint64_t now = Timer_Read();
    *counter = before;
    if (timer_cpp::g_counterInvariant)
        timer_cpp::Measure(before, now);
    return now;
}

std::uint64_t Timer_CounterTicksSurelyBelow(std::uint64_t microseconds)
{
    const std::uint64_t rate = timer_cpp::g_sureRate.load(std::memory_order_relaxed);
    if (rate == 0 || microseconds == 0 || microseconds > (std::uint64_t{1} << 30))
        return 0;
    return microseconds * rate >> 16;
}
