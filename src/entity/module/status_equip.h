// The Status module (key 14) and the WeaponEquip module (key 13): the character's condition and the
// weapons it carries, as far as a checkpoint keeps them.
//
//   Status* status = Entity_GetStatus(character);
//   std::uint32_t words[kStatusStateWords];
//   Status_WriteStateWords(status, weaponTypeIds, words);     // into a class state, with the slots' weapons
//   Status_ReadStateWords(status, words, count);              // back when it starts
//
// A restore hook, when one is set, gives both modules their saved state as they start. A character's
// Status reads its parameter record (the life maximum and the other gauge parameters) from the
// built-in table by the owner's character class as it starts:
//
//   Status_SetClassSource(&CharaDb_GetClass);                    // at start-up
//   float life = Status_GetLifeMaximum(character);               // 0 without a Status module
//   if (Status_IsState1(character)) { ... }                      // knocked down
//
// Thread contract: the owner's update, the checkpoint capture and the module start (all on the
// thread that updates the owner).
#pragma once

#include "entity/entity_module.h"
#include "entity/register/module_class_ids.h"

#include <cstdint>

inline constexpr int kWeaponEquipSlots = 5;
inline constexpr std::uint32_t kWeaponSlotEmpty = 255;

class WeaponEquip : public AutomataModule
{
    HALVANE_MODULE_CLASS(WeaponEquip, AutomataModule)

    void Start() override;

    std::uint32_t slots[kWeaponEquipSlots] = {kWeaponSlotEmpty, kWeaponSlotEmpty, kWeaponSlotEmpty, kWeaponSlotEmpty,
                                              kWeaponSlotEmpty}; // weapon entity ids
    std::uint8_t count = 0;
    std::uint8_t currentSlot = 0;
    std::uint8_t secondByte = 0;
};

// The Status parameters of a character class, in the table's column order.
struct StatusParams
{
    float hpMax; // the life maximum
    float hpWait;
    float hpRatio;
    float ndMax;
    float ndWait;
    float ndRatio;
    float ndInv;
    float rcMax;
};
static_assert(sizeof(StatusParams) == 8 * sizeof(float), "one float per parameter name");

// The state word.
inline constexpr std::int32_t kStatusActive = 0;
inline constexpr std::int32_t kStatusDown = 1;
inline constexpr std::int32_t kStatusDead = 2;

class Status : public AutomataModule
{
    HALVANE_MODULE_CLASS(Status, AutomataModule)

    // Characters (owner categories 0, 2, 3) take their class's parameters, then the saved state.
    void Start() override;

    std::int32_t state = kStatusActive;
    StatusParams params{}; // all 0 until a character's Status starts
    // What a checkpoint keeps of the character's record.
    std::uint32_t lead[4] = {}; // kept as they are (a play block's player record: position and yaw)
    float floats[6] = {};       // hp, its regeneration delay, nd, its drain delay, down protection, rc
    std::uint32_t itemIds[kWeaponEquipSlots] = {}; // the type ids of the weapons in slots 0..4
    std::uint32_t heldItemId = 0;                  // the held item's id, 0: none
    std::uint8_t countA = 0;
    std::uint8_t countB = 0;
    std::uint16_t charge = 0;
};

// The class-state stream of a Status module, one word each: the four leading words, the six floats,
// the five item ids, the held item, count A, count B and the charge.
inline constexpr std::uint32_t kStatusStateWords = 19;
static_assert(kStatusStateWords == 4 + 6 + kWeaponEquipSlots + 4, "one word per kept field");

// The item ids come from the owner's weapon slots, not from the record: `slotItemIds` holds the type
// id of each slot's weapon (0 for a slot without a weapon); null (no WeaponEquip module) writes zeros.
void Status_WriteStateWords(const Status* status, const std::uint32_t* slotItemIds, std::uint32_t* words);
// Reads what `count` words hold back into the same fields (a short stream leaves the later fields as
// they are).
void Status_ReadStateWords(Status* status, const std::uint32_t* words, std::uint32_t count);

// The built-in parameter named `name` ("hp_max", "hp_wait", "hp_ratio", "nd_max", "nd_wait",
// "nd_ratio", "nd_inv", "rc_max") of a character class 0..21; classes from 22 read row 1. 0 for any
// other name.
float StatusParam_Get(const char* name, std::uint32_t characterClass);
// The whole row of a class, with the stored rule: hp_max, nd_max and rc_max as floor(value + 0.01).
// Classes 22..45 are read as class 8.
StatusParams StatusParam_ForClass(std::uint32_t characterClass);
// The character database's class of a character id (255: none), set at start-up; without it every
// character reads as class 255 (row 1).
void Status_SetClassSource(std::uint8_t (*classOf)(std::uint32_t characterId));

// The entity's Status module reports state 1 (down); false without the module.
bool Status_IsState1(const Entity* entity);
// The life maximum of the entity's Status parameters; 0 without the module.
float Status_GetLifeMaximum(const Entity* entity);

// Called as a module starts to give back its saved state; one of each, set by the game's state
// store (null: the modules keep what they were built with).
using StatusStartHook = void (*)(Status* status);
using WeaponEquipStartHook = void (*)(WeaponEquip* equip);
void Status_SetStartHook(StatusStartHook hook);
void WeaponEquip_SetStartHook(WeaponEquipStartHook hook);
