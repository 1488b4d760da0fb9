// Sound selectors for game events: the surface under a step or a falling object (found by a ray
// 100 units down into the static collision world), bullet impacts by the hit entity's type or the
// surface, and impacts of loose bodies by their speed. They only queue requests (any thread).
//
//   Sound_PlayStep(variant, footPosition, 1.0f);          // motion events
//   Sound_PlayBodyImpact(bodyFlags, bodyVelocity, bodyPosition, cue);
//
// Thread contract: any thread during the frame phases (walks of the static tree only read).
#pragma once

#include "core/vec4.h"

#include <cstdint>

// Cue ids of the surface tables; -1 when the material plays nothing.
std::int32_t SoundEvent_StepCue(bool hit, std::uint32_t material, bool variant);
std::int32_t SoundEvent_DropCue(std::uint32_t material);
std::int32_t SoundEvent_BulletImpactCue(std::int32_t entityType, std::uint32_t material);
// The impact volume of a body moving with squared speed s2; negative: silent.
float SoundEvent_BodyImpactVolume(float squaredSpeed);

void Sound_PlayStep(std::int32_t variant, const Vec4& position, float volume);
void Sound_PlaySurfaceDrop(const Vec4& position);
// The hit entity's type word (-1 when there is no entity).
void Sound_PlayBulletImpact(std::int32_t entityType, std::uint32_t material, const Vec4& position);
// The body's flags (its velocity counts with 0x100 or 0x1000), velocity and position.
void Sound_PlayBodyImpact(std::uint32_t bodyFlags, const Vec4& velocity, const Vec4& position, std::int32_t cueId);
