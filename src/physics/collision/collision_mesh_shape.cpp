#include "physics/collision/collision_mesh_shape.h"

#include "core/heap.h"
#include "physics/collision/collision_handle_table.h"

#include <bit>
#include <new>

namespace collision_mesh_shape
{

// The node the walk starts at under an exclusion set: the root, the root of the one part the set leaves,
// or -1 when the set leaves nothing to find.
int StartNode(const GctdHeader* image, std::uint32_t lo, std::uint32_t hi)
{
    if (lo == 0xFFFFFFFFu && hi == 0xFFFFFFFFu)
        return -1;
    if (image->partCount == 0)
        return 0;
    const std::uint64_t kept = ~((static_cast<std::uint64_t>(hi) << 32) | lo);
    if ((kept & (kept - 1)) != 0)
        return 0;
    const std::uint32_t part = static_cast<std::uint32_t>(std::countr_zero(kept));
    if (part >= image->partCount)
        return -1;
    return image->partRoots[part];
}

// Walks from `start`; Visit(primitive index, record) returns true to stop. The filter reads the query
// through the pointer each time, so a closest walk's shortening prunes the rest.
template <class Op, class Visit>
void Walk(const GctdHeader* image, int start, const typename Op::Query* q, CollisionTypeMask mask, std::uint32_t lo,
          std::uint32_t hi, bool excluding, Visit visit)
{
    if (image->nodeCount == 0 || image->nodes.Get() == nullptr)
        return;
    const GctdNode* nodes = image->nodes.Get();
    const GctdBounds* nodeBounds = image->nodeBounds.Get();
    const GctdBounds* primBounds = image->primitiveBounds.Get();
    const GctdPrimitive* prims = image->primitives.Get();
    std::uint32_t stack[kCollisionMeshMaxStack];
    std::uint32_t top = 0;
    constexpr std::uint32_t kEnd = 0xFFFFFFFFu;
    stack[top++] = kEnd;
    stack[top++] = static_cast<std::uint32_t>(start);
    alignas(16) CollisionPrimitive prim;
    while (true)
    {
        const std::uint32_t index = stack[--top];
        if (index == kEnd)
            return;
        const GctdBounds& nb = nodeBounds[index];
        if ((GctdBounds_TypeMask(nb) & mask) == 0 || !Op::Filter(q, &nb))
            continue;
        const GctdNode& node = nodes[index];
        if (node.childA != 0)
            stack[top++] = node.childA;
        if (node.childB != 0)
            stack[top++] = node.childB;
        for (std::uint32_t i = node.firstPrimitive, end = node.firstPrimitive + node.primitiveCount; i < end; ++i)
        {
            if (excluding && ShapeQuery_PartExcluded(prims[i].descriptor, lo, hi))
                continue;
            const GctdBounds& pb = primBounds[i];
            if ((GctdBounds_TypeMask(pb) & mask) == 0 || !Op::Filter(q, &pb))
                continue;
            if (CollisionPrimitive_FromGctd(&prims[i], &prim, image) == nullptr)
                continue;
            if (visit(i, &prim))
                return;
        }
    }
}

} // namespace collision_mesh_shape

namespace cms = collision_mesh_shape;

template <class Op>
std::int32_t CollisionMeshShape::RunTest(const typename Op::Query* q, std::uint32_t lo, std::uint32_t hi,
                                         CollisionTypeMask m, bool excluding)
{
    if (image == nullptr)
        return 0;
    excluding = excluding && (lo | hi) != 0;
    const int start = excluding ? cms::StartNode(image, lo, hi) : 0;
    if (start < 0)
        return 0;
    std::int32_t found = 0;
    cms::Walk<Op>(image, start, q, m, lo, hi, excluding,
                  [&](std::uint32_t, const CollisionPrimitive* prim)
                  {
                      found = Op::Primitive(prim, q) != 0 ? 1 : 0;
                      return found != 0;
                  });
    return found;
}

template <class Op>
std::int32_t CollisionMeshShape::RunClosest(CollisionHit* hit, const typename Op::Query* query, std::uint32_t lo,
                                            std::uint32_t hi, CollisionTypeMask m, bool excluding)
{
    CollisionHit_Clear(hit);
    if (image == nullptr)
        return 0;
    excluding = excluding && (lo | hi) != 0;
    const int start = excluding ? cms::StartNode(image, lo, hi) : 0;
    if (start < 0)
        return 0;
    typename Op::Query q = *query;
    alignas(16) CollisionHit local;
    cms::Walk<Op>(image, start, &q, m, lo, hi, excluding,
                  [&](std::uint32_t i, const CollisionPrimitive* prim)
                  {
                      CollisionHit_Clear(&local);
                      if (Op::Primitive(prim, &local, &q) != 0 && local.position.w < hit->position.w)
                      {
                          *hit = local;
                          hit->SetPrimitiveIndex(i);
                          ShapeQuery_Shorten(&q, local);
                      }
                      return false;
                  });
    if ((hit->flags & kHitFlagHit) == 0)
        return 0;
    hit->SetShapeHandle(handle);
    return 1;
}

template <class Op>
std::int32_t CollisionMeshShape::RunGather(ContactList* list, const typename Op::Query* q, std::uint32_t lo,
                                           std::uint32_t hi, CollisionTypeMask m, bool excluding)
{
    if (image == nullptr)
        return 0;
    excluding = excluding && (lo | hi) != 0;
    const int start = excluding ? cms::StartNode(image, lo, hi) : 0;
    if (start < 0)
        return 1;
    std::int32_t status = 0;
    alignas(16) CollisionPrimitive copy;
    cms::Walk<Op>(image, start, q, m, lo, hi, excluding,
                  [&](std::uint32_t, const CollisionPrimitive* prim)
                  {
                      if (Op::Primitive(prim, q) == 0)
                          return false;
                      copy = *prim;
                      copy.SetOwner(handle);
                      if (ContactList_Add(&copy, list) < 0)
                      {
                          status = E_FAIL;
                          return true;
                      }
                      return false;
                  });
    return status;
}

CollisionPrimitive* CollisionMeshShape::GetPrimitive(CollisionPrimitive* out, std::uint32_t index)
{
    if (image == nullptr || index >= primitiveCount)
        return nullptr;
    if (CollisionPrimitive_FromGctd(&image->primitives[index], out, image) == nullptr)
        return nullptr;
    out->SetOwner(handle);
    return out;
}

CollisionShape* CollisionMeshShape::Destruct(std::uint32_t flags)
{
    CollisionShape_DestructBase(this);
    if (ownsImage)
        Mem_Free(image);
    image = nullptr;
    ownsImage = false;
    this->CollisionMeshShape::~CollisionMeshShape();
    if (flags & 1)
        CollisionShape_FreeAligned(this);
    return this;
}

HRESULT CollisionMeshShape_Init(CollisionMeshShape* shape, void* image, std::uint32_t size)
{
    if (image == nullptr)
        return E_FAIL;
    const HRESULT fixed = Gctd_Fixup(image, size);
    if (FAILED(fixed))
        return fixed;
    auto* header = static_cast<GctdHeader*>(image);
    // The walk keeps its stack on the call stack; deeper trees than that are refused.
    if (header->stackSize > kCollisionMeshMaxStack)
        return E_FAIL;
    shape->image = header;
    shape->typeMask = header->typeMask;
    shape->primitiveCount = header->primitiveCount;
    shape->bounds.centre = Vec4{header->centre[0], header->centre[1], header->centre[2], header->centre[3]};
    shape->bounds.halfExtents = Vec4{header->halfExtents[0], header->halfExtents[1], header->halfExtents[2], 0.0f};
    return fixed;
}

CollisionMeshShape* CollisionMeshShape_Create(void* image, std::uint32_t size)
{
    return CollisionShape_CreateWith<CollisionMeshShape>(
        [&](CollisionMeshShape* shape)
        {
            shape->kind = kShapeKindMesh;
            return CollisionMeshShape_Init(shape, image, size);
        });
}
