// The first boot services, made by their boot steps in their fixed order before the first frame:
// step 1 the render-phase callbacks (slot 0), step 3 the model resource manager (slot 2), step 4 the
// resource loader (slot 3, filing its finished requests in the manager's index). Each is a service
// singleton of its slot (app/service_slots.h) and goes with BootServices_ReleaseAll at shutdown: the
// loader (with its compaction slot) before the callbacks it registered with.
//
//   BootServices_RunFirstSteps();          // start-up, after the workers and the device hooks exist
//   ...
//   BootServices_ReleaseAll();             // shutdown (service_slots.h)
//
// Steps 2 and 5 (the double-buffered object pools and the sound manager) belong to subsystems that this program does
// not have yet; their slots stay empty and every user of them accepts that. Thread contract: main thread, between
// frames.
#pragma once

#include "core/result.h"

#include <cstdint>

// Runs the boot steps of the first services in order, logging each; results as the boot-step protocol
// gives them (1 existed, >= 0 made, < 0 failed). Failures are logged and boot goes on.
void BootServices_RunFirstSteps();

// The boot steps on their own.
std::int32_t BootStep_RenderPhaseCallbacks();
std::int32_t BootStep_ModelResourceManager();
std::int32_t BootStep_ResourceLoader();
