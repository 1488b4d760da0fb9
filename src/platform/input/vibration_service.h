// The vibration manager as the boot makes it (boot step 43, service slot 43). Patterns join it with
// the vibration parameters; until then it plays none.
//
//   BootStep_VibrationManager();   // 0 made, 1 present (one more reference), < 0 failed
//
// Thread contract: boot steps on the main thread; frame tasks run in their phases.
#pragma once

#include "core/service_base.h"

#include <atomic>
#include <cstdint>

inline constexpr int kServiceSlotVibration = 43;

class VibrationManager final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

std::int32_t BootStep_VibrationManager();
