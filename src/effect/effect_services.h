// The effect subsystem's two long-lived services as the boot makes them: the particle manager (boot
// step 6, service slot 5, its frame task in phase 27) and the effect manager (boot step 28, slot 28,
// its frame task in phase 2). What exists of them so far is what the boot relies on: the particle
// manager reports ready once the particle shader archive has built every shader, and both count the
// frames their tasks ran (emitters and effects join them with their subsystem).
//
//   BootStep_ParticleManager();      // "boot", first loading stage
//   ... ServiceSlots_Get(5)->GetLoadState() == 0 once ParticleShadersReady is set
//
// Thread contract: boot steps on the main thread; the tasks run in their phases.
#pragma once

#include "core/service_base.h"

#include <atomic>
#include <cstdint>

inline constexpr int kServiceSlotParticles = 5;
inline constexpr int kServiceSlotEffects = 28;
inline constexpr int kParticleTaskPhase = 27;
inline constexpr int kEffectTaskPhase = 2;

class ParticleManager final : public ServiceBase
{
public:
    // 1 until the particle shader archive has built its shaders (nothing can be drawn before).
    std::int32_t GetLoadState() override;

    std::atomic<std::uint32_t> framesRun{0};
};

class EffectManager final : public ServiceBase
{
public:
    std::atomic<std::uint32_t> framesRun{0};
};

std::int32_t BootStep_ParticleManager();
std::int32_t BootStep_EffectManager();
