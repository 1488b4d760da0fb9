#include "core/service_table.h"

namespace service_table_cpp
{

ServiceBase* g_slots[kServiceSlotCount] = {};

bool ValidSlot(int slot)
{
    return slot >= 0 && slot < kServiceSlotCount;
}

} // namespace service_table_cpp

ServiceBase* ServiceSlots_Get(int slot)
{
    return service_table_cpp::ValidSlot(slot) ? service_table_cpp::g_slots[slot] : nullptr;
}

std::int32_t Services_RunBootStep(int slot, ServiceBase* (*create)(), HRESULT (*finish)(ServiceBase* service))
{
    if (!service_table_cpp::ValidSlot(slot) || create == nullptr)
    {
        return E_INVALIDARG;
    }
    if (ServiceBase* present = service_table_cpp::g_slots[slot])
    {
        ++present->referenceCount;
        return 1;
    }
    ServiceBase* service = create();
    if (service == nullptr)
    {
        return E_FAIL;
    }
    HRESULT result = S_OK;
    if (finish != nullptr)
    {
        result = finish(service);
        if (FAILED(result))
        {
            delete service;
            return result;
        }
    }
    service_table_cpp::g_slots[slot] = service;
    return result;
}

void Services_CallSlot3(int slot)
{
    if (ServiceBase* service = ServiceSlots_Get(slot))
    {
        service->OnCreated();
    }
}

void Services_CallSlot4(int slot)
{
    if (ServiceBase* service = ServiceSlots_Get(slot))
    {
        service->Shutdown();
    }
}

std::int32_t Services_Release(int slot)
{
    ServiceBase* service = ServiceSlots_Get(slot);
    if (service == nullptr)
    {
        return 0;
    }
    const std::int32_t count = --service->referenceCount;
    if (count == 0)
    {
        service_table_cpp::g_slots[slot] = nullptr;
        delete service;
    }
    return count;
}

void ServiceTable_Forget()
{
    for (ServiceBase*& slot : service_table_cpp::g_slots)
    {
        slot = nullptr;
    }
}
