#include "entity/collision_set_member.h"

#include "core/diagnostics.h"
#include "core/frame_phase.h"
#include "core/task_registry.h"
#include "entity/collision_set_manager.h"

namespace collision_set_member_cpp
{

constexpr std::int32_t kTicketToPush = -2; // the queue was full: pushed again by the next poll

RecursiveLock g_lockWithoutRegistry;

// Pushes every set whose ticket is still to be pushed; false while one did not fit this frame.
bool PushPending(CollisionSetMember* object, bool add)
{
    CollisionSetManager* sets = CollisionSetManager_Get();
    bool all = true;
    for (std::uint16_t i = 0; i < object->worldCount; ++i)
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

// After the last release: wait for the adds, queue the removes, wait for them, then the base release.
void DetachPoll(void* data, std::uint32_t, std::uint64_t)
{
    auto* object = static_cast<CollisionSetMember*>(data);
    const CollisionSetStates& states = object->States();
    {
        RecursiveLockGuard guard(CollisionSetMember_Lock());
        if (object->state == states.adding)
        {
            if (!CollisionSetMember_AllDone(object, true))
                return;
            object->OnSetsTookIn();
            CollisionSetMember_StartPushes(object, false);
            object->state = states.removing;
            return;
        }
        if (object->state == states.removing)
        {
            if (!CollisionSetMember_AllDone(object, false))
                return;
            object->state = states.removed;
        }
        object->flags &= ~kResourceDetaching;
    }
    TaskList_FreeAll(&object->tasks);
    RecursiveLockGuard guard(CollisionSetMember_Lock());
    object->ResourceObject::OnFinalRelease();
}

} // namespace collision_set_member_cpp

void CollisionSetMember::OnFinalRelease()
{
    const bool inSets = worldCount != 0 && (state == states_.adding || state == states_.in);
    if (!inSets || (flags & kResourceDetaching) != 0)
    {
        ResourceObject::OnFinalRelease();
        return;
    }
    flags |= kResourceDetaching;
    TaskList_FreeAll(&tasks);
    if (state == states_.in)
    {
        CollisionSetMember_StartPushes(this, false);
        state = states_.removing;
    }
    if (!CollisionSetMember_AddPoll(this, &collision_set_member_cpp::DetachPoll))
    {
        // No task to wait with: the sets keep a handle that resolves to nothing once the object goes.
        Diag_Print("%s", states_.noDetachTaskMessage);
        flags &= ~kResourceDetaching;
        ResourceObject::OnFinalRelease();
    }
}

RecursiveLock* CollisionSetMember_Lock()
{
    ModelResourceManager* manager = ModelResourceManager_Instance();
    return manager != nullptr ? &manager->lock : &collision_set_member_cpp::g_lockWithoutRegistry;
}

void CollisionSetMember_StartPushes(CollisionSetMember* object, bool add)
{
    for (std::uint16_t i = 0; i < object->worldCount; ++i)
        object->tickets[i] = collision_set_member_cpp::kTicketToPush;
    collision_set_member_cpp::PushPending(object, add);
}

bool CollisionSetMember_AllDone(CollisionSetMember* object, bool add)
{
    if (!collision_set_member_cpp::PushPending(object, add))
        return false;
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

bool CollisionSetMember_AddPoll(CollisionSetMember* object, JobCallback poll)
{
    // The polls take their data back as the membership, so it is registered as one.
    return ResourceObject_AddPoll(object, poll);
}

void CollisionSetMember_AddingPoll(void* data, std::uint32_t, std::uint64_t)
{
    auto* object = static_cast<CollisionSetMember*>(data);
    {
        RecursiveLockGuard guard(CollisionSetMember_Lock());
        if ((object->flags & (kResourceDestroyScheduled | kResourceDetaching)) != 0)
            return;
        if (!object->PollBeforeAdding())
            return;
        if (object->state == object->States().adding)
        {
            if (!CollisionSetMember_AllDone(object, true))
                return;
            object->OnSetsTookIn();
            object->state = object->States().in;
        }
        if ((object->flags & kResourceFailed) == 0)
            object->flags |= kResourceReady;
    }
    TaskList_FreeAll(&object->tasks);
}
