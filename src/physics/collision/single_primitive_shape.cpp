#include "physics/collision/single_primitive_shape.h"

#include "physics/collision/box_tests.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

template <class Op>
std::int32_t SinglePrimitiveShape::RunTest(const typename Op::Query* q, std::uint32_t lo, std::uint32_t hi,
                                           CollisionTypeMask m, bool excluding)
{
    if (excluding && ShapeQuery_PartExcluded(primitive.descriptor, lo, hi))
        return 0;
    if ((m & typeMask) == 0 || Op::Filter(q, &bounds) == 0)
        return 0;
    return Op::Primitive(&primitive, q) != 0 ? 1 : 0;
}

template <class Op>
std::int32_t SinglePrimitiveShape::RunClosest(CollisionHit* hit, const typename Op::Query* q, std::uint32_t lo,
                                              std::uint32_t hi, CollisionTypeMask m, bool excluding)
{
    CollisionHit_Clear(hit);
    if (excluding && ShapeQuery_PartExcluded(primitive.descriptor, lo, hi))
        return 0;
    if ((m & typeMask) == 0 || Op::Filter(q, &bounds) == 0)
        return 0;
    if (Op::Primitive(&primitive, hit, q) == 0)
        return 0;
    hit->SetPrimitiveIndex(0);
    hit->SetShapeHandle(handle);
    return 1;
}

template <class Op>
std::int32_t SinglePrimitiveShape::RunGather(ContactList* list, const typename Op::Query* q, std::uint32_t lo,
                                             std::uint32_t hi, CollisionTypeMask m, bool excluding)
{
    if (excluding && ShapeQuery_PartExcluded(primitive.descriptor, lo, hi))
        return 1;
    return ShapeQuery_PrimitiveGather<Op>(&primitive, list, q, m);
}

CollisionPrimitive* SinglePrimitiveShape::GetPrimitive(CollisionPrimitive* out, std::uint32_t index)
{
    if (index != 0)
        return nullptr;
    std::memcpy(static_cast<void*>(out), &primitive, sizeof(CollisionPrimitive));
    return out;
}

CollisionShape* SinglePrimitiveShape::Destruct(std::uint32_t flags)
{
    return CollisionShape_DestroyAs<SinglePrimitiveShape>(this, flags);
}

namespace single_primitive_shape
{

SinglePrimitiveShape* Allocate(std::uint32_t kind)
{
    void* block = CollisionShape_AllocAligned(sizeof(SinglePrimitiveShape), 16);
    if (block == nullptr)
        return nullptr;
    auto* shape = new (block) SinglePrimitiveShape;
    CollisionShape_ConstructBase(shape);
    shape->primitiveCount = 1;
    shape->kind = kind;
    return shape;
}

// The bounds of a low-high range: centre with |h| in w, h with the previous w.
void SetBounds(SinglePrimitiveShape* shape, Vec4 low, Vec4 high)
{
    const Vec4 centre = Geom_Scale(Geom_Add(low, high), 0.5f);
    const Vec4 h = Geom_Sub(high, centre);
    shape->bounds.centre = Geom_WithW(centre, Vec4_Length3(h));
    shape->bounds.halfExtents = Geom_WithW(h, shape->bounds.halfExtents.w);
}

// The inline record's common fields: descriptor, mask, attribute, bounds, no owner yet.
void Finish(SinglePrimitiveShape* shape, std::uint32_t descriptor, std::uint32_t attribute, CollisionTypeMask mask)
{
    shape->typeMask = mask;
    CollisionPrimitive& p = shape->primitive;
    p.descriptor = descriptor;
    p.typeMask = mask;
    p.attribute = attribute;
    p.bounds = shape->bounds;
    p.SetOwner(kPrimitiveOwnerNone);
}

Vec4 Min3(Vec4 a, Vec4 b)
{
    return Vec4{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), 0.0f};
}
Vec4 Max3(Vec4 a, Vec4 b)
{
    return Vec4{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), 0.0f};
}
Vec4 Abs3(Vec4 a)
{
    return Vec4{std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), 0.0f};
}

} // namespace single_primitive_shape

namespace sps = single_primitive_shape;

SinglePrimitiveShape* CapsuleCollisionShape_Create(const Capsule* capsule, CollisionTypeMask typeMask)
{
    SinglePrimitiveShape* shape = sps::Allocate(kShapeKindCapsule);
    if (shape == nullptr)
        return nullptr;
    const float r = capsule->start.w;
    const Vec4 rr{r, r, r, 0.0f};
    sps::SetBounds(shape, sps::Min3(Geom_Sub(capsule->start, rr), Geom_Sub(capsule->end, rr)),
                   sps::Max3(Geom_Add(capsule->start, rr), Geom_Add(capsule->end, rr)));
    CapsulePrimitive_Construct(&shape->primitive, capsule);
    sps::Finish(shape, kPrimitiveCapsule, 255, typeMask);
    return shape;
}

SinglePrimitiveShape* SphereCollisionShape_Create(const Sphere* sphere, std::uint32_t attribute,
                                                  CollisionTypeMask typeMask)
{
    SinglePrimitiveShape* shape = sps::Allocate(kShapeKindSphere);
    if (shape == nullptr)
        return nullptr;
    const float r = sphere->centre.w;
    shape->bounds.centre = Geom_WithW(sphere->centre, std::sqrt(3.0f * r * r));
    shape->bounds.halfExtents = Geom_WithW(Vec4{r, r, r, 0.0f}, shape->bounds.halfExtents.w);
    SpherePrimitive_Construct(&shape->primitive, sphere);
    sps::Finish(shape, kPrimitiveSphere, attribute, typeMask);
    return shape;
}

SinglePrimitiveShape* BoxCollisionShape_Create(const Obb* box, CollisionTypeMask typeMask)
{
    SinglePrimitiveShape* shape = sps::Allocate(kShapeKindBox);
    if (shape == nullptr)
        return nullptr;
    Vec4 axes[3];
    Geom_QuatAxes(box->rotation, axes);
    const Vec4 e = box->halfExtents;
    const Vec4 h = Geom_Add(Geom_Add(Geom_Scale(sps::Abs3(axes[0]), e.x), Geom_Scale(sps::Abs3(axes[1]), e.y)),
                            Geom_Scale(sps::Abs3(axes[2]), e.z));
    shape->bounds.centre = Geom_WithW(box->centre, Vec4_Length3(h));
    shape->bounds.halfExtents = Geom_WithW(h, shape->bounds.halfExtents.w);
    OrientedBoxPrimitive_Construct(&shape->primitive, box);
    sps::Finish(shape, kPrimitiveOrientedBox, 255, typeMask);
    return shape;
}

SinglePrimitiveShape* QuadCollisionShape_Create(const Quad* quad, CollisionTypeMask typeMask)
{
    SinglePrimitiveShape* shape = sps::Allocate(kShapeKindQuad);
    if (shape == nullptr)
        return nullptr;
    Vec4 low = quad->corner[0], high = quad->corner[0];
    for (int i = 1; i < 4; ++i)
    {
        low = sps::Min3(low, quad->corner[i]);
        high = sps::Max3(high, quad->corner[i]);
    }
    sps::SetBounds(shape, low, high);
    QuadPrimitive_Construct(quad, 0xF0000002u, &shape->primitive, 255, typeMask);
    sps::Finish(shape, 0xF0000002u, 255, typeMask);
    return shape;
}
