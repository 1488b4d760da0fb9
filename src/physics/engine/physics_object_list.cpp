#include "physics/engine/physics_object_list.h"

#include "core/diagnostics.h"

namespace physics_object_list
{

PhysicsObjectList g_list;

void Append(PhysicsObjectChain* chain, PhysicsObject* object)
{
    object->previous = chain->tail;
    object->next = nullptr;
    if (chain->tail)
        chain->tail->next = object;
    else
        chain->head = object;
    chain->tail = object;
    chain->count += 1;
}

void Unlink(PhysicsObjectChain* chain, PhysicsObject* object)
{
    if (object->previous)
        object->previous->next = object->next;
    else
        chain->head = object->next;
    if (object->next)
        object->next->previous = object->previous;
    else
        chain->tail = object->previous;
    object->previous = nullptr;
    object->next = nullptr;
    chain->count -= 1;
}

void DestroyChain(PhysicsObjectChain* chain)
{
    while (PhysicsObject* object = chain->head)
    {
        Unlink(chain, object);
        object->listState = PhysicsListState::None;
        object->objectClass->destroy(object);
    }
}

} // namespace physics_object_list

PhysicsObjectList& PhysicsObjectList_Get()
{
    return physics_object_list::g_list;
}

void PhysicsObjectList_Init()
{
    RecursiveLock_Reset(&physics_object_list::g_list.lock);
}

HRESULT PhysicsObjectList_Add(PhysicsObject* object)
{
    PhysicsObjectList& list = physics_object_list::g_list;
    RecursiveLockGuard guard(&list.lock);
    if (!object || object->listState != PhysicsListState::None)
    {
        Diag_Print("PhysicsObjectList_Add: object %p is already listed\n", static_cast<void*>(object));
        return E_INVALIDARG;
    }
    physics_object_list::Append(&list.live, object);
    object->listState = PhysicsListState::Live;
    return S_OK;
}

HRESULT PhysicsObjectList_Release(PhysicsObject* object)
{
    PhysicsObjectList& list = physics_object_list::g_list;
    RecursiveLockGuard guard(&list.lock);
    if (!object || object->listState != PhysicsListState::Live)
    {
        Diag_Print("PhysicsObjectList_Release: object %p is not live (released twice?)\n", static_cast<void*>(object));
        return E_INVALIDARG;
    }
    physics_object_list::Unlink(&list.live, object);
    physics_object_list::Append(&list.released, object);
    object->listState = PhysicsListState::Released;
    return S_OK;
}

void PhysicsObjectList_FlushReleased()
{
    PhysicsObjectList& list = physics_object_list::g_list;
    RecursiveLockGuard guard(&list.lock);
    physics_object_list::DestroyChain(&list.released);
}

void PhysicsObjectList_DestroyAll()
{
    PhysicsObjectList& list = physics_object_list::g_list;
    RecursiveLockGuard guard(&list.lock);
    physics_object_list::DestroyChain(&list.released);
    physics_object_list::DestroyChain(&list.live);
}

void PhysicsObjectList_EndFrame()
{
    PhysicsObjectList& list = physics_object_list::g_list;
    RecursiveLockGuard guard(&list.lock);
    for (PhysicsObject* object = list.live.head; object; object = object->next)
    {
        if (object->objectClass->endFrame)
            object->objectClass->endFrame(object);
    }
}
