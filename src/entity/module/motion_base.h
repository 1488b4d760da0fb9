// The motion module family (key 3): MotionBase and Motion_Automata, whose per-kind classes keep the
// set of broken part kinds that the robot draw module marks.
//
//   Motion_Automata* motion = Entity_GetMotionAutomata(robot);
//   Motion_MarkPartKindBroken(motion, kind);     // sets bit 31 - kind, then tells the motion
//   if (Motion_IsPartKindBroken(motion, kind)) { ... }
//
// Thread contract: the owner's update and its draw module.
#pragma once

#include "entity/entity_module.h"
#include "entity/register/module_class_ids.h"

#include <cstdint>

class MotionBase : public AutomataModule
{
    HALVANE_MODULE_CLASS(MotionBase, AutomataModule)

    // Holds the module's motion bank (when it names one) while attached.
    void OnAttach() override;
    // The class's release, then every sub-module.
    void OnDetach() override;
    // Gives the bank back.
    virtual void ReleaseSelf();

    // The index of the motion bank the module plays from (-1 none).
    std::int32_t bankIndex = -1;
    std::uint8_t bankHeld = 0;
};

class Motion_Human : public MotionBase
{
    HALVANE_MODULE_CLASS(Motion_Human, MotionBase)

    // The second bank goes first (its index becomes -1), then the base's release.
    void OnDetach() override;

    std::int32_t secondBankIndex = -1;
};

class Motion_Automata : public MotionBase
{
    HALVANE_MODULE_CLASS(Motion_Automata, MotionBase)

    // The part-broken slot: told with the kind as both arguments.
    virtual void OnPartBroken(std::int32_t kind, std::int32_t again) { (void)kind, (void)again; }

    std::uint32_t brokenPartKinds = 0; // bit 31 - kind
};

// Kinds 0..31; any other kind is never broken and marks nothing.
bool Motion_IsPartKindBroken(const Motion_Automata* motion, std::int32_t kind);
void Motion_MarkPartKindBroken(Motion_Automata* motion, std::int32_t kind);
