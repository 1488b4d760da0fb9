#include "animation/motion_manager.h"

#include "core/diagnostics.h"

namespace motion_manager_cpp
{

MotionManager* g_manager = nullptr;

MotionRequest* Find(MotionManager* manager, std::int32_t bank, std::int32_t motionId)
{
    for (int i = 0; i < manager->count; ++i)
    {
        MotionRequest& request = manager->requests[i];
        if (request.bank == bank && request.motionId == motionId)
        {
            return &request;
        }
    }
    return nullptr;
}

bool Acquire(MotionManager* manager, std::int32_t bank, std::int32_t motionId)
{
    if (manager == nullptr)
    {
        return false;
    }
    SpinLockGuard guard(&manager->lock);
    if (MotionRequest* request = Find(manager, bank, motionId))
    {
        request->references += 1;
        return true;
    }
    if (manager->count >= kMotionRequestCapacity)
    {
        Diag_Print("MotionBank_Acquire: the request table is full (%d); bank %d motion %d refused\n",
                   kMotionRequestCapacity, bank, motionId);
        return false;
    }
    manager->requests[manager->count++] = MotionRequest{bank, motionId, 1, 0};
    return true;
}

void Release(MotionManager* manager, std::int32_t bank, std::int32_t motionId)
{
    if (manager == nullptr)
    {
        return;
    }
    SpinLockGuard guard(&manager->lock);
    MotionRequest* request = Find(manager, bank, motionId);
    if (request == nullptr)
    {
        Diag_Print("MotionBank_Release: bank %d motion %d is not held\n", bank, motionId);
        return;
    }
    request->references -= 1;
    if (request->references <= 0)
    {
        *request = manager->requests[--manager->count];
    }
}

} // namespace motion_manager_cpp

MotionManager* MotionManager_Get()
{
    return motion_manager_cpp::g_manager;
}

void MotionManager_Set(MotionManager* manager)
{
    motion_manager_cpp::g_manager = manager;
}

bool MotionBank_Acquire(MotionManager* manager, std::int32_t bank, std::int32_t motionId)
{
    return motion_manager_cpp::Acquire(manager, bank, motionId);
}

bool MotionBank_AcquireBank(MotionManager* manager, std::int32_t bank)
{
    return motion_manager_cpp::Acquire(manager, bank, kWholeBank);
}

void MotionBank_Release(std::int32_t motionId, MotionManager* manager, std::int32_t bank)
{
    motion_manager_cpp::Release(manager, bank, motionId);
}

void MotionBank_ReleaseBank(std::int32_t bank, MotionManager* manager)
{
    motion_manager_cpp::Release(manager, bank, kWholeBank);
}

bool MotionBank_IsLoaded(MotionManager* manager, std::int32_t bank, std::int32_t motionId)
{
    if (manager == nullptr)
    {
        return false;
    }
    SpinLockGuard guard(&manager->lock);
    const MotionRequest* request = motion_manager_cpp::Find(manager, bank, motionId);
    const MotionRequest* whole = motion_manager_cpp::Find(manager, bank, kWholeBank);
    return (request != nullptr && request->loaded != 0) || (whole != nullptr && whole->loaded != 0);
}

std::int32_t MotionBank_References(MotionManager* manager, std::int32_t bank, std::int32_t motionId)
{
    if (manager == nullptr)
    {
        return 0;
    }
    SpinLockGuard guard(&manager->lock);
    const MotionRequest* request = motion_manager_cpp::Find(manager, bank, motionId);
    return request != nullptr ? request->references : 0;
}
