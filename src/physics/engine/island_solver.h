// The island solve: the sub-steps of one island in its thread's sub-world. Integrates the bodies,
// applies the joints, writes the group records and the contacts of every body into the pair list,
// resolves them and finishes the bodies, with a sub-step count that adapts to the fastest body.
//
//   PhysicsSubWorld_ResetLists(sub);                       // the island step fills the lists
//   PhysicsSubWorld_AddBody(body, sub); ...
//   std::uint32_t pairs = PhysicsSubWorld_Solve(sub, 1.0f / 60.0f, 3, 1, true);
//
// Everything lives in the sub-world's preallocated block: a solve allocates nothing.
// Thread contract: only the thread whose index the sub-world carries; bodies and joints of the lists
// belong to this island alone.
#pragma once

#include "physics/engine/physics_sub_world.h"

#include <cstdint>

// The sub-step count a solve starts from: the request, raised to 3 (2 without static geometry) when
// point masses take part.
std::int32_t PhysicsSubWorld_MinimumSubSteps(std::int32_t requested, std::uint32_t pointMasses, std::uint32_t statics);
// The adapted count for a motion measure m: ceil(m x 2 x current), within [minimum, max(cap, 20)];
// the current count while m is below 0.5.
std::int32_t PhysicsSubWorld_AdaptSubSteps(float measure, std::int32_t current, std::int32_t minimum, std::int32_t cap);
// Runs the sub-steps over the lists; returns the pair records handled (0 without moving bodies).
std::uint32_t PhysicsSubWorld_Solve(PhysicsSubWorld* subWorld, float stepTime, std::int32_t requested, std::int32_t cap,
                                    bool adapt);
// Appends a joint record to the link list (E_OUTOFMEMORY, counted as left out, when full).
HRESULT PhysicsSubWorld_AddLink(PhysicsSubWorld* subWorld, PhysicsElement* link);
