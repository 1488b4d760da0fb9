#include "entity/module/motion_base.h"

#include "animation/motion_manager.h"

void MotionBase::OnAttach()
{
    if (bankIndex >= 0 && bankHeld == 0)
    {
        bankHeld = MotionBank_AcquireBank(MotionManager_Get(), bankIndex) ? 1 : 0;
    }
}

void MotionBase::OnDetach()
{
    ReleaseSelf();
    AutomataModule::OnDetach();
}

void MotionBase::ReleaseSelf()
{
    if (bankHeld != 0)
    {
        MotionBank_ReleaseBank(bankIndex, MotionManager_Get());
        bankHeld = 0;
    }
}

void Motion_Human::OnDetach()
{
    if (secondBankIndex != -1)
    {
        MotionBank_ReleaseBank(secondBankIndex, MotionManager_Get());
        secondBankIndex = -1;
    }
    MotionBase::OnDetach();
}

bool Motion_IsPartKindBroken(const Motion_Automata* motion, std::int32_t kind)
{
    return kind >= 0 && kind < 32 && (motion->brokenPartKinds & (0x80000000u >> kind)) != 0;
}

void Motion_MarkPartKindBroken(Motion_Automata* motion, std::int32_t kind)
{
    if (kind < 0 || kind >= 32)
    {
        return;
    }
    motion->brokenPartKinds |= 0x80000000u >> kind;
    motion->OnPartBroken(kind, kind);
}
