#include "player/item_services.h"

#include "core/service_table.h"
#include "stage/save_stream.h"

#include <cstring>

namespace item_services_cpp
{

ServiceBase* NewInventoryData()
{
    return new InventoryData;
}

HRESULT InitInventoryData(ServiceBase* service)
{
    static_cast<InventoryData*>(service)->initialised = 1;
    return S_OK;
}

ServiceBase* NewItemInventory()
{
    return new ItemInventory;
}

HRESULT InitItemInventory(ServiceBase* service)
{
    static_cast<ItemInventory*>(service)->initialised = 1;
    return S_OK;
}

std::uint32_t WordAt(const std::uint8_t* bytes)
{
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

ServiceBase* NewAttackHelpers()
{
    return new AttackHelpers;
}

HRESULT InitAttackHelpers(ServiceBase* service)
{
    static_cast<AttackHelpers*>(service)->initialised = 1;
    return S_OK;
}

} // namespace item_services_cpp

std::int32_t BootStep_InventoryData()
{
    return Services_RunBootStep(kServiceSlotInventory, &item_services_cpp::NewInventoryData,
                                &item_services_cpp::InitInventoryData);
}

std::int32_t BootStep_ItemInventory()
{
    return Services_RunBootStep(kServiceSlotItemOwnership, &item_services_cpp::NewItemInventory,
                                &item_services_cpp::InitItemInventory);
}

ItemInventory* ItemInventory_Get()
{
    return static_cast<ItemInventory*>(ServiceSlots_Get(kServiceSlotItemOwnership));
}

void ItemInventory_WriteSaveBytes(const ItemInventory* inventory, std::uint8_t out[kItemSaveBytes])
{
    std::memcpy(out, inventory->ownership, kItemOwnershipBytes);
    std::memcpy(out + kItemOwnershipBytes, inventory->items, kItemRecordsBytes);
}

void ItemInventory_StreamFromBlock(const std::uint8_t bytes[kItemSaveBytes], std::uint32_t out[kItemStreamWords])
{
    for (std::uint32_t i = 0; i < kItemStreamWords; ++i)
        out[i] = item_services_cpp::WordAt(bytes + i * 4);
}

void ItemInventory::SaveState(void* stream, std::int32_t)
{
    std::uint8_t bytes[kItemSaveBytes];
    ItemInventory_WriteSaveBytes(this, bytes);
    std::uint32_t words[kItemStreamWords];
    ItemInventory_StreamFromBlock(bytes, words);
    SaveStream_WriteWords(static_cast<SaveStream*>(stream), words, kItemStreamWords);
}

void ItemInventory::LoadState(void* stream, std::int32_t)
{
    auto* in = static_cast<SaveStream*>(stream);
    std::uint8_t bytes[kItemSaveBytes];
    for (std::uint32_t i = 0; i < kItemStreamWords; ++i)
    {
        const std::uint32_t word = SaveStream_ReadWord(in);
        std::memcpy(bytes + i * 4, &word, sizeof word);
    }
    // A short stream leaves the items as they were rather than half-replaced.
    if (in->overrun)
        return;
    std::memcpy(ownership, bytes, kItemOwnershipBytes);
    std::memcpy(items, bytes + kItemOwnershipBytes, kItemRecordsBytes);
}

void Inventory_WriteLoadoutTable(std::uint8_t* area, const ItemInventory* inventory)
{
    std::memcpy(area, inventory->loadout, kLoadoutTableBytes);
}

void Inventory_ReadLoadoutTable(const std::uint8_t* area, ItemInventory* inventory)
{
    std::memcpy(inventory->loadout, area, kLoadoutTableBytes);
    for (auto& record : inventory->loadout)
    {
        for (int word = 0; word < kItemRecordWords; word += 2)
        {
            if (record[word] == 0)
                record[word] = 0xFFFF;
        }
    }
}

std::int32_t BootStep_AttackHelpers()
{
    return Services_RunBootStep(kServiceSlotAttackHelpers, &item_services_cpp::NewAttackHelpers,
                                &item_services_cpp::InitAttackHelpers);
}
