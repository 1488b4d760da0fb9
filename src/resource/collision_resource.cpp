#include "resource/collision_resource.h"

#include "core/diagnostics.h"
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/lock.h"
#include "core/task_registry.h"
#include "physics/collision/collision_handle_table.h"
#include "physics/collision/collision_mesh_shape.h"
#include "resource/collision_mesh_request.h"
#include "resource/resource_loader.h"

namespace collision_resource
{

// The lock the registry changes object flags under; a lock of our own when no registry exists (start-up
// and shutdown, when no phase runs in parallel).
RecursiveLock g_lockWithoutRegistry;

RecursiveLock* FlagsLock()
{
    ModelResourceManager* manager = ModelResourceManager_Instance();
    return manager != nullptr ? &manager->lock : &g_lockWithoutRegistry;
}

// Once the request is complete: ready with the request's mesh, or failed (the file was missing or
// refused, or it held no mesh we could name). False while the request is still on its way.
bool TakeRequestResult(CollisionResource* object)
{
    const std::uint32_t requestFlags = object->request->Flags() & kRequestDoneMask;
    if (requestFlags == 0)
        return false;
    if (requestFlags == kRequestParsed)
    {
        const auto handle = static_cast<CollisionHandle>(object->request->collisionHandle);
        if (CollisionMeshShape* mesh = CollisionShape_AsMesh(CollisionHandle_Resolve(handle)))
        {
            object->meshHandle = handle;
            object->mesh = mesh;
            object->flags |= kResourceReady;
            return true;
        }
        Diag_Print("resource: %s gave no collision mesh\n", object->request->path);
    }
    else
    {
        Diag_Print("resource: collision file %s could not be loaded\n", object->request->path);
    }
    object->flags |= kResourceFailed;
    return true;
}

void Poll(void* data, std::uint32_t, std::uint64_t)
{
    auto* object = static_cast<CollisionResource*>(data);
    {
        RecursiveLockGuard guard(FlagsLock());
        // Released already: its destruction frees this task; nobody waits for the result any more.
        if ((object->flags & (kResourceDestroyScheduled | kResourceReady | kResourceFailed)) != 0)
            return;
        if (!TakeRequestResult(object))
            return;
    }
    // The registry settles the object (ready callback, settled list) in its own phase-38 task.
    TaskList_FreeAll(&object->tasks);
}

} // namespace collision_resource

CollisionResource::CollisionResource()
{
    type = kResourceTypeCollisionFile;
    flags = 2u << kResourceDelayShift;
}

void CollisionResource::FreeContent(bool immediate)
{
    (void)immediate;
    mesh = nullptr;
    meshHandle = kCollisionHandleNone;
    if (request != nullptr)
    {
        ResourceLoader_Release(request);
        request = nullptr;
    }
}

CollisionResource* CollisionResource_Load(ModelResourceManager* manager, const char* path)
{
    // The request record and whatever the find or enqueue allocates belong to the resource heap.
    ScopedHeap scope(kHeapResource);
    auto* object = new CollisionResource;
    if (object == nullptr)
    {
        Diag_Print("resource: no memory for the collision object of %s\n", path);
        return nullptr;
    }
    if (ResourceLoader* loader = ResourceLoader_Instance())
    {
        // Two loads of one file on different workers must find one request, not make two.
        RecursiveLockGuard guard(&loader->lock);
        object->request = CollisionMeshRequest_Create(path);
    }
    else
    {
        object->request = CollisionMeshRequest_Create(path);
    }
    if (object->request == nullptr)
    {
        Diag_Print("resource: no request for collision file %s\n", path);
        ResourceObject_Release(object);
        return nullptr;
    }
    bool finished = false;
    {
        RecursiveLockGuard guard(collision_resource::FlagsLock());
        finished = collision_resource::TakeRequestResult(object);
    }
    if (finished && (object->flags & kResourceFailed) != 0)
    {
        // A request that failed before us (or had no loader to run it) fails this load too.
        ResourceObject_Release(object);
        return nullptr;
    }
    if (!finished)
    {
        TaskNode* poll = TaskRegistry_Add(kPhaseRender, &collision_resource::Poll, object, 0);
        if (poll == nullptr)
        {
            ResourceObject_Release(object);
            return nullptr;
        }
        TaskNode_PushFront(&object->tasks, poll);
    }
    ModelResourceManager_Register(manager, object);
    return object;
}
