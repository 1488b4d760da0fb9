// The item subsystem's long-lived services as the boot makes them: the inventory data (boot step 29,
// service slot 29), the item inventory (step 46, slot 47) and the attack helpers (step 47, slot 48).
// The attack manager of slot 24 is a game-session service, made at game start.
//
//   BootStep_InventoryData();   // 0 made, 1 present (one more reference), < 0 failed
//   ItemInventory* items = ItemInventory_Get();              // null before its boot step
//   Inventory_WriteLoadoutTable(systemBlock + 5016, items);  // the system save's 288 bytes
//
// The item inventory is what a save keeps of the player's items: the ownership bits, seven item
// records and the twelve-record loadout table. Its checkpoint state is the 180 bytes of ownership
// bits and item records as 45 words; a play block's copy of those bytes becomes the same stream
// through ItemInventory_StreamFromBlock.
//
// Thread contract: boot steps on the main thread; frame tasks run in their phases.
#pragma once

#include "core/service_base.h"

#include <atomic>
#include <cstdint>

inline constexpr int kServiceSlotInventory = 29;
inline constexpr int kServiceSlotItemOwnership = 47;
inline constexpr int kServiceSlotAttackHelpers = 48;

class InventoryData final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

inline constexpr std::uint32_t kItemOwnershipBytes = 12; // categories 0..6 and 8, 96 bits
inline constexpr int kItemRecordCount = 7;
inline constexpr int kLoadoutRecordCount = 12;
inline constexpr int kItemRecordWords = 12;
inline constexpr std::uint32_t kItemRecordsBytes = kItemRecordCount * kItemRecordWords * 2;
inline constexpr std::uint32_t kItemSaveBytes = kItemOwnershipBytes + kItemRecordsBytes;
inline constexpr std::uint32_t kItemStreamWords = kItemSaveBytes / 4;
inline constexpr std::uint32_t kLoadoutTableBytes = kLoadoutRecordCount * kItemRecordWords * 2;
static_assert(kItemSaveBytes == 180 && kLoadoutTableBytes == 288, "the save blocks fix these sizes");
static_assert(kItemSaveBytes % 4 == 0, "the checkpoint stream is whole words");

class ItemInventory final : public ServiceBase
{
public:
    // The ownership bits and item records as 45 little-endian words.
    void SaveState(void* stream, std::int32_t argument) override;
    void LoadState(void* stream, std::int32_t argument) override;

    std::int32_t initialised = 0;
    std::uint8_t ownership[kItemOwnershipBytes] = {};
    std::uint16_t items[kItemRecordCount][kItemRecordWords] = {};
    std::uint16_t loadout[kLoadoutRecordCount][kItemRecordWords] = {};
    // Non-zero once every skill is owned (the skill shop sets it).
    std::uint32_t allSkillsOwned = 0;
};

// The inventory in its slot, or null before its boot step.
ItemInventory* ItemInventory_Get();
// The 180 bytes that a play block keeps: ownership bits, then the item records.
void ItemInventory_WriteSaveBytes(const ItemInventory* inventory, std::uint8_t out[kItemSaveBytes]);
// The checkpoint stream (45 words) from the 180 bytes a play block keeps.
void ItemInventory_StreamFromBlock(const std::uint8_t bytes[kItemSaveBytes], std::uint32_t out[kItemStreamWords]);
// The twelve loadout records word for word into a 288-byte area.
void Inventory_WriteLoadoutTable(std::uint8_t* area, const ItemInventory* inventory);
// The twelve records back from a 288-byte area; a 0 in an even word (0, 2, .. 10) reads as 0xFFFF,
// the empty entry.
void Inventory_ReadLoadoutTable(const std::uint8_t* area, ItemInventory* inventory);

class AttackHelpers final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

std::int32_t BootStep_InventoryData();
std::int32_t BootStep_ItemInventory();
std::int32_t BootStep_AttackHelpers();
