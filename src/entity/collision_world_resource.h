// A collision object loaded from a ".gct" file that also enters collision sets (the worlds its owner
// names, up to four): a resource object of the registry that is ready once the file is loaded and
// every set has taken the object in, and that leaves its sets again before its content goes.
//
//   const std::uint32_t worlds[] = {0, 1};
//   CollisionWorldResource* c = CollisionWorldResource_Load(ModelResourceManager_Instance(), "r01.gct", 2, worlds);
//   ... ready after the frame whose set queue took the adds (phase 38 applies the queue)
//   ResourceObject_Release(c);   // removes queued; once applied, the base release (two frames' delay)
//
// States: 5 not bound, 0 loading, 1 adding, 2 in the sets (ready), 3 removing, 4 removed. A failed
// load has no sets and is released like any failed object.
// Thread contract: load on the main thread or a phase job; the polls run in phase 38 and change the
// object under the registry's lock.
#pragma once

#include "entity/collision_set_member.h"

#include <cstdint>

class CollisionMeshRequest;

inline constexpr int kCollisionWorldsMax = kCollisionSetMemberSetsMax;

enum CollisionWorldState : std::uint16_t
{
    kCollisionWorldLoading = 0,
    kCollisionWorldAdding = 1,
    kCollisionWorldIn = 2,
    kCollisionWorldRemoving = 3,
    kCollisionWorldRemoved = 4,
    kCollisionWorldUnbound = 5,
};

class CollisionWorldResource final : public CollisionSetMember
{
public:
    CollisionWorldResource();
    // Waits for the file, then takes its collision object (or ends failed without sets).
    bool PollBeforeAdding() override;
    void FreeContent(bool immediate) override;

    CollisionMeshRequest* request = nullptr;
};

// Null without memory, request or collision sets (when worlds are named), or for more than four worlds.
CollisionWorldResource* CollisionWorldResource_Load(ModelResourceManager* manager, const char* path,
                                                    std::uint32_t worldCount, const std::uint32_t* worlds);
