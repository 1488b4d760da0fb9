#include "app/service_slots.h"

#include "resource/resource_loader.h"

namespace
{

// The six services that the others rely on to the end, released last in this order.
constexpr int kFirstServicesReleaseOrder[] = {5, 2, 1, 3, 4, 0};

ServiceBase* g_slots[kServiceSlotCount] = {};
BootServiceHolds g_holds;

bool ValidSlot(int slot)
{
    return slot >= 0 && slot < kServiceSlotCount;
}

// The 43 boot services after the first six: every slot from 6 on but the two game-session slots.
bool InSecondList(int slot)
{
    return slot >= 6 && slot < kServiceSlotCount && slot != kServiceSlotAttackManager &&
           slot != kServiceSlotScoreCounter;
}

} // namespace

ServiceBase* ServiceSlots_Get(int slot)
{
    return ValidSlot(slot) ? g_slots[slot] : nullptr;
}

std::int32_t Services_RunBootStep(int slot, ServiceBase* (*create)(), HRESULT (*finish)(ServiceBase* service))
{
    if (!ValidSlot(slot) || create == nullptr)
    {
        return E_INVALIDARG;
    }
    if (ServiceBase* present = g_slots[slot])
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
    g_slots[slot] = service;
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
        g_slots[slot] = nullptr;
        delete service;
    }
    return count;
}

BootServiceHolds& BootServices_Holds()
{
    return g_holds;
}

void BootServices_ReleaseAll()
{
    if (g_holds.fontsAcquired)
    {
        if (g_holds.releaseFonts != nullptr)
        {
            g_holds.releaseFonts();
        }
        g_holds.fontsAcquired = false;
    }
    if (g_holds.charaMount != nullptr)
    {
        ResourceLoader_Release(g_holds.charaMount);
        g_holds.charaMount = nullptr;
    }
    for (int slot = 0; slot < kServiceSlotCount; ++slot)
    {
        if (InSecondList(slot))
        {
            Services_CallSlot4(slot);
        }
    }
    for (int slot = kServiceSlotCount - 1; slot >= 0; --slot)
    {
        if (InSecondList(slot))
        {
            Services_Release(slot);
        }
    }
    // The sound manager's output stops before the loader it streams from goes.
    Services_CallSlot4(kServiceSlotSoundManager);
    for (int slot : kFirstServicesReleaseOrder)
    {
        Services_CallSlot4(slot);
        Services_Release(slot);
    }
}

void ServiceSlots_Forget()
{
    for (ServiceBase*& slot : g_slots)
    {
        slot = nullptr;
    }
    g_holds = BootServiceHolds{};
}
