#include "animation/animation_services.h"

#include "core/heap.h"
#include "core/service_table.h"
#include "platform/path_key.h"
#include "resource/archive_request.h"
#include "resource/resource_loader.h"

namespace animation_services_cpp
{

ServiceBase* NewTimedTaskManager()
{
    return new TimedTaskManager;
}

void TimedTaskManagerTask(void* service, std::uint32_t, std::uint64_t)
{
    static_cast<TimedTaskManager*>(service)->framesRun.fetch_add(1, std::memory_order_relaxed);
}

HRESULT AddTimedTaskManagerTask(ServiceBase* service)
{
    return ServiceBase_AddFrameTask(service, kTimedTaskManagerTaskPhase, &TimedTaskManagerTask) ? S_OK : E_FAIL;
}

ServiceBase* NewMotionSetManager()
{
    return new MotionSetManager;
}

HRESULT InitMotionSetManager(ServiceBase* service)
{
    static_cast<MotionSetManager*>(service)->initialised = 1;
    return S_OK;
}

ServiceBase* NewMotionEvents()
{
    return new MotionEvents;
}

HRESULT MountMotionEvents(ServiceBase* service)
{
    char path[260];
    if (Path_BuildFromCurrentDir(path, "motion_event.par") > 0)
        static_cast<MotionEvents*>(service)->archive = ParArchive_RequestMount(path, kHeapGlobal, 0, nullptr);
    return S_OK;
}

} // namespace animation_services_cpp

MotionEvents::~MotionEvents()
{
    if (archive != nullptr)
        ResourceLoader_Release(archive);
}

std::int32_t MotionEvents::GetLoadState()
{
    return archive != nullptr && !archive->IsDone() ? 1 : 0;
}

std::int32_t BootStep_MotionEvents()
{
    return Services_RunBootStep(kServiceSlotMotionEvents, &animation_services_cpp::NewMotionEvents,
                                &animation_services_cpp::MountMotionEvents);
}

std::int32_t BootStep_TimedTaskManager()
{
    return Services_RunBootStep(kServiceSlotTimedTasks, &animation_services_cpp::NewTimedTaskManager,
                                &animation_services_cpp::AddTimedTaskManagerTask);
}

std::int32_t BootStep_MotionSetManager()
{
    return Services_RunBootStep(kServiceSlotMotionSets, &animation_services_cpp::NewMotionSetManager,
                                &animation_services_cpp::InitMotionSetManager);
}
