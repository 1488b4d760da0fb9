// StartPoint: a placed marker where a stage puts the player or a squad member. It registers itself
// with the game state while it runs; the game state turns it into a character when the party is made.
//
//   auto* point = new StartPoint;
//   point->params = {kStartPointPlayer, kNoCharacterId, 0, 0};
//   point->hasParams = true;
//   StartPoint_SetHooks({&GameState_OnStartPointStart, &GameState_OnStartPointStop});
//   point->Start();                                  // registered from now on
//   Automata* pc = StartPoint_Spawn(point, 106);     // the character object, registered, in place
//
// Thread contract: main thread (start, stop and spawning run in the stage flow and script calls).
#pragma once

#include "entity/automata.h"
#include "entity/entity.h"

#include <cstdint>

inline constexpr std::int32_t kStartPointTypeId = 7;

// Kinds of the parameter record.
inline constexpr std::uint32_t kStartPointPlayer = 0;
inline constexpr std::uint32_t kStartPointNextMember = 1;
inline constexpr std::uint32_t kStartPointPartyIndex = 3;

// The layout record's parameter block of a start point.
struct StartPointParams
{
    std::uint32_t kind;
    std::uint16_t characterId; // kind 3: the party index - 1
    std::uint8_t team;
    std::uint8_t deferred; // non-zero: not spawned automatically when its class has no place
};

class StartPoint : public Entity
{
    HALVANE_ENTITY_CLASS(StartPoint, Entity, kStartPointTypeId)

public:
    using Entity::Entity;
    void Start() override; // Entity_Start, then the registration hook
    void Stop() override;  // the unregistration hook, then Entity_Stop

    StartPointParams params{kStartPointPlayer, kNoCharacterId, 0, 0};
    bool hasParams = false;
    std::int32_t group = 0; // the layout record's group (-1 is taken as 0)
    // The authored placement of the layout record; moves write the record too and mark it dirty.
    bool hasLayoutRecord = false;
    Vec4 authoredPosition{0, 0, 0, 1};
    Quat authoredRotation{0, 0, 0, 1};
    Vec4 recordPosition{0, 0, 0, 1};
    Quat recordRotation{0, 0, 0, 1};
    std::uint32_t recordDirty = 0;
    bool registered = false;
};

struct StartPointHooks
{
    void (*onStart)(StartPoint* point) = nullptr;
    void (*onStop)(StartPoint* point) = nullptr;
};
// The game state's registration; without hooks a start point registers nowhere.
void StartPoint_SetHooks(const StartPointHooks& hooks);

// The group, -1 taken as 0.
std::int32_t StartPoint_Group(const StartPoint* point);
// The spawn operation: a character object (an Automata of the given character) at the start point's
// position and rotation, registered; null without a registry or memory. Category 0 for kind 0,
// else a squad member.
Automata* StartPoint_Spawn(StartPoint* point, std::uint16_t characterId);
