#include "entity/collision_set_manager.h"

#include "core/heap.h"
#include "core/service_table.h"
#include "core/task_registry.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/engine/island_step.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace collision_set_manager
{

CollisionSetManager* g_manager = nullptr;
// The task flag the manager's three tasks carry.
constexpr std::uint32_t kTaskFlagCollisionSets = 0x10;

void ApplyTask(void* data, std::uint32_t, std::uint64_t context)
{
    auto* manager = static_cast<CollisionSetManager*>(data);
    if (manager->requestCount.load(std::memory_order_acquire) != 0)
        CollisionSetManager_Apply(manager, JobContext_Worker(context));
}

void RebuildSet0Task(void* data, std::uint32_t, std::uint64_t)
{
    CollisionSetManager_RebuildIfRequested(static_cast<CollisionSetManager*>(data), 0);
}

void RebuildSet1Task(void* data, std::uint32_t, std::uint64_t)
{
    CollisionSetManager_RebuildIfRequested(static_cast<CollisionSetManager*>(data), 1);
}

bool AddTask(CollisionSetManager* manager, int phase, JobCallback callback)
{
    TaskNode* node = TaskRegistry_Add(phase, callback, manager, 0);
    if (node == nullptr)
        return false;
    node->flags |= kTaskFlagCollisionSets;
    TaskNode_PushFront(&manager->tasks, node);
    return true;
}

std::int32_t Request(CollisionSetManager* manager, CollisionHandle handle, std::uint32_t set, std::uint16_t kind)
{
    const std::int32_t index = manager->requestCount.fetch_add(1, std::memory_order_acq_rel);
    if (index < 0 || static_cast<std::uint32_t>(index) >= kCollisionSetRequestCapacity)
    {
        // Past the queue: nothing is written; the count is trimmed back when the queue is applied.
        return -1;
    }
    manager->requests[index] = CollisionSetRequest{kind, static_cast<std::uint16_t>(set & 1u), handle};
    return index | (static_cast<std::int32_t>(manager->generation) << 16);
}

ServiceBase* NewManager()
{
    return new CollisionSetManager;
}

// The manager becomes the one every user finds only once its trees and tasks exist.
HRESULT FinishManager(ServiceBase* service)
{
    auto* manager = static_cast<CollisionSetManager*>(service);
    const HRESULT hr = CollisionSetManager_Init(manager);
    if (SUCCEEDED(hr))
    {
        g_manager = manager;
        // Set 0 is the stage collision the physics island steps collide with.
        PhysicsWorld_SetStageCollision(manager->sets[0]);
    }
    return hr;
}

} // namespace collision_set_manager

namespace csm = collision_set_manager;

CollisionSetManager::~CollisionSetManager()
{
    for (CollisionTree*& tree : sets)
    {
        if (tree == nullptr)
            continue;
        CollisionTree_Clear(tree);
        ProcessHeap_FreeAligned(tree);
        tree = nullptr;
    }
    if (csm::g_manager == this)
    {
        csm::g_manager = nullptr;
        PhysicsWorld_SetStageCollision(nullptr);
    }
}

HRESULT CollisionSetManager_Init(CollisionSetManager* manager)
{
    for (CollisionTree*& tree : manager->sets)
    {
        tree = CollisionTree_Create();
        if (tree == nullptr)
            return E_FAIL;
    }
    if (!csm::AddTask(manager, 38, &csm::ApplyTask) || !csm::AddTask(manager, 9, &csm::RebuildSet1Task) ||
        !csm::AddTask(manager, 9, &csm::RebuildSet0Task))
        return E_FAIL;
    return S_OK;
}

std::int32_t CollisionSetManager_Create()
{
    return Services_RunBootStep(kServiceSlotCollisionSets, &csm::NewManager, &csm::FinishManager);
}

CollisionSetManager* CollisionSetManager_Get()
{
    return csm::g_manager;
}

void CollisionSetManager_Release()
{
    if (csm::g_manager != nullptr && ServiceSlots_Get(kServiceSlotCollisionSets) == csm::g_manager)
        Services_Release(kServiceSlotCollisionSets);
}

std::int32_t CollisionSetManager_RequestAdd(CollisionSetManager* manager, CollisionHandle handle, std::uint32_t set)
{
    return csm::Request(manager, handle, set, 0);
}

std::int32_t CollisionSetManager_RequestRemove(CollisionSetManager* manager, CollisionHandle handle, std::uint32_t set)
{
    return csm::Request(manager, handle, set, 1);
}

bool CollisionSetManager_IsDone(std::int32_t ticket, const CollisionSetManager* manager, CollisionHandle handle)
{
    if (ticket == -1)
        return true;
    const std::uint32_t index = static_cast<std::uint32_t>(ticket) & 0xFFFFu;
    const std::uint16_t generation = static_cast<std::uint16_t>(static_cast<std::uint32_t>(ticket) >> 16);
    return !(generation == manager->generation && index < kCollisionSetRequestCapacity &&
             manager->requests[index].handle == handle);
}

void CollisionSetManager_RequestRebuild(CollisionSetManager* manager, std::uint32_t set)
{
    manager->rebuild[set & 1u].store(1, std::memory_order_release);
}

std::uint32_t CollisionSetManager_Apply(CollisionSetManager* manager, int)
{
    const std::int32_t queued = manager->requestCount.load(std::memory_order_acquire);
    const std::uint32_t count =
        queued < 0 ? 0u : std::min(static_cast<std::uint32_t>(queued), kCollisionSetRequestCapacity);
    for (CollisionTree* tree : manager->sets)
        CollisionTree_BeginEdit(tree);
    for (std::uint32_t i = 0; i < count; ++i)
        if (manager->requests[i].kind == 0 && manager->requests[i].handle != kCollisionHandleNone)
            CollisionTree_AddShape(manager->sets[manager->requests[i].set & 1u], manager->requests[i].handle);
    // The part-motion listeners of removed shapes belong to the movement code, which is not built yet;
    // removals only leave their trees.
    for (std::uint32_t i = 0; i < count; ++i)
        if (manager->requests[i].kind == 1 && manager->requests[i].handle != kCollisionHandleNone)
            CollisionTree_RemoveShape(manager->sets[manager->requests[i].set & 1u], manager->requests[i].handle);
    for (CollisionTree* tree : manager->sets)
        CollisionTree_EndEdit(tree);
    manager->generation = static_cast<std::uint16_t>(manager->generation + 1);
    manager->requestCount.store(0, std::memory_order_release);
    return count;
}

bool CollisionSetManager_RebuildIfRequested(CollisionSetManager* manager, std::uint32_t set)
{
    if (manager->rebuild[set & 1u].load(std::memory_order_acquire) == 0)
        return false;
    CollisionTree_Rebuild(manager->sets[set & 1u]);
    manager->rebuild[set & 1u].store(0, std::memory_order_release);
    return true;
}

HRESULT CollisionSetManager_GetBounds(const CollisionSetManager* manager, Sphere* outSphere, Vec4* outExtents)
{
    Vec4 low{kGeomFloatMax, kGeomFloatMax, kGeomFloatMax, 0.0f},
        high{-kGeomFloatMax, -kGeomFloatMax, -kGeomFloatMax, 0.0f};
    bool any = false;
    for (const CollisionTree* tree : manager->sets)
    {
        if (tree == nullptr || tree->storage == nullptr || tree->shapeCount == 0)
            continue;
        const Aabb& root = tree->bounds[tree->capacity];
        low = Vec4{std::fmin(low.x, root.centre.x - root.halfExtents.x),
                   std::fmin(low.y, root.centre.y - root.halfExtents.y),
                   std::fmin(low.z, root.centre.z - root.halfExtents.z), 0.0f};
        high = Vec4{std::fmax(high.x, root.centre.x + root.halfExtents.x),
                    std::fmax(high.y, root.centre.y + root.halfExtents.y),
                    std::fmax(high.z, root.centre.z + root.halfExtents.z), 0.0f};
        any = true;
    }
    if (!any)
    {
        *outSphere = Sphere{Vec4{0.0f, 0.0f, 0.0f, kGeomFloatMax}};
        *outExtents = Vec4{kGeomFloatMax, kGeomFloatMax, kGeomFloatMax, 0.0f};
        return E_FAIL;
    }
    const Vec4 centre = Geom_Scale(Geom_Add(low, high), 0.5f);
    const Vec4 extents = Geom_Add(Geom_Sub(high, centre), Vec4{500.0f, 1000.0f, 500.0f, 0.0f});
    *outExtents = extents;
    *outSphere = Sphere{Geom_WithW(centre, Vec4_Length3(extents))};
    return S_OK;
}

CollisionTree* CollisionSetManager_Tree(CollisionSetManager* manager, std::uint32_t set)
{
    return manager != nullptr ? manager->sets[set & 1u] : nullptr;
}
