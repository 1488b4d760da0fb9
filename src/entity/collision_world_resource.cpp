#include "entity/collision_world_resource.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "entity/collision_set_manager.h"
#include "physics/collision/collision_handle_table.h"
#include "resource/collision_mesh_request.h"
#include "resource/resource_loader.h"

namespace collision_world_resource_cpp
{

const CollisionSetStates kStates{kCollisionWorldAdding, kCollisionWorldIn, kCollisionWorldRemoving,
                                 kCollisionWorldRemoved,
                                 "resource: no task to take a collision object out of its sets\n"};

} // namespace collision_world_resource_cpp

CollisionWorldResource::CollisionWorldResource()
    : CollisionSetMember(collision_world_resource_cpp::kStates, kCollisionWorldUnbound)
{
    type = 3;
    flags = 2u << kResourceDelayShift;
}

bool CollisionWorldResource::PollBeforeAdding()
{
    if (state != kCollisionWorldLoading)
        return true;
    const std::uint32_t done = request->Flags() & kRequestDoneMask;
    if (done == 0)
        return false;
    const auto loaded = static_cast<CollisionHandle>(request->collisionHandle);
    if (done != kRequestParsed || CollisionHandle_Resolve(loaded) == nullptr)
    {
        // No object to put in the sets: failed, never resolved.
        Diag_Print("resource: collision file %s gave no collision object\n", request->path);
        flags |= kResourceFailed;
        worldCount = 0;
        state = kCollisionWorldIn;
        return true;
    }
    handle = loaded;
    if (worldCount != 0)
    {
        CollisionSetMember_StartPushes(this, true);
        state = kCollisionWorldAdding;
        return false;
    }
    state = kCollisionWorldIn;
    return true;
}

void CollisionWorldResource::FreeContent(bool immediate)
{
    (void)immediate;
    handle = kCollisionHandleNone;
    if (request != nullptr)
    {
        ResourceLoader_Release(request);
        request = nullptr;
    }
}

CollisionWorldResource* CollisionWorldResource_Load(ModelResourceManager* manager, const char* path,
                                                    std::uint32_t worldCount, const std::uint32_t* worlds)
{
    if (path == nullptr || worldCount > kCollisionWorldsMax || (worldCount != 0 && worlds == nullptr))
        return nullptr;
    if (worldCount != 0 && CollisionSetManager_Get() == nullptr)
        return nullptr;
    ScopedHeap scope(kHeapResource);
    auto* object = new CollisionWorldResource;
    if (object == nullptr)
        return nullptr;
    object->worldCount = static_cast<std::uint16_t>(worldCount);
    for (std::uint32_t i = 0; i < worldCount; ++i)
        object->worlds[i] = worlds[i] & 1u;
    if (ResourceLoader* loader = ResourceLoader_Instance())
    {
        RecursiveLockGuard guard(&loader->lock);
        object->request = CollisionMeshRequest_Create(path);
    }
    else
    {
        object->request = CollisionMeshRequest_Create(path);
    }
    object->state = kCollisionWorldLoading;
    if (object->request == nullptr || !CollisionSetMember_AddPoll(object, &CollisionSetMember_AddingPoll))
    {
        object->state = kCollisionWorldUnbound;
        ResourceObject_Release(object);
        return nullptr;
    }
    ModelResourceManager_Register(manager, object);
    return object;
}
