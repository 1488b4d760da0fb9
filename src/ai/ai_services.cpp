#include "ai/ai_services.h"

#include "core/service_table.h"

namespace ai_services_cpp
{

ServiceBase* NewAiEventPool()
{
    return new AiEventPool;
}

HRESULT InitAiEventPool(ServiceBase* service)
{
    static_cast<AiEventPool*>(service)->initialised = 1;
    return S_OK;
}

ServiceBase* NewCoverPoints()
{
    return new CoverPoints;
}

// Built in place: the base fields and an empty inline item list, no constructor of its own.
ServiceBase* NewNavigation()
{
    auto* navigation = new Navigation;
    if (navigation != nullptr)
    {
        navigation->itemCount = 0;
        navigation->itemCapacity = 0;
        navigation->items = nullptr;
    }
    return navigation;
}

void NavigationTask(void* service, std::uint32_t, std::uint64_t)
{
    static_cast<Navigation*>(service)->framesRun.fetch_add(1, std::memory_order_relaxed);
}

HRESULT AddNavigationTask(ServiceBase* service)
{
    return ServiceBase_AddFrameTask(service, kNavigationTaskPhase, &NavigationTask) ? S_OK : E_FAIL;
}

} // namespace ai_services_cpp

std::int32_t BootStep_AiEventPool()
{
    return Services_RunBootStep(kServiceSlotAiEvents, &ai_services_cpp::NewAiEventPool,
                                &ai_services_cpp::InitAiEventPool);
}

std::int32_t BootStep_CoverPoints()
{
    return Services_RunBootStep(kServiceSlotCoverPoints, &ai_services_cpp::NewCoverPoints, nullptr);
}

std::int32_t BootStep_Navigation()
{
    return Services_RunBootStep(kServiceSlotNavigation, &ai_services_cpp::NewNavigation,
                                &ai_services_cpp::AddNavigationTask);
}
