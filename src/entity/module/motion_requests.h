// Modules that hold single motions while attached: Finger (a motion of bank 34) and AutoWrinkle (a
// motion of bank 2 and motion 67 of bank 3).
//
//   auto* finger = new Finger;
//   finger->motionId = 248;
//   Entity_AttachModule(finger, walker, ModuleKey::Finger);   // acquires bank 34, motion 248
//
// Thread contract: attach and detach run under the owner's lock; the one-shot set-up takes the
// module's spin lock.
#pragma once

#include "entity/entity_module.h"
#include "entity/register/module_class_ids.h"

#include <cstdint>

inline constexpr std::int32_t kFingerMotionBank = 34;
inline constexpr std::int32_t kWrinkleMotionBank = 2;
inline constexpr std::int32_t kWrinkleBaseBank = 3;
inline constexpr std::int32_t kWrinkleBaseMotion = 67;
inline constexpr std::uint32_t kFingerSetUpDone = 0x20000;

class Finger : public AutomataModule
{
    HALVANE_MODULE_CLASS(Finger, AutomataModule)

    void OnAttach() override;
    // Releases the motion, frees the buffer, then every sub-module.
    void OnDetach() override;

    std::int32_t motionId = -1;
    std::uint8_t motionHeld = 0;
    void* buffer = nullptr; // from the current heap; freed at detach
    std::uint32_t flags = 0;
};
// True once: the first caller sets the set-up flag under the module's lock.
bool Finger_BeginSetUp(Finger* finger);

class AutoWrinkle : public AutomataModule
{
    HALVANE_MODULE_CLASS(AutoWrinkle, AutomataModule)

    // Releases the two motion requests it holds, then every sub-module.
    void OnDetach() override;

    std::int32_t motionId = -1;
    std::uint8_t motionsHeld = 0;
};
// The two motion requests of the wrinkle module (its motion in bank 2 and motion 67 in bank 3).
bool AutoWrinkle_AcquireMotions(AutoWrinkle* module);
