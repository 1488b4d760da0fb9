#include "platform/frame/mode_word.h"

#include <atomic>

namespace
{

std::atomic<std::uint32_t> g_modeWord{0};

// Applies `change` to the word atomically; returns the word it replaced.
template <typename Change>
std::uint32_t Update(Change change)
{
    std::uint32_t current = g_modeWord.load(std::memory_order_relaxed);
    while (!g_modeWord.compare_exchange_weak(current, change(current), std::memory_order_acq_rel,
                                             std::memory_order_relaxed))
    {
    }
    return current;
}

} // namespace

std::uint32_t ModeWord_Get()
{
    return g_modeWord.load(std::memory_order_acquire);
}

bool ModeWord_Test(std::uint32_t mask)
{
    return (ModeWord_Get() & mask) != 0;
}

std::uint32_t ModeWord_Set(std::uint32_t mask)
{
    return g_modeWord.fetch_or(mask, std::memory_order_acq_rel);
}

std::uint32_t ModeWord_Clear(std::uint32_t mask)
{
    return g_modeWord.fetch_and(~mask, std::memory_order_acq_rel);
}

void ModeWord_Assign(std::uint32_t mask, bool on)
{
    if (on)
    {
        ModeWord_Set(mask);
    }
    else
    {
        ModeWord_Clear(mask);
    }
}

void ModeWord_Store(std::uint32_t value)
{
    g_modeWord.store(value, std::memory_order_release);
}

bool ModeWord_IsPaused()
{
    return ModeWord_Test(kModePaused);
}

void App_RequestPause(bool pause)
{
    Update(
        [pause](std::uint32_t word)
        {
            if (pause)
            {
                if ((word & kModePaused) == 0)
                {
                    word |= kModeRequestPause;
                }
                return word & ~kModeRequestUnpause;
            }
            if ((word & kModePaused) != 0)
            {
                word |= kModeRequestUnpause;
            }
            return word & ~kModeRequestPause;
        });
}

void ModeWord_ApplyPauseRequests()
{
    Update(
        [](std::uint32_t word)
        {
            if ((word & (kModeRequestPause | kModeRequestUnpause)) == 0)
            {
                return word;
            }
            const bool pause = (word & kModeRequestPause) != 0;
            word &= ~(kModeRequestPause | kModeRequestUnpause | kModePaused);
            return pause ? word | kModePaused : word;
        });
}

std::uint32_t ModeWord_TakeDisplayOnlyRequest()
{
    const std::uint32_t before = Update(
        [](std::uint32_t word) {
            return (word & kModeDisplayOnlyRequest) != 0 ? (word | kModeDisplayOnly) & ~kModeDisplayOnlyRequest : word;
        });
    return (before & kModeDisplayOnlyRequest) != 0 ? (before | kModeDisplayOnly) & ~kModeDisplayOnlyRequest : before;
}
