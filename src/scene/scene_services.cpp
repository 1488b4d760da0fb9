#include "scene/scene_services.h"

#include "core/service_table.h"

namespace scene_services_cpp
{

ServiceBase* NewEventSceneManager()
{
    return new EventSceneManager;
}

HRESULT InitEventSceneManager(ServiceBase* service)
{
    static_cast<EventSceneManager*>(service)->initialised = 1;
    return S_OK;
}

} // namespace scene_services_cpp

std::int32_t BootStep_EventSceneManager()
{
    return Services_RunBootStep(kServiceSlotEventScenes, &scene_services_cpp::NewEventSceneManager,
                                &scene_services_cpp::InitEventSceneManager);
}
