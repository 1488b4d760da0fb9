#include "ai/movement/movement_tables.h"

constinit const MotionQuery MotionGetterTable[kMotionGetterOperationCount] = {
    &MovementMotionGetter::Motion0,  &MovementMotionGetter::Motion1,  &MovementMotionGetter::Motion2,
    &MovementMotionGetter::Motion3,  &MovementMotionGetter::Motion4,  &MovementMotionGetter::Motion5,
    &MovementMotionGetter::Motion6,  &MovementMotionGetter::Motion7,  &MovementMotionGetter::Motion8,
    &MovementMotionGetter::Motion9,  &MovementMotionGetter::Motion10, &MovementMotionGetter::Motion11,
    &MovementMotionGetter::Motion12, &MovementMotionGetter::Motion13, &MovementMotionGetter::Motion14,
    &MovementMotionGetter::Motion15, &MovementMotionGetter::Motion16, &MovementMotionGetter::Motion17,
    &MovementMotionGetter::Motion18, &MovementMotionGetter::Motion19, &MovementMotionGetter::Motion20,
    &MovementMotionGetter::Motion21, &MovementMotionGetter::Motion22, &MovementMotionGetter::Motion23,
    &MovementMotionGetter::Motion24, &MovementMotionGetter::Motion25, &MovementMotionGetter::Motion26,
};

constinit const NpcSubActionUpdate NpcSubActionUpdateTable[kNpcSubActionCount] = {
    &Movement_NPC::UpdateNone,        &Movement_NPC::UpdateSubAction1,  &Movement_NPC::UpdateSubAction2,
    &Movement_NPC::UpdateSubAction3,  &Movement_NPC::UpdateSubAction4,  &Movement_NPC::UpdateSubAction5,
    &Movement_NPC::UpdateSubAction6,  &Movement_NPC::UpdateSubAction7,  &Movement_NPC::UpdateSubAction8,
    &Movement_NPC::UpdateSubAction9,  &Movement_NPC::UpdateSubAction10, &Movement_NPC::UpdateSubAction11,
    &Movement_NPC::UpdateSubAction12, &Movement_NPC::UpdateSubAction13, &Movement_NPC::UpdateSubAction14,
    &Movement_NPC::UpdateSubAction15, &Movement_NPC::UpdateSubAction16, &Movement_NPC::UpdateSubAction17,
    &Movement_NPC::UpdateSubAction18, &Movement_NPC::UpdateSubAction19, &Movement_NPC::UpdateSubAction20,
    &Movement_NPC::UpdateSubAction21, &Movement_NPC::UpdateSubAction22, &Movement_NPC::UpdateSubAction23,
    &Movement_NPC::UpdateSubAction24, &Movement_NPC::UpdateSubAction25, &Movement_NPC::UpdateSubAction26,
    &Movement_NPC::UpdateSubAction27, &Movement_NPC::UpdateSubAction28, &Movement_NPC::UpdateSubAction29,
    &Movement_NPC::UpdateSubAction30, &Movement_NPC::UpdateSubAction31, &Movement_NPC::UpdateSubAction32,
};

constinit const NpcSubActionFinish NpcSubActionFinishTable[kNpcSubActionCount] = {
    &Movement_NPC::FinishNone,        &Movement_NPC::FinishSubAction1,  &Movement_NPC::FinishSubAction2,
    &Movement_NPC::FinishSubAction3,  &Movement_NPC::FinishSubAction4,  &Movement_NPC::FinishSubAction5,
    &Movement_NPC::FinishSubAction6,  &Movement_NPC::FinishSubAction7,  &Movement_NPC::FinishSubAction8,
    &Movement_NPC::FinishSubAction9,  &Movement_NPC::FinishSubAction10, &Movement_NPC::FinishSubAction11,
    &Movement_NPC::FinishSubAction12, &Movement_NPC::FinishSubAction13, &Movement_NPC::FinishSubAction14,
    &Movement_NPC::FinishSubAction15, &Movement_NPC::FinishSubAction16, &Movement_NPC::FinishSubAction17,
    &Movement_NPC::FinishSubAction18, &Movement_NPC::FinishSubAction19, &Movement_NPC::FinishSubAction20,
    &Movement_NPC::FinishSubAction21, &Movement_NPC::FinishSubAction22, &Movement_NPC::FinishSubAction23,
    &Movement_NPC::FinishSubAction24, &Movement_NPC::FinishSubAction25, &Movement_NPC::FinishSubAction26,
    &Movement_NPC::FinishSubAction27, &Movement_NPC::FinishSubAction28, &Movement_NPC::FinishSubAction29,
    &Movement_NPC::FinishSubAction30, &Movement_NPC::FinishSubAction31, &Movement_NPC::FinishSubAction32,
};

constinit const GrdUniquePhase GrdUniqueStateTable[kGrdUniqueStateCount][kGrdUniquePhaseCount] = {
    {&MovementMode_GRD_Unique::State0Enter, &MovementMode_GRD_Unique::State0Run, &MovementMode_GRD_Unique::State0Check,
     &MovementMode_GRD_Unique::State0Leave},
    {&MovementMode_GRD_Unique::State1Enter, &MovementMode_GRD_Unique::State1Run, &MovementMode_GRD_Unique::State1Check,
     &MovementMode_GRD_Unique::State1Leave},
    {&MovementMode_GRD_Unique::State2Enter, &MovementMode_GRD_Unique::State2Run, &MovementMode_GRD_Unique::State2Check,
     &MovementMode_GRD_Unique::State2Leave},
};

std::int32_t MovementMotionGetter_Query(MovementMotionGetter* getter, int n)
{
    if (getter == nullptr || n < 0 || n >= kMotionGetterOperationCount)
        return -1;
    return (getter->*MotionGetterTable[n])();
}

void MovementNPC_StepSubAction(Movement_NPC* npc)
{
    const std::int32_t n = npc->subAction;
    if (n == 0)
        return;
    if (n < 0 || n >= kNpcSubActionCount)
    {
        npc->subAction = 0;
        return;
    }
    const std::int32_t result = (npc->*NpcSubActionUpdateTable[n])();
    if (result != -2 && result != -3)
        return;
    (npc->*NpcSubActionFinishTable[n])(result);
    npc->results[n] = result;
    npc->subAction = 0;
}

void MovementModeGRDUnique_Step(MovementMode_GRD_Unique* mode)
{
    if (mode->state == kGrdUniqueStateIdle)
        return;
    mode->Step();
    const std::int32_t state = mode->state;
    const std::int32_t phase = mode->phase;
    if (state < 0 || state >= kGrdUniqueStateCount || phase < 0 || phase >= kGrdUniquePhaseCount)
        return;
    const GrdUniquePhase operation = GrdUniqueStateTable[state][phase];
    mode->lastResult = (mode->*operation)();
}
