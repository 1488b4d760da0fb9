// The player of a bound model animation: made for one channel of an animation bound to a model's
// skeleton, it carries the state its owner plays from (motion index, loop flag, start time). The
// motion-player resource objects make theirs through these calls.
//
//   AnimationPlayer* p = MotionPlayer_Create(bound, 1);   // null without a bound animation
//   p->state.motionIndex = 0;  p->state.loopFlag = 1;  p->state.startTime = 0.0f;
//   AnimationPlayer_Release(p);                            // the last reference frees it
//
// The motion table of a bound animation (per motion a flag halfword and an integer start value) is
// read through AnimationPlayer_MotionEntry; bound animations of this program carry none yet, so every
// entry reads as absent.
// Thread contract: made and released on the thread that owns the resource object (phase 38 polls or
// the main thread); the reference count is atomic.
#pragma once

#include <atomic>
#include <cstdint>

inline constexpr std::uint16_t kAnimationPlayerNoMotion = 0xFFFF;
inline constexpr std::int32_t kAnimationPlayerChannels = 16;

struct AnimationPlayerState
{
    std::uint16_t motionIndex = kAnimationPlayerNoMotion;
    std::uint16_t loopFlag = 0;
    float startTime = 0.0f;
};
static_assert(sizeof(AnimationPlayerState) == 8, "{u16 motion, u16 loop, f32 time}");

struct AnimationPlayer
{
    std::atomic<std::int32_t> refCount{1};
    std::int32_t channel = 0;
    const void* animation = nullptr; // the bound animation it plays (its owner keeps it alive)
    AnimationPlayerState state;
};

// A player with one reference on channel 0..15 of the bound animation; null for no animation, a
// channel out of range or no memory.
AnimationPlayer* MotionPlayer_Create(const void* boundAnimation, std::int32_t channel);
// One reference less; the last frees the player. Null is ignored. The remaining count.
std::int32_t AnimationPlayer_Release(AnimationPlayer* player);
// Motion `index` of the bound animation's motion table: false when the animation has no such entry.
bool AnimationPlayer_MotionEntry(const void* boundAnimation, std::uint32_t index, std::uint16_t* flag,
                                 std::int32_t* startValue);
std::int32_t AnimationPlayer_LiveCount();
