// Stepping of rigid bodies: the start of a step (damping, platform release and carry, sleep counting,
// the motion measure that chooses the sub-step count), the application of the impulses gathered by
// the contacts and joints, and one integration sub-step with the speed limits, resting damping and the
// fast-move flag.
//
//   Vec4 measure;
//   RigidBody_PrepareStep(body, &measure, anyWoken);   // once per step
//   for (...) { RigidBody_Integrate(body, 4); ...; RigidBody_ApplyImpulses(body, false, last); }
//
// The step values (sub-step time, step time, gravity, solver flags) come from the body's sub-world;
// a body outside any sub-world uses the step settings with one sub-step.
// Thread contract: called by the thread stepping the body's island; touches only the body (its support
// and platform records are read).
#pragma once

#include "physics/engine/rigid_body.h"

#include <cstdint>

inline constexpr float kLinearSpeedLimit = 100.0f;
inline constexpr float kAngularSpeedLimit = 31.415928f;
inline constexpr float kLinearRestingFactor = 5.5555553f;
inline constexpr float kAngularRestingFactor = 2.864789f;
inline constexpr float kStillSquared = 0.0025f;
inline constexpr float kFastMoveFraction = 0.4f;
inline constexpr std::uint16_t kSleepSteps = 64;

void RigidBody_PrepareStep(RigidBody* body, Vec4* motionMeasure, bool wake);
// Returns the new flags.
std::uint32_t RigidBody_ApplyImpulses(RigidBody* body, bool wakeOnImpulse, bool takePlatform);
void RigidBody_Integrate(RigidBody* body, std::int32_t restingCount);
