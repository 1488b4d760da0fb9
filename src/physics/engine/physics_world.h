// The physics world: the one engine instance (a boot service), its world lock, the eight per-thread
// sub-worlds, the broad phase with its work buffer, the step settings every island reads, and the
// three frame tasks that prepare (phase 1), schedule (phase 17, island jobs into phase 18) and close
// (phase 38) each simulation step.
//
//   ServiceBase* s = PhysicsWorld_BootCreate();          // boot step 27: allocate and construct
//   HRESULT hr = PhysicsWorld_BootFinish(s);             // PhysicsWorld_Init; negative: delete s
//   PhysicsWorld* world = PhysicsWorld_Instance();       // what proxies reach the world through
//   PhysicsBodyProxy* p = PhysicsWorld_CreateFromDescLocked(world, &desc);
//   // each frame: phase 1 BeginFrame, moved proxies register, phase 17 ScheduleIslands, phase 18
//   // island jobs, phase 38 EndFrame (released objects destroyed)
//
// Thread contract: the world lock (a RecursiveLock) guards the broad phase's entries and every
// creation; the object list's lock is taken after it. Island jobs take no lock: islands are disjoint
// and each job uses the sub-world of its own thread. Boot and shutdown on the main thread.
#pragma once

#include "core/lock.h"
#include "core/service_base.h"
#include "physics/engine/body_proxy.h"
#include "physics/engine/broadphase.h"
#include "physics/engine/physics_sub_world.h"

#include <atomic>
#include <cstdint>

inline constexpr int kPhysicsSubWorldCount = 8;
inline constexpr int kPhysicsPhaseBeginFrame = 1;
inline constexpr int kPhysicsPhaseSchedule = 17;
inline constexpr int kPhysicsPhaseIslands = 18;
inline constexpr int kPhysicsPhaseEndFrame = 38;
inline constexpr int kServiceSlotPhysicsWorldIndex = 27; // boot step 27 of the boot scene
// Stage-collision slots per thread for the island step's gather: one per temporary body of the pools.
inline constexpr std::uint32_t kPhysicsGatherSlots = kSubWorldTriangleCapacity + kSubWorldPrimitiveCapacity;

class CollisionPrimitive;

struct alignas(16) PhysicsStepSettings
{
    float stepTime;
    std::int32_t subStepCount;
    std::int32_t solverMode;
    float halfStepTime;
    Vec4 gravityInUse;
    float defaultLinearDamping;
    float defaultAngularDamping;
    float momentumLimit;
    float contactRestitutionScale;
    Vec4 gravitySetting;
    std::int32_t narrowPhaseLimit1;
    std::int32_t narrowPhaseLimit2;
};

PhysicsStepSettings& PhysicsStepSettings_Get();
// The values a program starts with (step 0.01668335 s, gravity (0, -9.79763, 0), limits 16 and 32).
void PhysicsStepSettings_Restore();
// Step time, half step, sub-step count, solver mode 1 and gravity in use := gravity setting.
void PhysicsStepSettings_Set(std::int32_t subStepCount, float stepTime);
// The two narrow-phase limits; -1 for either restores 16 and 32.
void PhysicsLimits_Set(std::int32_t first, std::int32_t second);

class PhysicsWorld final : public ServiceBase
{
public:
    PhysicsWorld();           // PhysicsWorld_Construct
    ~PhysicsWorld() override; // PhysicsWorld_Destroy

    RecursiveLock lock;
    PhysicsSubWorld subWorlds[kPhysicsSubWorldCount];
    PhysicsBroadphase broadphase;
    std::atomic<std::uint32_t> suspended{0};   // nonzero: phase 17 schedules nothing
    std::uint32_t refusalsReported = 0;        // frames in which a full broad phase was reported
    std::uint32_t framesBegun = 0;             // phase-1 steps since init (main thread only)
    std::uint32_t leftOutReports = 0;          // frames in which a full sub-world list was reported
    CollisionPrimitive* gatherSlots = nullptr; // kPhysicsGatherSlots per thread index, heap 3
    bool initialised = false;
};

// Resets the lock, initialises the sub-worlds (the first failure is returned), allocates and attaches
// the work buffer (E_OUTOFMEMORY, CO_E_ALREADYINITIALIZED), resets the object-list lock, draws the
// world id, registers the phase 1, 17 and 38 tasks and doubles the narrow-phase limits. 0 on success.
HRESULT PhysicsWorld_Init(PhysicsWorld* world);
// Broad phase emptied, work buffer freed, every physics object destroyed (released first), each
// sub-world's block freed. Run by the destructor; harmless twice.
void PhysicsWorld_Shutdown(PhysicsWorld* world);
// The world the boot step made, or null.
PhysicsWorld* PhysicsWorld_Instance();
// The world id drawn by the last init (the rig code reads it).
std::uint32_t PhysicsWorld_Id();
// The boot step's two halves (Services_RunBootStep(27, &PhysicsWorld_BootCreate, &PhysicsWorld_BootFinish)).
ServiceBase* PhysicsWorld_BootCreate();
HRESULT PhysicsWorld_BootFinish(ServiceBase* service);
// The switch that suspends the simulation (the sequence system's suspend word).
void PhysicsWorld_SetSuspended(PhysicsWorld* world, bool suspended);

// One broad-phase entry under the world lock. A full broad phase refuses (E_OUTOFMEMORY); the first
// refusal of a frame is reported with the count of the previous frame's refusals.
HRESULT PhysicsWorld_AddBroadphaseEntry(PhysicsWorld* world, Vec4 centre, Vec4 halfExtent, PhysicsObject* object);

// The frame tasks (data: the world).
void PhysicsWorld_BeginFrame(void* world, std::uint32_t value, std::uint64_t jobContext);
void PhysicsWorld_ScheduleIslands(void* world, std::uint32_t value, std::uint64_t jobContext);
void PhysicsWorld_EndFrame(void* world, std::uint32_t value, std::uint64_t jobContext);
// Phase-18 jobs (data: the world; value: island number + 1, 0 for every island).
void PhysicsWorld_IslandStepJob(void* world, std::uint32_t value, std::uint64_t jobContext);
void PhysicsWorld_IslandFinishJob(void* world, std::uint32_t value, std::uint64_t jobContext);
// The phase-1 work with an explicit step time (the task reads the frame's).
void PhysicsWorld_BeginStep(PhysicsWorld* world, float stepTime);
// The phase-17 work; returns the number of island-step jobs queued.
std::uint32_t PhysicsWorld_QueueIslands(PhysicsWorld* world);

// Creation under the world lock.
PhysicsBodyProxy* PhysicsWorld_CreateFromDescLocked(PhysicsWorld* world, const BodyCreateRecord* desc);
PhysicsBodyProxy* PhysicsWorld_CreateStaticLocked(PhysicsWorld* world, const BodyCreateRecord* desc);
PhysicsBodyProxy* PhysicsWorld_CreateCopyLocked(PhysicsWorld* world, const PhysicsBodyProxy* source);
