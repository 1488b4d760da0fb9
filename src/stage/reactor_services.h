// The reactors' long-lived services as the boot makes them: the reactor model manager (boot step 30,
// service slot 30), the reactor joints (step 38, slot 38) and the reactors (step 41, slot 41).
// Reactor kinds join them with their subsystem; until then they hold none.
//
//   BootStep_ReactorModelManager();   // 0 made, 1 present (one more reference), < 0 failed
//
// Thread contract: boot steps on the main thread; frame tasks run in their phases.
#pragma once

#include "core/service_base.h"

#include <atomic>
#include <cstdint>

inline constexpr int kServiceSlotReactorModels = 30;
inline constexpr int kServiceSlotReactorJoints = 38;
inline constexpr int kServiceSlotReactors = 41;

class ReactorModelManager final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

class ReactorJoints final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

class Reactors final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

std::int32_t BootStep_ReactorModelManager();
std::int32_t BootStep_ReactorJoints();
std::int32_t BootStep_Reactors();
