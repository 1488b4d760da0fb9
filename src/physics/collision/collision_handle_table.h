// The collision handle table: the process-wide table that names every CollisionShape by a 32-bit
// handle that stays safe to hold after the shape is gone, the collision lock and the allocator that
// every shape and its arrays come from.
//
//   CollisionHandleTable_Init();                      // start-up: 0 built, 1 already there, <0 no memory
//   void* mem = CollisionAllocator_Current()->AllocAligned(sizeof(MyShape), 16);
//   auto* shape = new (mem) MyShape;                  // its constructor runs CollisionShape_ConstructBase
//   CollisionHandle h = shape->handle;                // 0x8000 for the first shape of a fresh table
//   if (CollisionShape* s = CollisionHandle_Resolve(h)) ...   // null once the shape is gone
//   RefObject_Release(shape);                         // the last release destroys it, unregistering h
//   CollisionHandleTable_Shutdown();                  // the allocator becomes the process heap
//
// A handle resolves while the entry at its index (bits 0-14) holds its generation (bits 15-24, 1..1023,
// never 0) and an object; bits 25-31 are ignored, so a PartKey and a PartMotion word resolve too. A freed
// entry keeps its generation; the next registration there advances it (1023 wraps to 1).
//
// Thread contract: registration, unregistration and every shape reference count change under the
// collision lock, a recursive critical section (the last release destroys the shape inside it, and the
// destructor unregisters under the same lock). Resolution takes no lock: use the pointer only while a
// reference keeps the shape alive. Init and Shutdown run on the main thread at start-up and shutdown.
#pragma once

#include "core/result.h"
#include "physics/collision/collision_shape.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kCollisionHandleTableSize = 4096;
inline constexpr std::uint32_t kCollisionHandleIndexMask = 0x7FFF;
inline constexpr std::uint32_t kCollisionHandleGenerationMask = 0x3FF;
inline constexpr int kCollisionHandleGenerationShift = 15;
static_assert(kCollisionHandleTableSize - 1 <= kCollisionHandleIndexMask, "every entry index fits the index bits");

// The allocator every collision object, array and the table itself come from.
class CollisionAllocator
{
public:
    virtual ~CollisionAllocator() = default;
    virtual void* Alloc(std::size_t size) = 0;
    virtual void Free(void* block) = 0;
    virtual void* AllocAligned(std::size_t size, std::size_t alignment) = 0;
    virtual void FreeAligned(void* block) = 0;
};

// Null before the table is first built; the engine heaps' allocator (the calling thread's current heap)
// from CollisionHandleTable_Init on; the process heap's after shutdown, so shapes released late are
// freed without the engine heaps.
CollisionAllocator* CollisionAllocator_Current();
CollisionAllocator* CollisionAllocator_Engine();
CollisionAllocator* CollisionAllocator_ProcessHeap();

struct CollisionHandleEntry
{
    std::uint32_t generation; // 0 never used, else 1..1023
    CollisionShape* object;   // null while free
};

// 1 when the table already exists; 0 after building it; E_OUTOFMEMORY (with a diagnostic, the table
// left unbuilt) when its entries cannot be allocated: start-up must stop then.
HRESULT CollisionHandleTable_Init();
// Frees the entries and the lock; in every case the allocator becomes the process heap's.
void CollisionHandleTable_Shutdown();
// Registers the object in the first free entry and writes the handle to *out and the object; all ones
// when the table is full or not built.
CollisionHandle* CollisionHandleTable_Register(CollisionShape* object, CollisionHandle* out);
// Frees the object's entry when it still holds this object; the object's handle becomes all ones.
void CollisionHandleTable_Unregister(CollisionShape* object);
// Entries that hold an object (statistics).
std::uint32_t CollisionHandleTable_Registered();

// The collision lock (recursive for its owner).
void CollisionLock_Enter();
void CollisionLock_Leave();

// The shape a handle names, or null (stale, foreign, all ones, table not built).
CollisionShape* CollisionHandle_Resolve(std::uint32_t handle);

// Part motion by handle, by PartKey and by hit; null when the handle does not resolve.
PartMotion* CollisionHandle_GetPartRecord(CollisionHandle handle, std::uint32_t partIndex);
PartMotion* PartKey_GetPartRecord(PartKey key);
// Null unless the hit's flags carry 0x40000 or 0x1000000; then the part record of the hit's primitive.
PartMotion* CollisionHit_GetPartMotion(const CollisionHit* hit);
