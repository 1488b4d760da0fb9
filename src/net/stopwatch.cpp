#include "net/stopwatch.h"

#include "core/timer.h"

namespace
{

// The program's high-resolution counter is the default source.
StopwatchCounterFn g_counter = &Timer_Read;
std::uint64_t g_frequency = Timer_Frequency();

} // namespace

void Stopwatch_SetCounterSource(StopwatchCounterFn counter, std::uint64_t frequency)
{
    if (counter == nullptr || frequency == 0)
    {
        g_counter = &Timer_Read;
        g_frequency = Timer_Frequency();
        return;
    }
    g_counter = counter;
    g_frequency = frequency;
}

std::uint64_t Stopwatch_Counter()
{
    return g_counter();
}

std::uint64_t Stopwatch_Frequency()
{
    return g_frequency;
}

void Stopwatch_Reset(Stopwatch& stopwatch)
{
    stopwatch.totalMicroseconds = 0;
    stopwatch.remainder = 0;
    stopwatch.lastCounter = g_counter();
}

Stopwatch& Stopwatch_GetGlobal()
{
    static Stopwatch global = []
    {
        Stopwatch sw{};
        Stopwatch_Reset(sw);
        return sw;
    }();
    return global;
}

std::uint32_t Stopwatch_ElapsedMicroseconds(Stopwatch& stopwatch)
{
    std::uint64_t now = g_counter();
    std::uint64_t delta = now - stopwatch.lastCounter;
    stopwatch.lastCounter = now;
    // 128-bit so that a long gap (a suspended machine) cannot wrap the product.
    unsigned __int128 scaled =
        static_cast<unsigned __int128>(stopwatch.remainder) + static_cast<unsigned __int128>(delta) * 1000000u;
    auto whole = static_cast<std::uint64_t>(scaled / g_frequency);
    stopwatch.totalMicroseconds += whole;
    stopwatch.remainder = static_cast<std::uint64_t>(scaled - static_cast<unsigned __int128>(whole) * g_frequency);
    return static_cast<std::uint32_t>(whole);
}

float Stopwatch_ElapsedSeconds()
{
    return static_cast<float>(Stopwatch_ElapsedMicroseconds(Stopwatch_GetGlobal())) * 1e-6f;
}
