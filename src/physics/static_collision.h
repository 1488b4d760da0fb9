// The static collision update job that phase 9 runs once per frame behind a barrier.
//
//   StaticCollision_SetUpdater(&CollisionWorld_Update);   // the collision world, when it exists
//   Collision_InstallPhaseHooks();                        // start-up: PhaseJob_AddCollisionUpdate uses it
//   PhaseJob_AddCollisionUpdate(world, 0);                // phase 9: update, then a barrier
//
// The update itself belongs to the collision world; until one registers, the job does nothing.
// Thread contract: the updater runs as a phase-9 job; set it between frames.
#pragma once

#include "core/frame_phase.h"

#include <cstdint>

// The job queued by PhaseJob_AddCollisionUpdate: calls the registered updater with (data, value, context).
void StaticCollision_UpdateJob(void* data, std::uint32_t value, std::uint64_t jobContext);
void StaticCollision_SetUpdater(JobCallback updater);
// Hands StaticCollision_UpdateJob to the phase runner.
void Collision_InstallPhaseHooks();
