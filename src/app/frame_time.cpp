#include "app/frame_time.h"

#include "app/frame_services.h"
#include "platform/frame/frame_time.h"
#include "platform/frame/mode_word.h"

#include <cmath>
#include <limits>

namespace
{

constexpr std::uint64_t kStartBackdateSeconds = 43200; // the start is dated 12 hours back

Stopwatch g_frameStopwatch{};
std::uint64_t g_startCounter = 0;

std::int32_t CounterTo(std::uint64_t ticks, double unitsPerSecond)
{
    const double factor = unitsPerSecond / static_cast<double>(Stopwatch_Frequency());
    const float value = std::trunc(static_cast<float>(static_cast<double>(ticks) * factor));
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
    {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

void App_StartClocks()
{
    Stopwatch_Reset(g_frameStopwatch);
    g_startCounter = Stopwatch_Counter() - kStartBackdateSeconds * Stopwatch_Frequency();
}

Stopwatch& App_FrameStopwatch()
{
    return g_frameStopwatch;
}

std::int32_t App_CounterToNs(std::uint64_t ticks)
{
    return CounterTo(ticks, 1e9);
}

void App_MeasureFrameTime()
{
    const std::uint64_t now = Stopwatch_Counter();
    const auto elapsed = static_cast<std::uint32_t>(App_CounterToNs(now - FrameTime_Get().lastCounter));
    const FrameDeviceServices& device = FrameServices_Get().device;
    if (FrameTime_Advance(now, elapsed, ModeWord_Get()) && device.advanceShaderClock != nullptr)
    {
        device.advanceShaderClock(FrameTime_Get().dt);
    }
    FrameTime_SetShaderTime(device.shaderClock != nullptr ? device.shaderClock() : 0.0f);
}

void App_ResetTimeTotals()
{
    const FrameDeviceServices& device = FrameServices_Get().device;
    if (device.invalidateShaderConstants != nullptr)
    {
        device.invalidateShaderConstants();
    }
    if (device.resetShaderClock != nullptr)
    {
        device.resetShaderClock();
    }
    FrameTime_ResetTotals();
}

float App_ElapsedMs()
{
    return static_cast<float>(CounterTo(Stopwatch_Counter() - g_startCounter, 1e3)) * 0.001f;
}
