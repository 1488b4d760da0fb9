// The camera family's two long-lived services as the boot makes them: the camera manager (boot step
// 19, service slot 18) and the camera type switch (step 39, slot 39). Cameras join them with the
// camera subsystem; until then they hold no camera and are always ready.
//
//   BootStep_CameraManager();   // 0 made, 1 present (one more reference), < 0 failed
//
// Thread contract: boot steps on the main thread; frame tasks run in their phases.
#pragma once

#include "core/service_base.h"

#include <atomic>
#include <cstdint>

inline constexpr int kServiceSlotCameras = 18;
inline constexpr int kServiceSlotCameraTypes = 39;

class CameraManager final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

class CameraTypeSwitch final : public ServiceBase
{
public:
    std::int32_t initialised = 0;
};

std::int32_t BootStep_CameraManager();
std::int32_t BootStep_CameraTypeSwitch();
