// The animation side's long-lived services as the boot makes them: the timed-task manager (boot step
// 13, service slot 12, its frame task in phase 12) and the motion-set manager (step 23, slot 22).
// The motion events (step 22, slot 21) mount "motion_event.par" and report ready once the mount has
// finished (a missing archive leaves the motions without events). (The motion manager of step 21 has
// its own file.) Motion sets join them with their subsystem; until then they hold none.
//
//   BootStep_TimedTaskManager();   // 0 made, 1 present (one more reference), < 0 failed
//
// Thread contract: boot steps on the main thread; frame tasks run in their phases.
#pragma once

#include "core/service_base.h"

#include <atomic>
#include <cstdint>

inline constexpr int kServiceSlotTimedTasks = 12;
inline constexpr int kTimedTaskManagerTaskPhase = 12;
inline constexpr int kServiceSlotMotionSets = 22;
inline constexpr int kServiceSlotMotionEvents = 21;

class TimedTaskManager final : public ServiceBase
{
public:
    std::atomic<std::uint32_t> framesRun{0};
};

class MotionSetManager final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

class MotionEvents final : public ServiceBase
{
public:
    // Gives the archive mount back.
    ~MotionEvents() override;
    // 1 while "motion_event.par" is still being mounted.
    std::int32_t GetLoadState() override;

    class FileRequest* archive = nullptr;
};

std::int32_t BootStep_TimedTaskManager();
std::int32_t BootStep_MotionEvents();
std::int32_t BootStep_MotionSetManager();
