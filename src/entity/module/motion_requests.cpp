#include "entity/module/motion_requests.h"

#include "animation/motion_manager.h"
#include "core/heap.h"

void Finger::OnAttach()
{
    if (motionId >= 0 && motionHeld == 0)
    {
        motionHeld = MotionBank_Acquire(MotionManager_Get(), kFingerMotionBank, motionId) ? 1 : 0;
    }
}

void Finger::OnDetach()
{
    if (motionHeld != 0)
    {
        MotionBank_Release(motionId, MotionManager_Get(), kFingerMotionBank);
        motionHeld = 0;
    }
    Mem_Free(buffer);
    buffer = nullptr;
    AutomataModule::OnDetach();
}

bool Finger_BeginSetUp(Finger* finger)
{
    SpinLockGuard guard(&finger->lock);
    if ((finger->flags & kFingerSetUpDone) != 0)
    {
        return false;
    }
    finger->flags |= kFingerSetUpDone;
    return true;
}

bool AutoWrinkle_AcquireMotions(AutoWrinkle* module)
{
    if (module->motionsHeld != 0)
    {
        return true;
    }
    MotionManager* manager = MotionManager_Get();
    if (!MotionBank_Acquire(manager, kWrinkleMotionBank, module->motionId))
    {
        return false;
    }
    if (!MotionBank_Acquire(manager, kWrinkleBaseBank, kWrinkleBaseMotion))
    {
        MotionBank_Release(module->motionId, manager, kWrinkleMotionBank);
        return false;
    }
    module->motionsHeld = 1;
    return true;
}

void AutoWrinkle::OnDetach()
{
    if (motionsHeld != 0)
    {
        MotionManager* manager = MotionManager_Get();
        MotionBank_Release(motionId, manager, kWrinkleMotionBank);
        MotionBank_Release(kWrinkleBaseMotion, manager, kWrinkleBaseBank);
        motionsHeld = 0;
    }
    AutomataModule::OnDetach();
}
