// Entity checks (how long an entity has been in some situation, timed by scripts) and the small
// game-state helpers of menus and scripts: the reserved bullet ids, guest counting and compaction,
// character ids of the party and guest tables, the slot of a character and the start-point marks.
//
//   EntityCheck_Start(state, id);                     // System.StartEntityCheck
//   float seconds = EntityCheck_Elapsed(state, id);   // game clock: does not grow while paused
//   EntityCheck_Stop(state, id);
//
// Thread contract: main thread (script calls and menus).
#pragma once

#include "game/game_state.h"

#include <cstdint>

void EntityCheck_Start(GameState* state, std::uint32_t entityId);
float EntityCheck_Elapsed(const GameState* state, std::uint32_t entityId);
void EntityCheck_Stop(GameState* state, std::uint32_t entityId);

void GameState_FillReservedBullets(GameState* state);
// The id at the index, or 0xFFFFFFFF when the index is not below the count.
std::uint32_t GameState_BulletAt(const GameState* state, std::uint32_t index);
std::uint32_t GameState_CountGuestCharacters(const GameState* state);
void GameState_CompactGuests(GameState* state);
std::uint32_t GameState_GetPartyCharaId(const GameState* state, std::int32_t entry);
void GameState_SetPartyCharaId(GameState* state, std::int32_t entry, std::uint32_t id);
std::uint32_t GameState_GetGuestCharaId(const GameState* state, std::int32_t guest);
void GameState_SetGuestCharaId(GameState* state, std::int32_t guest, std::uint32_t id);
// 0..15, or 16 when no slot refers to the entity.
std::int32_t GameState_FindSlotOfCharacter(const GameState* state, const Entity* character);
void GameState_ClearStartPointOffsets(GameState* state);
std::int32_t Ids6_Contains(const std::uint32_t ids[6], std::uint32_t id);
