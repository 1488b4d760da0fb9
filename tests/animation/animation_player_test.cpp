// Players of bound animations: made only for a bound animation on channels 0..15, counted, freed at
// their last release; the motion table of a bound animation reads as absent.
#include "animation/animation_player.h"

#include <gtest/gtest.h>

namespace animation_player_test
{

TEST(AnimationPlayer, MadeForABoundAnimationOnAChannelAndFreedAtTheLastRelease)
{
    const int bound = 0;
    const std::int32_t live = AnimationPlayer_LiveCount();
    EXPECT_EQ(MotionPlayer_Create(nullptr, 0), nullptr);
    EXPECT_EQ(MotionPlayer_Create(&bound, -1), nullptr);
    EXPECT_EQ(MotionPlayer_Create(&bound, kAnimationPlayerChannels), nullptr);
    AnimationPlayer* player = MotionPlayer_Create(&bound, 15);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->channel, 15);
    EXPECT_EQ(player->animation, &bound);
    EXPECT_EQ(player->state.motionIndex, kAnimationPlayerNoMotion);
    EXPECT_EQ(AnimationPlayer_LiveCount(), live + 1);
    player->refCount.fetch_add(1);
    EXPECT_EQ(AnimationPlayer_Release(player), 1);
    EXPECT_EQ(AnimationPlayer_Release(player), 0);
    EXPECT_EQ(AnimationPlayer_LiveCount(), live);
    EXPECT_EQ(AnimationPlayer_Release(nullptr), 0);
    std::uint16_t flag = 7;
    std::int32_t start = 7;
    EXPECT_FALSE(AnimationPlayer_MotionEntry(&bound, 0, &flag, &start));
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(start, 0);
}

} // namespace animation_player_test
