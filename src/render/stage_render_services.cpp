#include "render/stage_render_services.h"

#include "core/service_table.h"

namespace stage_render_services_cpp
{

ServiceBase* NewStageEnvironment()
{
    return new StageEnvironment;
}

HRESULT InitStageEnvironment(ServiceBase* service)
{
    static_cast<StageEnvironment*>(service)->initialised = 1;
    return S_OK;
}

ServiceBase* NewLightManager()
{
    return new LightManager;
}

HRESULT InitLightManager(ServiceBase* service)
{
    static_cast<LightManager*>(service)->initialised = 1;
    return S_OK;
}

ServiceBase* NewStageNameSwitch()
{
    return new StageNameSwitch;
}

HRESULT InitStageNameSwitch(ServiceBase* service)
{
    static_cast<StageNameSwitch*>(service)->initialised = 1;
    return S_OK;
}

ServiceBase* NewFacialExpressions()
{
    return new FacialExpressions;
}

HRESULT InitFacialExpressions(ServiceBase* service)
{
    static_cast<FacialExpressions*>(service)->initialised = 1;
    return S_OK;
}

} // namespace stage_render_services_cpp

std::int32_t BootStep_StageEnvironment()
{
    return Services_RunBootStep(kServiceSlotStageEnvironment, &stage_render_services_cpp::NewStageEnvironment,
                                &stage_render_services_cpp::InitStageEnvironment);
}

std::int32_t BootStep_LightManager()
{
    return Services_RunBootStep(kServiceSlotLights, &stage_render_services_cpp::NewLightManager,
                                &stage_render_services_cpp::InitLightManager);
}

std::int32_t BootStep_StageNameSwitch()
{
    return Services_RunBootStep(kServiceSlotStageNameSwitch, &stage_render_services_cpp::NewStageNameSwitch,
                                &stage_render_services_cpp::InitStageNameSwitch);
}

std::int32_t BootStep_FacialExpressions()
{
    return Services_RunBootStep(kServiceSlotFacialExpressions, &stage_render_services_cpp::NewFacialExpressions,
                                &stage_render_services_cpp::InitFacialExpressions);
}
