// The first boot services, made by their boot steps in their fixed order before the first frame:
// step 1 the render-phase callbacks (slot 0), step 3 the model resource manager (slot 2), step 4 the
// resource loader (slot 3, filing its finished requests in the manager's index). Each is a service
// singleton of its slot (app/service_slots.h) and goes with BootServices_ReleaseAll at shutdown: the
// loader (with its compaction slot) before the callbacks it registered with.
//
//   BootStep_ResourceLoader();             // "boot_1st", through the boot-step table (boot_steps.h)
//   ...
//   BootServices_ReleaseAll();             // shutdown (service_slots.h)
//
// Thread contract: main thread, between frames.
#pragma once

#include "core/result.h"

#include <cstdint>

// What the boot log says of steps 1, 3 and 4 once they made their service.
void BootServices_DescribeCallbacks();
void BootServices_DescribeModels();
void BootServices_DescribeLoader();

// The boot steps on their own.
std::int32_t BootStep_RenderPhaseCallbacks();
std::int32_t BootStep_ModelResourceManager();
std::int32_t BootStep_ResourceLoader();
