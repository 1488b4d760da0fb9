// Automata: the entity of every character (the player, squad members, robots, network players and
// wanderers): the character's identity and the state word that its modules share.
//
//   auto* member = new Automata;
//   member->characterId = 3;                     // the party and the start points match by class
//   member->category = kAutomataSquadMember;     // CharaDb_GetClass(characterId) gives the class
//   EntityRegistry_Register(member, EntityRegistry_Get());
//   if (Automata* a = Automata_From(EntityRegistry_Find(registry, id))) { ... }
//
// Thread contract: the identity fields are written once, before the entity starts; the state word is
// the owner's modules' (plain word, written by the owner's update).
#pragma once

#include "entity/entity.h"

#include <cstdint>

inline constexpr std::int32_t kAutomataTypeId = 1;

// The category byte.
inline constexpr std::uint8_t kAutomataPlayer = 0;
inline constexpr std::uint8_t kAutomataRobot = 1;
inline constexpr std::uint8_t kAutomataSquadMember = 2;
inline constexpr std::uint8_t kAutomataNetPlayer = 3;
inline constexpr std::uint8_t kAutomataWanderer = 4;

// State word bits.
inline constexpr std::uint32_t kAutomataDown = 0x20000000u;
inline constexpr std::uint32_t kAutomataDead = 0x40000000u;
inline constexpr std::uint32_t kAutomataHostile = 0x80000000u;

inline constexpr std::uint16_t kNoCharacterId = 0xFFFF;

class Automata : public Entity
{
    HALVANE_ENTITY_CLASS(Automata, Entity, kAutomataTypeId)

public:
    using Entity::Entity;

    std::uint16_t characterId = kNoCharacterId;
    std::uint16_t recordKey = 0;
    std::uint8_t typeIndex = 255; // 41 the player, 42 a network player, 43 a squad member
    std::uint8_t category = kAutomataWanderer;
    std::uint8_t team = 0; // 2: the squad
    std::uint8_t zone = 0;
    std::uint32_t stateWord = 0;
};

// The entity as an Automata, or null (null in, null out).
inline Automata* Automata_From(Entity* entity)
{
    return entity != nullptr && entity->IsKindOf(kAutomataTypeId) ? static_cast<Automata*>(entity) : nullptr;
}
