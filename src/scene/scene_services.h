// The authored scenes' long-lived service as the boot makes it: the event scene manager (boot step 40,
// service slot 40). Event scenes join it with their subsystem; until then it runs none.
//
//   BootStep_EventSceneManager();   // 0 made, 1 present (one more reference), < 0 failed
//
// Thread contract: boot steps on the main thread; frame tasks run in their phases.
#pragma once

#include "core/service_base.h"

#include <atomic>
#include <cstdint>

inline constexpr int kServiceSlotEventScenes = 40;

class EventSceneManager final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

std::int32_t BootStep_EventSceneManager();
