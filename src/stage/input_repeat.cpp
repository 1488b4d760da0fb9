#include "stage/input_repeat.h"

#include "platform/input/input_user.h"

bool InputButtons_GetRepeated(const InputPadBlock* block, std::int32_t bit, std::int32_t frameTicks)
{
    if (block == nullptr || bit < 0 || bit >= 32)
        return false;
    const std::uint32_t mask = 1u << bit;
    const std::uint32_t valid = block->currentMask != nullptr ? block->currentMask->buttonMask : 0xFFFFFFFFu;
    if ((valid & mask) == 0)
        return false;
    if ((block->pad.pressed & mask) != 0)
        return true;
    if ((block->pad.buttons & mask) == 0)
        return false;
    const std::int32_t held = block->holdTimers[bit];
    if (held < kRepeatDelayTicks)
        return false;
    const std::int32_t before = held - (frameTicks > 0 ? frameTicks : 0);
    if (before < kRepeatDelayTicks)
        return true;
    return (held - kRepeatDelayTicks) / kRepeatIntervalTicks != (before - kRepeatDelayTicks) / kRepeatIntervalTicks;
}
