#include "physics/engine/physics_world.h"

#include "core/diagnostics.h"
#include "core/float_math.h"
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "physics/collision/collision_primitive.h"
#include "physics/engine/island_step.h"
#include "physics/engine/physics_body_group.h"
#include "physics/engine/physics_memory.h"
#include "physics/engine/physics_object_list.h"
#include "platform/frame/frame_time.h"

#include <new>

namespace physics_world
{

PhysicsStepSettings g_settings;
PhysicsWorld* g_instance = nullptr;
std::uint32_t g_worldId = 0;

PhysicsStepSettings Defaults()
{
    PhysicsStepSettings s{};
    s.stepTime = 0.01668335f;
    s.subStepCount = 0;
    s.solverMode = 1;
    s.halfStepTime = s.stepTime * 0.5f;
    s.gravitySetting = Vec4{0.0f, -9.79763f, 0.0f, 0.0f};
    s.gravityInUse = s.gravitySetting;
    s.defaultLinearDamping = 0.99995f;
    s.defaultAngularDamping = 0.99995f;
    s.momentumLimit = 3.4028235e38f;
    s.contactRestitutionScale = 0.5f;
    s.narrowPhaseLimit1 = 16;
    s.narrowPhaseLimit2 = 32;
    return s;
}

struct SettingsInit
{
    SettingsInit() { g_settings = Defaults(); }
} g_settingsInit;

std::uint32_t IslandNumber(const PhysicsWorld* world, const PhysicsIsland* island)
{
    return static_cast<std::uint32_t>(island - world->broadphase.islandArea) + 1;
}

PhysicsIsland* IslandOf(PhysicsWorld* world, std::uint32_t number)
{
    return number ? &world->broadphase.islandArea[number - 1] : nullptr;
}

void FinishIsland(PhysicsWorld* world, PhysicsIsland* island)
{
    if (island->lo.w == 0.0f)
        return;
    PhysicsBroadphase& bp = world->broadphase;
    for (std::uint32_t n = island->first; n != 0; n = Broadphase_Entry(&bp, n)->next)
    {
        PhysicsObject* object = Broadphase_EntryObject(&bp, Broadphase_Entry(&bp, n));
        if ((object->kind & kObjectKindGroup) == 0)
            continue;
        auto* group = static_cast<PhysicsBodyGroup*>(object);
        if (group->modelRecord && group->needsFinishing && group->needsFinishing->finish)
            group->needsFinishing->finish(group->needsFinishing);
    }
}

} // namespace physics_world

PhysicsStepSettings& PhysicsStepSettings_Get()
{
    return physics_world::g_settings;
}

void PhysicsStepSettings_Restore()
{
    physics_world::g_settings = physics_world::Defaults();
}

void PhysicsStepSettings_Set(std::int32_t subStepCount, float stepTime)
{
    PhysicsStepSettings& s = physics_world::g_settings;
    s.stepTime = stepTime;
    s.halfStepTime = stepTime * 0.5f;
    s.subStepCount = subStepCount;
    s.solverMode = 1;
    s.gravityInUse = s.gravitySetting;
}

void PhysicsLimits_Set(std::int32_t first, std::int32_t second)
{
    PhysicsStepSettings& s = physics_world::g_settings;
    if (first == -1 || second == -1)
        first = 16, second = 32;
    s.narrowPhaseLimit1 = first;
    s.narrowPhaseLimit2 = second;
}

PhysicsWorld::PhysicsWorld()
{
    RecursiveLock_Reset(&lock);
    for (PhysicsSubWorld& sub : subWorlds)
        PhysicsSubWorld_Construct(&sub);
    Broadphase_Construct(&broadphase);
    broadphase.policy = &BroadphasePolicy_World();
}

PhysicsWorld::~PhysicsWorld()
{
    PhysicsWorld_Shutdown(this);
    broadphase.policy = &BroadphasePolicy_Base();
    Broadphase_DetachBuffer(&broadphase);
    for (int i = kPhysicsSubWorldCount - 1; i >= 0; --i)
        PhysicsSubWorld_Destruct(&subWorlds[i]);
    if (physics_world::g_instance == this)
        physics_world::g_instance = nullptr;
}

HRESULT PhysicsWorld_Init(PhysicsWorld* world)
{
    RecursiveLock_Reset(&world->lock);
    for (PhysicsSubWorld& sub : world->subWorlds)
    {
        HRESULT hr = PhysicsSubWorld_Init(world, &sub);
        if (FAILED(hr))
            return hr;
    }
    if (!world->gatherSlots)
    {
        world->gatherSlots = static_cast<CollisionPrimitive*>(
            Mem_AllocPhysics(sizeof(CollisionPrimitive) * kPhysicsGatherSlots * kPhysicsSubWorldCount));
        if (!world->gatherSlots)
            return E_OUTOFMEMORY;
    }
    void* buffer = Mem_AllocPhysics(kBroadphaseBufferSize);
    if (!buffer)
        return E_OUTOFMEMORY;
    HRESULT hr = Broadphase_AttachBuffer(&world->broadphase, buffer);
    if (FAILED(hr))
    {
        Mem_Free(buffer);
        return hr;
    }
    PhysicsObjectList_Init();
    physics_world::g_worldId = PhysicsId_Next();
    TaskNode_PushFront(&world->tasks, TaskRegistry_Add(kPhysicsPhaseBeginFrame, &PhysicsWorld_BeginFrame, world, 0));
    TaskNode_PushFront(&world->tasks, TaskRegistry_Add(kPhysicsPhaseSchedule, &PhysicsWorld_ScheduleIslands, world, 0));
    TaskNode_PushFront(&world->tasks, TaskRegistry_Add(kPhysicsPhaseEndFrame, &PhysicsWorld_EndFrame, world, 0));
    PhysicsStepSettings& s = physics_world::g_settings;
    s.narrowPhaseLimit1 *= 2;
    s.narrowPhaseLimit2 *= 2;
    world->initialised = true;
    return S_OK;
}

void PhysicsWorld_Shutdown(PhysicsWorld* world)
{
    Broadphase_Reset(&world->broadphase);
    if (void* buffer = Broadphase_GetBuffer(&world->broadphase))
    {
        Broadphase_DetachBuffer(&world->broadphase);
        Mem_Free(buffer);
    }
    if (world->initialised)
        PhysicsObjectList_DestroyAll();
    world->initialised = false;
    for (PhysicsSubWorld& sub : world->subWorlds)
        PhysicsSubWorld_Shutdown(&sub);
    void* slots = world->gatherSlots;
    world->gatherSlots = nullptr;
    Mem_FreeAndClear(&slots);
}

PhysicsWorld* PhysicsWorld_Instance()
{
    return physics_world::g_instance;
}

std::uint32_t PhysicsWorld_Id()
{
    return physics_world::g_worldId;
}

ServiceBase* PhysicsWorld_BootCreate()
{
    return new PhysicsWorld; // null (no construction) when the heap is exhausted
}

HRESULT PhysicsWorld_BootFinish(ServiceBase* service)
{
    auto* world = static_cast<PhysicsWorld*>(service);
    HRESULT hr = PhysicsWorld_Init(world);
    if (SUCCEEDED(hr))
        physics_world::g_instance = world;
    return hr;
}

void PhysicsWorld_SetSuspended(PhysicsWorld* world, bool suspended)
{
    world->suspended.store(suspended ? 1u : 0u, std::memory_order_relaxed);
}

HRESULT PhysicsWorld_AddBroadphaseEntry(PhysicsWorld* world, Vec4 centre, Vec4 halfExtent, PhysicsObject* object)
{
    RecursiveLockGuard guard(&world->lock);
    return Broadphase_AddEntry(&world->broadphase, centre, halfExtent, object);
}

void PhysicsWorld_BeginStep(PhysicsWorld* world, float stepTime)
{
    PhysicsStepSettings& s = physics_world::g_settings;
    s.stepTime = stepTime;
    s.subStepCount = Float_RoundToInt(stepTime * 60.0f) * 3;
    s.solverMode = 1;
    s.halfStepTime = stepTime * 0.5f;
    s.gravityInUse = s.gravitySetting;
    Broadphase_Reset(&world->broadphase);
}

void PhysicsWorld_BeginFrame(void* world, std::uint32_t, std::uint64_t)
{
    auto* own = static_cast<PhysicsWorld*>(world);
    ++own->framesBegun;
    PhysicsWorld_BeginStep(own, FrameTime_Get().dt);
}

std::uint32_t PhysicsWorld_QueueIslands(PhysicsWorld* world)
{
    PhysicsBroadphase& bp = world->broadphase;
    if (bp.entryCount == 0 || world->suspended.load(std::memory_order_relaxed) != 0)
        return 0;
    std::uint32_t count = 0;
    std::int32_t largest = 0;
    if (FAILED(Broadphase_BuildIslands(&bp, &count, &largest)))
        return 0;
    // Heavy islands first, so that the longest jobs start early on the workers.
    for (std::int32_t threshold : {4, 8, 16})
    {
        if (largest >= threshold)
            Broadphase_SortIslands(static_cast<std::uint32_t>(threshold), &bp);
    }
    std::uint32_t queued = 0;
    for (PhysicsIsland* island = Broadphase_FirstIsland(&bp); island; island = Broadphase_NextIsland(&bp, island))
    {
        island->lo.w = 0.0f;
        if (PhaseJob_Add(kPhysicsPhaseIslands, &PhysicsWorld_IslandStepJob, world,
                         physics_world::IslandNumber(world, island)) >= 0)
            ++queued;
    }
    bool first = true;
    for (PhysicsIsland* island = Broadphase_FirstIsland(&bp); island; island = Broadphase_NextIsland(&bp, island))
    {
        std::uint32_t number = physics_world::IslandNumber(world, island);
        if (first)
            PhaseJob_AddBarriered(kPhysicsPhaseIslands, &PhysicsWorld_IslandFinishJob, world, number);
        else
            PhaseJob_Add(kPhysicsPhaseIslands, &PhysicsWorld_IslandFinishJob, world, number);
        first = false;
    }
    return queued;
}

void PhysicsWorld_ScheduleIslands(void* world, std::uint32_t, std::uint64_t)
{
    PhysicsWorld_QueueIslands(static_cast<PhysicsWorld*>(world));
}

void PhysicsWorld_IslandStepJob(void* data, std::uint32_t value, std::uint64_t jobContext)
{
    auto* world = static_cast<PhysicsWorld*>(data);
    PhysicsSubWorld* sub = &world->subWorlds[JobContext_Worker(jobContext) & 7];
    std::uint32_t thread = JobContext_Worker(jobContext) & 7;
    if (value != 0)
    {
        PhysicsWorld_StepIsland(world, sub, physics_world::IslandOf(world, value), thread);
        return;
    }
    for (PhysicsIsland* island = Broadphase_FirstIsland(&world->broadphase); island;
         island = Broadphase_NextIsland(&world->broadphase, island))
        PhysicsWorld_StepIsland(world, sub, island, thread);
}

void PhysicsWorld_IslandFinishJob(void* data, std::uint32_t value, std::uint64_t)
{
    auto* world = static_cast<PhysicsWorld*>(data);
    if (value != 0)
    {
        physics_world::FinishIsland(world, physics_world::IslandOf(world, value));
        return;
    }
    for (PhysicsIsland* island = Broadphase_FirstIsland(&world->broadphase); island;
         island = Broadphase_NextIsland(&world->broadphase, island))
        physics_world::FinishIsland(world, island);
}

void PhysicsWorld_EndFrame(void* data, std::uint32_t, std::uint64_t)
{
    auto* world = static_cast<PhysicsWorld*>(data);
    PhysicsBroadphase& bp = world->broadphase;
    if (bp.refusedThisFrame != 0)
    {
        // Reported once per frame: the refused proxies were not simulated.
        Diag_Print("PhysicsWorld: broad phase full, %u entries refused this frame\n", bp.refusedThisFrame);
        world->refusalsReported += 1;
        bp.refusedThisFrame = 0;
    }
    std::uint32_t leftOut[kSubWorldListCount] = {};
    std::uint32_t anyLeftOut = 0;
    for (PhysicsSubWorld& sub : world->subWorlds)
    {
        for (int i = 0; i < static_cast<int>(kSubWorldListCount); ++i)
        {
            leftOut[i] += sub.leftOut[i];
            anyLeftOut += sub.leftOut[i];
            sub.leftOut[i] = 0;
        }
    }
    if (anyLeftOut != 0)
    {
        // Reported once per frame: islands beyond the fixed lists were solved without these items.
        Diag_Print("PhysicsWorld: lists full, left out this frame: %u pairs, %u bodies, %u point masses, %u stage "
                   "polygons, %u static shapes, %u joints\n",
                   leftOut[kListPairs], leftOut[kListDynamic], leftOut[kListPointMass], leftOut[kListTriangles],
                   leftOut[kListPrimitives], leftOut[kListLinks]);
        world->leftOutReports += 1;
    }
    Broadphase_Reset(&bp);
    RecursiveLockGuard worldGuard(&world->lock);
    PhysicsObjectList_EndFrame();
    PhysicsObjectList_FlushReleased();
}

PhysicsBodyProxy* PhysicsWorld_CreateFromDescLocked(PhysicsWorld* world, const BodyCreateRecord* desc)
{
    RecursiveLockGuard guard(&world->lock);
    return PhysicsObject_CreateFromDesc(desc, false);
}

PhysicsBodyProxy* PhysicsWorld_CreateStaticLocked(PhysicsWorld* world, const BodyCreateRecord* desc)
{
    RecursiveLockGuard guard(&world->lock);
    return PhysicsObject_CreateStatic(desc);
}

PhysicsBodyProxy* PhysicsWorld_CreateCopyLocked(PhysicsWorld* world, const PhysicsBodyProxy* source)
{
    RecursiveLockGuard guard(&world->lock);
    return PhysicsObject_CreateCopy(source);
}
