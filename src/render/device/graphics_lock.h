// The graphics layer's one lock: `GraphicsCriticalSection`, which exists only while the device runs
// in threaded mode (`DeviceThreadedFlag` nonzero). Every change of a graphics table (texture slots,
// render-target sets, the tracking list, the resource table) takes it through GraphicsLock_Enter, so
// the mesh loader thread may create textures while the main thread draws.
//
//   GraphicsLock_Init(true);              // device start-up, threaded mode
//   {
//       GraphicsLockScope lock;           // nothing is taken while not threaded
//       ... change a table ...
//   }
//   GraphicsLock_Shutdown();              // device shutdown
//
// Thread contract: Init and Shutdown on the main thread while no other thread touches the graphics
// tables; Enter and Leave from any thread (recursive for the owner).
#pragma once

#include "core/sync.h"

#include <cstdint>

// The start record's threaded word; while nonzero the critical section exists and is taken.
extern std::int32_t DeviceThreadedFlag;
extern CriticalSection GraphicsCriticalSection;

// Threaded: initialises the critical section (spin count 4096) and sets the flag.
void GraphicsLock_Init(bool threaded);
// Deletes the critical section (when threaded) and clears the flag.
void GraphicsLock_Shutdown();

void GraphicsLock_Enter();
void GraphicsLock_Leave();

class GraphicsLockScope
{
public:
    GraphicsLockScope() { GraphicsLock_Enter(); }
    ~GraphicsLockScope() { GraphicsLock_Leave(); }
    GraphicsLockScope(const GraphicsLockScope&) = delete;
    GraphicsLockScope& operator=(const GraphicsLockScope&) = delete;
};

// One more reference on a counted graphics object (its `refCount`), under the lock: the loader
// threads take and drop references while the main thread draws. The new count; 0 for null.
template <typename Counted>
std::int32_t GraphicsLock_AddRef(Counted* object)
{
    if (object == nullptr)
        return 0;
    GraphicsLockScope lock;
    return ++object->refCount;
}

// Points `slot` at `next` under the lock: a reference taken on `next` (when not null), then the one
// `slot` held dropped with `unref` (which may tear that object down).
template <typename Counted>
void GraphicsLock_Replace(Counted*& slot, Counted* next, std::int32_t (*unref)(Counted*))
{
    GraphicsLockScope lock;
    GraphicsLock_AddRef(next);
    Counted* previous = slot;
    slot = next;
    unref(previous);
}
