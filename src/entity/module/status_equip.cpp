#include "entity/module/status_equip.h"

#include "entity/automata.h"
#include "entity/register/module_getters.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

namespace status_equip_cpp
{

std::atomic<StatusStartHook> g_statusHook{nullptr};
std::atomic<WeaponEquipStartHook> g_equipHook{nullptr};
std::atomic<std::uint8_t (*)(std::uint32_t)> g_classOf{nullptr};

constexpr const char* kParamNames[8] = {"hp_max",  "hp_wait",  "hp_ratio", "nd_max",
                                        "nd_wait", "nd_ratio", "nd_inv",   "rc_max"};

// Rows 0..21; rows 9, 10 and 11..21 repeat.
constexpr float kParamTable[22][8] = {
    {380, 4, 0.2f, 750, 1.5f, 0.02f, 2, 8}, {750, 3, 0.2f, 1000, 4, 0.02f, 2, 8}, {500, 3, 0.2f, 1000, 4, 0.02f, 2, 8},
    {550, 3, 0.2f, 1000, 4, 0.02f, 2, 8},   {500, 3, 0.2f, 1000, 4, 0.02f, 2, 8}, {1200, 6, 0.2f, 1000, 4, 0.02f, 2, 8},
    {600, 3, 0.2f, 1000, 4, 0.02f, 2, 8},   {450, 3, 0.2f, 1000, 4, 0.02f, 2, 8}, {160, 3.5f, 0.1f, 60, 5, 0.1f, 2, 8},
    {60, 4, 0.2f, 40, 1.5f, 0.1f, 2, 8},    {60, 4, 0.2f, 40, 1.5f, 0.1f, 2, 8},  {15, 4, 0.2f, 10, 1.5f, 0.1f, 2, 8},
    {15, 4, 0.2f, 10, 1.5f, 0.1f, 2, 8},    {15, 4, 0.2f, 10, 1.5f, 0.1f, 2, 8},  {15, 4, 0.2f, 10, 1.5f, 0.1f, 2, 8},
    {15, 4, 0.2f, 10, 1.5f, 0.1f, 2, 8},    {15, 4, 0.2f, 10, 1.5f, 0.1f, 2, 8},  {15, 4, 0.2f, 10, 1.5f, 0.1f, 2, 8},
    {15, 4, 0.2f, 10, 1.5f, 0.1f, 2, 8},    {15, 4, 0.2f, 10, 1.5f, 0.1f, 2, 8},  {15, 4, 0.2f, 10, 1.5f, 0.1f, 2, 8},
    {15, 4, 0.2f, 10, 1.5f, 0.1f, 2, 8},
};

const float* ParamRow(std::uint32_t characterClass)
{
    return kParamTable[characterClass < 22 ? characterClass : 1];
}

} // namespace status_equip_cpp

void WeaponEquip::Start()
{
    if (const WeaponEquipStartHook hook = status_equip_cpp::g_equipHook.load(std::memory_order_acquire))
        hook(this);
}

void Status::Start()
{
    const Automata* character = Automata_From(owner);
    if (character != nullptr &&
        (character->category == kAutomataPlayer || character->category == kAutomataSquadMember ||
         character->category == kAutomataNetPlayer))
    {
        const auto classOf = status_equip_cpp::g_classOf.load(std::memory_order_acquire);
        params = StatusParam_ForClass(classOf != nullptr ? classOf(character->characterId) : 255);
    }
    if (const StatusStartHook hook = status_equip_cpp::g_statusHook.load(std::memory_order_acquire))
        hook(this);
}

void Status_WriteStateWords(const Status* status, const std::uint32_t* slotItemIds, std::uint32_t* words)
{
    std::uint32_t* at = words;
    for (const std::uint32_t word : status->lead)
        *at++ = word;
    for (const float value : status->floats)
        *at++ = std::bit_cast<std::uint32_t>(value);
    for (int slot = 0; slot < kWeaponEquipSlots; ++slot)
        *at++ = slotItemIds != nullptr ? slotItemIds[slot] : 0;
    *at++ = status->heldItemId;
    *at++ = status->countA;
    *at++ = status->countB;
    *at++ = status->charge;
}

void Status_ReadStateWords(Status* status, const std::uint32_t* words, std::uint32_t count)
{
    std::uint32_t n = 0;
    for (std::uint32_t& word : status->lead)
    {
        if (n < count)
            word = words[n++];
    }
    for (float& value : status->floats)
    {
        if (n < count)
            value = std::bit_cast<float>(words[n++]);
    }
    for (std::uint32_t& id : status->itemIds)
    {
        if (n < count)
            id = words[n++];
    }
    if (n < count)
        status->heldItemId = words[n++];
    if (n < count)
        status->countA = static_cast<std::uint8_t>(words[n++]);
    if (n < count)
        status->countB = static_cast<std::uint8_t>(words[n++]);
    if (n < count)
        status->charge = static_cast<std::uint16_t>(words[n++]);
}

void Status_SetStartHook(StatusStartHook hook)
{
    status_equip_cpp::g_statusHook.store(hook, std::memory_order_release);
}

void WeaponEquip_SetStartHook(WeaponEquipStartHook hook)
{
    status_equip_cpp::g_equipHook.store(hook, std::memory_order_release);
}

float StatusParam_Get(const char* name, std::uint32_t characterClass)
{
    for (int column = 0; column < 8; ++column)
    {
        if (std::strcmp(name, status_equip_cpp::kParamNames[column]) == 0)
            return status_equip_cpp::ParamRow(characterClass)[column];
    }
    return 0.0f;
}

StatusParams StatusParam_ForClass(std::uint32_t characterClass)
{
    if (characterClass >= 22 && characterClass <= 45)
        characterClass = 8;
    const float* row = status_equip_cpp::ParamRow(characterClass);
    StatusParams params;
    std::memcpy(&params, row, sizeof params);
    params.hpMax = std::floor(params.hpMax + 0.01f);
    params.ndMax = std::floor(params.ndMax + 0.01f);
    params.rcMax = std::floor(params.rcMax + 0.01f);
    return params;
}

void Status_SetClassSource(std::uint8_t (*classOf)(std::uint32_t characterId))
{
    status_equip_cpp::g_classOf.store(classOf, std::memory_order_release);
}

bool Status_IsState1(const Entity* entity)
{
    const Status* status = entity != nullptr ? Entity_GetStatus(entity) : nullptr;
    return status != nullptr && status->state == kStatusDown;
}

float Status_GetLifeMaximum(const Entity* entity)
{
    const Status* status = entity != nullptr ? Entity_GetStatus(entity) : nullptr;
    return status != nullptr ? status->params.hpMax : 0.0f;
}
