#include "player/weapon_base.h"

#include "entity/entity_registry.h"

namespace weapon_base_cpp
{

// The cue sheet that each charge variant loads with its record; its cues are numbered by event.
constexpr std::int32_t kChargeSheets[3] = {141, 14602, 14603};

} // namespace weapon_base_cpp

WeaponBase::WeaponBase(const WeaponParam* record)
    : typeId(record != nullptr ? WeaponParam_TypeId(*record) : 0), params(record)
{
}

std::uint8_t Weapon_GetKind(const WeaponBase* weapon)
{
    return weapon->params != nullptr ? WeaponParam_Kind(*weapon->params) : 255;
}

bool Weapon_HasNoMagazineLimit(const WeaponBase* weapon)
{
    return weapon->params == nullptr || WeaponParam_MagazineSize(*weapon->params) == 0;
}

bool Weapon_HasReserve(const WeaponBase* weapon)
{
    return weapon->params != nullptr && WeaponParam_Capacity(*weapon->params) != 0;
}

std::int32_t Weapon_GetCueId(std::int32_t event, const WeaponBase* weapon)
{
    if (weapon == nullptr || weapon->extraKind != kWeaponExtraCharge || weapon->variant > 2 || event < 0 ||
        event > 0xFFFF)
        return -1;
    return weapon_base_cpp::kChargeSheets[weapon->variant] << 16 | event;
}

Automata* Weapon_GetOwnerAutomata(const WeaponBase* weapon)
{
    if (weapon == nullptr || weapon->ownerId == kNoEntityId)
        return nullptr;
    return Automata_From(Entity_FindAutomataById(weapon->ownerId));
}

std::int32_t Weapon_GetCueIdOfEntity(std::int32_t event, const Entity* entity)
{
    return Weapon_GetCueId(event, WeaponBase_From(entity));
}

Entity* Weapon_GetOwnerOfEntity(const Entity* entity)
{
    return Weapon_GetOwnerAutomata(WeaponBase_From(entity));
}
