// Stage rendering's and character drawing's long-lived services as the boot makes them (the stage
// render jobs, boot step 24, are render/stage_render_jobs.h): the stage environment and lighting set-up (step 25,
// slot 25), the light manager (step 35, slot 35), the stage-name switch (step 37, slot 37) and the
// facial expressions (step 49, slot 50). Stages and faces join them with their subsystems; until
// then they hold nothing to draw.
//
//   BootStep_StageEnvironment();  // 0 made, 1 present (one more reference), < 0 failed
//
// Thread contract: boot steps on the main thread; frame tasks run in their phases.
#pragma once

#include "core/service_base.h"

#include <atomic>
#include <cstdint>

inline constexpr int kServiceSlotStageEnvironment = 25;
inline constexpr int kServiceSlotLights = 35;
inline constexpr int kServiceSlotStageNameSwitch = 37;
inline constexpr int kServiceSlotFacialExpressions = 50;

class StageEnvironment final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

class LightManager final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

class StageNameSwitch final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

class FacialExpressions final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

std::int32_t BootStep_StageEnvironment();
std::int32_t BootStep_LightManager();
std::int32_t BootStep_StageNameSwitch();
std::int32_t BootStep_FacialExpressions();
