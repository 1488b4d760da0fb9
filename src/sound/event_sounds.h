// Sound selectors for game events: the surface under a step or a falling object (found by a ray
// 100 units down into the static collision world), bullet impacts by the hit entity's type or the
// surface, impacts of loose bodies by their speed, the looping sound of an attack near the player,
// and weapon events by the weapon's sound assignment. They only queue requests (any thread). What
// they read of weapons, sound assignments and the attack manager comes through SoundWorldLinks.
//
//   Sound_PlayStep(variant, footPosition, 1.0f);          // motion events
//   Sound_PlayBodyImpact(body, cue);                      // a loose physics body hit something
//   Sound_UpdateAttackProximity(&attack);                 // an attack record's update
//   Sound_PlayEntityEvent(1, muzzle, SoundWeaponEvent{weapon, typeId, kindByte, variant, flags});
//
// Thread contract: any thread during the frame phases (walks of the static tree only read).
#pragma once

#include "core/vec4.h"

#include <cstdint>

class Entity;
struct PhysicsElement;

// Cue ids of the surface tables; -1 when the material plays nothing.
std::int32_t SoundEvent_StepCue(bool hit, std::uint32_t material, bool variant);
std::int32_t SoundEvent_DropCue(std::uint32_t material);
std::int32_t SoundEvent_BulletImpactCue(std::int32_t entityType, std::uint32_t material);
// The impact volume of a body moving with squared speed s2; negative: silent.
float SoundEvent_BodyImpactVolume(float squaredSpeed);

void Sound_PlayStep(std::int32_t variant, const Vec4& position, float volume);
void Sound_PlaySurfaceDrop(const Vec4& position);
// By the hit entity's type (65, 66, 1053) when it exists, else by the surface material.
void Sound_PlayBulletImpact(std::uint32_t entityId, std::uint32_t material, const Vec4& position);
// A rigid or point-mass body's speed gives the volume; other bodies count as still.
void Sound_PlayBodyImpact(const PhysicsElement* body, std::int32_t cueId);

// The part of an attack record the proximity sound reads and keeps.
struct SoundAttackRecord
{
    std::uint32_t entityId;
    Vec4 position;
    std::int32_t voice; // -1 until the sound starts
};
// The attack entity's sound 18 starts within 15 units of the local player and follows the record.
void Sound_UpdateAttackProximity(SoundAttackRecord* record);

// What a weapon event's selector reads of the weapon (the weapon code fills it).
struct SoundWeaponEvent
{
    Entity* weapon;
    std::uint32_t typeId;  // the parameter record's type id
    std::uint8_t kindByte; // the parameter record's kind byte
    std::uint8_t variant;  // 0, 1 or 2
    std::uint32_t flags;   // 0x2000: the firing cue comes from the weapon's own cue id
};
inline constexpr std::uint32_t kWeaponOwnCue = 0x2000;
// Event kind 1 is firing.
void Sound_PlayEntityEvent(std::int32_t kind, const Vec4& position, const SoundWeaponEvent& weapon);
