// AI_BehaviorOperations and AI_DesireOperations: the condition and desire parts of the AI control. Each picks one of
// its own virtual operations by number through a constant table of member operations, so a derived class's override is
// what the table reaches.
//
//   class GuardBehavior : public AI_BehaviorOperations { bool Condition5() override { return alarm; } ... };
//   behavior.enabledMask = 1u << 5;
//   if (AI_Behavior_AnyCondition(&behavior)) ...        // the first enabled, unsuppressed one decides
//   float d = AI_Desire_Query(&desire, 3);              // 0 when masked or without the part
//
// The conditions themselves belong to the behaviour classes; the base answers false and 0.
// Thread contract: the owner's update only.
#pragma once

#include <cstdint>

inline constexpr int kBehaviorConditionCount = 24;
inline constexpr int kDesireCount = 12;

class AI_BehaviorOperations
{
public:
    virtual ~AI_BehaviorOperations() = default;
    // The condition operations, in slot order after the common ones.
    virtual bool Condition0() { return false; }
    virtual bool Condition1() { return false; }
    virtual bool Condition2() { return false; }
    virtual bool Condition3() { return false; }
    virtual bool Condition4() { return false; }
    virtual bool Condition5() { return false; }
    virtual bool Condition6() { return false; }
    virtual bool Condition7() { return false; }
    virtual bool Condition8() { return false; }
    virtual bool Condition9() { return false; }
    virtual bool Condition10() { return false; }
    virtual bool Condition11() { return false; }
    virtual bool Condition12() { return false; }
    virtual bool Condition13() { return false; }
    virtual bool Condition14() { return false; }
    virtual bool Condition15() { return false; }
    virtual bool Condition16() { return false; }
    virtual bool Condition17() { return false; }
    virtual bool Condition18() { return false; }
    virtual bool Condition19() { return false; }
    virtual bool Condition20() { return false; }
    virtual bool Condition21() { return false; }
    virtual bool Condition22() { return false; }
    virtual bool Condition23() { return false; }

    std::uint32_t enabledMask = 0;    // bit n: condition n is tested
    std::uint32_t suppressedMask = 0; // bit n: condition n is skipped for now
};

using BehaviorCondition = bool (AI_BehaviorOperations::*)();
// Entry n reaches condition n of the object's class (virtual dispatch).
extern const BehaviorCondition BehaviorConditionTable[kBehaviorConditionCount];

// True on the first enabled, unsuppressed condition that holds.
bool AI_Behavior_AnyCondition(AI_BehaviorOperations* behavior);
// Condition n alone (the legacy AI's single-condition test); false for a number outside 0..23.
bool AI_Behavior_TestCondition(AI_BehaviorOperations* behavior, int n);

class AI_DesireOperations
{
public:
    virtual ~AI_DesireOperations() = default;
    // The desire getters, in slot order.
    virtual float Desire0() { return 0.0f; }
    virtual float Desire1() { return 0.0f; }
    virtual float Desire2() { return 0.0f; }
    virtual float Desire3() { return 0.0f; }
    virtual float Desire4() { return 0.0f; }
    virtual float Desire5() { return 0.0f; }
    virtual float Desire6() { return 0.0f; }
    virtual float Desire7() { return 0.0f; }
    virtual float Desire8() { return 0.0f; }
    virtual float Desire9() { return 0.0f; }
    virtual float Desire10() { return 0.0f; }
    virtual float Desire11() { return 0.0f; }

    std::uint32_t maskedMask = 0; // bit n: desire n reads 0
    float factors[kDesireCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

using DesireGetter = float (AI_DesireOperations::*)();
extern const DesireGetter DesireGetterTable[kDesireCount];

// Desire n times its factor; 0 when masked, for a number outside 0..11 or without the part.
float AI_Desire_Query(AI_DesireOperations* desire, int n);
