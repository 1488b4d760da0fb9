#include "entity/reference_pools.h"

#include "core/diagnostics.h"
#include "core/fixed_pool.h"
#include "core/heap.h"
#include "entity/entity_registry.h"

// Element sizes of the reference objects, candidate entries and timed-event nodes are those of their
// records; the chip and sensor records are sized for their owners' records.
const ReferencePoolSpec kReferencePoolTable[kReferencePoolCount] = {
    {"entity name records", sizeof(EntityNameRecord), 1024},
    {"AI chip transitions", 32, 1024},
    {"AI chip objects", 128, 1024},
    {"EntityObject", 64, 1024},
    {"PositionObject", 128, 1024},
    {"EventObject", 128, 1024},
    {"TargetCandidate", 112, 256},
    {"NoticeEntry", 72, 512},
    {"timed-event nodes", 80, 128},
    {"sensor records (first kind)", 64, 1024},
    {"sensor records (second kind)", 64, 1024},
    {"sensor records (third kind)", 64, 1024},
    {"sensor records (fourth kind)", 64, 1024},
};

HRESULT ReferencePools_Build(ReferencePools* pools)
{
    for (int i = 0; i < kReferencePoolCount; ++i)
    {
        const ReferencePoolSpec& spec = kReferencePoolTable[i];
        pools->pools[i] = FixedPool_Create(kHeapFlagLocked, nullptr, spec.elementSize, spec.count);
        if (pools->pools[i] == nullptr)
        {
            Diag_Print("ReferencePools_Build: no memory for the pool of %s (%u x %u bytes)\n", spec.name, spec.count,
                       spec.elementSize);
            ReferencePools_Release(pools);
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

void ReferencePools_Release(ReferencePools* pools)
{
    for (FixedPool*& pool : pools->pools)
    {
        if (pool != nullptr)
        {
            FixedPool_Destroy(pool);
            pool = nullptr;
        }
    }
}

void* ReferencePool_Pop(EntityRegistry* registry, ReferencePoolId pool)
{
    if (registry == nullptr || pool < 0 || pool >= kReferencePoolCount || registry->pools.pools[pool] == nullptr)
    {
        Diag_Print("ReferencePool_Pop: pool %d is not available\n", static_cast<int>(pool));
        return nullptr;
    }
    void* node = FixedPool_Pop(registry->pools.pools[pool], kReferencePoolTable[pool].elementSize);
    if (node == nullptr)
    {
        Diag_Print("ReferencePool_Pop: the pool of %s is empty (%u nodes)\n", kReferencePoolTable[pool].name,
                   kReferencePoolTable[pool].count);
    }
    return node;
}

void ReferencePool_Push(EntityRegistry* registry, ReferencePoolId pool, void* node)
{
    if (node == nullptr)
    {
        return;
    }
    if (registry == nullptr || pool < 0 || pool >= kReferencePoolCount || registry->pools.pools[pool] == nullptr)
    {
        Diag_Print("ReferencePool_Push: pool %d is not available; node %p kept\n", static_cast<int>(pool), node);
        return;
    }
    FixedPool_Push(registry->pools.pools[pool], node);
}

std::uint32_t ReferencePool_FreeCount(EntityRegistry* registry, ReferencePoolId pool)
{
    if (registry == nullptr || pool < 0 || pool >= kReferencePoolCount || registry->pools.pools[pool] == nullptr)
    {
        return 0;
    }
    const FixedPool* fixed = registry->pools.pools[pool];
    return fixed->blockCount - fixed->usedCount;
}
