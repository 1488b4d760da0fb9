#include "physics/collision/collision_tree.h"

#include "core/heap.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/shape_queries.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <new>

// One entry of the rebuild's work stack.
struct CollisionTreeBuildEntry
{
    std::uint16_t node;
    std::uint16_t retries;
    std::uint32_t first; // run start in the work list
    std::uint32_t count;
    std::uint32_t triedAxes; // bit per axis
};

struct CollisionTreeBuildScratch
{
    std::uint16_t work[kCollisionTreeCapacity];
    std::uint16_t firstChild[kCollisionTreeCapacity];
    std::uint16_t secondChild[kCollisionTreeCapacity];
    std::uint16_t stay[kCollisionTreeCapacity];
    CollisionTreeBuildEntry stack[kCollisionTreeCapacity + 1];
};

namespace collision_tree
{

// Bounds records 0 .. capacity-1, shape pointers, reference counts, nodes, leaf list.
constexpr std::size_t kBoundsBytes = sizeof(CollisionTreeBounds) * 2 * kCollisionTreeCapacity;
constexpr std::size_t kShapesBytes = sizeof(CollisionShape*) * kCollisionTreeCapacity;
constexpr std::size_t kRefsBytes = sizeof(std::int32_t) * kCollisionTreeCapacity;
constexpr std::size_t kNodesBytes = sizeof(CollisionTreeNode) * kCollisionTreeCapacity;
constexpr std::size_t kLeafBytes = sizeof(std::uint16_t) * kCollisionTreeCapacity;
constexpr std::size_t kStorageBytes = kBoundsBytes + kShapesBytes + kRefsBytes + kNodesBytes + kLeafBytes;

std::uint32_t MaskOf(const CollisionTreeBounds& b)
{
    return std::bit_cast<std::uint32_t>(b.halfExtents.w);
}

void SetMask(CollisionTreeBounds& b, std::uint32_t mask)
{
    b.halfExtents.w = std::bit_cast<float>(mask);
}

// The union box (low, high) as centre with radius and half extents with the mask.
CollisionTreeBounds BoundsFromRange(Vec4 low, Vec4 high, std::uint32_t mask)
{
    const Vec4 centre = Geom_Scale(Geom_Add(high, low), 0.5f);
    const Vec4 half = Geom_Sub(high, centre);
    CollisionTreeBounds b{Geom_WithW(centre, Vec4_Length3(half)), half};
    SetMask(b, mask);
    return b;
}

void Grow(Vec4* low, Vec4* high, const Aabb& b)
{
    const __m128 c = Vec4_Load(b.centre), e = Vec4_Load(b.halfExtents);
    *low = Vec4_FromM128(_mm_min_ps(Vec4_Load(*low), _mm_sub_ps(c, e)));
    *high = Vec4_FromM128(_mm_max_ps(Vec4_Load(*high), _mm_add_ps(c, e)));
}

int FindSlot(const CollisionTree* tree, const CollisionShape* shape)
{
    for (std::uint32_t i = 0; i < tree->shapeCount; ++i)
        if (tree->shapes[i] == shape)
            return static_cast<int>(i);
    return -1;
}

void CopyShapeBounds(CollisionTree* tree, std::uint32_t slot)
{
    const CollisionShape* shape = tree->shapes[slot];
    tree->bounds[slot] = shape->bounds;
    SetMask(tree->bounds[slot], shape->typeMask);
}

void MakeLeaf(CollisionTree* tree, std::uint32_t node, const std::uint16_t* slots, std::uint32_t count)
{
    CollisionTreeNode& n = tree->nodes[node];
    n.firstChild = 0;
    n.secondChild = 0;
    n.shapeCount = static_cast<std::uint16_t>(count);
    n.first = static_cast<std::uint16_t>(count == 0 ? 0 : tree->leafListUsed);
    for (std::uint32_t i = 0; i < count; ++i)
        tree->leafList[tree->leafListUsed++] = slots[i];
}

float Lane(Vec4 v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Slot indices 0 .. count-1 are in the work list; the root's bounds are set.
void Build(CollisionTree* tree)
{
    CollisionTreeBuildScratch* s = tree->scratch;
    std::uint32_t top = 0, deepest = 0;
    s->stack[top++] = CollisionTreeBuildEntry{0, 0, 0, tree->shapeCount, 0};
    while (top > 0)
    {
        if (top > deepest)
            deepest = top;
        const CollisionTreeBuildEntry e = s->stack[--top];
        std::uint16_t* run = &s->work[e.first];
        // Each split may take two more nodes; out of nodes, the node keeps its shapes.
        if (e.count < 8 || tree->nodeCount + 2 > tree->capacity)
        {
            MakeLeaf(tree, e.node, run, e.count);
            continue;
        }
        const CollisionTreeBounds& nb = tree->bounds[tree->capacity + e.node];
        Vec4 h = nb.halfExtents;
        if (e.triedAxes & 1)
            h.x = 0.0f;
        if (e.triedAxes & 2)
            h.y = 0.0f;
        if (e.triedAxes & 4)
            h.z = 0.0f;
        int axis;
        if (h.z < h.x)
            axis = h.y < h.x ? 0 : 1;
        else
            axis = h.y < h.z ? 2 : 1;
        Vec4 o{0.0f, 0.0f, 0.0f, 0.0f};
        (axis == 0 ? o.x : (axis == 1 ? o.y : o.z)) = Lane(h, axis) * 0.5f;

        std::uint32_t nFirst = 0, nSecond = 0, nStay = 0, maskFirst = 0, maskSecond = 0;
        Vec4 lowA, highA, lowB, highB;
        Vec4_Splat(&lowA, kGeomFloatMax);
        Vec4_Splat(&lowB, kGeomFloatMax);
        Vec4_Splat(&highA, -kGeomFloatMax);
        Vec4_Splat(&highB, -kGeomFloatMax);
        for (std::uint32_t i = 0; i < e.count; ++i)
        {
            const CollisionTreeBounds& sb = tree->bounds[run[i]];
            const Vec4 d = Geom_Sub(sb.centre, nb.centre);
            const Vec4 he = sb.halfExtents;
            const bool firstSide = Lane(d, axis) >= 0.0f;
            const Vec4 rel = firstSide ? Geom_Sub(d, o) : Geom_Add(d, o);
            const bool fits =
                Float_Abs(rel.x) <= h.x + he.x && Float_Abs(rel.y) <= h.y + he.y && Float_Abs(rel.z) <= h.z + he.z;
            if (!fits)
                s->stay[nStay++] = run[i];
            else if (firstSide)
            {
                s->firstChild[nFirst++] = run[i];
                Grow(&lowA, &highA, sb);
                maskFirst |= MaskOf(sb);
            }
            else
            {
                s->secondChild[nSecond++] = run[i];
                Grow(&lowB, &highB, sb);
                maskSecond |= MaskOf(sb);
            }
        }
        if (nFirst == e.count || nSecond == e.count || nStay > nFirst + nSecond)
        {
            if ((e.triedAxes & (1u << axis)) == 0 && e.retries < 2)
            {
                s->stack[top++] = CollisionTreeBuildEntry{e.node, static_cast<std::uint16_t>(e.retries + 1), e.first,
                                                          e.count, e.triedAxes | (1u << axis)};
                continue;
            }
            MakeLeaf(tree, e.node, run, e.count);
            continue;
        }
        MakeLeaf(tree, e.node, s->stay, nStay);
        CollisionTreeNode& node = tree->nodes[e.node];
        if (nFirst > 0)
        {
            const std::uint32_t child = tree->nodeCount++;
            tree->bounds[tree->capacity + child] = BoundsFromRange(lowA, highA, maskFirst);
            node.firstChild = static_cast<std::uint16_t>(child);
            std::memcpy(run, s->firstChild, nFirst * sizeof(std::uint16_t));
            s->stack[top++] = CollisionTreeBuildEntry{static_cast<std::uint16_t>(child), 0, e.first, nFirst, 0};
        }
        if (nSecond > 0)
        {
            const std::uint32_t child = tree->nodeCount++;
            tree->bounds[tree->capacity + child] = BoundsFromRange(lowB, highB, maskSecond);
            node.secondChild = static_cast<std::uint16_t>(child);
            std::memcpy(run + nFirst, s->secondChild, nSecond * sizeof(std::uint16_t));
            s->stack[top++] =
                CollisionTreeBuildEntry{static_cast<std::uint16_t>(child), 0, e.first + nFirst, nSecond, 0};
        }
    }
    tree->stackDepth = deepest + 1;
}

void ReleaseShape(CollisionShape* shape)
{
    RefObject_Release(shape);
}

void Compact(CollisionTree* tree)
{
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < tree->shapeCount; ++i)
    {
        if (tree->shapeRefs[i] <= 0)
        {
            // The slot stayed visible until now so that no walk met an empty slot.
            ReleaseShape(tree->shapes[i]);
            tree->shapes[i] = nullptr;
            continue;
        }
        if (kept != i)
        {
            tree->shapes[kept] = tree->shapes[i];
            tree->shapeRefs[kept] = tree->shapeRefs[i];
            tree->bounds[kept] = tree->bounds[i];
            tree->shapes[i] = nullptr;
            tree->shapeRefs[i] = 0;
        }
        ++kept;
    }
    tree->shapeCount = kept;
}

// The common walk. Visit(shape) returns true to stop.
template <class NodeTest, class Visit>
void Walk(const CollisionTree* tree, CollisionTypeMask mask, NodeTest test, Visit visit)
{
    if (tree == nullptr || tree->storage == nullptr)
        return;
    std::uint16_t stack[kCollisionTreeCapacity + 2];
    std::uint32_t top = 0;
    constexpr std::uint16_t kEnd = 0xFFFF;
    stack[top++] = kEnd;
    stack[top++] = 0;
    while (true)
    {
        const std::uint16_t index = stack[--top];
        if (index == kEnd)
            return;
        const CollisionTreeBounds& b = tree->bounds[tree->capacity + index];
        if ((MaskOf(b) & mask) == 0 || !test(&b))
            continue;
        const CollisionTreeNode& node = tree->nodes[index];
        for (std::uint32_t i = 0; i < node.shapeCount; ++i)
            if (visit(tree->shapes[tree->leafList[node.first + i]]))
                return;
        if (node.firstChild != 0)
            stack[top++] = node.firstChild;
        if (node.secondChild != 0)
            stack[top++] = node.secondChild;
    }
}

template <class Op>
std::int32_t WalkTest(const CollisionTree* tree, const typename Op::Query* q, CollisionTypeMask mask)
{
    std::int32_t found = 0;
    Walk(
        tree, mask, [&](const Aabb* b) { return Op::Filter(q, b) != 0; },
        [&](CollisionShape* shape)
        {
            found = Op::Plain(shape, q, mask) != 0 ? 1 : 0;
            return found != 0;
        });
    return found;
}

template <class Op>
std::int32_t WalkClosest(const CollisionTree* tree, const typename Op::Query* query, CollisionHit* hit,
                         CollisionTypeMask mask)
{
    CollisionHit_Clear(hit);
    typename Op::Query q = *query;
    alignas(16) CollisionHit local;
    Walk(
        tree, mask, [&](const Aabb* b) { return Op::Filter(&q, b) != 0; },
        [&](CollisionShape* shape)
        {
            if (Op::Plain(shape, &local, &q, mask) != 0 && local.position.w < hit->position.w)
            {
                *hit = local;
                ShapeQuery_Shorten(&q, local);
            }
            return false;
        });
    return (hit->flags & kHitFlagHit) != 0 ? 1 : 0;
}

template <class Op>
std::uint32_t WalkGather(const CollisionTree* tree, ContactList* list, const typename Op::Query* q,
                         CollisionTypeMask mask)
{
    list->cursor = list->base;
    list->count = 0;
    list->mask = 0;
    Vec4_Splat(&list->low, kGeomFloatMax);
    Vec4_Splat(&list->high, -kGeomFloatMax);
    Walk(
        tree, mask, [&](const Aabb* b) { return Op::Filter(q, b) != 0; },
        [&](CollisionShape* shape) { return Op::Plain(shape, list, q, mask) < 0; });
    const Vec4 centre = Geom_Scale(Geom_Add(list->high, list->low), 0.5f);
    const Vec4 half = Geom_Sub(list->high, centre);
    list->low = Geom_WithW(centre, Vec4_Length3(half));
    list->high = Geom_WithW(half, std::bit_cast<float>(list->mask));
    return list->count;
}

} // namespace collision_tree

namespace ct = collision_tree;

CollisionTree* CollisionTree_Create()
{
    auto* tree = static_cast<CollisionTree*>(ProcessHeap_AllocAlignedZeroed(16, sizeof(CollisionTree)));
    if (tree == nullptr)
        return nullptr;
    auto* storage = static_cast<std::uint8_t*>(ProcessHeap_AllocAlignedZeroed(128, ct::kStorageBytes));
    auto* scratch =
        static_cast<CollisionTreeBuildScratch*>(ProcessHeap_AllocAlignedZeroed(16, sizeof(CollisionTreeBuildScratch)));
    if (storage == nullptr || scratch == nullptr)
    {
        ProcessHeap_FreeAligned(storage);
        ProcessHeap_FreeAligned(scratch);
        std::memset(static_cast<void*>(tree), 0, sizeof *tree);
        ProcessHeap_FreeAligned(tree);
        return nullptr;
    }
    tree->storage = storage;
    tree->scratch = scratch;
    tree->capacity = kCollisionTreeCapacity;
    tree->bounds = reinterpret_cast<CollisionTreeBounds*>(storage);
    tree->shapes = reinterpret_cast<CollisionShape**>(storage + ct::kBoundsBytes);
    tree->shapeRefs = reinterpret_cast<std::int32_t*>(storage + ct::kBoundsBytes + ct::kShapesBytes);
    tree->nodes = reinterpret_cast<CollisionTreeNode*>(storage + ct::kBoundsBytes + ct::kShapesBytes + ct::kRefsBytes);
    tree->leafList = reinterpret_cast<std::uint16_t*>(storage + ct::kBoundsBytes + ct::kShapesBytes + ct::kRefsBytes +
                                                      ct::kNodesBytes);
    tree->stackDepth = 2;
    tree->nodeCount = 0;
    return tree;
}

void CollisionTree_Clear(CollisionTree* tree)
{
    if (tree == nullptr)
        return;
    if (tree->shapes != nullptr)
        for (std::uint32_t i = 0; i < tree->shapeCount; ++i)
            ct::ReleaseShape(tree->shapes[i]);
    tree->shapeCount = 0;
    tree->capacity = 0;
    tree->nodeCount = 0;
    tree->leafListUsed = 0;
    ProcessHeap_FreeAligned(tree->storage);
    ProcessHeap_FreeAligned(tree->scratch);
    tree->storage = nullptr;
    tree->scratch = nullptr;
    tree->nodes = nullptr;
    tree->leafList = nullptr;
    tree->shapes = nullptr;
    tree->shapeRefs = nullptr;
    tree->bounds = nullptr;
}

void CollisionTree_BeginEdit(CollisionTree* tree)
{
    tree->editable = 1;
    tree->dirty = 0;
}

HRESULT CollisionTree_AddShape(CollisionTree* tree, CollisionHandle handle)
{
    if (tree->editable == 0 || tree->storage == nullptr || tree->shapeCount >= tree->capacity)
        return E_FAIL;
    CollisionShape* shape = CollisionHandle_Resolve(handle);
    if (shape == nullptr)
        return E_FAIL;
    const int slot = ct::FindSlot(tree, shape);
    if (slot >= 0)
    {
        tree->shapeRefs[slot] += 1;
        return 1;
    }
    RefObject_AddRef(shape);
    const std::uint32_t index = tree->shapeCount++;
    tree->shapes[index] = shape;
    tree->shapeRefs[index] = 1;
    ct::CopyShapeBounds(tree, index);
    tree->dirty |= kCollisionTreeDirtyAdded;
    return S_OK;
}

void CollisionTree_RemoveShape(CollisionTree* tree, CollisionHandle handle)
{
    if (tree->editable != 1 || tree->storage == nullptr)
        return;
    CollisionShape* shape = CollisionHandle_Resolve(handle);
    if (shape == nullptr)
        return;
    const int slot = ct::FindSlot(tree, shape);
    if (slot < 0 || tree->shapeRefs[slot] <= 0)
        return;
    if (--tree->shapeRefs[slot] == 0)
        tree->dirty |= kCollisionTreeDirtyRemoved;
}

std::int32_t CollisionTree_AddRefShape(CollisionTree* tree, CollisionHandle handle)
{
    if (tree->storage == nullptr)
        return 0;
    CollisionShape* shape = CollisionHandle_Resolve(handle);
    if (shape == nullptr)
        return 0;
    const int slot = ct::FindSlot(tree, shape);
    if (slot < 0)
        return 0;
    std::atomic_ref<std::int32_t> count(tree->shapeRefs[slot]);
    return count.fetch_add(1) + 1;
}

void CollisionTree_EndEdit(CollisionTree* tree)
{
    if (tree->storage != nullptr)
    {
        if (tree->dirty & kCollisionTreeDirtyRemoved)
            ct::Compact(tree);
        if (tree->dirty != 0)
            CollisionTree_Rebuild(tree);
    }
    tree->dirty = 0;
    tree->editable = 0;
}

void CollisionTree_Rebuild(CollisionTree* tree)
{
    if (tree->storage == nullptr)
        return;
    tree->stackDepth = 2;
    tree->leafListUsed = 0;
    tree->nodeCount = 0;
    tree->nodes[0] = CollisionTreeNode{};
    tree->bounds[tree->capacity] = CollisionTreeBounds{};
    if (tree->shapeCount == 0)
        return;
    Vec4 low, high;
    Vec4_Splat(&low, kGeomFloatMax);
    Vec4_Splat(&high, -kGeomFloatMax);
    std::uint32_t mask = 0;
    for (std::uint32_t i = 0; i < tree->shapeCount; ++i)
    {
        ct::CopyShapeBounds(tree, i);
        ct::Grow(&low, &high, tree->bounds[i]);
        mask |= ct::MaskOf(tree->bounds[i]);
        tree->scratch->work[i] = static_cast<std::uint16_t>(i);
    }
    tree->bounds[tree->capacity] = ct::BoundsFromRange(low, high, mask);
    tree->nodeCount = 1;
    ct::Build(tree);
}

std::int32_t CollisionTree_AnyHit(const CollisionTree* tree, const Segment* q, CollisionTypeMask mask)
{
    return ct::WalkTest<shape_query::SegmentAny>(tree, q, mask);
}

std::int32_t CollisionTree_RayCastClosest(const CollisionTree* tree, const Segment* q, CollisionHit* hit,
                                          CollisionTypeMask mask)
{
    return ct::WalkClosest<shape_query::SegmentClosest>(tree, q, hit, mask);
}

std::int32_t CollisionTree_SegmentOverlap(const CollisionTree* tree, const Segment* q, CollisionTypeMask mask)
{
    return ct::WalkTest<shape_query::SegmentOverlap>(tree, q, mask);
}

std::int32_t CollisionTree_SweepAny(const CollisionTree* tree, const MovingSphere* q, CollisionTypeMask mask)
{
    return ct::WalkTest<shape_query::SweepAny>(tree, q, mask);
}

std::int32_t CollisionTree_SweepClosest(const CollisionTree* tree, const MovingSphere* q, CollisionHit* hit,
                                        CollisionTypeMask mask)
{
    return ct::WalkClosest<shape_query::SweepClosest>(tree, q, hit, mask);
}

std::int32_t CollisionTree_CapsuleOverlap(const CollisionTree* tree, const Capsule* q, CollisionTypeMask mask)
{
    return ct::WalkTest<shape_query::CapsuleOverlap>(tree, q, mask);
}

std::int32_t CollisionTree_SphereAny(const CollisionTree* tree, const Sphere* q, CollisionTypeMask mask)
{
    return ct::WalkTest<shape_query::SphereAny>(tree, q, mask);
}

std::int32_t CollisionTree_SphereClosest(const CollisionTree* tree, CollisionHit* hit, const Sphere* q,
                                         CollisionTypeMask mask)
{
    return ct::WalkClosest<shape_query::SphereClosest>(tree, q, hit, mask);
}

std::int32_t CollisionTree_SphereOverlap(const CollisionTree* tree, const Sphere* q, CollisionTypeMask mask)
{
    return ct::WalkTest<shape_query::SphereOverlap>(tree, q, mask);
}

std::int32_t CollisionTree_OrientedBoxOverlap(const CollisionTree* tree, const Obb* q, CollisionTypeMask mask)
{
    return ct::WalkTest<shape_query::OrientedBoxOverlap>(tree, q, mask);
}

std::uint32_t CollisionTree_GatherInBox(const CollisionTree* tree, ContactList* list, const Aabb* q,
                                        CollisionTypeMask mask)
{
    return ct::WalkGather<shape_query::GatherBox>(tree, list, q, mask);
}

std::uint32_t CollisionTree_GatherOrientedBox(const CollisionTree* tree, ContactList* list, const Obb* q,
                                              CollisionTypeMask mask)
{
    return ct::WalkGather<shape_query::GatherOrientedBox>(tree, list, q, mask);
}

std::uint32_t CollisionTree_GatherSegment(const CollisionTree* tree, ContactList* list, const Segment* q)
{
    return ct::WalkGather<shape_query::GatherSegment>(tree, list, q, kCollisionTreeGatherSegmentMask);
}

std::uint32_t CollisionTree_GatherSphere(const CollisionTree* tree, ContactList* list, const Sphere* q)
{
    return ct::WalkGather<shape_query::GatherSphere>(tree, list, q, kCollisionTreeGatherSphereMask);
}

std::int32_t CollisionTree_AnyMovedShapeInBox(const CollisionTree* tree, const Aabb* q, CollisionTypeMask mask)
{
    std::int32_t found = 0;
    ct::Walk(
        tree, mask, [&](const Aabb* b) { return Aabb_OverlapsAabb(q, b) != 0; },
        [&](CollisionShape* shape)
        {
            found = (shape->flags & kShapeFlagPartMoved) != 0 && (shape->typeMask & mask) != 0 &&
                            Aabb_OverlapsAabb(q, &shape->bounds) != 0
                        ? 1
                        : 0;
            return found != 0;
        });
    return found;
}
