// The play records and achievements as the boot makes them (boot step 7, service slot 6): the step
// enables the service. Records join it with the save data; until then it holds none.
//
//   BootStep_PlayRecords();   // 0 made, 1 present (one more reference), < 0 failed
//
// Thread contract: boot steps on the main thread; frame tasks run in their phases.
#pragma once

#include "core/service_base.h"

#include <atomic>
#include <cstdint>

inline constexpr int kServiceSlotPlayRecords = 6;

class PlayRecords final : public ServiceBase
{
public:
    std::int32_t enabled = 0;
};

std::int32_t BootStep_PlayRecords();
