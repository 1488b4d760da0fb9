#include "resource/stage_manager_service.h"

#include "core/service_table.h"

namespace stage_manager_service_cpp
{

ServiceBase* NewStageManager()
{
    return new StageManager;
}

HRESULT InitStageManager(ServiceBase* service)
{
    static_cast<StageManager*>(service)->initialised = 1;
    return S_OK;
}

} // namespace stage_manager_service_cpp

std::int32_t BootStep_StageManager()
{
    return Services_RunBootStep(kServiceSlotStages, &stage_manager_service_cpp::NewStageManager,
                                &stage_manager_service_cpp::InitStageManager);
}
