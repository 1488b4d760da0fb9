// Auto-repeat of held buttons: the press itself, then after 1500 ticks of holding, then every 200.
#include "platform/input/input_user.h"
#include "stage/input_repeat.h"

#include <gtest/gtest.h>
#include <vector>

namespace input_repeat_test
{

constexpr std::int32_t kBit = 29;

// Holds the button for `frames` frames of `ticks` each and lists the frames that counted.
std::vector<int> RepeatedFrames(int frames, std::int32_t ticks)
{
    InputValidMask mask = kInputAllValid;
    InputPadBlock block{};
    block.currentMask = &mask;
    std::vector<int> counted;
    for (int f = 0; f < frames; ++f)
    {
        block.pad.pressed = f == 0 ? (1u << kBit) : 0u;
        block.pad.buttons = 1u << kBit;
        block.holdTimers[kBit] = f * ticks;
        if (InputButtons_GetRepeated(&block, kBit, ticks))
            counted.push_back(f);
    }
    return counted;
}

TEST(InputRepeat, ThePressThenAfterTheDelayEveryInterval)
{
    // 50 ticks a frame (60 per second): 1500 at frame 30, then every 4 frames.
    EXPECT_EQ(RepeatedFrames(43, 50), (std::vector<int>{0, 30, 34, 38, 42}));
    // Long frames that jump past several intervals count once each.
    EXPECT_EQ(RepeatedFrames(4, 700), (std::vector<int>{0, 3}));
}

TEST(InputRepeat, ReleasedMaskedOrOutOfRangeButtonsNeverCount)
{
    InputValidMask mask = kInputAllValid;
    InputPadBlock block{};
    block.currentMask = &mask;
    block.holdTimers[kBit] = 5000;
    EXPECT_FALSE(InputButtons_GetRepeated(&block, kBit, 50)) << "not held";
    block.pad.buttons = 1u << kBit;
    block.pad.pressed = 1u << kBit;
    mask.buttonMask = 0;
    EXPECT_FALSE(InputButtons_GetRepeated(&block, kBit, 50)) << "not valid for this listener";
    EXPECT_FALSE(InputButtons_GetRepeated(&block, 32, 50));
    EXPECT_FALSE(InputButtons_GetRepeated(nullptr, kBit, 50));
}

} // namespace input_repeat_test
