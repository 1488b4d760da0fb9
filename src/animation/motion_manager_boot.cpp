#include "animation/motion_manager_boot.h"

#include "animation/motion_manager.h"
#include "core/diagnostics.h"
#include "core/service_table.h"

namespace motion_manager_boot_cpp
{

ServiceBase* NewMotionManager()
{
    return new MotionManager;
}

HRESULT StartMotionManager(ServiceBase* service)
{
    auto* manager = static_cast<MotionManager*>(service);
    if (manager->motionSet.recordPool == nullptr)
    {
        Diag_Print("motion manager: no record pool; the boot step fails\n");
        return E_FAIL;
    }
    MotionManager_Start(manager);
    MotionManager_Set(manager);
    return S_OK;
}

} // namespace motion_manager_boot_cpp

std::int32_t BootStep_MotionManager()
{
    return Services_RunBootStep(kServiceSlotMotionManager, &motion_manager_boot_cpp::NewMotionManager,
                                &motion_manager_boot_cpp::StartMotionManager);
}
