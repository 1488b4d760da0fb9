// Base of every handle-carrying class: a handle-table entry, a weak-reference anchor and a task list.
//
//   class Emitter : public HandleObject
//   {
//   public:
//       Emitter() : HandleObject(kHandleTypeEmitter) {}
//       void Release() override { /* detach from managers before deletion */ }
//   };
//   Emitter* e = new Emitter;          // from the calling thread's current heap
//   Object_Destroy(e);                 // deferred to the end of the phase while workers run
//
// Objects are allocated from the named heaps (operator new of the class is Mem_New), so the heaps must
// be up. Never `delete` a handle object directly: Object_Destroy frees its handle, calls Release, then
// deletes it.
// Thread contract: Object_Destroy from any phase job; deletion itself happens on the main thread
// between phases when the workers run, at once otherwise.
#pragma once

#include "core/handle_table.h"
#include "core/weak_ref.h"

#include <cstddef>
#include <cstdint>

struct TaskNode;

class HandleObject : public WeakRefTarget
{
public:
    explicit HandleObject(std::uint32_t typeCode); // HandleObject_Construct
    ~HandleObject() override;                      // HandleObject_Destruct: tasks, weak references
    // Hook that runs before deletion.
    virtual void Release() {}

    // Null (and no construction) when the current heap is exhausted or not up.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* pointer);

    std::uint32_t typeCode;
    Handle handle = 0;
    TaskNode* taskList = nullptr;
};

// Outside parallel phases: frees the entry, calls Release and deletes the object. During a parallel
// phase: marks the entry (type code 0) and queues it for HandleTable_FlushPending. Null is ignored; a
// second call for the same object does nothing.
void Object_Destroy(HandleObject* object);
// Queues Object_Destroy as a job of phase 39 ("cleanup"), once per object.
void Object_DestroyDeferred(HandleObject* object);
