// The broad phase: rebuilt every frame from one box per enabled proxy or group, then grouped into
// simulation islands (objects whose boxes overlap, directly or through others, and that the pair
// filter lets interact), heaviest first.
//
//   Broadphase_AttachBuffer(bp, buffer);               // 81920 bytes from heap 3, once
//   Broadphase_AddEntry(bp, centre, halfExtent, proxy); // under the world lock, E_OUTOFMEMORY when full
//   std::uint32_t islands; std::int32_t heaviest;
//   if (SUCCEEDED(Broadphase_BuildIslands(bp, &islands, &heaviest)))
//       Broadphase_SortIslands(4, bp);                  // weights >= 4 to the front
//   for (PhysicsIsland* i = Broadphase_FirstIsland(bp); i; i = Broadphase_NextIsland(bp, i)) ...
//
// Records keep their 32 and 48 bytes with 32-bit links: an entry names its object by slot (the slot
// table lives beside the buffer) and its island successor by entry number + 1; islands link by island
// number + 1 (0 ends a chain).
// Thread contract: AddEntry only under the world lock (any thread, gameplay phases); building and
// sorting once per frame in phase 17 on one thread.
#pragma once

#include "core/result.h"
#include "core/vec4.h"
#include "physics/engine/physics_object.h"
#include "physics/engine/physics_result.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kBroadphaseBufferSize = 81920;
inline constexpr std::uint32_t kBroadphaseEntryCapacity = 1024;
inline constexpr std::uint32_t kBroadphaseIslandOffset = 32768;
inline constexpr float kBroadphaseMarginScale = 1.01f;

struct BroadphaseEntry
{
    float lo[3];
    std::uint32_t object; // slot in the broad phase's object table
    float hi[3];
    std::uint32_t next; // entry number + 1 of the next member of the island, 0 at the end
};
static_assert(sizeof(BroadphaseEntry) == 32, "an entry is two vectors");
static_assert(kBroadphaseEntryCapacity * sizeof(BroadphaseEntry) == kBroadphaseIslandOffset, "entries fill 32 KB");

struct alignas(16) PhysicsIsland
{
    Vec4 lo;             // while building the minimum corner; then the centre (w: the needs-finishing word)
    Vec4 hi;             // while building the maximum corner; then the half extent (w 0)
    std::uint32_t next;  // island number + 1, 0 at the end
    std::uint32_t first; // entry number + 1
    std::uint32_t last;
    std::uint32_t weight;
};
static_assert(sizeof(PhysicsIsland) == 48, "an island is three vectors");
static_assert(kBroadphaseIslandOffset + kBroadphaseEntryCapacity * sizeof(PhysicsIsland) == kBroadphaseBufferSize,
              "islands fill the rest of the buffer");

struct PhysicsBroadphase;

// The broad phase's policy, in slot order. The base policy lets every pair interact with weight 0.
struct BroadphasePolicy
{
    void (*destroy)(PhysicsBroadphase* broadphase);
    std::int32_t (*pairFilter)(const PhysicsBroadphase* broadphase, const PhysicsObject* a, const PhysicsObject* b);
    std::int32_t (*weight)(const PhysicsBroadphase* broadphase, const PhysicsObject* object);
};

struct PhysicsBroadphase
{
    const BroadphasePolicy* policy;
    std::uint32_t islandHead; // the sentinel's next island
    std::uint8_t* buffer;
    PhysicsIsland* islandArea;
    std::uint32_t islandCursor;
    std::uint32_t islandsTaken;
    std::int32_t capacity;
    std::uint32_t islandCount;
    std::uint32_t entryCount;
    float marginScale;
    std::uint32_t refusedThisFrame; // entries refused since the last reset
    PhysicsObject* objects[kBroadphaseEntryCapacity];
};

const BroadphasePolicy& BroadphasePolicy_Base();
// The physics world's policy: weight 1 per single-body proxy, the body count of a group; the pair
// filter of the interaction masks and group ids.
const BroadphasePolicy& BroadphasePolicy_World();
std::int32_t Broadphase_PairFilter(const PhysicsBroadphase* broadphase, const PhysicsObject* a, const PhysicsObject* b);
std::int32_t Broadphase_ObjectWeight(const PhysicsBroadphase* broadphase, const PhysicsObject* object);

// Base policy, no buffer, margin scale 1.0.
void Broadphase_Construct(PhysicsBroadphase* broadphase);
// CO_E_ALREADYINITIALIZED when a buffer is attached, E_INVALIDARG for null; else the buffer is zeroed
// and used (capacity 1024, margin 1.01).
HRESULT Broadphase_AttachBuffer(PhysicsBroadphase* broadphase, void* buffer);
void Broadphase_DetachBuffer(PhysicsBroadphase* broadphase);
void* Broadphase_GetBuffer(const PhysicsBroadphase* broadphase);
std::uint32_t Broadphase_BufferRequirement(std::uint32_t* outAlignment);
// Island list, island count and entry count to 0 (the phase-1 and phase-38 reset).
void Broadphase_Reset(PhysicsBroadphase* broadphase);
// E_OUTOFMEMORY when full (counted in refusedThisFrame), CO_E_NOTINITIALIZED without a buffer.
HRESULT Broadphase_AddEntry(PhysicsBroadphase* broadphase, Vec4 centre, Vec4 halfExtent, PhysicsObject* object);
// CO_E_NOTINITIALIZED without a buffer, 0x800710D8 without entries; outputs optional.
HRESULT Broadphase_BuildIslands(PhysicsBroadphase* broadphase, std::uint32_t* outIslandCount,
                                std::int32_t* outLargestWeight);
// threshold > 0: every island from the second on with weight >= threshold is moved to the front; 0
// when one moved, 1 when none did. threshold 0: sorted by descending weight. CO_E_NOTINITIALIZED
// without islands.
HRESULT Broadphase_SortIslands(std::uint32_t threshold, PhysicsBroadphase* broadphase);

PhysicsIsland* Broadphase_FirstIsland(const PhysicsBroadphase* broadphase);
PhysicsIsland* Broadphase_NextIsland(const PhysicsBroadphase* broadphase, const PhysicsIsland* island);
BroadphaseEntry* Broadphase_Entry(const PhysicsBroadphase* broadphase, std::uint32_t number); // number = index + 1
PhysicsObject* Broadphase_EntryObject(const PhysicsBroadphase* broadphase, const BroadphaseEntry* entry);
