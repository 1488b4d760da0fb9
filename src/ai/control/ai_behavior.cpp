#include "ai/control/ai_behavior.h"

constinit const BehaviorCondition BehaviorConditionTable[kBehaviorConditionCount] = {
    &AI_BehaviorOperations::Condition0,  &AI_BehaviorOperations::Condition1,  &AI_BehaviorOperations::Condition2,
    &AI_BehaviorOperations::Condition3,  &AI_BehaviorOperations::Condition4,  &AI_BehaviorOperations::Condition5,
    &AI_BehaviorOperations::Condition6,  &AI_BehaviorOperations::Condition7,  &AI_BehaviorOperations::Condition8,
    &AI_BehaviorOperations::Condition9,  &AI_BehaviorOperations::Condition10, &AI_BehaviorOperations::Condition11,
    &AI_BehaviorOperations::Condition12, &AI_BehaviorOperations::Condition13, &AI_BehaviorOperations::Condition14,
    &AI_BehaviorOperations::Condition15, &AI_BehaviorOperations::Condition16, &AI_BehaviorOperations::Condition17,
    &AI_BehaviorOperations::Condition18, &AI_BehaviorOperations::Condition19, &AI_BehaviorOperations::Condition20,
    &AI_BehaviorOperations::Condition21, &AI_BehaviorOperations::Condition22, &AI_BehaviorOperations::Condition23,
};

constinit const DesireGetter DesireGetterTable[kDesireCount] = {
    &AI_DesireOperations::Desire0, &AI_DesireOperations::Desire1,  &AI_DesireOperations::Desire2,
    &AI_DesireOperations::Desire3, &AI_DesireOperations::Desire4,  &AI_DesireOperations::Desire5,
    &AI_DesireOperations::Desire6, &AI_DesireOperations::Desire7,  &AI_DesireOperations::Desire8,
    &AI_DesireOperations::Desire9, &AI_DesireOperations::Desire10, &AI_DesireOperations::Desire11,
};

bool AI_Behavior_AnyCondition(AI_BehaviorOperations* behavior)
{
    if (behavior == nullptr)
        return false;
    for (int n = 0; n < kBehaviorConditionCount; ++n)
    {
        const std::uint32_t bit = 1u << n;
        if ((behavior->enabledMask & bit) == 0 || (behavior->suppressedMask & bit) != 0)
            continue;
        if ((behavior->*BehaviorConditionTable[n])())
            return true;
    }
    return false;
}

bool AI_Behavior_TestCondition(AI_BehaviorOperations* behavior, int n)
{
    if (behavior == nullptr || n < 0 || n >= kBehaviorConditionCount)
        return false;
    return (behavior->*BehaviorConditionTable[n])();
}

float AI_Desire_Query(AI_DesireOperations* desire, int n)
{
    if (desire == nullptr || n < 0 || n >= kDesireCount || (desire->maskedMask & (1u << n)) != 0)
        return 0.0f;
    return (desire->*DesireGetterTable[n])() * desire->factors[n];
}
