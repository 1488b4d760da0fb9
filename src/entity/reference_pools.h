// The program's shared record pools: small objects that AI code makes and drops every frame
// (reference objects, candidate entries, timed-event nodes, chip records, sensor records) and the
// entity name records. Each pool is one block carved into equal nodes on a free list with its own
// SpinLock; the entity registry builds them when it starts and frees them when it ends.
//
//   void* node = ReferencePool_Pop(EntityRegistry_Get(), kPoolEntityObject);   // null when empty
//   ReferencePool_Push(EntityRegistry_Get(), kPoolEntityObject, node);          // the deleting destructor
//
// Thread contract: any thread; each pool locks itself. Free nodes are poisoned under AddressSanitizer.
#pragma once

#include "core/result.h"

#include <cstdint>

struct FixedPool;
class EntityRegistry;

enum ReferencePoolId : int
{
    kPoolNameRecord = 0,
    kPoolChipTransition,
    kPoolChipObject,
    kPoolEntityObject,
    kPoolPositionObject,
    kPoolEventObject,
    kPoolTargetCandidate,
    kPoolNoticeEntry,
    kPoolTimedEventNode,
    kPoolSensorRecordA,
    kPoolSensorRecordB,
    kPoolSensorRecordC,
    kPoolSensorRecordD,
    kReferencePoolCount
};
static_assert(kReferencePoolCount == 13, "the registry builds thirteen pools");

struct ReferencePoolSpec
{
    const char* name;
    std::uint32_t elementSize;
    std::uint32_t count;
};
extern const ReferencePoolSpec kReferencePoolTable[kReferencePoolCount];

struct ReferencePools
{
    FixedPool* pools[kReferencePoolCount] = {};
};

// Builds every pool from the current heap; on failure frees what was built and returns the code.
HRESULT ReferencePools_Build(ReferencePools* pools);
void ReferencePools_Release(ReferencePools* pools);

// A zeroed-or-not node of the pool (as it was freed), or null when the pool is empty or the registry
// is absent (reported).
void* ReferencePool_Pop(EntityRegistry* registry, ReferencePoolId pool);
// Null is ignored; a pointer that is not a node of the pool is reported and ignored.
void ReferencePool_Push(EntityRegistry* registry, ReferencePoolId pool, void* node);
// Free nodes left in the pool.
std::uint32_t ReferencePool_FreeCount(EntityRegistry* registry, ReferencePoolId pool);
