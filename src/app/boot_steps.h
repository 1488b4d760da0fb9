// The 49 boot steps in the order the boot scenes run them: steps 1 to 5 in "boot_1st", step 6 in the
// first loading stage of "boot", steps 7 to 49 in its second. Each step runs the service-slot
// protocol (core/service_table.h) for its slot; the services' classes live with their subsystems.
//
//   BootSteps_Run(1, 5);                  // logs "boot step N: <service> ..." for each
//   BootSteps_CallOnCreated(1, 5);        // OnCreated of every service those steps left in a slot
//   std::int32_t ready = BootSteps_CountReady();   // 49 once every boot service reports ready
//
// Thread contract: main thread only, as every boot step.
#pragma once

#include <cstdint>

inline constexpr int kBootStepCount = 49;

struct BootStepRow
{
    std::int32_t step;
    std::int32_t slot;
    const char* service;
    std::int32_t (*run)();
    void (*describe)(); // the step's own log line once made; null for the common one
};

// The row of step 1..49, null outside.
const BootStepRow* BootSteps_Row(int step);
// Runs steps first..last in order, logging each result. Results are not acted on: a failed step
// leaves its slot empty and the boot then never counts every service ready (logged once, by the boot
// scene).
void BootSteps_Run(int first, int last);
// OnCreated of the present services of steps first..last, in ascending slot order.
void BootSteps_CallOnCreated(int first, int last);
// The number of boot slots (first list, then second) whose service exists and reports 0.
std::int32_t BootSteps_CountReady();
// The first boot step whose slot is empty or whose service is not ready, 0 when none is.
std::int32_t BootSteps_FirstNotReady();

// Service slot 13: the entity registry with its shared record pools. E_OUTOFMEMORY (and an empty
// slot) when the registry or its pools cannot be had.
std::int32_t EntityRegistry_Create();

// Service slot 27: the physics world, whose frame tasks (phases 1, 17 and 38) run from then on.
std::int32_t BootStep_PhysicsWorld();
