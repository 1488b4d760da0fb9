// StageManager: the zones of the running stage (the ".par" archives of stage resources the player
// moves through), the current one among them, and the table that numbers zone keys.
//
//   StageManager_Reset();
//   StageZone* zone = StageManager_AddZone("a01_area1");        // numbered by its interned key
//   zone->resourceState |= kStageZoneReady;                      // its resource reports it ready
//   StageManager_SetCurrentZone(zone);
//   if (StageZone_TestState(StageManager_CurrentZone(), kStageZoneReady)) ...
//
// Thread contract: the stage flow changes it on the main thread; queries take the manager's lock.
#pragma once

#include "core/name_key.h"

#include <cstdint>

inline constexpr int kStageZoneCapacity = 32;
inline constexpr int kStageKeyCapacity = 255;
// Resource state bits of a zone that the game state tests.
inline constexpr std::uint32_t kStageZoneReady = 0x20000000u;    // the zone's resources are in place
inline constexpr std::uint32_t kStageZoneRealized = 0x40000000u; // its objects may be realized

struct StageZone
{
    NameKey key;
    std::uint8_t number; // the key's 1-based index in the key table
    std::uint32_t resourceState;
    bool active; // among the manager's active zones
};

// Forgets every zone, the current one and the key table.
void StageManager_Reset();
// A zone for the name (an existing one of the same key is returned); null when all are taken.
StageZone* StageManager_AddZone(const char* name);
void StageManager_SetCurrentZone(StageZone* zone);
// The current zone, or null.
StageZone* StageManager_CurrentZone();
// The key that stands for "no current zone".
const NameKey& StageManager_DefaultZoneKey();
// The 1-based index of a key in the key table, added when new; 0 when the table is full.
std::uint8_t StageManager_InternNameKey(const NameKey& key);
// The zone of a key, or null.
StageZone* StageZone_Find(const NameKey& key);
// The mask bits of the zone's resource state; 0 for a null zone.
std::uint32_t StageZone_TestState(const StageZone* zone, std::uint32_t mask);
// Whether the zone of the key is among the active zones.
bool StageManager_IsZoneActive(const NameKey& key);
