#include "app/boot_steps.h"

#include "app/service_slots.h"
#include "entity/entity_registry.h"
#include "physics/engine/physics_world.h"

namespace boot_steps_cpp
{

// A registry without its record pools could not serve the reference objects and name records.
HRESULT CheckRegistryPools(ServiceBase* service)
{
    return static_cast<EntityRegistry*>(service)->poolsBuilt ? S_OK : E_OUTOFMEMORY;
}

} // namespace boot_steps_cpp

std::int32_t EntityRegistry_Create()
{
    return Services_RunBootStep(kServiceSlotEntityRegistry, &EntityRegistry_New, &boot_steps_cpp::CheckRegistryPools);
}

std::int32_t BootStep_PhysicsWorld()
{
    return Services_RunBootStep(kServiceSlotPhysicsWorldIndex, &PhysicsWorld_BootCreate, &PhysicsWorld_BootFinish);
}
