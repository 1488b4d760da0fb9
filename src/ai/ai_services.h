// Perception's long-lived services as the boot makes them: the AI event pool (boot step 26, service
// slot 26), the cover points (step 32, slot 32) and the navigation (step 34, slot 34, its frame task
// in phase 14). The navigation has no constructor of its own: its step builds it in place (the base
// fields and an empty item list with inline storage), then registers its task.
//
//   BootStep_AiEventPool();   // 0 made, 1 present (one more reference), < 0 failed
//
// Thread contract: boot steps on the main thread; frame tasks run in their phases.
#pragma once

#include "core/service_base.h"

#include <atomic>
#include <cstdint>

inline constexpr int kServiceSlotAiEvents = 26;
inline constexpr int kServiceSlotCoverPoints = 32;
inline constexpr int kServiceSlotNavigation = 34;
inline constexpr int kNavigationTaskPhase = 14;

class AiEventPool final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

class CoverPoints final : public ServiceBase
{
public:
};

class Navigation final : public ServiceBase
{
public:
    std::atomic<std::uint32_t> framesRun{0};
    // The item list with its storage inline: empty until stages bring their navigation data.
    std::uint32_t itemCount = 0;
    std::uint32_t itemCapacity = 0;
    void* items = nullptr;
};

std::int32_t BootStep_AiEventPool();
std::int32_t BootStep_CoverPoints();
std::int32_t BootStep_Navigation();
