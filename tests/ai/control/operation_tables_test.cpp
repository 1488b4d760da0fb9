#include "ai/control/ai_behavior.h"
#include "ai/movement/movement_tables.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

class AlarmBehavior : public AI_BehaviorOperations
{
public:
    bool Condition5() override
    {
        ++calls5;
        return alarm;
    }
    bool Condition2() override
    {
        ++calls2;
        return false;
    }
    bool alarm = true;
    int calls5 = 0;
    int calls2 = 0;
};

TEST(OperationTables, ConditionTableReachesTheOverride)
{
    AlarmBehavior b;
    EXPECT_TRUE(AI_Behavior_TestCondition(&b, 5));
    EXPECT_FALSE(AI_Behavior_TestCondition(&b, 4));
    EXPECT_FALSE(AI_Behavior_TestCondition(&b, 24));

    EXPECT_FALSE(AI_Behavior_AnyCondition(&b)); // nothing enabled
    b.enabledMask = (1u << 2) | (1u << 5);
    EXPECT_TRUE(AI_Behavior_AnyCondition(&b));
    EXPECT_EQ(b.calls2, 1);
    b.suppressedMask = 1u << 5;
    EXPECT_FALSE(AI_Behavior_AnyCondition(&b));

    class Hungry : public AI_DesireOperations
    {
    public:
        float Desire3() override { return 0.5f; }
    } desire;
    desire.factors[3] = 4.0f;
    EXPECT_FLOAT_EQ(AI_Desire_Query(&desire, 3), 2.0f);
    desire.maskedMask = 1u << 3;
    EXPECT_FLOAT_EQ(AI_Desire_Query(&desire, 3), 0.0f);
    EXPECT_FLOAT_EQ(AI_Desire_Query(nullptr, 3), 0.0f);
}

class RecordingNpc : public Movement_NPCOperations
{
public:
    std::int32_t UpdateSubAction7() override
    {
        log.push_back(7);
        return next;
    }
    void FinishSubAction7(std::int32_t result) override { log.push_back(100 + result); }
    std::int32_t next = 0;
    std::vector<int> log;
};

TEST(OperationTables, NpcSubActionsFinishOnMinusTwoOrThree)
{
    RecordingNpc npc;
    MovementNPC_StepSubAction(&npc); // sub-action 0: nothing
    EXPECT_TRUE(npc.log.empty());

    for (std::int32_t result : {-2, -3})
    {
        npc.log.clear();
        npc.subAction = 7;
        npc.next = 1;
        MovementNPC_StepSubAction(&npc);
        EXPECT_EQ(npc.log, (std::vector<int>{7}));
        EXPECT_EQ(npc.subAction, 7);
        npc.next = result;
        MovementNPC_StepSubAction(&npc);
        EXPECT_EQ(npc.log, (std::vector<int>{7, 7, 100 + result}));
        EXPECT_EQ(npc.subAction, 0);
        EXPECT_EQ(npc.results[7], result);
    }
}

class CountingGrd : public MovementMode_GRD_UniqueOperations
{
public:
    void Step() override { ++steps; }
    std::int32_t State1Check() override { return 42; }
    int steps = 0;
};

TEST(OperationTables, GrdUniqueStateRowsAndMotionGetter)
{
    CountingGrd mode;
    mode.state = 1;
    mode.phase = 2;
    MovementModeGRDUnique_Step(&mode);
    EXPECT_EQ(mode.steps, 1);
    EXPECT_EQ(mode.lastResult, 42);
    for (int phase : {0, 1, 3})
    {
        mode.phase = phase;
        MovementModeGRDUnique_Step(&mode);
        EXPECT_EQ(mode.lastResult, 1);
    }
    mode.state = kGrdUniqueStateIdle;
    mode.lastResult = 0;
    MovementModeGRDUnique_Step(&mode);
    EXPECT_EQ(mode.steps, 4);
    EXPECT_EQ(mode.lastResult, 0);

    class Getter : public MovementMotionGetterOperations
    {
    public:
        std::int32_t Motion26() override { return 9; }
    } getter;
    EXPECT_EQ(MovementMotionGetter_Query(&getter, 26), 9);
    EXPECT_EQ(MovementMotionGetter_Query(&getter, 0), -1);
    EXPECT_EQ(MovementMotionGetter_Query(&getter, 27), -1);
}

} // namespace
