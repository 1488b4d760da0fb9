// The collision-set membership shared by the resource objects that place a collision object in
// collision sets (a loaded ".gct" file, a shape): a ticket per set, the adds queued when the object
// is bound and the removes after its last release, the poll that makes it ready once every set took
// it in, and the poll that waits for the removes before the base release.
//
//   class MyKind final : public CollisionSetMember { MyKind() : CollisionSetMember(kMyStates) {} ... };
//   object->handle = placed;  object->worldCount = n;  ... worlds ...
//   object->state = kMyAdding;  CollisionSetMember_StartPushes(object, true);
//   CollisionSetMember_AddPoll(object, &CollisionSetMember_AddingPoll);
//
// Each kind numbers its states itself (CollisionSetStates); the membership moves `state` through the
// kind's adding, in, removing and removed codes.
// Thread contract: the polls run in phase 38 (also while paused) and change the object under the
// registry's lock (or one lock of their own when there is no registry).
#pragma once

#include "core/lock.h"
#include "physics/collision/collision_shape.h"
#include "resource/model_resource_manager.h"

#include <cstdint>

inline constexpr int kCollisionSetMemberSetsMax = 4;

// A kind's codes for the membership's states, and what its message calls the object.
struct CollisionSetStates
{
    std::int32_t adding;
    std::int32_t in;
    std::int32_t removing;
    std::int32_t removed;
    const char* noDetachTaskMessage; // printed when no task is left to take the object out of its sets
};

class CollisionSetMember : public ResourceObject
{
public:
    explicit CollisionSetMember(const CollisionSetStates& states, std::int32_t unbound)
        : state(unbound), states_(states)
    {
    }
    // In sets (or on its way in): leave them first, then the base release.
    void OnFinalRelease() override;

    // The kind's step before the adds: true once the adding state may be polled this frame (a loaded
    // kind waits for its file here). Called under the object lock.
    virtual bool PollBeforeAdding() { return true; }
    // Every set took the object in (or it is on its way out having never been resolved).
    virtual void OnSetsTookIn() {}

    const CollisionSetStates& States() const { return states_; }

    CollisionHandle handle = kCollisionHandleNone;
    std::int32_t state;
    std::uint16_t worldCount = 0;
    std::uint32_t worlds[kCollisionSetMemberSetsMax] = {};
    std::int32_t tickets[kCollisionSetMemberSetsMax] = {-1, -1, -1, -1}; // -1 done, -2 still to push

private:
    CollisionSetStates states_;
};

// The registry's lock, or the membership's own when there is no registry.
RecursiveLock* CollisionSetMember_Lock();
// Marks every set's ticket to push and pushes the adds (or removes); a set whose push did not fit
// this frame keeps its mark for the next poll.
void CollisionSetMember_StartPushes(CollisionSetMember* object, bool add);
// Pushes what is still marked, then true once every ticket is done.
bool CollisionSetMember_AllDone(CollisionSetMember* object, bool add);
// Registers a poll of the object in phase 38, also while paused; false when the task pool is empty.
bool CollisionSetMember_AddPoll(CollisionSetMember* object, JobCallback poll);
// The poll while going in: the kind's step, then the adds; marks the object ready (unless failed) and
// ends its polls once every set took it in.
void CollisionSetMember_AddingPoll(void* data, std::uint32_t value, std::uint64_t jobContext);
