// The party (the player and up to five squad members), up to four guests, the sixteen character
// slots and the start points that stages place them from.
//
//   GameState_CreateParty(state, group);           // Entity.CreateParty: false until the zone is ready
//   GameState_InsertTeamMember(state, 2, slot);    // Entity.InsertTeamMember
//   GameState_RemoveTeamMember(state, 3);          // Entity.ExceptTeamMember: the squad moves down
//   GameState_WarpParty(state, group);             // Entity.WarpParty
//   GameState_ResetCharacters(state);              // stage end
//
// Characters are matched by class (CharaDb_GetClass of their character id), never by entity. Every
// party edit is refused in network play, where the session owns the players.
// Thread contract: list and slot changes run under the state's characterLock; the entity operations
// they call take the entities' own locks. Script and stage-flow calls come from the main thread.
#pragma once

#include "core/vec4.h"
#include "game/game_state.h"

#include <cstdint>

inline constexpr std::int32_t kUiPartyMember = 16;

// Registration; a 257th start point is refused with a diagnostic.
void GameState_RegisterStartPoint(StartPoint* startPoint, GameState* state);
void GameState_UnregisterStartPoint(GameState* state, StartPoint* startPoint);
// Connects the start points' start and stop to the state of slot 36.
void GameState_ConnectStartPoints();

bool GameState_FindPlayerStartPosition(GameState* state, Vec4* out, std::int32_t group);
StartPoint* GameState_FindStartPointForCharacter(std::uint32_t characterId, GameState* state, std::int32_t group);
std::uint32_t GameState_CountGuests(const GameState* state);

void GameState_InsertTeamMember(GameState* state, std::int32_t entry, std::int32_t slot);
void GameState_RemoveTeamMember(GameState* state, std::int32_t entry);
std::int32_t GameState_SetGuest(std::int32_t slot, GameState* state, std::int32_t guest);
void GameState_ClearGuest(GameState* state, std::int32_t guest);
void GameState_CompactSquad(GameState* state);
void GameState_SetSlotReference(std::int32_t slot, GameState* state, Entity* entity);

// Spawns start point i (its position in startPoints); false when nothing was spawned.
bool GameState_SpawnCharacter(std::uint32_t startPointIndex, GameState* state);
bool GameState_CreateParty(GameState* state, std::int32_t group);
bool GameState_SpawnParty(GameState* state, std::int32_t group);
bool GameState_WarpParty(GameState* state, std::int32_t group);
bool GameState_StartNpc(GameState* state, std::uint32_t entityId);
void GameState_StopNpcByName(GameState* state, const char* name);

// Entity.SetStartPointOffset: moves the group's start points (each once until the marks are
// cleared) by the transform the route `routeId` gives; false when the route is missing or not a
// route, or no start point is registered.
bool GameState_SetStartPointOffset(GameState* state, std::int32_t adjust, std::int32_t group, std::int32_t param,
                                   std::uint32_t routeId);
// The yaw rotation of a vector in steps of 2/65536 of a turn (the half angle is kept to whole units).
Quat GameState_StepYaw(const Vec4& vector);

void GameState_ResetCharacters(GameState* state);
void GameState_ResetLayoutsAndCharacters(GameState* state);
void GameState_ReleaseCharacters(GameState* state);
