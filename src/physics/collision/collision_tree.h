// The collision tree: a bounding-volume tree over up to 4096 collision shapes that answers the game's
// collision queries (shots, movement, sensors, cameras, the physics island step).
//
//   CollisionTree* tree = CollisionTree_Create();        // null when out of memory
//   CollisionTree_BeginEdit(tree);
//   CollisionTree_AddShape(tree, meshHandle);            // 0 added, 1 already there (counted), E_FAIL
//   CollisionTree_EndEdit(tree);                         // compacts and rebuilds when something changed
//   CollisionHit hit;
//   if (CollisionTree_RayCastClosest(tree, &shot, &hit, kMaskShot)) Use(hit.ShapeHandle(), hit.position);
//   CollisionTree_Clear(tree); ProcessHeap_FreeAligned(tree);   // the owner frees the record
//
// The tree holds each shape by handle resolution and one counted reference, and is rebuilt from scratch
// top down (split at the centre of the node's box on its longest free axis, at most 7 shapes per node
// unless no axis separates them); node boxes are the exact union of their shapes' boxes. A walk pops
// nodes from an explicit stack, tests the node's box and type mask, asks the node's own shapes and then
// the second child before the first. A removed shape stays alive and in the tree until EndEdit compacts.
//
// Thread contract: walks only read and may run on any number of threads at once; BeginEdit .. EndEdit,
// Rebuild and Clear must not overlap a walk or each other on the same tree (the owner runs them in its
// own frame tasks). Shape reference counts change under the collision lock.
#pragma once

#include "core/result.h"
#include "physics/collision/collision_shape.h"

#include <cstdint>

inline constexpr std::uint32_t kCollisionTreeCapacity = 4096;
inline constexpr std::uint32_t kCollisionTreeDirtyAdded = 1;
inline constexpr std::uint32_t kCollisionTreeDirtyRemoved = 2;
inline constexpr CollisionTypeMask kCollisionTreeGatherSegmentMask = 0x400;
inline constexpr CollisionTypeMask kCollisionTreeGatherSphereMask = 0x4000;

struct CollisionTreeNode
{
    std::uint16_t shapeCount; // shapes stored at this node
    std::uint16_t first;      // their run in the leaf list
    std::uint16_t firstChild; // 0 = none (node 0 is the root)
    std::uint16_t secondChild;
};
static_assert(sizeof(CollisionTreeNode) == 8, "node records are four halves");

// Centre with the bounding radius in w; half extents with the type mask (bits) in w.
using CollisionTreeBounds = Aabb;

struct CollisionTreeBuildScratch;

struct CollisionTree
{
    std::uint32_t editable;
    std::uint32_t dirty;
    std::uint32_t stackDepth;
    void* storage;
    std::uint32_t capacity;
    std::uint32_t shapeCount;
    CollisionTreeNode* nodes;
    std::uint16_t* leafList;
    CollisionShape** shapes;
    std::int32_t* shapeRefs;
    CollisionTreeBounds* bounds; // capacity shape slots, then capacity nodes
    std::uint32_t leafListUsed;
    std::uint32_t nodeCount;
    // Ours: the rebuild's work lists, allocated with the storage so that a rebuild allocates nothing.
    CollisionTreeBuildScratch* scratch;
};

// Maintenance (none may overlap a walk on the same tree).
CollisionTree* CollisionTree_Create();
// Releases every shape, frees the storage; shape count and capacity 0. The record stays (owner frees it
// with ProcessHeap_FreeAligned).
void CollisionTree_Clear(CollisionTree* tree);
void CollisionTree_BeginEdit(CollisionTree* tree);
HRESULT CollisionTree_AddShape(CollisionTree* tree, CollisionHandle handle);
void CollisionTree_RemoveShape(CollisionTree* tree, CollisionHandle handle);
std::int32_t CollisionTree_AddRefShape(CollisionTree* tree, CollisionHandle handle);
void CollisionTree_EndEdit(CollisionTree* tree);
void CollisionTree_Rebuild(CollisionTree* tree);

// Walks. First-hit and overlap walks return 1 at the first hit; closest walks return 1 when the hit
// was filled (bit 31 of its flags); gathers return the list's count.
std::int32_t CollisionTree_AnyHit(const CollisionTree* tree, const Segment* q, CollisionTypeMask mask);
std::int32_t CollisionTree_RayCastClosest(const CollisionTree* tree, const Segment* q, CollisionHit* hit,
                                          CollisionTypeMask mask);
std::int32_t CollisionTree_SegmentOverlap(const CollisionTree* tree, const Segment* q, CollisionTypeMask mask);
std::int32_t CollisionTree_SweepAny(const CollisionTree* tree, const MovingSphere* q, CollisionTypeMask mask);
std::int32_t CollisionTree_SweepClosest(const CollisionTree* tree, const MovingSphere* q, CollisionHit* hit,
                                        CollisionTypeMask mask);
std::int32_t CollisionTree_CapsuleOverlap(const CollisionTree* tree, const Capsule* q, CollisionTypeMask mask);
std::int32_t CollisionTree_SphereAny(const CollisionTree* tree, const Sphere* q, CollisionTypeMask mask);
std::int32_t CollisionTree_SphereClosest(const CollisionTree* tree, CollisionHit* hit, const Sphere* q,
                                         CollisionTypeMask mask);
std::int32_t CollisionTree_SphereOverlap(const CollisionTree* tree, const Sphere* q, CollisionTypeMask mask);
std::int32_t CollisionTree_OrientedBoxOverlap(const CollisionTree* tree, const Obb* q, CollisionTypeMask mask);
std::uint32_t CollisionTree_GatherInBox(const CollisionTree* tree, ContactList* list, const Aabb* q,
                                        CollisionTypeMask mask);
std::uint32_t CollisionTree_GatherOrientedBox(const CollisionTree* tree, ContactList* list, const Obb* q,
                                              CollisionTypeMask mask);
// Type mask 0x400.
std::uint32_t CollisionTree_GatherSegment(const CollisionTree* tree, ContactList* list, const Segment* q);
// Type mask 0x4000.
std::uint32_t CollisionTree_GatherSphere(const CollisionTree* tree, ContactList* list, const Sphere* q);
// 1 when a shape flagged as moved this frame (0x40000) with a matching mask has bounds in the box.
std::int32_t CollisionTree_AnyMovedShapeInBox(const CollisionTree* tree, const Aabb* q, CollisionTypeMask mask);
