// The stage manager as the boot makes it (boot step 20, service slot 19). Stages join it with their
// subsystem; until then it holds no stage and is always ready.
//
//   BootStep_StageManager();   // 0 made, 1 present (one more reference), < 0 failed
//
// Thread contract: boot steps on the main thread; frame tasks run in their phases.
#pragma once

#include "core/service_base.h"

#include <atomic>
#include <cstdint>

inline constexpr int kServiceSlotStages = 19;

class StageManager final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

std::int32_t BootStep_StageManager();
