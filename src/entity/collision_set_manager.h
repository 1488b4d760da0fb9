// The collision set manager: the program's two collision trees (set 0 the stage collision the physics
// step gathers from, set 1 the rest) and the lock-free queue through which any thread asks, during a
// frame, for a shape to enter or leave a set. The queue is applied once per frame in phase 38 (adds
// first, then removes), so the trees never change while the frame's phases query them; phase 9 rebuilds
// a tree whose owner asked for it (moving shapes are seen at their new place after a rebuild).
//
//   CollisionSetManager_Create();                                    // boot step 33: 0 made, 1 present, <0
//   CollisionSetManager* sets = CollisionSetManager_Get();
//   std::int32_t ticket = CollisionSetManager_RequestAdd(sets, meshHandle, 0);
//   ... a later frame: CollisionSetManager_IsDone(ticket, sets, meshHandle) == true
//   CollisionTree_RayCastClosest(CollisionSetManager_Tree(sets, 0), &shot, &hit, mask);
//
// Thread contract: requests from any thread (one atomic increment each); Apply and the rebuilds run
// in their phases (and Apply from the scene switch) while no query walks the trees.
#pragma once

#include "core/result.h"
#include "core/service_base.h"
#include "physics/collision/collision_tree.h"

#include <atomic>
#include <cstdint>

inline constexpr std::uint32_t kCollisionSetRequestCapacity = 4096;
inline constexpr int kCollisionSetCount = 2;

struct CollisionSetRequest
{
    std::uint16_t kind; // 0 add, 1 remove
    std::uint16_t set;  // 0 or 1
    std::uint32_t handle;
};

class CollisionSetManager : public ServiceBase
{
public:
    ~CollisionSetManager() override;

    CollisionTree* sets[kCollisionSetCount] = {};
    std::atomic<std::uint32_t> rebuild[kCollisionSetCount] = {};
    std::uint16_t generation = 0;
    std::uint16_t reserved = 0;
    std::atomic<std::int32_t> requestCount{0};
    CollisionSetRequest requests[kCollisionSetRequestCapacity] = {};
};

// The collision object registry's slot: boot step 33 makes the manager there.
inline constexpr int kServiceSlotCollisionSets = 33;

// The boot step: 1 when the manager exists (one more reference), 0 after making it, E_FAIL (nothing
// kept) when its trees or tasks cannot be had.
std::int32_t CollisionSetManager_Create();
CollisionSetManager* CollisionSetManager_Get();
// One reference less; the last deletes the manager, its trees (releasing their shapes) and its tasks.
void CollisionSetManager_Release();
HRESULT CollisionSetManager_Init(CollisionSetManager* manager);

// Tickets are (request index) | (generation << 16); -1 when the queue is full this frame (nothing queued).
std::int32_t CollisionSetManager_RequestAdd(CollisionSetManager* manager, CollisionHandle handle, std::uint32_t set);
std::int32_t CollisionSetManager_RequestRemove(CollisionSetManager* manager, CollisionHandle handle, std::uint32_t set);
bool CollisionSetManager_IsDone(std::int32_t ticket, const CollisionSetManager* manager, CollisionHandle handle);
// Asks phase 9 to rebuild the set's tree from its shapes' current bounds.
void CollisionSetManager_RequestRebuild(CollisionSetManager* manager, std::uint32_t set);
// Applies the queue: adds, then removes; each changed tree compacted and rebuilt. Returns requests applied.
std::uint32_t CollisionSetManager_Apply(CollisionSetManager* manager, int threadRow);
// Rebuilds the set's tree when asked (the phase-9 task's work); true when it did.
bool CollisionSetManager_RebuildIfRequested(CollisionSetManager* manager, std::uint32_t set);
// The box around both sets' roots widened by (500, 1000, 500); E_FAIL when both are empty.
HRESULT CollisionSetManager_GetBounds(const CollisionSetManager* manager, Sphere* outSphere, Vec4* outExtents);
CollisionTree* CollisionSetManager_Tree(CollisionSetManager* manager, std::uint32_t set);
