// A per-thread solver context: the derived step values that the bodies read through their subWorld
// pointer, the four contact sets, the contact counters, the moving-platform record, and the six
// fixed lists with the two pools of temporary static bodies in one preallocated block.
//
//   PhysicsSubWorld_Init(world, &world->subWorlds[i]);     // once, by PhysicsWorld_Init
//   PhysicsSubWorld_ResetLists(sub);                        // before each island
//   PhysicsSubWorld_AddBody(body, sub);                     // the island's members by kind
//   PhysicsStepParams_Init(3, sub, 1.0f / 60.0f, 1, true);  // step values for the bodies
//
// The island solve that runs the sub-steps over these lists is not part of this file.
// Thread contract: a sub-world is used only by the thread whose index it carries.
#pragma once

#include "core/result.h"
#include "core/vec4.h"
#include "physics/engine/physics_element.h"

#include <cstdint>

class PhysicsWorld;
struct PairMemo;
struct StaticBody;

inline constexpr std::uint32_t kSolverSimpleIntegration = 0x1;
inline constexpr std::uint32_t kSolverMovingOwner = 0x2;
inline constexpr std::uint32_t kSolverOneOwner = 0x4;
inline constexpr std::uint32_t kSolverAdaptive = 0x8000;

inline constexpr std::uint32_t kSubWorldPairCapacity = 4352;
inline constexpr std::uint32_t kSubWorldDynamicCapacity = 512;
inline constexpr std::uint32_t kSubWorldSweepRow = kSubWorldDynamicCapacity + 4;
inline constexpr std::uint32_t kSubWorldTriangleCapacity = 512;
inline constexpr std::uint32_t kSubWorldPrimitiveCapacity = 64;
inline constexpr std::uint32_t kSubWorldLinkCapacity = 256;
inline constexpr std::uint32_t kSubWorldPointMassCapacity = 64;
inline constexpr std::uint32_t kPairRecordSize = 64;

// The lists of a sub-world, in the order the list headers are kept.
enum SubWorldList : std::uint32_t
{
    kListPairs = 0,
    kListDynamic = 1,
    kListPointMass = 2,
    kListTriangles = 3,
    kListPrimitives = 4,
    kListLinks = 5,
    kSubWorldListCount = 6,
};

struct SubWorldListHeader
{
    std::uint32_t flags;
    void* items; // pair records (64 bytes each) or element pointers
    std::uint32_t count;
    std::uint32_t capacity;
};

struct alignas(16) PhysicsSubWorld
{
    float subStepTime; // h
    float subStepRate;
    float stepTime;
    float stepRate;
    float subStepTimeSquared;
    float subStepRateSquared;
    float stepTimeSquared;
    float stepRateSquared;
    float halfSubStepTime;
    float halfSubStepRate;
    float halfStepTime;
    float halfStepRate;
    std::int32_t subStepCount;
    std::int32_t subStepCap;
    std::uint32_t solverFlags;
    std::uint32_t groupCount;
    Vec4 gravity;
    Vec4 gravityDirection;
    Vec4 contactSets[4]; // A rigid pairs, B rigid-static, C point mass-rigid, D
    std::uint32_t contactCounters[4];
    Quat platformOrientation;
    Vec4 platformSpin;
    std::int32_t platformId; // -1 when none
    Vec4 staticBounds[2];
    SubWorldListHeader lists[kSubWorldListCount];
    PhysicsWorld* world;
    void* block;
    StaticBody* trianglePool;
    StaticBody* primitivePool;
    std::uint32_t trianglePoolUsed;
    std::uint32_t primitivePoolUsed;
    std::uint32_t id; // slot in the sub-world table; contacts name their sub-world by it
    // Items refused by a full list since the world's last report, per list (pairs, bodies, hits, links).
    std::uint32_t leftOut[kSubWorldListCount];
    // The solve's sweep over the dynamic bodies, refreshed every sub-step before the contacts: each
    // body's box over its move (lo, hi per list slot) and the slots sorted by the boxes' low x.
    Vec4* sweepBounds;
    std::uint16_t* sweepOrder;
    std::uint16_t* sweepRank;
    std::uint32_t sweepOrderCount; // the dynamic count the order was last sorted for
    // The same boxes by sweep rank, one row per bound (low x, high x, low y, high y, low z, high z) of
    // kSubWorldSweepRow floats, each row closed by four NaN values (a NaN low x ends any scan).
    float* sweepSorted;
    bool sweepActive;   // set while the order is valid (no body groups in this solve)
    PairMemo* pairMemo; // the records of resting box pairs, kept from one contact pass to the next
    // The world holds one sub-world per worker thread side by side; a cache line's worth of space after
    // each keeps one thread's writes (list counts, sweep state) off the line that holds the next
    // sub-world's step values, which another thread reads for every body it integrates.
    std::uint8_t separation[64];
};

// Everything zero, no lists, platform id -1, registered in the sub-world table.
void PhysicsSubWorld_Construct(PhysicsSubWorld* subWorld);
// Unregisters; frees nothing (PhysicsSubWorld_Shutdown does).
void PhysicsSubWorld_Destruct(PhysicsSubWorld* subWorld);
// The sub-world of a table slot, or null.
PhysicsSubWorld* PhysicsSubWorld_FromId(std::uint32_t id);
// Allocates the block from heap 3 (E_OUTOFMEMORY), lays out and binds the six lists
// (CO_E_ALREADYINITIALIZED when already bound; the block is freed again) and constructs the pools.
HRESULT PhysicsSubWorld_Init(PhysicsWorld* world, PhysicsSubWorld* subWorld);
// Unbinds the lists and frees the block.
void PhysicsSubWorld_Shutdown(PhysicsSubWorld* subWorld);
// E_INVALIDARG without a pair-list header; else binds the given headers (null: list absent).
HRESULT PhysicsSubWorld_BindLists(PhysicsSubWorld* subWorld, const SubWorldListHeader* const* headers);
void PhysicsSubWorld_UnbindLists(PhysicsSubWorld* subWorld);
void PhysicsSubWorld_ResetLists(PhysicsSubWorld* subWorld);
// Adds a body by kind: rigid -> dynamic list (returns its asleep flag), point mass -> point-mass list
// (0), static primitive -> primitive list (1); sets its sub-world. E_OUTOFMEMORY (nothing added) when
// the list is full or absent, E_INVALIDARG for another kind.
std::int32_t PhysicsSubWorld_AddBody(PhysicsElement* body, PhysicsSubWorld* subWorld);
// The element of a list slot.
PhysicsElement* PhysicsSubWorld_Element(const PhysicsSubWorld* subWorld, SubWorldList list, std::uint32_t index);

// Contacts name their bodies by 32-bit references: the list in bits 16-23, the slot in bits 0-15.
constexpr std::uint32_t ElementRef_Make(SubWorldList list, std::uint32_t index)
{
    return (static_cast<std::uint32_t>(list) << 16) | (index & 0xFFFFu);
}
PhysicsElement* PhysicsSubWorld_ResolveRef(const PhysicsSubWorld* subWorld, std::uint32_t ref);

// The step values for n sub-steps of the step t (with adapt, sub-steps no longer than about 1/180 s)
// and the four contact sets.
void PhysicsStepParams_Init(std::int32_t n, PhysicsSubWorld* subWorld, float t, std::int32_t cap, bool adapt);
