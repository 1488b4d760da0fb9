#include "effect/effect_services.h"

#include "core/service_table.h"
#include "resource/archive_kinds.h"

namespace effect_services_cpp
{

void ParticleTask(void* service, std::uint32_t, std::uint64_t)
{
    static_cast<ParticleManager*>(service)->framesRun.fetch_add(1, std::memory_order_relaxed);
}

void EffectTask(void* service, std::uint32_t, std::uint64_t)
{
    static_cast<EffectManager*>(service)->framesRun.fetch_add(1, std::memory_order_relaxed);
}

ServiceBase* NewParticleManager()
{
    return new ParticleManager;
}

ServiceBase* NewEffectManager()
{
    return new EffectManager;
}

HRESULT FinishParticleManager(ServiceBase* service)
{
    return ServiceBase_AddFrameTask(service, kParticleTaskPhase, &ParticleTask) ? S_OK : E_FAIL;
}

HRESULT FinishEffectManager(ServiceBase* service)
{
    return ServiceBase_AddFrameTask(service, kEffectTaskPhase, &EffectTask) ? S_OK : E_FAIL;
}

} // namespace effect_services_cpp

std::int32_t ParticleManager::GetLoadState()
{
    return ParticleShadersReady.load(std::memory_order_acquire) != 0 ? 0 : 1;
}

std::int32_t BootStep_ParticleManager()
{
    return Services_RunBootStep(kServiceSlotParticles, &effect_services_cpp::NewParticleManager,
                                &effect_services_cpp::FinishParticleManager);
}

std::int32_t BootStep_EffectManager()
{
    return Services_RunBootStep(kServiceSlotEffects, &effect_services_cpp::NewEffectManager,
                                &effect_services_cpp::FinishEffectManager);
}
