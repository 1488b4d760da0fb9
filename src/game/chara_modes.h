// Character motion and pose modes: the routing of a motion-mode request to the player's state
// machine or a squad member's core by class, the player's pose mode word, held objects and the
// player's navigation.
//
//   Chara_SetMotionMode(nullptr, 10);                 // the local player starts pushing
//   if (Chara_IsHoldFinished(nullptr)) ...
//   GameState_SetPlayerPoseMode(state, 0, 1);         // upright again, holding nothing
//   Player_BeginNavigation(a, b, 3);
//
// Motion modes 0..31 by name (Script.SetPlayerMotionMode): "NORMAL" .. "FALLING"; 0 leaves any mode.
// Thread contract: main thread; each Messenger access takes its lock.
#pragma once

#include "core/vec4.h"
#include "game/game_state.h"

#include <cstdint>

inline constexpr int kMotionModeCount = 32;
inline constexpr std::int32_t kMotionModeDisablesAttacks = 8;

void GameState_SetPlayerPoseMode(GameState* state, std::uint32_t mode, std::int32_t upright);
// `character` null: the local player.
void Chara_SetMotionMode(Entity* character, std::int32_t mode);
std::int32_t Chara_IsHoldFinished(Entity* character);
std::int32_t Chara_IsHolding(Entity* character, std::int32_t objectId);
std::int32_t Player_IsNavigating();
void Player_BeginNavigation(const Vec4& a, const Vec4& b, std::int32_t parameter);
// The heading of the rotated forward axis (0, 0, 1): atan2(x, z) in radians.
float Chara_YawOf(const Quat& rotation);
// The number of a motion-mode name (byte for byte), 0 for a name not in the list or null.
std::int32_t MotionMode_FromName(const char* name);
