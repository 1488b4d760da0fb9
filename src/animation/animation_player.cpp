#include "animation/animation_player.h"

#include "core/heap.h"

#include <new>

namespace animation_player_cpp
{

std::atomic<std::int32_t> g_live{0};

} // namespace animation_player_cpp

AnimationPlayer* MotionPlayer_Create(const void* boundAnimation, std::int32_t channel)
{
    if (boundAnimation == nullptr || channel < 0 || channel >= kAnimationPlayerChannels)
        return nullptr;
    void* block = Mem_AllocInHeap(16, sizeof(AnimationPlayer), kHeapResource);
    if (block == nullptr)
        return nullptr;
    auto* player = new (block) AnimationPlayer;
    player->channel = channel;
    player->animation = boundAnimation;
    animation_player_cpp::g_live.fetch_add(1, std::memory_order_relaxed);
    return player;
}

std::int32_t AnimationPlayer_Release(AnimationPlayer* player)
{
    if (player == nullptr)
        return 0;
    const std::int32_t left = player->refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left > 0)
        return left;
    player->~AnimationPlayer();
    Mem_Free(player);
    animation_player_cpp::g_live.fetch_sub(1, std::memory_order_relaxed);
    return 0;
}

bool AnimationPlayer_MotionEntry(const void* boundAnimation, std::uint32_t index, std::uint16_t* flag,
                                 std::int32_t* startValue)
{
    (void)boundAnimation;
    (void)index;
    // No bound animation of this program carries a motion table yet.
    if (flag != nullptr)
        *flag = 0;
    if (startValue != nullptr)
        *startValue = 0;
    return false;
}

std::int32_t AnimationPlayer_LiveCount()
{
    return animation_player_cpp::g_live.load(std::memory_order_relaxed);
}
