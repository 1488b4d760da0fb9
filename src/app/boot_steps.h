// Boot steps of the services whose classes live with their subsystems: each runs the service-slot
// protocol (app/service_slots.h) for its slot.
//
//   std::int32_t r = EntityRegistry_Create();   // 1 existed (one more reference), 0 made, < 0 failed
//
// Thread contract: main thread only, as every boot step.
#pragma once

#include <cstdint>

// Service slot 13: the entity registry with its shared record pools. E_OUTOFMEMORY (and an empty
// slot) when the registry or its pools cannot be had.
std::int32_t EntityRegistry_Create();

// Service slot 27: the physics world, whose frame tasks (phases 1, 17 and 38) run from then on.
std::int32_t BootStep_PhysicsWorld();
