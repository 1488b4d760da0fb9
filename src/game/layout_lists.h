// The entity layouts of the game state: every layout request sits in one of nine load-state lists
// and is stepped each frame (load, wait for its zone, realize its objects in three steps, unload);
// requests are also grouped by the zone that asked for them, at most six zones at once.
//
//   EntityLayoutRequest* r = GameState_RequestLayoutForZone(state, "stage/a01/a01_obj.iel");
//   GameState_LoadLayoutIntoZone(state, zoneKey, "stage/a01/a01_ms1.iel", 0);  // Resource.EntityLayoutLoad
//   ... phase 38: GameState_LayoutUpdate; phase 39: GameState_LayoutUnload
//   if (GameState_IsLoadFinished(state)) ...
//   GameState_UnloadLayoutInZone(layoutKey, zoneKey, state);                    // Resource.EntityLayoutUnload
//
// States: 0 loading, 1 loaded (waiting for its zone), 2 and 3 realize steps 0 and 1, 4 waiting for
// the stage and for earlier requests of its group, 5 realize step 2, 6 realized (or failed to load),
// 7 unload requested, 8 being released.
//
// Thread contract: every list and group access takes the state's layoutLock. The update runs in
// phase 38, the unload in phase 39 (main thread alone); script and stage-flow calls come from the
// main thread.
#pragma once

#include "game/game_state.h"

#include <cstdint>

enum LayoutState : std::uint32_t
{
    kLayoutLoading = 0,
    kLayoutLoaded = 1,
    kLayoutRealize0 = 2,
    kLayoutRealize1 = 3,
    kLayoutWaitStage = 4,
    kLayoutRealize2 = 5,
    kLayoutRealized = 6,
    kLayoutUnloadRequested = 7,
    kLayoutReleasing = 8,
};

inline constexpr int kLayoutUpdatePhase = 38;
inline constexpr int kLayoutUnloadPhase = 39;

// Moves the request to list `to` (appended); a request already in that list stays where it is.
void GameState_MoveLayout(GameState* state, EntityLayoutRequest* request, std::uint32_t to);
// A new request of the path, appended to list 0; null without memory.
EntityLayoutRequest* GameState_CreateLayoutRequest(GameState* state, const char* path);
// A new request that belongs to the current zone (the default key and 0 without one).
EntityLayoutRequest* GameState_RequestLayoutForZone(GameState* state, const char* path);
// The request of a layout key in any list, or null.
EntityLayoutRequest* GameState_FindLayoutRequest(GameState* state, const NameKey& layoutKey);
void GameState_LoadLayoutIntoZone(GameState* state, const NameKey& zoneKey, const char* path, std::uint8_t keepZone);
// Joins the zone's group; a seventh zone, or a 129th request of a group (refused with a diagnostic),
// joins none and the request still loads.
void GameState_AddLayoutToGroup(GameState* state, const NameKey& zoneKey, EntityLayoutRequest* request);
LayoutGroup* GameState_FindOrClaimLayoutGroup(GameState* state, const NameKey& zoneKey);
void GameState_RemoveLayoutFromGroup(EntityLayoutRequest* request, const NameKey& zoneKey, GameState* state);
LayoutGroup* GameState_FindLayoutGroup(const NameKey& zoneKey, GameState* state);
EntityLayoutRequest* GameState_FindLayoutInZone(const NameKey& layoutKey, const NameKey& zoneKey, GameState* state);
bool GameState_IsLayoutRealized(const NameKey& layoutKey, const NameKey& zoneKey, GameState* state);
bool GameState_IsLayoutRequested(const NameKey& layoutKey, GameState* state);
void GameState_UnloadLayout(const NameKey& layoutKey, GameState* state);
void GameState_UnloadLayoutInZone(const NameKey& layoutKey, const NameKey& zoneKey, GameState* state);
bool GameState_IsLoadFinished(GameState* state);
bool GameState_MayRealizeStep2(const EntityLayoutRequest* request, GameState* state);

// The frame steps (the bodies of the phase-38 and phase-39 tasks).
void GameState_LayoutUpdate(GameState* state, float dt);
void GameState_LayoutUnload(GameState* state);
// Registers the two steady tasks in the state's task list.
void GameState_RegisterLayoutTasks(GameState* state);
// Makes the state the owner that destroyed requests leave (the request's destroy hook).
void GameState_RegisterLayoutHooks(GameState* state);
// Destruction: every request of lists 0..7 goes to list 8 and is released; the lists are emptied.
void GameState_ReleaseAllLayouts(GameState* state);
