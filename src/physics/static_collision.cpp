#include "physics/static_collision.h"

#include <atomic>

namespace
{

std::atomic<JobCallback> g_updater{nullptr};

} // namespace

void StaticCollision_UpdateJob(void* data, std::uint32_t value, std::uint64_t jobContext)
{
    if (JobCallback updater = g_updater.load(std::memory_order_acquire))
    {
        updater(data, value, jobContext);
    }
}

void StaticCollision_SetUpdater(JobCallback updater)
{
    g_updater.store(updater, std::memory_order_release);
}

void Collision_InstallPhaseHooks()
{
    Phases_SetCollisionUpdateJob(&StaticCollision_UpdateJob);
}
