// The movement classes that pick their own operations by number through constant tables of member
// operations: the motion getter's 27 motion queries, the squad mate's 33 sub-action update and finish
// operations, and the GRD unique movement mode's state rows of four phase operations.
//
//   int motion = MovementMotionGetter_Query(&getter, 4);       // entry 4 of the motion-getter table
//   MovementNPC_StepSubAction(&npc);                           // update; finish on -2 or -3
//   MovementModeGRDUnique_Step(&mode);                         // nothing in state 3
//
// The operations are virtual, so a derived class's override is what a table entry reaches; what each
// operation does belongs to the per-kind movement and motion classes (the base answers neutrally).
// Thread contract: the owner's update only.
#pragma once

#include <cstdint>

inline constexpr int kMotionGetterOperationCount = 27;
inline constexpr int kNpcSubActionCount = 33;
inline constexpr int kGrdUniqueStateCount = 3;
inline constexpr int kGrdUniquePhaseCount = 4;
inline constexpr std::int32_t kGrdUniqueStateIdle = 3; // no phase operation runs

class MovementMotionGetterOperations
{
public:
    virtual ~MovementMotionGetterOperations() = default;
    // The motion queries in slot order, after the identity operations; -1 means no motion.
    virtual std::int32_t Motion0() { return -1; }
    virtual std::int32_t Motion1() { return -1; }
    virtual std::int32_t Motion2() { return -1; }
    virtual std::int32_t Motion3() { return -1; }
    virtual std::int32_t Motion4() { return -1; }
    virtual std::int32_t Motion5() { return -1; }
    virtual std::int32_t Motion6() { return -1; }
    virtual std::int32_t Motion7() { return -1; }
    virtual std::int32_t Motion8() { return -1; }
    virtual std::int32_t Motion9() { return -1; }
    virtual std::int32_t Motion10() { return -1; }
    virtual std::int32_t Motion11() { return -1; }
    virtual std::int32_t Motion12() { return -1; }
    virtual std::int32_t Motion13() { return -1; }
    virtual std::int32_t Motion14() { return -1; }
    virtual std::int32_t Motion15() { return -1; }
    virtual std::int32_t Motion16() { return -1; }
    virtual std::int32_t Motion17() { return -1; }
    virtual std::int32_t Motion18() { return -1; }
    virtual std::int32_t Motion19() { return -1; }
    virtual std::int32_t Motion20() { return -1; }
    virtual std::int32_t Motion21() { return -1; }
    virtual std::int32_t Motion22() { return -1; }
    virtual std::int32_t Motion23() { return -1; }
    virtual std::int32_t Motion24() { return -1; }
    virtual std::int32_t Motion25() { return -1; }
    virtual std::int32_t Motion26() { return -1; }
};

using MotionQuery = std::int32_t (MovementMotionGetterOperations::*)();
extern const MotionQuery MotionGetterTable[kMotionGetterOperationCount];
// Entry n of the table on the getter; -1 for a number outside 0..26 or without a getter.
std::int32_t MovementMotionGetter_Query(MovementMotionGetterOperations* getter, int n);

class Movement_NPCOperations
{
public:
    virtual ~Movement_NPCOperations() = default;
    // Sub-action n's update answers its result (-2 or -3: finished); its finish receives that result.
    // Sub-action 0 is "none": its entries do nothing.
    virtual std::int32_t UpdateSubAction1() { return 0; }
    virtual std::int32_t UpdateSubAction2() { return 0; }
    virtual std::int32_t UpdateSubAction3() { return 0; }
    virtual std::int32_t UpdateSubAction4() { return 0; }
    virtual std::int32_t UpdateSubAction5() { return 0; }
    virtual std::int32_t UpdateSubAction6() { return 0; }
    virtual std::int32_t UpdateSubAction7() { return 0; }
    virtual std::int32_t UpdateSubAction8() { return 0; }
    virtual std::int32_t UpdateSubAction9() { return 0; }
    virtual std::int32_t UpdateSubAction10() { return 0; }
    virtual std::int32_t UpdateSubAction11() { return 0; }
    virtual std::int32_t UpdateSubAction12() { return 0; }
    virtual std::int32_t UpdateSubAction13() { return 0; }
    virtual std::int32_t UpdateSubAction14() { return 0; }
    virtual std::int32_t UpdateSubAction15() { return 0; }
    virtual std::int32_t UpdateSubAction16() { return 0; }
    virtual std::int32_t UpdateSubAction17() { return 0; }
    virtual std::int32_t UpdateSubAction18() { return 0; }
    virtual std::int32_t UpdateSubAction19() { return 0; }
    virtual std::int32_t UpdateSubAction20() { return 0; }
    virtual std::int32_t UpdateSubAction21() { return 0; }
    virtual std::int32_t UpdateSubAction22() { return 0; }
    virtual std::int32_t UpdateSubAction23() { return 0; }
    virtual std::int32_t UpdateSubAction24() { return 0; }
    virtual std::int32_t UpdateSubAction25() { return 0; }
    virtual std::int32_t UpdateSubAction26() { return 0; }
    virtual std::int32_t UpdateSubAction27() { return 0; }
    virtual std::int32_t UpdateSubAction28() { return 0; }
    virtual std::int32_t UpdateSubAction29() { return 0; }
    virtual std::int32_t UpdateSubAction30() { return 0; }
    virtual std::int32_t UpdateSubAction31() { return 0; }
    virtual std::int32_t UpdateSubAction32() { return 0; }
    virtual void FinishSubAction1(std::int32_t result) { (void)result; }
    virtual void FinishSubAction2(std::int32_t result) { (void)result; }
    virtual void FinishSubAction3(std::int32_t result) { (void)result; }
    virtual void FinishSubAction4(std::int32_t result) { (void)result; }
    virtual void FinishSubAction5(std::int32_t result) { (void)result; }
    virtual void FinishSubAction6(std::int32_t result) { (void)result; }
    virtual void FinishSubAction7(std::int32_t result) { (void)result; }
    virtual void FinishSubAction8(std::int32_t result) { (void)result; }
    virtual void FinishSubAction9(std::int32_t result) { (void)result; }
    virtual void FinishSubAction10(std::int32_t result) { (void)result; }
    virtual void FinishSubAction11(std::int32_t result) { (void)result; }
    virtual void FinishSubAction12(std::int32_t result) { (void)result; }
    virtual void FinishSubAction13(std::int32_t result) { (void)result; }
    virtual void FinishSubAction14(std::int32_t result) { (void)result; }
    virtual void FinishSubAction15(std::int32_t result) { (void)result; }
    virtual void FinishSubAction16(std::int32_t result) { (void)result; }
    virtual void FinishSubAction17(std::int32_t result) { (void)result; }
    virtual void FinishSubAction18(std::int32_t result) { (void)result; }
    virtual void FinishSubAction19(std::int32_t result) { (void)result; }
    virtual void FinishSubAction20(std::int32_t result) { (void)result; }
    virtual void FinishSubAction21(std::int32_t result) { (void)result; }
    virtual void FinishSubAction22(std::int32_t result) { (void)result; }
    virtual void FinishSubAction23(std::int32_t result) { (void)result; }
    virtual void FinishSubAction24(std::int32_t result) { (void)result; }
    virtual void FinishSubAction25(std::int32_t result) { (void)result; }
    virtual void FinishSubAction26(std::int32_t result) { (void)result; }
    virtual void FinishSubAction27(std::int32_t result) { (void)result; }
    virtual void FinishSubAction28(std::int32_t result) { (void)result; }
    virtual void FinishSubAction29(std::int32_t result) { (void)result; }
    virtual void FinishSubAction30(std::int32_t result) { (void)result; }
    virtual void FinishSubAction31(std::int32_t result) { (void)result; }
    virtual void FinishSubAction32(std::int32_t result) { (void)result; }

    std::int32_t subAction = 0; // the current sub-action number, 0 none
    std::int32_t results[kNpcSubActionCount] = {};

    std::int32_t UpdateNone() { return 0; }
    void FinishNone(std::int32_t) {}
};

using NpcSubActionUpdate = std::int32_t (Movement_NPCOperations::*)();
using NpcSubActionFinish = void (Movement_NPCOperations::*)(std::int32_t);
extern const NpcSubActionUpdate NpcSubActionUpdateTable[kNpcSubActionCount];
extern const NpcSubActionFinish NpcSubActionFinishTable[kNpcSubActionCount];
// When the current sub-action is not 0: its update; a result of -2 or -3 calls its finish, records the
// result for that sub-action and sets the current number to 0. A number outside 1..32 is dropped.
void MovementNPC_StepSubAction(Movement_NPCOperations* npc);

class MovementMode_GRD_UniqueOperations
{
public:
    virtual ~MovementMode_GRD_UniqueOperations() = default;
    // The mode's own step, run before the state's phase operation.
    virtual void Step() {}
    // Rows 0 and 1: the first, second and fourth phase operations answer 1; the third is the state's
    // own check.
    virtual std::int32_t State0Enter() { return 1; }
    virtual std::int32_t State0Run() { return 1; }
    virtual std::int32_t State0Check() { return 0; }
    virtual std::int32_t State0Leave() { return 1; }
    virtual std::int32_t State1Enter() { return 1; }
    virtual std::int32_t State1Run() { return 1; }
    virtual std::int32_t State1Check() { return 0; }
    virtual std::int32_t State1Leave() { return 1; }
    virtual std::int32_t State2Enter() { return 1; }
    virtual std::int32_t State2Run() { return 1; }
    virtual std::int32_t State2Check() { return 0; }
    virtual std::int32_t State2Leave() { return 1; }

    std::int32_t state = 0; // 0..2, or kGrdUniqueStateIdle
    std::int32_t phase = 0; // 0..3
    std::int32_t lastResult = 0;
};

using GrdUniquePhase = std::int32_t (MovementMode_GRD_UniqueOperations::*)();
extern const GrdUniquePhase GrdUniqueStateTable[kGrdUniqueStateCount][kGrdUniquePhaseCount];
// Nothing in state 3; otherwise the mode's own step, then the phase operation of the state's row.
void MovementModeGRDUnique_Step(MovementMode_GRD_UniqueOperations* mode);
