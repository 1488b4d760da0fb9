#include "platform/input/vibration_service.h"

#include "core/service_table.h"

namespace vibration_service_cpp
{

ServiceBase* NewVibrationManager()
{
    return new VibrationManager;
}

HRESULT InitVibrationManager(ServiceBase* service)
{
    static_cast<VibrationManager*>(service)->initialised = 1;
    return S_OK;
}

} // namespace vibration_service_cpp

std::int32_t BootStep_VibrationManager()
{
    return Services_RunBootStep(kServiceSlotVibration, &vibration_service_cpp::NewVibrationManager,
                                &vibration_service_cpp::InitVibrationManager);
}
