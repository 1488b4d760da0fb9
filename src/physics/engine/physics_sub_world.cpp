#include "physics/engine/physics_sub_world.h"

#include "core/diagnostics.h"
#include "core/float_math.h"
#include "core/heap.h"
#include "core/lock.h"
#include "physics/engine/pair_memo.h"
#include "physics/engine/physics_memory.h"
#include "physics/engine/physics_result.h"
#include "physics/engine/static_body.h"

#include <cstring>
#include <new>

namespace physics_sub_world
{

inline constexpr std::uint32_t kTableSize = 64;
PhysicsSubWorld* g_table[kTableSize];
SpinLock g_tableLock = 0;

struct BlockLayout
{
    std::size_t pairs, dynamic, pointMass, triangles, primitives, links, trianglePool, primitivePool, sweepBounds,
        sweepOrder, sweepRank, sweepSorted, total;
};

constexpr std::size_t Align16(std::size_t n)
{
    return (n + 15) & ~static_cast<std::size_t>(15);
}

constexpr BlockLayout Layout()
{
    BlockLayout l{};
    std::size_t at = 0;
    l.pairs = at, at += kSubWorldPairCapacity * kPairRecordSize;
    l.dynamic = at, at += Align16(kSubWorldDynamicCapacity * sizeof(void*));
    l.triangles = at, at += Align16(kSubWorldTriangleCapacity * sizeof(void*));
    l.primitives = at, at += Align16(kSubWorldPrimitiveCapacity * sizeof(void*));
    l.links = at, at += Align16(kSubWorldLinkCapacity * sizeof(void*));
    l.pointMass = at, at += Align16(kSubWorldPointMassCapacity * sizeof(void*));
    l.trianglePool = at, at += Align16(kSubWorldTriangleCapacity * sizeof(StaticBody));
    l.primitivePool = at, at += Align16(kSubWorldPrimitiveCapacity * sizeof(StaticBody));
    l.sweepBounds = at, at += kSubWorldDynamicCapacity * 2 * sizeof(Vec4);
    l.sweepOrder = at, at += Align16(kSubWorldDynamicCapacity * sizeof(std::uint16_t));
    l.sweepRank = at, at += Align16(kSubWorldDynamicCapacity * sizeof(std::uint16_t));
    l.sweepSorted = at, at += Align16(6 * kSubWorldSweepRow * sizeof(float));
    l.total = at;
    return l;
}

} // namespace physics_sub_world

void PhysicsSubWorld_Construct(PhysicsSubWorld* subWorld)
{
    std::memset(static_cast<void*>(subWorld), 0, sizeof(*subWorld));
    subWorld->platformOrientation = Quat{0.0f, 0.0f, 0.0f, 1.0f};
    subWorld->platformId = -1;
    subWorld->id = 0xFFFFFFFFu;
    SpinLockGuard guard(&physics_sub_world::g_tableLock);
    for (std::uint32_t i = 0; i < physics_sub_world::kTableSize; ++i)
    {
        if (!physics_sub_world::g_table[i])
        {
            physics_sub_world::g_table[i] = subWorld;
            subWorld->id = i;
            return;
        }
    }
    Diag_Print("PhysicsSubWorld_Construct: sub-world table full\n");
}

void PhysicsSubWorld_Destruct(PhysicsSubWorld* subWorld)
{
    SpinLockGuard guard(&physics_sub_world::g_tableLock);
    if (subWorld->id < physics_sub_world::kTableSize && physics_sub_world::g_table[subWorld->id] == subWorld)
        physics_sub_world::g_table[subWorld->id] = nullptr;
    subWorld->id = 0xFFFFFFFFu;
}

PhysicsSubWorld* PhysicsSubWorld_FromId(std::uint32_t id)
{
    return id < physics_sub_world::kTableSize ? physics_sub_world::g_table[id] : nullptr;
}

HRESULT PhysicsSubWorld_BindLists(PhysicsSubWorld* subWorld, const SubWorldListHeader* const* headers)
{
    if (!headers || !headers[kListPairs])
        return E_INVALIDARG;
    for (int i = 0; i < static_cast<int>(kSubWorldListCount); ++i)
    {
        if (headers[i])
        {
            subWorld->lists[i] = *headers[i];
            subWorld->lists[i].flags = 0;
        }
        else
        {
            subWorld->lists[i] = SubWorldListHeader{};
        }
    }
    subWorld->solverFlags = 0;
    return S_OK;
}

void PhysicsSubWorld_UnbindLists(PhysicsSubWorld* subWorld)
{
    for (SubWorldListHeader& h : subWorld->lists)
        h = SubWorldListHeader{};
}

HRESULT PhysicsSubWorld_Init(PhysicsWorld* world, PhysicsSubWorld* subWorld)
{
    subWorld->world = world;
    if (subWorld->lists[kListPairs].items)
        return CO_E_ALREADYINITIALIZED;
    constexpr physics_sub_world::BlockLayout layout = physics_sub_world::Layout();
    auto* block = static_cast<std::uint8_t*>(Mem_AllocPhysics(layout.total));
    if (!block)
        return E_OUTOFMEMORY;
    SubWorldListHeader headers[kSubWorldListCount] = {
        {0, block + layout.pairs, 0, kSubWorldPairCapacity},
        {0, block + layout.dynamic, 0, kSubWorldDynamicCapacity},
        {0, block + layout.pointMass, 0, kSubWorldPointMassCapacity},
        {0, block + layout.triangles, 0, kSubWorldTriangleCapacity},
        {0, block + layout.primitives, 0, kSubWorldPrimitiveCapacity},
        {0, block + layout.links, 0, kSubWorldLinkCapacity},
    };
    const SubWorldListHeader* pointers[kSubWorldListCount];
    for (int i = 0; i < static_cast<int>(kSubWorldListCount); ++i)
        pointers[i] = &headers[i];
    HRESULT hr = PhysicsSubWorld_BindLists(subWorld, pointers);
    if (FAILED(hr))
    {
        Mem_Free(block);
        return hr;
    }
    subWorld->trianglePool = reinterpret_cast<StaticBody*>(block + layout.trianglePool);
    subWorld->primitivePool = reinterpret_cast<StaticBody*>(block + layout.primitivePool);
    for (std::uint32_t i = 0; i < kSubWorldTriangleCapacity; ++i)
        StaticElement_Construct(new (&subWorld->trianglePool[i]) StaticBody, kBodyTemporaryPolygon);
    for (std::uint32_t i = 0; i < kSubWorldPrimitiveCapacity; ++i)
        StaticElement_Construct(new (&subWorld->primitivePool[i]) StaticBody, kBodyStaticSphere);
    subWorld->trianglePoolUsed = 0;
    subWorld->primitivePoolUsed = 0;
    subWorld->sweepBounds = reinterpret_cast<Vec4*>(block + layout.sweepBounds);
    subWorld->sweepOrder = reinterpret_cast<std::uint16_t*>(block + layout.sweepOrder);
    subWorld->sweepRank = reinterpret_cast<std::uint16_t*>(block + layout.sweepRank);
    subWorld->sweepSorted = reinterpret_cast<float*>(block + layout.sweepSorted);
    subWorld->sweepActive = false;
    // The memo is a cache beside the fixed lists, kept out of the physics heap; without it every pair
    // is clipped each pass, with the same records.
    void* memo = Mem_HeapsReady() ? Mem_AllocInHeap(16, sizeof(PairMemo), kHeapGlobal) : nullptr;
    subWorld->pairMemo = memo ? new (memo) PairMemo : nullptr;
    if (subWorld->pairMemo)
        PairMemo_Reset(subWorld->pairMemo);
    subWorld->block = block;
    return S_OK;
}

void PhysicsSubWorld_Shutdown(PhysicsSubWorld* subWorld)
{
    PhysicsSubWorld_UnbindLists(subWorld);
    subWorld->trianglePool = nullptr;
    subWorld->primitivePool = nullptr;
    subWorld->sweepBounds = nullptr;
    subWorld->sweepOrder = subWorld->sweepRank = nullptr;
    subWorld->sweepSorted = nullptr;
    subWorld->sweepActive = false;
    if (subWorld->pairMemo)
        Mem_Free(subWorld->pairMemo);
    subWorld->pairMemo = nullptr;
    Mem_FreeAndClear(&subWorld->block);
}

void PhysicsSubWorld_ResetLists(PhysicsSubWorld* subWorld)
{
    for (int i = kListDynamic; i < static_cast<int>(kSubWorldListCount); ++i)
        subWorld->lists[i].count = 0;
    subWorld->trianglePoolUsed = 0;
    subWorld->primitivePoolUsed = 0;
    subWorld->sweepActive = false;
}

std::int32_t PhysicsSubWorld_AddBody(PhysicsElement* body, PhysicsSubWorld* subWorld)
{
    SubWorldList list;
    std::int32_t result;
    if (body->kind & kBodyKindRigid)
        list = kListDynamic, result = static_cast<std::int32_t>(body->flags & kBodyAsleep);
    else if (body->kind & kBodyKindPointMass)
        list = kListPointMass, result = 0;
    else if (body->kind & kBodyKindStatic)
        list = kListPrimitives, result = 1;
    else
        return E_INVALIDARG;
    SubWorldListHeader& header = subWorld->lists[list];
    // An island beyond the fixed capacity leaves its surplus bodies out of the solve.
    if (!header.items || header.count >= header.capacity)
    {
        subWorld->leftOut[list] += 1;
        return E_OUTOFMEMORY;
    }
    static_cast<PhysicsElement**>(header.items)[header.count++] = body;
    body->subWorld = subWorld;
    return result;
}

PhysicsElement* PhysicsSubWorld_Element(const PhysicsSubWorld* subWorld, SubWorldList list, std::uint32_t index)
{
    const SubWorldListHeader& header = subWorld->lists[list];
    if (list == kListPairs || !header.items || index >= header.count)
        return nullptr;
    return static_cast<PhysicsElement* const*>(header.items)[index];
}

PhysicsElement* PhysicsSubWorld_ResolveRef(const PhysicsSubWorld* subWorld, std::uint32_t ref)
{
    std::uint32_t list = ref >> 16;
    if (!subWorld || list == kListPairs || list >= static_cast<std::uint32_t>(kSubWorldListCount))
        return nullptr;
    return PhysicsSubWorld_Element(subWorld, static_cast<SubWorldList>(list), ref & 0xFFFFu);
}

void PhysicsStepParams_Init(std::int32_t n, PhysicsSubWorld* subWorld, float t, std::int32_t cap, bool adapt)
{
    if (n < 1)
        n = 1;
    if (adapt && t / static_cast<float>(n) > 0.0055555557f)
        n = Float_TruncToInt(t * 180.0f);
    float rate = 1.0f / t * static_cast<float>(n);
    float h = t / static_cast<float>(n);
    PhysicsSubWorld& s = *subWorld;
    s.subStepTime = h;
    s.subStepRate = rate;
    s.stepTime = t;
    s.stepRate = 1.0f / t;
    s.subStepTimeSquared = h * h;
    s.subStepRateSquared = rate * rate;
    s.stepTimeSquared = t * t;
    s.stepRateSquared = s.stepRate * s.stepRate;
    s.halfSubStepTime = h * 0.5f;
    s.halfSubStepRate = rate * 0.5f;
    s.halfStepTime = t * 0.5f;
    s.halfStepRate = s.stepRate * 0.5f;
    s.subStepCount = n;
    s.subStepCap = cap;
    float r2 = s.subStepRateSquared;
    s.contactSets[0] = Vec4{r2 * 0.43f, rate * 0.25f, 0.3f, h * 0.25f};
    s.contactSets[1] = Vec4{r2 * 0.56f, rate * 0.25f, 0.4f, h * 0.25f};
    s.contactSets[2] = Vec4{r2 * 0.68f, rate * 0.32f, 0.2f, h * 0.25f};
    s.contactSets[3] = Vec4{rate * 0.4f, 0.95f, rate * 0.75f, 0.55f};
}
