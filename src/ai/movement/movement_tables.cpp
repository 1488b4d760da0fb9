#include "ai/movement/movement_tables.h"

constinit const MotionQuery MotionGetterTable[kMotionGetterOperationCount] = {
    &MovementMotionGetterOperations::Motion0,  &MovementMotionGetterOperations::Motion1,
    &MovementMotionGetterOperations::Motion2,  &MovementMotionGetterOperations::Motion3,
    &MovementMotionGetterOperations::Motion4,  &MovementMotionGetterOperations::Motion5,
    &MovementMotionGetterOperations::Motion6,  &MovementMotionGetterOperations::Motion7,
    &MovementMotionGetterOperations::Motion8,  &MovementMotionGetterOperations::Motion9,
    &MovementMotionGetterOperations::Motion10, &MovementMotionGetterOperations::Motion11,
    &MovementMotionGetterOperations::Motion12, &MovementMotionGetterOperations::Motion13,
    &MovementMotionGetterOperations::Motion14, &MovementMotionGetterOperations::Motion15,
    &MovementMotionGetterOperations::Motion16, &MovementMotionGetterOperations::Motion17,
    &MovementMotionGetterOperations::Motion18, &MovementMotionGetterOperations::Motion19,
    &MovementMotionGetterOperations::Motion20, &MovementMotionGetterOperations::Motion21,
    &MovementMotionGetterOperations::Motion22, &MovementMotionGetterOperations::Motion23,
    &MovementMotionGetterOperations::Motion24, &MovementMotionGetterOperations::Motion25,
    &MovementMotionGetterOperations::Motion26,
};

constinit const NpcSubActionUpdate NpcSubActionUpdateTable[kNpcSubActionCount] = {
    &Movement_NPCOperations::UpdateNone,        &Movement_NPCOperations::UpdateSubAction1,
    &Movement_NPCOperations::UpdateSubAction2,  &Movement_NPCOperations::UpdateSubAction3,
    &Movement_NPCOperations::UpdateSubAction4,  &Movement_NPCOperations::UpdateSubAction5,
    &Movement_NPCOperations::UpdateSubAction6,  &Movement_NPCOperations::UpdateSubAction7,
    &Movement_NPCOperations::UpdateSubAction8,  &Movement_NPCOperations::UpdateSubAction9,
    &Movement_NPCOperations::UpdateSubAction10, &Movement_NPCOperations::UpdateSubAction11,
    &Movement_NPCOperations::UpdateSubAction12, &Movement_NPCOperations::UpdateSubAction13,
    &Movement_NPCOperations::UpdateSubAction14, &Movement_NPCOperations::UpdateSubAction15,
    &Movement_NPCOperations::UpdateSubAction16, &Movement_NPCOperations::UpdateSubAction17,
    &Movement_NPCOperations::UpdateSubAction18, &Movement_NPCOperations::UpdateSubAction19,
    &Movement_NPCOperations::UpdateSubAction20, &Movement_NPCOperations::UpdateSubAction21,
    &Movement_NPCOperations::UpdateSubAction22, &Movement_NPCOperations::UpdateSubAction23,
    &Movement_NPCOperations::UpdateSubAction24, &Movement_NPCOperations::UpdateSubAction25,
    &Movement_NPCOperations::UpdateSubAction26, &Movement_NPCOperations::UpdateSubAction27,
    &Movement_NPCOperations::UpdateSubAction28, &Movement_NPCOperations::UpdateSubAction29,
    &Movement_NPCOperations::UpdateSubAction30, &Movement_NPCOperations::UpdateSubAction31,
    &Movement_NPCOperations::UpdateSubAction32,
};

constinit const NpcSubActionFinish NpcSubActionFinishTable[kNpcSubActionCount] = {
    &Movement_NPCOperations::FinishNone,        &Movement_NPCOperations::FinishSubAction1,
    &Movement_NPCOperations::FinishSubAction2,  &Movement_NPCOperations::FinishSubAction3,
    &Movement_NPCOperations::FinishSubAction4,  &Movement_NPCOperations::FinishSubAction5,
    &Movement_NPCOperations::FinishSubAction6,  &Movement_NPCOperations::FinishSubAction7,
    &Movement_NPCOperations::FinishSubAction8,  &Movement_NPCOperations::FinishSubAction9,
    &Movement_NPCOperations::FinishSubAction10, &Movement_NPCOperations::FinishSubAction11,
    &Movement_NPCOperations::FinishSubAction12, &Movement_NPCOperations::FinishSubAction13,
    &Movement_NPCOperations::FinishSubAction14, &Movement_NPCOperations::FinishSubAction15,
    &Movement_NPCOperations::FinishSubAction16, &Movement_NPCOperations::FinishSubAction17,
    &Movement_NPCOperations::FinishSubAction18, &Movement_NPCOperations::FinishSubAction19,
    &Movement_NPCOperations::FinishSubAction20, &Movement_NPCOperations::FinishSubAction21,
    &Movement_NPCOperations::FinishSubAction22, &Movement_NPCOperations::FinishSubAction23,
    &Movement_NPCOperations::FinishSubAction24, &Movement_NPCOperations::FinishSubAction25,
    &Movement_NPCOperations::FinishSubAction26, &Movement_NPCOperations::FinishSubAction27,
    &Movement_NPCOperations::FinishSubAction28, &Movement_NPCOperations::FinishSubAction29,
    &Movement_NPCOperations::FinishSubAction30, &Movement_NPCOperations::FinishSubAction31,
    &Movement_NPCOperations::FinishSubAction32,
};

constinit const GrdUniquePhase GrdUniqueStateTable[kGrdUniqueStateCount][kGrdUniquePhaseCount] = {
    {&MovementMode_GRD_UniqueOperations::State0Enter, &MovementMode_GRD_UniqueOperations::State0Run,
     &MovementMode_GRD_UniqueOperations::State0Check, &MovementMode_GRD_UniqueOperations::State0Leave},
    {&MovementMode_GRD_UniqueOperations::State1Enter, &MovementMode_GRD_UniqueOperations::State1Run,
     &MovementMode_GRD_UniqueOperations::State1Check, &MovementMode_GRD_UniqueOperations::State1Leave},
    {&MovementMode_GRD_UniqueOperations::State2Enter, &MovementMode_GRD_UniqueOperations::State2Run,
     &MovementMode_GRD_UniqueOperations::State2Check, &MovementMode_GRD_UniqueOperations::State2Leave},
};

std::int32_t MovementMotionGetter_Query(MovementMotionGetterOperations* getter, int n)
{
    if (getter == nullptr || n < 0 || n >= kMotionGetterOperationCount)
        return -1;
    return (getter->*MotionGetterTable[n])();
}

void MovementNPC_StepSubAction(Movement_NPCOperations* npc)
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

void MovementModeGRDUnique_Step(MovementMode_GRD_UniqueOperations* mode)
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
