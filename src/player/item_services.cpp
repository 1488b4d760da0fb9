#include "player/item_services.h"

#include "core/service_table.h"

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

ServiceBase* NewItemOwnershipTables()
{
    return new ItemOwnershipTables;
}

HRESULT InitItemOwnershipTables(ServiceBase* service)
{
    static_cast<ItemOwnershipTables*>(service)->initialised = 1;
    return S_OK;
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

std::int32_t BootStep_ItemOwnershipTables()
{
    return Services_RunBootStep(kServiceSlotItemOwnership, &item_services_cpp::NewItemOwnershipTables,
                                &item_services_cpp::InitItemOwnershipTables);
}

std::int32_t BootStep_AttackHelpers()
{
    return Services_RunBootStep(kServiceSlotAttackHelpers, &item_services_cpp::NewAttackHelpers,
                                &item_services_cpp::InitAttackHelpers);
}
