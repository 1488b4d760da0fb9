#include "ai/control/ai_behavior.h"

constinit const BehaviorCondition BehaviorConditionTable[kBehaviorConditionCount] = {
    &AI_Behavior::Condition0,  &AI_Behavior::Condition1,  &AI_Behavior::Condition2,  &AI_Behavior::Condition3,
    &AI_Behavior::Condition4,  &AI_Behavior::Condition5,  &AI_Behavior::Condition6,  &AI_Behavior::Condition7,
    &AI_Behavior::Condition8,  &AI_Behavior::Condition9,  &AI_Behavior::Condition10, &AI_Behavior::Condition11,
    &AI_Behavior::Condition12, &AI_Behavior::Condition13, &AI_Behavior::Condition14, &AI_Behavior::Condition15,
    &AI_Behavior::Condition16, &AI_Behavior::Condition17, &AI_Behavior::Condition18, &AI_Behavior::Condition19,
    &AI_Behavior::Condition20, &AI_Behavior::Condition21, &AI_Behavior::Condition22, &AI_Behavior::Condition23,
};

constinit const DesireGetter DesireGetterTable[kDesireCount] = {
    &AI_Desire::Desire0, &AI_Desire::Desire1, &AI_Desire::Desire2,  &AI_Desire::Desire3,
    &AI_Desire::Desire4, &AI_Desire::Desire5, &AI_Desire::Desire6,  &AI_Desire::Desire7,
    &AI_Desire::Desire8, &AI_Desire::Desire9, &AI_Desire::Desire10, &AI_Desire::Desire11,
};

bool AI_Behavior_AnyCondition(AI_Behavior* behavior)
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

bool AI_Behavior_TestCondition(AI_Behavior* behavior, int n)
{
    if (behavior == nullptr || n < 0 || n >= kBehaviorConditionCount)
        return false;
    return (behavior->*BehaviorConditionTable[n])();
}

float AI_Desire_Query(AI_Desire* desire, int n)
{
    if (desire == nullptr || n < 0 || n >= kDesireCount || (desire->maskedMask & (1u << n)) != 0)
        return 0.0f;
    return (desire->*DesireGetterTable[n])() * desire->factors[n];
}
