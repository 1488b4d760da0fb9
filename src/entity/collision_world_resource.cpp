#include "entity/collision_world_resource.h"

#include "core/diagnostics.h"
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "entity/collision_set_manager.h"
#include "physics/collision/collision_handle_table.h"
#include "resource/collision_mesh_request.h"
#include "resource/resource_loader.h"

namespace collision_world_resource_cpp
{

RecursiveLock g_lockWithoutRegistry;

RecursiveLock* ObjectLock()
{
    ModelResourceManager* manager = ModelResourceManager_Instance();
    return manager != nullptr ? &manager->lock : &g_lockWithoutRegistry;
}

// Takes a ticket per set whose ticket is pending a push (-1 after a full queue is pushed again).
// False while some push could not be queued this frame.
bool PushAll(CollisionWorldResource* object, bool add, std::uint32_t* pushed)
{
    CollisionSetManager* sets = CollisionSetManager_Get();
    if (sets == nullptr)
        return false;
    bool all = true;
    for (std::uint16_t i = 0; i < object->worldCount; ++i)
    {
        if ((*pushed & (1u << i)) != 0)
            continue;
        const std::int32_t ticket = add ? CollisionSetManager_RequestAdd(sets, object->handle, object->worlds[i])
                                        : CollisionSetManager_RequestRemove(sets, object->handle, object->worlds[i]);
        if (ticket == -1)
        {
            all = false; // the queue is full this frame: pushed again by the next poll
            continue;
        }
        object->tickets[i] = ticket;
        *pushed |= 1u << i;
    }
    return all;
}

// Every ticket done (a done ticket becomes -1).
bool TicketsDone(CollisionWorldResource* object)
{
    const CollisionSetManager* sets = CollisionSetManager_Get();
    bool done = true;
    for (std::uint16_t i = 0; i < object->worldCount; ++i)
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

void StartPushes(CollisionWorldResource* object, bool add)
{
    std::uint32_t pushed = 0;
    PushAll(object, add, &pushed);
    // Sets whose push did not fit keep ticket -2 ("to push") for the poll.
    for (std::uint16_t i = 0; i < object->worldCount; ++i)
        if ((pushed & (1u << i)) == 0)
            object->tickets[i] = -2;
}

// Pushes the sets still marked -2; false while one is left.
bool RetryPushes(CollisionWorldResource* object, bool add)
{
    std::uint32_t pushed = 0;
    for (std::uint16_t i = 0; i < object->worldCount; ++i)
        if (object->tickets[i] != -2)
            pushed |= 1u << i;
    const bool all = PushAll(object, add, &pushed);
    for (std::uint16_t i = 0; i < object->worldCount; ++i)
        if ((pushed & (1u << i)) == 0)
            object->tickets[i] = -2;
    return all;
}

bool AllPushedAndDone(CollisionWorldResource* object, bool add)
{
    if (!RetryPushes(object, add))
        return false;
    return TicketsDone(object);
}

void LoadPoll(void* data, std::uint32_t, std::uint64_t)
{
    auto* object = static_cast<CollisionWorldResource*>(data);
    {
        RecursiveLockGuard guard(ObjectLock());
        if ((object->flags & (kResourceDestroyScheduled | kResourceDetaching)) != 0)
            return;
        if (object->state == kCollisionWorldLoading)
        {
            const std::uint32_t done = object->request->Flags() & kRequestDoneMask;
            if (done == 0)
                return;
            const auto handle = static_cast<CollisionHandle>(object->request->collisionHandle);
            if (done != kRequestParsed || CollisionHandle_Resolve(handle) == nullptr)
            {
                // No object to put in the sets: failed, never resolved.
                Diag_Print("resource: collision file %s gave no collision object\n", object->request->path);
                object->flags |= kResourceFailed;
                object->worldCount = 0;
                object->state = kCollisionWorldIn;
            }
            else
            {
                object->handle = handle;
                if (object->worldCount != 0)
                {
                    StartPushes(object, true);
                    object->state = kCollisionWorldAdding;
                    return;
                }
                object->state = kCollisionWorldIn;
            }
        }
        if (object->state == kCollisionWorldAdding)
        {
            if (!AllPushedAndDone(object, true))
                return;
            object->state = kCollisionWorldIn;
        }
        if ((object->flags & kResourceFailed) == 0)
            object->flags |= kResourceReady;
    }
    TaskList_FreeAll(&object->tasks);
}

// After the last release: wait for the adds, queue the removes, wait for them, then the base release.
void DetachPoll(void* data, std::uint32_t, std::uint64_t)
{
    auto* object = static_cast<CollisionWorldResource*>(data);
    {
        RecursiveLockGuard guard(ObjectLock());
        if (object->state == kCollisionWorldAdding)
        {
            if (!AllPushedAndDone(object, true))
                return;
            StartPushes(object, false);
            object->state = kCollisionWorldRemoving;
            return;
        }
        if (object->state == kCollisionWorldRemoving)
        {
            if (!AllPushedAndDone(object, false))
                return;
            object->state = kCollisionWorldRemoved;
        }
        object->flags &= ~kResourceDetaching;
    }
    TaskList_FreeAll(&object->tasks);
    RecursiveLockGuard guard(ObjectLock());
    object->ResourceObject::OnFinalRelease();
}

} // namespace collision_world_resource_cpp

CollisionWorldResource::CollisionWorldResource()
{
    type = 3;
    flags = 2u << kResourceDelayShift;
}

void CollisionWorldResource::OnFinalRelease()
{
    const bool inSets = worldCount != 0 && (state == kCollisionWorldAdding || state == kCollisionWorldIn);
    if (!inSets || (flags & kResourceDetaching) != 0)
    {
        ResourceObject::OnFinalRelease();
        return;
    }
    flags |= kResourceDetaching;
    TaskList_FreeAll(&tasks);
    if (state == kCollisionWorldIn)
    {
        collision_world_resource_cpp::StartPushes(this, false);
        state = kCollisionWorldRemoving;
    }
    TaskNode* node = TaskRegistry_Add(kPhaseRender, &collision_world_resource_cpp::DetachPoll, this, 0);
    if (node == nullptr)
    {
        // No task to wait with: the sets keep a handle that resolves to nothing once the request goes.
        Diag_Print("resource: no task to take a collision object out of its sets\n");
        flags &= ~kResourceDetaching;
        ResourceObject::OnFinalRelease();
        return;
    }
    node->flags |= kJobRunWhilePaused;
    TaskNode_PushFront(&tasks, node);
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
    TaskNode* poll = object->request != nullptr
                         ? TaskRegistry_Add(kPhaseRender, &collision_world_resource_cpp::LoadPoll, object, 0)
                         : nullptr;
    if (poll == nullptr)
    {
        object->state = kCollisionWorldUnbound;
        ResourceObject_Release(object);
        return nullptr;
    }
    poll->flags |= kJobRunWhilePaused;
    TaskNode_PushFront(&object->tasks, poll);
    ModelResourceManager_Register(manager, object);
    return object;
}
