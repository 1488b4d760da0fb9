#include "entity/shape_resource.h"

#include "core/diagnostics.h"
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "entity/collision_set_manager.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/primitive_list_shape.h"
#include "physics/collision/single_primitive_shape.h"
#include "physics/collision/transformed_shape.h"

namespace shape_resource_cpp
{

constexpr std::int32_t kTicketToPush = -2; // the queue was full: pushed again by the next poll

RecursiveLock g_lockWithoutRegistry;

RecursiveLock* ObjectLock()
{
    ModelResourceManager* manager = ModelResourceManager_Instance();
    return manager != nullptr ? &manager->lock : &g_lockWithoutRegistry;
}

// Pushes every set whose ticket is still to be pushed; false while one did not fit this frame.
bool PushPending(ShapeResource* object, bool add)
{
    CollisionSetManager* sets = CollisionSetManager_Get();
    bool all = true;
    for (std::int32_t i = 0; i < object->worldCount; ++i)
    {
        if (object->tickets[i] != kTicketToPush)
            continue;
        const std::int32_t ticket = sets == nullptr ? -1
                                    : add ? CollisionSetManager_RequestAdd(sets, object->handle, object->worlds[i])
                                          : CollisionSetManager_RequestRemove(sets, object->handle, object->worlds[i]);
        if (ticket == -1)
        {
            all = false;
            continue;
        }
        object->tickets[i] = ticket;
    }
    return all;
}

void StartPushes(ShapeResource* object, bool add)
{
    for (std::int32_t i = 0; i < object->worldCount; ++i)
        object->tickets[i] = kTicketToPush;
    PushPending(object, add);
}

// Every ticket pushed and done (a done ticket becomes -1).
bool AllDone(ShapeResource* object, bool add)
{
    if (!PushPending(object, add))
        return false;
    const CollisionSetManager* sets = CollisionSetManager_Get();
    bool done = true;
    for (std::int32_t i = 0; i < object->worldCount; ++i)
    {
        if (object->tickets[i] == -1)
            continue;
        if (sets == nullptr || CollisionSetManager_IsDone(object->tickets[i], sets, object->handle))
            object->tickets[i] = -1;
        else
            done = false;
    }
    return done;
}

void Resolve(ShapeResource* object)
{
    object->object = CollisionHandle_Resolve(object->handle);
}

bool AddPoll(ShapeResource* object, JobCallback poll)
{
    TaskNode* node = TaskRegistry_Add(kPhaseRender, poll, object, 0);
    if (node == nullptr)
        return false;
    node->flags |= kJobRunWhilePaused;
    TaskNode_PushFront(&object->tasks, node);
    return true;
}

void AddingPoll(void* data, std::uint32_t, std::uint64_t)
{
    auto* object = static_cast<ShapeResource*>(data);
    {
        RecursiveLockGuard guard(ObjectLock());
        if ((object->flags & (kResourceDestroyScheduled | kResourceDetaching)) != 0)
            return;
        if (object->state == kShapeAdding)
        {
            if (!AllDone(object, true))
                return;
            Resolve(object);
            object->state = kShapeReady;
        }
        if ((object->flags & kResourceFailed) == 0)
            object->flags |= kResourceReady;
    }
    TaskList_FreeAll(&object->tasks);
}

// After the last release: wait for the adds, queue the removes, wait for them, then the base release.
void DetachPoll(void* data, std::uint32_t, std::uint64_t)
{
    auto* object = static_cast<ShapeResource*>(data);
    {
        RecursiveLockGuard guard(ObjectLock());
        if (object->state == kShapeAdding)
        {
            if (!AllDone(object, true))
                return;
            Resolve(object);
            StartPushes(object, false);
            object->state = kShapeRemoving;
            return;
        }
        if (object->state == kShapeRemoving)
        {
            if (!AllDone(object, false))
                return;
            object->state = kShapeRemoved;
        }
        object->flags &= ~kResourceDetaching;
    }
    TaskList_FreeAll(&object->tasks);
    RecursiveLockGuard guard(ObjectLock());
    object->ResourceObject::OnFinalRelease();
}

// The shape of the spec with its one reference, its handle written into its primitives; null when the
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

ShapeResource::ShapeResource()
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

void ShapeResource::OnFinalRelease()
{
    const bool inSets = worldCount != 0 && (state == kShapeAdding || state == kShapeReady);
    if (!inSets || (flags & kResourceDetaching) != 0)
    {
        ResourceObject::OnFinalRelease();
        return;
    }
    flags |= kResourceDetaching;
    TaskList_FreeAll(&tasks);
    if (state == kShapeReady)
    {
        shape_resource_cpp::StartPushes(this, false);
        state = kShapeRemoving;
    }
    if (!shape_resource_cpp::AddPoll(this, &shape_resource_cpp::DetachPoll))
    {
        // No task to wait with: the sets keep a handle that resolves to nothing once the object goes.
        Diag_Print("resource: no task to take a shape out of its collision sets\n");
        flags &= ~kResourceDetaching;
        ResourceObject::OnFinalRelease();
    }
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
    object->worldCount = static_cast<std::int32_t>(worldCount);
    for (std::uint32_t i = 0; i < worldCount; ++i)
        object->worlds[i] = worlds[i] & 1u;
    if (worldCount != 0)
    {
        object->state = kShapeAdding;
        shape_resource_cpp::StartPushes(object, true);
        if (!shape_resource_cpp::AddPoll(object, &shape_resource_cpp::AddingPoll))
            return E_FAIL;
        return 0;
    }
    shape_resource_cpp::Resolve(object);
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
