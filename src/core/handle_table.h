// The program-wide handle table: 32-bit handles {index (low 16 bits), generation (high 16 bits)} that
// find an object only while it lives and only for the right type code.
//
//   Handle h = object->handle;                                     // given by HandleObject's constructor
//   if (Emitter* e = static_cast<Emitter*>(HandleTable_Lookup(h, kHandleTypeEmitter))) { ... }
//
// Entries 1..16383 are used; handle 0 is never valid. A full table (16383 live handles) gives handle 0
// and a diagnostic; the object still works but cannot be found by handle.
// Thread contract: allocation and freeing serialise on the table's recursive lock; lookups take no lock.
// While a phase runs on several threads, Object_Destroy only queues the entry (type code 0, so lookups
// fail at once); HandleTable_FlushPending deletes the queued objects on the main thread between phases.
#pragma once

#include <cstdint>

using Handle = std::uint32_t;

class HandleObject;

inline constexpr int kHandleTableSize = 16384;

// Type codes used by the program; each owning subsystem names its own.
inline constexpr std::uint32_t kHandleTypePlain = 2;
inline constexpr std::uint32_t kHandleTypeEntity = 3;
inline constexpr std::uint32_t kHandleTypeEntityModule = 4;
inline constexpr std::uint32_t kHandleTypeRenderTask = 6;
inline constexpr std::uint32_t kHandleTypeEmitter = 0xC;
// Written only into an object's own type-code field by Object_DestroyDeferred.
inline constexpr std::uint32_t kHandleTypeDestroyQueued = 1;

constexpr std::uint32_t Handle_Index(Handle h)
{
    return h & 0xFFFF;
}
constexpr std::uint32_t Handle_Generation(Handle h)
{
    return h >> 16;
}

// Builds the free list with entries 1..16383 in index order, resets the lock; entry 0's generation -1.
void HandleTable_Init();
// Takes an entry for the object: generation + 1; writes the handle to `out` and to the object's handle
// field. A null object gives 0; a full table gives 0 and a diagnostic.
Handle HandleTable_Alloc(Handle* out, HandleObject* object, std::uint32_t typeCode);
// The object when the handle's generation and type code match a live entry, else null.
HandleObject* HandleTable_Lookup(Handle handle, std::uint32_t typeCode);
// Deletes the objects queued during the last parallel phase, oldest first (main thread, workers idle).
void HandleTable_FlushPending();

int HandleTable_FreeCount();
int HandleTable_PendingCount();
