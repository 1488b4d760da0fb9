// Player limit modes (what the player character may do, as state bits of its Messenger), the kill
// record of the game state, and the action range that contains a point.
//
//   PlayerLimits_Set(5, player, 0.5f);        // Script.SetPlayerLimitedMode: bits 20, 21, 26, 84 ...
//   PlayerLimits_Clear();                     // on the local player: every limit bit off, int 33 = -1
//   GameState_RecordKill(state, victim, attacker);
//
// Thread contract: each Messenger change takes the Messenger's own lock for that one access; the
// kill counters are interlocked in the play records; the rest runs on the calling thread.
#pragma once

#include "core/vec4.h"
#include "game/game_state.h"

#include <cstdint>

inline constexpr std::int32_t kPlayerLimitModeCount = 20;
inline constexpr std::int32_t kLimitFloat = 27;
inline constexpr std::int32_t kLimitInt = 33;

// Modes 0..19; any other mode (and an entity without a Messenger) changes nothing.
void PlayerLimits_Set(std::int32_t mode, Entity* entity, float value);
void PlayerLimits_Clear();
void GameState_RecordKill(GameState* state, std::int32_t victimId, std::int32_t attackerId);
// The first ActionRange whose containment test accepts the point raised by 0.25, 0.75 or 1.25.
Entity* Stage_FindActionRangeAt(const Vec4& point);
