#include "stage/reactor_services.h"

#include "core/service_table.h"

namespace reactor_services_cpp
{

ServiceBase* NewReactorModelManager()
{
    return new ReactorModelManager;
}

HRESULT InitReactorModelManager(ServiceBase* service)
{
    static_cast<ReactorModelManager*>(service)->initialised = 1;
    return S_OK;
}

ServiceBase* NewReactorJoints()
{
    return new ReactorJoints;
}

HRESULT InitReactorJoints(ServiceBase* service)
{
    static_cast<ReactorJoints*>(service)->initialised = 1;
    return S_OK;
}

ServiceBase* NewReactors()
{
    return new Reactors;
}

HRESULT InitReactors(ServiceBase* service)
{
    static_cast<Reactors*>(service)->initialised = 1;
    return S_OK;
}

} // namespace reactor_services_cpp

std::int32_t BootStep_ReactorModelManager()
{
    return Services_RunBootStep(kServiceSlotReactorModels, &reactor_services_cpp::NewReactorModelManager,
                                &reactor_services_cpp::InitReactorModelManager);
}

std::int32_t BootStep_ReactorJoints()
{
    return Services_RunBootStep(kServiceSlotReactorJoints, &reactor_services_cpp::NewReactorJoints,
                                &reactor_services_cpp::InitReactorJoints);
}

std::int32_t BootStep_Reactors()
{
    return Services_RunBootStep(kServiceSlotReactors, &reactor_services_cpp::NewReactors,
                                &reactor_services_cpp::InitReactors);
}
