// The motion-player kind of the resource registry's objects: a player made from an animation object
// (an animation bound to a model), counted and shared like every resource object. It becomes ready
// once its animation is bound, with its motion, loop flag and start time set from its settings.
//
//   MotionPlayerSettings s{MotionPlayerSettings_Pack(2, 1, 1), 0.0f};  // motion 2, its own start, channel 1
//   MotionPlayerResource* p = ModelResource_RequestMotionPlayer(manager, animationObject, s);
//   ... once (p->flags & kResourceReady): p->player->state
//   ResourceObject_Release(p);                    // drops the player and the animation object
//
// Settings word: bits 0-7 motion index (255 none), bits 8-11 start mode (1 the motion's own start, 2
// the given time, other 0), bits 12-15 channel; 4096 by default. The animation layer lends the player
// calls through MotionPlayerOps at start-up; without them no player can be made and the object fails.
// Thread contract: the factory on the main thread or a phase job; the poll runs in phase 38 (also
// while paused) and changes the object under the registry's lock.
#pragma once

#include "resource/model_resource_manager.h"

#include <cstdint>

inline constexpr std::uint16_t kResourceTypeMotionPlayer = 6;
inline constexpr std::uint32_t kMotionPlayerDefaultSettings = 4096;

struct MotionPlayerSettings
{
    std::uint32_t packed = kMotionPlayerDefaultSettings;
    float startTime = 0.0f;
};

constexpr std::uint32_t MotionPlayerSettings_Pack(std::uint32_t motion, std::uint32_t startMode, std::uint32_t channel)
{
    return (motion & 0xFF) | (startMode & 0xF) << 8 | (channel & 0xF) << 12;
}

// The player's state the kind writes: {motion index (0xFFFF none), loop flag, start time}.
struct MotionPlayerState
{
    std::uint16_t motionIndex;
    std::uint16_t loopFlag;
    float startTime;
};

// The animation layer's side: a player on a channel of a bound animation (null when it cannot be
// made), the write of its state record, its release, and the motion table of the bound animation
// (false when the motion has no entry).
struct MotionPlayerOps
{
    void* (*create)(const void* boundAnimation, std::int32_t channel) = nullptr;
    void (*setState)(void* player, const MotionPlayerState& state) = nullptr;
    void (*release)(void* player) = nullptr;
    bool (*motionEntry)(const void* boundAnimation, std::uint32_t index, std::uint16_t* flag,
                        std::int32_t* startValue) = nullptr;
};
void MotionPlayerResource_SetOps(const MotionPlayerOps& ops);

class MotionPlayerResource final : public ResourceObject
{
public:
    // Type 6, no release delay.
    MotionPlayerResource();
    // Drops the source object and the player.
    ~MotionPlayerResource() override;

    void* player = nullptr;
    ResourceObject* source = nullptr; // the animation object (counted)
    MotionPlayerSettings settings;
};

// The source (an animation object) is held by the player object: 1 ready (the source was ready and the
// player made), 0 the poll waits for the source, E_FAIL for a source of another kind.
HRESULT MotionPlayerResource_Bind(ResourceObject* source, MotionPlayerResource* object,
                                  const MotionPlayerSettings& settings, const ResourceReadyCallback* callback);
// The factory: heap RESOURCE current, construct, bind, register; the object with one reference, or null.
MotionPlayerResource* ModelResource_RequestMotionPlayer(ModelResourceManager* manager, ResourceObject* source,
                                                        const MotionPlayerSettings& settings,
                                                        const ResourceReadyCallback* callback = nullptr);
