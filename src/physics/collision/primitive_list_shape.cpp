#include "physics/collision/primitive_list_shape.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace sq = shape_query;

template <class Op>
std::int32_t PrimitiveListShape::RunTest(const typename Op::Query* q, std::uint32_t lo, std::uint32_t hi,
                                         CollisionTypeMask m, bool excluding)
{
    excluding = excluding && (lo | hi) != 0;
    if ((m & typeMask) == 0 || Op::Filter(q, &bounds) == 0)
        return 0;
    for (std::uint32_t i = 0; i < primitiveCount; ++i)
    {
        if (excluding && ShapeQuery_PartExcluded(primitives[i].descriptor, lo, hi))
            continue;
        if (ShapeQuery_PrimitiveTest<Op>(&primitives[i], q, m))
            return 1;
    }
    return 0;
}

template <class Op>
std::int32_t PrimitiveListShape::RunClosest(CollisionHit* hit, const typename Op::Query* query, std::uint32_t lo,
                                            std::uint32_t hi, CollisionTypeMask m, bool excluding)
{
    excluding = excluding && (lo | hi) != 0;
    CollisionHit_Clear(hit);
    if ((m & typeMask) == 0 || Op::Filter(query, &bounds) == 0)
        return 0;
    typename Op::Query q = *query;
    alignas(16) CollisionHit local;
    for (std::uint32_t i = 0; i < primitiveCount; ++i)
    {
        if (excluding && ShapeQuery_PartExcluded(primitives[i].descriptor, lo, hi))
            continue;
        if (ShapeQuery_PrimitiveClosest<Op>(&primitives[i], &local, &q, m) && local.position.w < hit->position.w)
        {
            *hit = local;
            hit->SetPrimitiveIndex(i);
            hit->SetShapeHandle(handle);
            ShapeQuery_Shorten(&q, local);
        }
    }
    return (hit->flags & kHitFlagHit) != 0 ? 1 : 0;
}

template <class Op>
std::int32_t PrimitiveListShape::RunGather(ContactList* list, const typename Op::Query* q, std::uint32_t lo,
                                           std::uint32_t hi, CollisionTypeMask m, bool excluding)
{
    if ((m & typeMask) == 0 || Op::Filter(q, &bounds) == 0 || primitiveCount == 0)
        return 1;
    std::int32_t status = 1;
    for (std::uint32_t i = 0; i < primitiveCount; ++i)
    {
        if (excluding && ShapeQuery_PartExcluded(primitives[i].descriptor, lo, hi))
            continue;
        status = ShapeQuery_PrimitiveGather<Op>(&primitives[i], list, q, m);
        if (status < 0)
            return status;
    }
    return status;
}

CollisionPrimitive* PrimitiveListShape::GetPrimitive(CollisionPrimitive* out, std::uint32_t index)
{
    if (index >= primitiveCount)
        return nullptr;
    std::memcpy(static_cast<void*>(out), &primitives[index], sizeof(CollisionPrimitive));
    return out;
}

CollisionShape* PrimitiveListShape::Destruct(std::uint32_t flags)
{
    CollisionShape_FreeAligned(primitives);
    primitives = nullptr;
    return CollisionShape_DestroyAs<PrimitiveListShape>(this, flags);
}

HRESULT PrimitiveListShape_Init(PrimitiveListShape* shape, const CollisionPrimitive* records, std::uint32_t count)
{
    if (count > (kDescriptorIndexMask >> kDescriptorIndexShift) + 1)
        return E_FAIL; // the index field cannot name more
    CollisionPrimitive* array = nullptr;
    if (count > 0)
    {
        array = static_cast<CollisionPrimitive*>(CollisionShape_AllocAligned(sizeof(CollisionPrimitive) * count, 128));
        if (array == nullptr)
            return E_FAIL;
    }
    shape->primitives = array;
    Vec4 low, high;
    Vec4_Splat(&low, kGeomFloatMax);
    Vec4_Splat(&high, -kGeomFloatMax);
    std::uint32_t mask = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::memcpy(static_cast<void*>(&array[i]), &records[i], sizeof(CollisionPrimitive));
        array[i].descriptor = (array[i].descriptor & ~kDescriptorIndexMask) | (i << kDescriptorIndexShift);
        const Aabb& b = array[i].bounds;
        low = Vec4{std::min(low.x, b.centre.x - b.halfExtents.x), std::min(low.y, b.centre.y - b.halfExtents.y),
                   std::min(low.z, b.centre.z - b.halfExtents.z), 0.0f};
        high = Vec4{std::max(high.x, b.centre.x + b.halfExtents.x), std::max(high.y, b.centre.y + b.halfExtents.y),
                    std::max(high.z, b.centre.z + b.halfExtents.z), 0.0f};
        mask |= array[i].typeMask;
    }
    shape->primitiveCount = count;
    shape->typeMask = mask;
    const Vec4 centre = Geom_Scale(Geom_Add(high, low), 0.5f);
    const Vec4 h = Geom_Sub(high, centre);
    shape->bounds.centre = Geom_WithW(centre, Vec4_Length3(h));
    shape->bounds.halfExtents = Geom_WithW(h, shape->bounds.halfExtents.w);
    return S_OK;
}

PrimitiveListShape* PrimitiveListShape_Create(const CollisionPrimitive* records, std::uint32_t count)
{
    return CollisionShape_CreateWith<PrimitiveListShape>(
        [&](PrimitiveListShape* shape)
        {
            shape->kind = kShapeKindPrimitiveList;
            return PrimitiveListShape_Init(shape, records, count);
        });
}

void PrimitiveListShape_SetOwnerHandle(PrimitiveListShape* shape)
{
    for (std::uint32_t i = 0; i < shape->primitiveCount; ++i)
        shape->primitives[i].SetOwner(shape->handle);
}

int Primitive_TestSphereAny(const CollisionPrimitive* p, const Sphere* q, CollisionTypeMask mask)
{
    return ShapeQuery_PrimitiveTest<sq::SphereAny>(p, q, mask);
}
int Primitive_TestSphereClosest(const CollisionPrimitive* p, CollisionHit* hit, const Sphere* q, CollisionTypeMask mask)
{
    return ShapeQuery_PrimitiveClosest<sq::SphereClosest>(p, hit, q, mask);
}
int Primitive_TestSegmentClosest(const CollisionPrimitive* p, CollisionHit* hit, const Segment* q,
                                 CollisionTypeMask mask)
{
    return ShapeQuery_PrimitiveClosest<sq::SegmentClosest>(p, hit, q, mask);
}
int Primitive_TestSweepClosest(const CollisionPrimitive* p, CollisionHit* hit, const MovingSphere* q,
                               CollisionTypeMask mask)
{
    return ShapeQuery_PrimitiveClosest<sq::SweepClosest>(p, hit, q, mask);
}
int Primitive_TestBoxOverlap(const CollisionPrimitive* p, const Aabb* q, CollisionTypeMask mask)
{
    return ShapeQuery_PrimitiveTest<sq::BoxOverlap>(p, q, mask);
}
int Primitive_TestOrientedBoxOverlap(const CollisionPrimitive* p, const Obb* q, CollisionTypeMask mask)
{
    return ShapeQuery_PrimitiveTest<sq::OrientedBoxOverlap>(p, q, mask);
}
int Primitive_TestSphereOverlap(const CollisionPrimitive* p, const Sphere* q, CollisionTypeMask mask)
{
    return ShapeQuery_PrimitiveTest<sq::SphereOverlap>(p, q, mask);
}
std::int32_t Primitive_GatherSegment(const CollisionPrimitive* p, ContactList* list, const Segment* q,
                                     CollisionTypeMask mask)
{
    return ShapeQuery_PrimitiveGather<sq::GatherSegment>(p, list, q, mask);
}
std::int32_t Primitive_GatherQuad(const CollisionPrimitive* p, ContactList* list, const Quad* q, CollisionTypeMask mask)
{
    return ShapeQuery_PrimitiveGather<sq::GatherQuad>(p, list, q, mask);
}
std::int32_t Primitive_GatherCapsule(const CollisionPrimitive* p, ContactList* list, const Capsule* q,
                                     CollisionTypeMask mask)
{
    return ShapeQuery_PrimitiveGather<sq::GatherCapsule>(p, list, q, mask);
}
std::int32_t Primitive_GatherOrientedBox(const CollisionPrimitive* p, ContactList* list, const Obb* q,
                                         CollisionTypeMask mask)
{
    return ShapeQuery_PrimitiveGather<sq::GatherOrientedBox>(p, list, q, mask);
}
std::int32_t Primitive_GatherBox(const CollisionPrimitive* p, ContactList* list, const Aabb* q, CollisionTypeMask mask)
{
    return ShapeQuery_PrimitiveGather<sq::GatherBox>(p, list, q, mask);
}
std::int32_t Primitive_GatherSphere(const CollisionPrimitive* p, ContactList* list, const Sphere* q,
                                    CollisionTypeMask mask)
{
    return ShapeQuery_PrimitiveGather<sq::GatherSphere>(p, list, q, mask);
}
