// The boot step of the motion manager: the service of slot 20, made by the boot-step protocol of
// app/service_slots.h (constructed, then started: its phase-1 poll and phase-38 compaction registered)
// and published for MotionManager_Get. The boot scene waits until its GetLoadState reports 0.
//
//   std::int32_t r = BootStep_MotionManager();   // 1 existed, >= 0 made, < 0 failed
//
// Thread contract: main thread, between frames.
#pragma once

#include <cstdint>

inline constexpr int kServiceSlotMotionManager = 20;

std::int32_t BootStep_MotionManager();
