// The flood of a stage (water that rises and falls under script control and drowns who stands in it)
// and the list of robots already hurt by an electrified puddle. The record lives in the game state.
//
//   Flood_Begin(state);                     // Script.BeginFlood: range [-1.0, 22.5], level -0.5
//   Flood_SetLevel(state, 10.0f, 4.0f);     // lands on 10 after 4 s with zero slope
//   ... the phase-38 layout update calls Flood_Update(state, dt) every frame
//   Flood_Attack(state);                    // Script.FloodAttack
//   Flood_End(state);
//
// Thread contract: the script calls and the phase-38 update run on the main thread.
#pragma once

#include "game/game_state.h"

#include <cstdint>

inline constexpr float kFloodBeginMin = -1.0f;
inline constexpr float kFloodBeginMax = 22.5f;
inline constexpr float kFloodBeginLevel = -0.5f;
inline constexpr GameFlagId kFloodPlayerFlag = 0x0C000063;
inline constexpr GameFlagId kFloodSquadFlag = 0x0C000064;

void Flood_Begin(GameState* state);
void Flood_SetLevel(GameState* state, float level, float seconds);
void Flood_SetRate(GameState* state, float rate);
void Flood_End(GameState* state);
// One frame with step dt; the rising flag (0 without a water object).
std::uint32_t Flood_Update(GameState* state, float dt);
// 0..1: how deep the character stands in the water (the top is its first sight point's height when
// `sightTop` is given, else 1.0 above its feet).
float Flood_SubmergedRatio(const GameState* state, const Entity* character, const float* sightTop);
void Flood_Attack(GameState* state);

// Puddle hits; a full list (128) refuses a new id with a diagnostic.
void Puddle_AddHit(GameState* state, std::uint32_t entityId);
std::int32_t Puddle_WasHit(const GameState* state, std::uint32_t entityId);
void Puddle_ClearHits(GameState* state);
