#include "entity/shape_resource.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "entity/collision_set_manager.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/primitive_list_shape.h"
#include "physics/collision/single_primitive_shape.h"
#include "physics/collision/transformed_shape.h"

namespace shape_resource_cpp
{

const CollisionSetStates kStates{kShapeAdding, kShapeReady, kShapeRemoving, kShapeRemoved,
                                 "resource: no task to take a shape out of its collision sets\n"};

// The shape the `ShapeSpec` describes, with its one reference, its handle written into its primitives; null when the
// collision layer could not make or register it (a shape without a handle is released here).
CollisionShape* MakeShape(const ShapeSpec& spec)
{
    CollisionShape* shape = nullptr;
    switch (spec.type)
    {
    case kShapeSpecPrimitives:
    {
        if (spec.primitives == nullptr || spec.primitiveCount == 0)
            return nullptr;
        PrimitiveListShape* list = PrimitiveListShape_Create(spec.primitives, spec.primitiveCount);
        if (list != nullptr && list->handle != kCollisionHandleNone)
            PrimitiveListShape_SetOwnerHandle(list);
        shape = list;
        break;
    }
    case kShapeSpecQuad:
    case kShapeSpecBox:
    case kShapeSpecSphere:
    case kShapeSpecCapsule:
    {
        SinglePrimitiveShape* single =
            spec.type == kShapeSpecQuad     ? QuadCollisionShape_Create(&spec.quad, spec.typeMask)
            : spec.type == kShapeSpecBox    ? BoxCollisionShape_Create(&spec.box, spec.typeMask)
            : spec.type == kShapeSpecSphere ? SphereCollisionShape_Create(&spec.sphere, spec.attribute, spec.typeMask)
                                            : CapsuleCollisionShape_Create(&spec.capsule, spec.typeMask);
        if (single != nullptr && single->handle != kCollisionHandleNone)
            single->primitive.SetOwner(single->handle);
        shape = single;
        break;
    }
    default:
        return nullptr;
    }
    if (shape != nullptr && shape->handle == kCollisionHandleNone)
    {
        RefObject_Release(shape);
        return nullptr;
    }
    return shape;
}

} // namespace shape_resource_cpp

ShapeResource::ShapeResource() : CollisionSetMember(shape_resource_cpp::kStates, kShapeUnbound)
{
    type = kResourceTypeShape;
    Mat44_SetIdentity(&placement);
}

ShapeResource::~ShapeResource()
{
    if (handle != kCollisionHandleNone)
    {
        if (CollisionShape* placed = CollisionHandle_Resolve(handle))
            RefObject_Release(placed);
    }
    handle = kCollisionHandleNone;
    object = nullptr;
}

void ShapeResource::OnSetsTookIn()
{
    object = CollisionHandle_Resolve(handle);
}

HRESULT ShapeResource_Finish(const ResourceReadyCallback* callback, std::uint32_t worldCount, ShapeResource* object,
                             const std::uint32_t* worlds, std::int32_t userValue)
{
    if (callback != nullptr)
        object->ready = *callback;
    if (worldCount > kShapeWorldsMax ||
        (worldCount != 0 && (worlds == nullptr || CollisionSetManager_Get() == nullptr)))
        return E_FAIL;
    object->userValue = userValue;
    object->worldCount = static_cast<std::uint16_t>(worldCount);
    for (std::uint32_t i = 0; i < worldCount; ++i)
        object->worlds[i] = worlds[i] & 1u;
    if (worldCount != 0)
    {
        object->state = kShapeAdding;
        CollisionSetMember_StartPushes(object, true);
        if (!CollisionSetMember_AddPoll(object, &CollisionSetMember_AddingPoll))
            return E_FAIL;
        return 0;
    }
    object->OnSetsTookIn();
    object->state = kShapeReady;
    object->flags |= kResourceReady;
    return 1;
}

HRESULT ShapeResource_Bind(ShapeResource* object, const ShapeSpec& spec, std::uint32_t worldCount,
                           const std::uint32_t* worlds, std::int32_t userValue, const ResourceReadyCallback* callback)
{
    // Spheres and capsules are made without a ready callback; capsules carry no user value.
    if (spec.type == kShapeSpecSphere || spec.type == kShapeSpecCapsule)
        callback = nullptr;
    if (spec.type == kShapeSpecCapsule)
        userValue = 0;
    if (worldCount > kShapeWorldsMax)
        return E_FAIL;
    CollisionShape* shape = shape_resource_cpp::MakeShape(spec);
    if (shape == nullptr)
    {
        Diag_Print("resource: the collision layer made no shape of kind %u\n", static_cast<unsigned>(spec.type));
        return E_FAIL;
    }
    CollisionHandle placed = kCollisionHandleNone;
    MovingTransformedShape_CreateHandle(&placed, &shape->handle, &object->placement);
    // The placed object holds the shape now (or nothing does, and it goes).
    RefObject_Release(shape);
    if (placed == kCollisionHandleNone)
    {
        Diag_Print("resource: the collision layer could not place a shape of kind %u\n",
                   static_cast<unsigned>(spec.type));
        return E_FAIL;
    }
    object->handle = placed;
    return ShapeResource_Finish(callback, worldCount, object, worlds, userValue);
}

ShapeResource* ShapeResource_Create(ModelResourceManager* manager, const Mat44* placement, const ShapeSpec& spec,
                                    std::uint32_t worldCount, const std::uint32_t* worlds, std::int32_t userValue,
                                    const ResourceReadyCallback* callback)
{
    ScopedHeap scope(kHeapResource);
    auto* object = new ShapeResource;
    if (object == nullptr)
        return nullptr;
    if (placement != nullptr)
        object->placement = *placement;
    if (ShapeResource_Bind(object, spec, worldCount, worlds, userValue, callback) < 0)
    {
        // Never in a set: its release frees it (and its placed object) at once.
        object->worldCount = 0;
        ResourceObject_Release(object);
        return nullptr;
    }
    ModelResourceManager_Register(manager, object);
    return object;
}
