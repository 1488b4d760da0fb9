// WeaponBase: the weapon entity (entity class 3): every gun, launcher and thrown item a character
// carries in its WeaponEquip slots or that lies in a stage. What it keeps here is what the rest of
// the game reads of it: the type id and parameter record, the two ammunition counters, the flags
// word, the charge record's variant and the owner.
//
//   auto* rifle = new WeaponBase(weaponParams->Record<WeaponParam>(index));   // type id from the record
//   EntityRegistry_Register(rifle, EntityRegistry_Get());
//   rifle->ownerId = character->id;
//   equip->slots[2] = rifle->id;
//   if (WeaponBase* weapon = WeaponBase_From(EntityRegistry_FindWeapon(equip->slots[2]))) { ... }
//
// Thread contract: the counters and flags are the holder's (written by its update and the
// checkpoint restore on the thread that updates it); the queries only read and may run anywhere
// the weapon is known to live (a checkpoint, a sound event of the frame that fired).
#pragma once

#include "entity/automata.h"
#include "entity/entity.h"
#include "resource/db/weapon_tables.h"

#include <cstdint>

inline constexpr std::int32_t kWeaponTypeId = 3;

// Flags word bits.
inline constexpr std::uint32_t kWeaponCharging = 0x2000;             // the firing cue is Weapon_GetCueId's
inline constexpr std::uint32_t kWeaponEndlessMagazine = 0x08000000u; // bit 27: shots take no rounds
inline constexpr std::uint32_t kWeaponEndlessTotal = 0x10000000u;    // bit 28: reloads ignore the total
inline constexpr std::uint32_t kWeaponEndless = kWeaponEndlessMagazine | kWeaponEndlessTotal;
static_assert((kWeaponCharging & kWeaponEndless) == 0, "the charge bit and the endless bits are distinct");

// Kinds of the weapon's extra record; only the charge effect record gives cues of its own.
inline constexpr std::uint8_t kWeaponExtraNone = 0;
inline constexpr std::uint8_t kWeaponExtraCharge = 5;

inline constexpr std::uint16_t kWeaponCountNone = 0xFFFF;

class WeaponBase : public Entity
{
    HALVANE_ENTITY_CLASS(WeaponBase, Entity, kWeaponTypeId)

public:
    WeaponBase() = default;
    // The record is the parameter table's, never owned; the weapon takes its type id from it.
    explicit WeaponBase(const WeaponParam* record);

    std::uint32_t typeId = 0;                       // the parameter record's type id (0 without a record)
    const WeaponParam* params = nullptr;            // the weapon's parameter record
    std::uint16_t magazineCount = kWeaponCountNone; // rounds in the magazine
    std::uint16_t reserveCount = kWeaponCountNone;  // all rounds carried, the magazine included
    std::uint32_t flags = 0;
    std::uint8_t extraKind = kWeaponExtraNone;
    std::uint8_t variant = 0;            // the charge record's variant 0, 1 or 2; 0 for other weapons
    std::uint32_t ownerId = kNoEntityId; // the holder or last owner
};

// The entity as a weapon, or null (null in, null out).
inline WeaponBase* WeaponBase_From(Entity* entity)
{
    return entity != nullptr && entity->IsKindOf(kWeaponTypeId) ? static_cast<WeaponBase*>(entity) : nullptr;
}
inline const WeaponBase* WeaponBase_From(const Entity* entity)
{
    return entity != nullptr && entity->IsKindOf(kWeaponTypeId) ? static_cast<const WeaponBase*>(entity) : nullptr;
}

// The parameter record's fields the weapon reads: type id (+0), kind byte (+8), magazine size (+56)
// and capacity (+58).
inline std::uint32_t WeaponParam_TypeId(const WeaponParam& record)
{
    return record.value0;
}
inline std::uint8_t WeaponParam_Kind(const WeaponParam& record)
{
    return record.bytes8[0];
}
inline std::uint16_t WeaponParam_MagazineSize(const WeaponParam& record)
{
    return record.half56;
}
inline std::uint16_t WeaponParam_Capacity(const WeaponParam& record)
{
    return record.half58;
}

// The parameter record's kind byte; 255 without a record.
std::uint8_t Weapon_GetKind(const WeaponBase* weapon);
// A definition with magazine size 0 sets no magazine limit (a record-less weapon neither).
bool Weapon_HasNoMagazineLimit(const WeaponBase* weapon);
// Whether the weapon carries reserve ammunition at all: its capacity is not 0. The owner's capacity
// upgrades scale a capacity but never make one from nothing, so the parameter record decides.
bool Weapon_HasReserve(const WeaponBase* weapon);
// The packed cue (sheet << 16 | event) of an event for a weapon with a charge effect record: the
// sheet of its variant (141, 14602, 14603); -1 for any other weapon or a variant above 2.
std::int32_t Weapon_GetCueId(std::int32_t event, const WeaponBase* weapon);
// The owner when its id names a registered character; null otherwise.
Automata* Weapon_GetOwnerAutomata(const WeaponBase* weapon);
// The same two answers for any entity (the sound events name the weapon as an entity): an entity
// that is no weapon has no cue of its own (-1) and no owner.
std::int32_t Weapon_GetCueIdOfEntity(std::int32_t event, const Entity* entity);
Entity* Weapon_GetOwnerOfEntity(const Entity* entity);
