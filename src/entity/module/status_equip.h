// The Status module (key 14) and the WeaponEquip module (key 13): the character's condition and the
// weapons it carries, as far as a checkpoint keeps them.
//
//   Status* status = Entity_GetStatus(character);
//   std::uint32_t words[kStatusStateWords];
//   Status_WriteStateWords(status, Entity_GetWeaponEquip(character), words);   // into a class state
//   Status_ReadStateWords(status, words, count);                               // back when it starts
//
// A restore hook, when one is set, gives both modules their saved state as they start.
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

class Status : public AutomataModule
{
    HALVANE_MODULE_CLASS(Status, AutomataModule)

    void Start() override;

    float floats[6] = {};
    std::uint32_t wordA = 0; // the play save keeps it at 2948
    std::uint32_t wordB = 0; // at 2420
    std::uint8_t byteA = 0;  // at 2954
    std::uint8_t byteB = 0;  // at 2986
    std::uint16_t half = 0;  // at 2424
};

// The class-state stream of a Status module, one word each: the six floats, word A, word B, byte A,
// byte B, the u16, then the weapon count of the owner's WeaponEquip module (0 without one).
inline constexpr std::uint32_t kStatusStateWords = 12;

void Status_WriteStateWords(const Status* status, const WeaponEquip* equip, std::uint32_t* words);
// Reads what `count` words hold (a short stream leaves the later fields as they are); the weapon
// count belongs to the WeaponEquip module, which restores itself, and is not read back.
void Status_ReadStateWords(Status* status, const std::uint32_t* words, std::uint32_t count);

// Called as a module starts to give back its saved state; one of each, set by the game's state
// store (null: the modules keep what they were built with).
using StatusStartHook = void (*)(Status* status);
using WeaponEquipStartHook = void (*)(WeaponEquip* equip);
void Status_SetStartHook(StatusStartHook hook);
void WeaponEquip_SetStartHook(WeaponEquipStartHook hook);
