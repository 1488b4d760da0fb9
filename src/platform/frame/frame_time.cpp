#include "platform/frame/frame_time.h"

#include "core/float_math.h"
#include "platform/frame/mode_word.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{

FrameTime g_frameTime{};

Vec4 Splat(float value)
{
    return Vec4{value, value, value, value};
}

// The step after a frozen one: 1/960 s with its derived values as the game has always published them.
constexpr float kThawDt = 0.0010416660f;
constexpr std::int32_t kThawTicks = 3;
constexpr float kThawHalfDt = 0.000520833f;
constexpr float kThawInvDt = 960.00061f;
constexpr float kThawDtSquared = 1.0850681e-6f;
constexpr float kThawInvDtSquared = 921601.19f;

void StoreValues(float dt, std::int32_t ticks, float halfDt, float invDt, float dtSquared, float invDtSquared)
{
    FrameTime& ft = g_frameTime;
    ft.dt = dt;
    ft.ticks = ticks;
    ft.halfDt = halfDt;
    ft.invDt = invDt;
    ft.dtSquared = dtSquared;
    ft.invDtSquared = invDtSquared;
    ft.dtVec = Splat(dt);
    ft.invDtVec = Splat(invDt);
    ft.dtSquaredVec = Splat(dtSquared);
    ft.invDtSquaredVec = Splat(invDtSquared);
    ft.halfDtVec = Splat(halfDt);
}

float LoadForcedStep()
{
    return std::atomic_ref<float>(g_frameTime.forcedStep).load(std::memory_order_acquire);
}

} // namespace

const FrameTime& FrameTime_Get()
{
    return g_frameTime;
}

FrameTime& FrameTime_Mutable()
{
    return g_frameTime;
}

void FrameTime_Clear()
{
    g_frameTime = FrameTime{};
}

void FrameTime_Publish(float dt, std::int32_t ticks)
{
    const float invDt = 1.0f / dt;
    StoreValues(dt, ticks, 0.5f * dt, invDt, dt * dt, invDt * invDt);
}

bool FrameTime_Advance(std::uint64_t counter, std::uint32_t elapsedNs, std::uint32_t modeWord)
{
    FrameTime& ft = g_frameTime;
    ft.realDt = static_cast<float>(std::clamp<std::uint32_t>(elapsedNs, 1u, 1000000000u) * 1e-9);
    std::uint32_t step = std::clamp(elapsedNs, kFrameStepMinNs, kFrameStepMaxNs);
    ft.clampedDt = static_cast<float>(step * 1e-9);
    if ((modeWord & kModeFrozen) != 0)
    {
        step = kFrozenStepNs;
    }
    const float forced = LoadForcedStep();
    if (forced > 0.0f)
    {
        // Truncated toward zero and limited before the conversion, so a huge request cannot overflow.
        const double wanted = std::trunc(static_cast<double>(forced) * 1e9);
        step = static_cast<std::uint32_t>(std::min<double>(wanted, kForcedStepMaxNs));
        std::atomic_ref<float>(ft.forcedStep).store(0.0f, std::memory_order_release);
    }
    const float dt = static_cast<float>(step * 1e-9);
    // Nearest, ties to even.
    const std::int32_t ticks = Float_RoundToInt(dt * kGameTicksPerSecond);
    FrameTime_Publish(dt, ticks);
    ft.lastCounter = counter;
    if ((modeWord & kModePaused) != 0)
    {
        return false;
    }
    ft.totalTicks += static_cast<std::uint32_t>(ticks);
    ft.frameCount += 1;
    ft.totalSeconds += dt;
    ft.totalRealSeconds += ft.realDt;
    return ticks != 0;
}

void FrameTime_Unfreeze()
{
    ModeWord_Clear(kModeFrozen);
    if (g_frameTime.ticks == 0)
    {
        StoreValues(kThawDt, kThawTicks, kThawHalfDt, kThawInvDt, kThawDtSquared, kThawInvDtSquared);
    }
}

void FrameTime_ResetTotals()
{
    FrameTime& ft = g_frameTime;
    ft.totalSeconds = 0.0f;
    ft.totalRealSeconds = 0.0f;
    ft.totalTicks = 0;
    ft.frameCount = 0;
    ft.shaderTime = 0.0f;
    ft.shaderTimeTicks = 0;
}

void FrameTime_SetShaderTime(float shaderClock)
{
    g_frameTime.shaderTime = shaderClock;
    g_frameTime.shaderTimeTicks = Float_TruncToInt(shaderClock * kGameTicksPerSecond);
}

void FrameTime_SetForcedStep(float seconds)
{
    std::atomic_ref<float>(g_frameTime.forcedStep).store(seconds, std::memory_order_release);
}
