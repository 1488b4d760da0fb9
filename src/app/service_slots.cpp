#include "app/service_slots.h"

#include "resource/resource_loader.h"

namespace
{

// The six services that the others rely on to the end, released last in this order.
constexpr int kFirstServicesReleaseOrder[] = {5, 2, 1, 3, 4, 0};

BootServiceHolds g_holds;

// The 43 boot services after the first six: every slot from 6 on but the two game-session slots.
bool InSecondList(int slot)
{
    return slot >= 6 && slot < kServiceSlotCount && slot != kServiceSlotAttackManager &&
           slot != kServiceSlotScoreCounter;
}

} // namespace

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
    ServiceTable_Forget();
    g_holds = BootServiceHolds{};
}
