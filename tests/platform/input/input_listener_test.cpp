// The listener's view of the held buttons through the block's current valid mask.
#include "platform/input/input_listener.h"
#include "platform/input/input_user.h"

#include <gtest/gtest.h>

namespace input_listener_test
{

TEST(InputListenerMask, HeldButtonsThroughTheCurrentMask)
{
    InputPadBlock block{};
    InputValidMask mask{0x0000FF0Fu, 0, 0xFF};
    block.currentMask = &mask;
    block.pad.buttons = 0x00001103u;
    block.pad.pressed = 0xFFFFFFFFu; // pressed bits are not what this reads
    EXPECT_EQ(InputListener_GetMask(&block, 0xFFFFFFFFu), 0x00001103u);
    EXPECT_EQ(InputListener_GetMask(&block, 0x00000102u), 0x00000102u);
    mask.buttonMask = 0x1000u;
    EXPECT_EQ(InputListener_GetMask(&block, 0xFFFFFFFFu), 0x1000u);
    block.currentMask = nullptr;
    EXPECT_EQ(InputListener_GetMask(&block, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(InputListener_GetMask(nullptr, 1), 0u);
}

} // namespace input_listener_test
