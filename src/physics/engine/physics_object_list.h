// The global list of every physics object: live objects, and the objects released during the frame,
// which the world destroys in phase 38 when no island job can hold them any more.
//
//   PhysicsObjectList_Add(proxy);            // by its creator, once
//   PhysicsObjectList_Release(proxy);        // by its owner, once (the object class's release)
//   PhysicsObjectList_EndFrame();            // phase 38: every live object's end-of-frame operation
//   PhysicsObjectList_FlushReleased();       // then the released ones are destroyed
//   PhysicsObjectList_DestroyAll();          // world shutdown: released first, then live
//
// Thread contract: every operation takes the list lock (a RecursiveLock, so it locks only while the
// workers run phases). When both are needed the world lock is taken first, never the other way round.
#pragma once

#include "core/lock.h"
#include "physics/engine/physics_object.h"

struct PhysicsObjectChain
{
    PhysicsObject* head;
    PhysicsObject* tail;
    std::int32_t count;
};

struct PhysicsObjectList
{
    PhysicsObjectChain live;
    PhysicsObjectChain released;
    RecursiveLock lock;
};

PhysicsObjectList& PhysicsObjectList_Get();
// Lock free (count 0, owner 8).
void PhysicsObjectList_Init();
// Appends at the tail of the live list. E_INVALIDARG (reported, nothing changes) for null or an object
// already in a list.
HRESULT PhysicsObjectList_Add(PhysicsObject* object);
// Live list -> tail of the released list. E_INVALIDARG (reported, nothing changes) for null or an
// object that is not live, such as a second release.
HRESULT PhysicsObjectList_Release(PhysicsObject* object);
// Destroys the released objects, head first.
void PhysicsObjectList_FlushReleased();
// Released objects first, then the live ones.
void PhysicsObjectList_DestroyAll();
// The end-of-frame operation of every live object, in list order.
void PhysicsObjectList_EndFrame();
