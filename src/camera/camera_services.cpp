#include "camera/camera_services.h"

#include "core/service_table.h"

namespace camera_services_cpp
{

ServiceBase* NewCameraManager()
{
    return new CameraManager;
}

HRESULT InitCameraManager(ServiceBase* service)
{
    static_cast<CameraManager*>(service)->initialised = 1;
    return S_OK;
}

ServiceBase* NewCameraTypeSwitch()
{
    return new CameraTypeSwitch;
}

HRESULT InitCameraTypeSwitch(ServiceBase* service)
{
    static_cast<CameraTypeSwitch*>(service)->initialised = 1;
    return S_OK;
}

} // namespace camera_services_cpp

std::int32_t BootStep_CameraManager()
{
    return Services_RunBootStep(kServiceSlotCameras, &camera_services_cpp::NewCameraManager,
                                &camera_services_cpp::InitCameraManager);
}

std::int32_t BootStep_CameraTypeSwitch()
{
    return Services_RunBootStep(kServiceSlotCameraTypes, &camera_services_cpp::NewCameraTypeSwitch,
                                &camera_services_cpp::InitCameraTypeSwitch);
}
