#include "physics/engine/broadphase.h"

#include "physics/engine/body_proxy.h"
#include "physics/engine/physics_body_group.h"

#include <cstring>
#include <xmmintrin.h>

namespace broadphase
{

void BaseDestroy(PhysicsBroadphase*) {}
std::int32_t BasePairFilter(const PhysicsBroadphase*, const PhysicsObject*, const PhysicsObject*)
{
    return 1;
}
std::int32_t BaseWeight(const PhysicsBroadphase*, const PhysicsObject*)
{
    return 0;
}

const BroadphasePolicy kBase = {&BaseDestroy, &BasePairFilter, &BaseWeight};
const BroadphasePolicy kWorld = {&BaseDestroy, &Broadphase_PairFilter, &Broadphase_ObjectWeight};

inline __attribute__((always_inline)) BroadphaseEntry* Entries(const PhysicsBroadphase* bp)
{
    return reinterpret_cast<BroadphaseEntry*>(bp->buffer);
}

inline __attribute__((always_inline)) __m128 Lo(const BroadphaseEntry& e)
{
    return _mm_load_ps(e.lo);
}
inline __attribute__((always_inline)) __m128 Hi(const BroadphaseEntry& e)
{
    return _mm_load_ps(e.hi);
}

// Touching boxes do not overlap: on each axis the one's maximum must lie above the other's minimum.
inline __attribute__((always_inline)) bool Overlap(__m128 alo, __m128 ahi, __m128 blo, __m128 bhi)
{
    __m128 c = _mm_and_ps(_mm_cmpgt_ps(ahi, blo), _mm_cmpgt_ps(bhi, alo));
    return (_mm_movemask_ps(c) & 7) == 7;
}

struct Interaction
{
    std::uint32_t collideMask, collideGroups, groupId, sameGroupMask, sameGroupGroups;
};

Interaction InteractionOf(const PhysicsObject* object)
{
    if (PhysicsObject_IsSingleBody(object))
    {
        const PhysicsElement* b = static_cast<const PhysicsBodyProxy*>(object)->body;
        return {b->collideMask, b->collideGroups, b->groupId, b->sameGroupMask, b->sameGroupGroups};
    }
    const auto* g = static_cast<const PhysicsBodyGroup*>(object);
    return {g->collideMask, g->collideGroups, g->groupId, 0xFFFFFFFFu, 0xFFFFFFFFu};
}

// Appends island `from`'s entries behind island `into`'s.
void Join(PhysicsBroadphase* bp, PhysicsIsland* into, PhysicsIsland* from)
{
    Entries(bp)[into->last - 1].next = from->first;
    into->last = from->last;
    into->weight += from->weight;
    into->lo = Vec4_FromM128(_mm_min_ps(Vec4_Load(into->lo), Vec4_Load(from->lo)));
    into->hi = Vec4_FromM128(_mm_max_ps(Vec4_Load(into->hi), Vec4_Load(from->hi)));
    from->first = from->last = 0;
    from->weight = 0;
}

// True when the entry connects to a member of the island: the island box overlaps it and one member
// both passes the pair filter and overlaps the entry's box.
inline __attribute__((always_inline)) bool Connects(const PhysicsBroadphase* bp, const PhysicsIsland& island,
                                                    const BroadphaseEntry& entry, __m128 lo, __m128 hi)
{
    if (!Overlap(lo, hi, Vec4_Load(island.lo), Vec4_Load(island.hi)))
        return false;
    const BroadphaseEntry* entries = Entries(bp);
    const PhysicsObject* object = bp->objects[entry.object];
    for (std::uint32_t m = island.first; m != 0; m = entries[m - 1].next)
    {
        const BroadphaseEntry& member = entries[m - 1];
        if (Overlap(lo, hi, Lo(member), Hi(member)) && bp->policy->pairFilter(bp, object, bp->objects[member.object]))
            return true;
    }
    return false;
}

} // namespace broadphase

const BroadphasePolicy& BroadphasePolicy_Base()
{
    return broadphase::kBase;
}

const BroadphasePolicy& BroadphasePolicy_World()
{
    return broadphase::kWorld;
}

std::int32_t Broadphase_PairFilter(const PhysicsBroadphase*, const PhysicsObject* a, const PhysicsObject* b)
{
    broadphase::Interaction ia = broadphase::InteractionOf(a), ib = broadphase::InteractionOf(b);
    bool differentGroups = ia.groupId != ib.groupId;
    if (ia.collideMask & ib.collideGroups)
        return differentGroups || (ia.sameGroupMask & ib.sameGroupGroups) != 0;
    if (ia.collideGroups & ib.collideMask)
        return differentGroups || (ia.sameGroupGroups & ib.sameGroupMask) != 0;
    return 0;
}

std::int32_t Broadphase_ObjectWeight(const PhysicsBroadphase*, const PhysicsObject* object)
{
    if (PhysicsObject_IsSingleBody(object))
        return 1;
    return static_cast<const PhysicsBodyGroup*>(object)->weight;
}

void Broadphase_Construct(PhysicsBroadphase* broadphase)
{
    std::memset(static_cast<void*>(broadphase), 0, sizeof(*broadphase));
    broadphase->policy = &broadphase::kBase;
    broadphase->marginScale = 1.0f;
}

HRESULT Broadphase_AttachBuffer(PhysicsBroadphase* broadphase, void* buffer)
{
    if (broadphase->buffer)
        return CO_E_ALREADYINITIALIZED;
    if (!buffer)
        return E_INVALIDARG;
    broadphase->buffer = static_cast<std::uint8_t*>(buffer);
    broadphase->islandArea = reinterpret_cast<PhysicsIsland*>(broadphase->buffer + kBroadphaseIslandOffset);
    broadphase->islandCursor = 0;
    broadphase->capacity = kBroadphaseEntryCapacity;
    broadphase->entryCount = 0;
    broadphase->islandCount = 0;
    broadphase->islandHead = 0;
    broadphase->islandsTaken = 0;
    broadphase->marginScale = kBroadphaseMarginScale;
    std::memset(buffer, 0, kBroadphaseBufferSize);
    return S_OK;
}

void Broadphase_DetachBuffer(PhysicsBroadphase* broadphase)
{
    if (!broadphase->buffer)
        return;
    broadphase->buffer = nullptr;
    broadphase->islandArea = nullptr;
    broadphase->capacity = 0;
    broadphase->entryCount = 0;
    broadphase->islandCount = 0;
    broadphase->islandHead = 0;
}

void* Broadphase_GetBuffer(const PhysicsBroadphase* broadphase)
{
    return broadphase->buffer;
}

std::uint32_t Broadphase_BufferRequirement(std::uint32_t* outAlignment)
{
    if (outAlignment)
        *outAlignment = 16;
    return kBroadphaseBufferSize;
}

void Broadphase_Reset(PhysicsBroadphase* broadphase)
{
    broadphase->islandHead = 0;
    broadphase->islandCount = 0;
    broadphase->entryCount = 0;
    broadphase->islandsTaken = 0;
    broadphase->islandCursor = 0;
}

HRESULT Broadphase_AddEntry(PhysicsBroadphase* broadphase, Vec4 centre, Vec4 halfExtent, PhysicsObject* object)
{
    if (!broadphase->buffer)
        return CO_E_NOTINITIALIZED;
    if (broadphase->entryCount >= static_cast<std::uint32_t>(broadphase->capacity))
    {
        broadphase->refusedThisFrame += 1;
        return E_OUTOFMEMORY;
    }
    std::uint32_t slot = broadphase->entryCount;
    BroadphaseEntry& e = broadphase::Entries(broadphase)[slot];
    __m128 c = Vec4_Load(centre);
    __m128 h = _mm_mul_ps(Vec4_Load(halfExtent), _mm_set1_ps(broadphase->marginScale));
    _mm_store_ps(e.lo, _mm_sub_ps(c, h));
    _mm_store_ps(e.hi, _mm_add_ps(c, h));
    e.object = slot;
    e.next = 0;
    broadphase->objects[slot] = object;
    broadphase->entryCount = slot + 1;
    return S_OK;
}

HRESULT Broadphase_BuildIslands(PhysicsBroadphase* broadphase, std::uint32_t* outIslandCount,
                                std::int32_t* outLargestWeight)
{
    PhysicsBroadphase* bp = broadphase;
    if (!bp->buffer)
        return CO_E_NOTINITIALIZED;
    if (bp->entryCount == 0)
        return E_PHYSICS_EMPTY;
    BroadphaseEntry* entries = broadphase::Entries(bp);
    PhysicsIsland* islands = bp->islandArea;
    bp->islandHead = 0;
    bp->islandsTaken = 0;
    std::uint32_t tail = 0; // last island number + 1
    for (std::uint32_t n = 1; n <= bp->entryCount; ++n)
    {
        BroadphaseEntry& entry = entries[n - 1];
        __m128 lo = broadphase::Lo(entry), hi = broadphase::Hi(entry);
        PhysicsIsland* joined = nullptr;
        std::uint32_t previous = 0;
        for (std::uint32_t i = bp->islandHead; i != 0;)
        {
            PhysicsIsland& island = islands[i - 1];
            std::uint32_t next = island.next;
            if (broadphase::Connects(bp, island, entry, lo, hi))
            {
                if (!joined)
                {
                    joined = &island;
                    entries[island.last - 1].next = n;
                    island.last = n;
                    island.weight += static_cast<std::uint32_t>(bp->policy->weight(bp, bp->objects[entry.object]));
                    island.lo = Vec4_FromM128(_mm_min_ps(Vec4_Load(island.lo), lo));
                    island.hi = Vec4_FromM128(_mm_max_ps(Vec4_Load(island.hi), hi));
                    previous = i;
                }
                else
                {
                    broadphase::Join(bp, joined, &island);
                    islands[previous - 1].next = next; // unlinked; previous stays
                    if (tail == i)
                        tail = previous;
                }
            }
            else
            {
                previous = i;
            }
            i = next;
        }
        if (joined)
            continue;
        std::uint32_t number = ++bp->islandsTaken;
        PhysicsIsland& island = islands[number - 1];
        island.lo = Vec4_FromM128(lo);
        island.hi = Vec4_FromM128(hi);
        island.next = 0;
        island.first = island.last = n;
        island.weight = static_cast<std::uint32_t>(bp->policy->weight(bp, bp->objects[entry.object]));
        if (tail)
            islands[tail - 1].next = number;
        else
            bp->islandHead = number;
        tail = number;
    }
    std::uint32_t count = 0;
    std::int32_t largest = 0;
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    for (std::uint32_t i = bp->islandHead; i != 0; i = islands[i - 1].next)
    {
        PhysicsIsland& island = islands[i - 1];
        __m128 lo = Vec4_Load(island.lo), hi = Vec4_Load(island.hi);
        island.lo = Vec4_FromM128(_mm_and_ps(_mm_mul_ps(_mm_add_ps(lo, hi), half), xyz));
        island.hi = Vec4_FromM128(_mm_and_ps(_mm_mul_ps(_mm_sub_ps(hi, lo), half), xyz));
        ++count;
        if (static_cast<std::int32_t>(island.weight) > largest)
            largest = static_cast<std::int32_t>(island.weight);
    }
    bp->islandCount = count;
    if (outIslandCount)
        *outIslandCount = count;
    if (outLargestWeight)
        *outLargestWeight = largest;
    return S_OK;
}

HRESULT Broadphase_SortIslands(std::uint32_t threshold, PhysicsBroadphase* broadphase)
{
    PhysicsBroadphase* bp = broadphase;
    if (bp->islandCount == 0 || bp->islandHead == 0)
        return CO_E_NOTINITIALIZED;
    PhysicsIsland* islands = bp->islandArea;
    if (threshold != 0)
    {
        bool moved = false;
        std::uint32_t previous = bp->islandHead;
        for (std::uint32_t i = islands[previous - 1].next; i != 0;)
        {
            std::uint32_t next = islands[i - 1].next;
            if (islands[i - 1].weight >= threshold)
            {
                islands[previous - 1].next = next;
                islands[i - 1].next = bp->islandHead;
                bp->islandHead = i;
                moved = true;
            }
            else
            {
                previous = i;
            }
            i = next;
        }
        return moved ? S_OK : S_FALSE;
    }
    for (std::uint32_t pass = 1; pass < bp->islandCount; ++pass)
    {
        bool swapped = false;
        std::uint32_t* link = &bp->islandHead;
        while (*link != 0 && islands[*link - 1].next != 0)
        {
            std::uint32_t a = *link, b = islands[a - 1].next;
            if (islands[a - 1].weight < islands[b - 1].weight)
            {
                islands[a - 1].next = islands[b - 1].next;
                islands[b - 1].next = a;
                *link = b;
                swapped = true;
            }
            link = &islands[*link - 1].next;
        }
        if (!swapped)
            break;
    }
    return S_OK;
}

PhysicsIsland* Broadphase_FirstIsland(const PhysicsBroadphase* broadphase)
{
    return broadphase->islandHead ? &broadphase->islandArea[broadphase->islandHead - 1] : nullptr;
}

PhysicsIsland* Broadphase_NextIsland(const PhysicsBroadphase* broadphase, const PhysicsIsland* island)
{
    return island->next ? &broadphase->islandArea[island->next - 1] : nullptr;
}

BroadphaseEntry* Broadphase_Entry(const PhysicsBroadphase* broadphase, std::uint32_t number)
{
    return number ? &broadphase::Entries(broadphase)[number - 1] : nullptr;
}

PhysicsObject* Broadphase_EntryObject(const PhysicsBroadphase* broadphase, const BroadphaseEntry* entry)
{
    return broadphase->objects[entry->object];
}
