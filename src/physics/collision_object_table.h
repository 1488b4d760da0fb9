// The collision object table: the handles by which the rest of the program names collision objects.
//
//   CollisionObjectTable_Init();                         // start-up
//   CollisionObject* object = ...;                       // owned by the collision layer
//   std::int32_t handle = CollisionObjectTable_Add(object);       // -1 when the table is full
//   if (CollisionObject* same = CollisionObjectTable_Find(handle)) ...
//   CollisionObjectTable_Remove(handle);                 // the handle goes stale at once
//   CollisionObjectTable_Shutdown();
//
// A handle is the entry index in bits 0..14 and the entry's generation in bits 15..24; an index at or
// beyond the table's entry count, a free entry or a generation mismatch names no object. A freed
// entry's generation is advanced (10 bits, wrapping), so a handle kept past Remove no longer matches.
// The object record here holds what the layers below the collision world read: the loaded "GCTD"
// image that the resource loader's compaction may move (it stores the new address here) and its size.
// Thread contract: every function takes the table's spin lock; a found object stays valid only while
// its owner keeps it registered.
#pragma once

#include <cstdint>

inline constexpr int kCollisionObjectTableEntries = 0x8000; // the 15 index bits
inline constexpr std::int32_t kCollisionHandleNone = -1;

struct CollisionObject
{
    void* image;              // the fixed-up collision image, or null
    std::uint32_t imageSize;  // bytes of the image
    std::int32_t handle;      // the object's own handle, -1 while unregistered
};

struct CollisionObjectEntry
{
    std::uint32_t generation; // 10 bits
    CollisionObject* object;  // null while free
};

constexpr std::int32_t CollisionHandle_Make(std::uint32_t index, std::uint32_t generation)
{
    return static_cast<std::int32_t>((index & 0x7FFFu) | ((generation & 0x3FFu) << 15));
}
constexpr std::uint32_t CollisionHandle_Index(std::int32_t handle)
{
    return static_cast<std::uint32_t>(handle) & 0x7FFFu;
}
constexpr std::uint32_t CollisionHandle_Generation(std::int32_t handle)
{
    return (static_cast<std::uint32_t>(handle) >> 15) & 0x3FFu;
}

// Allocates the entries (process heap) and clears them; true when the table is usable. A second Init
// keeps the table as it is.
bool CollisionObjectTable_Init();
void CollisionObjectTable_Shutdown();

// Registers the object in the first free entry; returns the handle (also stored in the object), or -1
// when the table is full, not started or the object is null.
std::int32_t CollisionObjectTable_Add(CollisionObject* object);
// The object a handle names, or null.
CollisionObject* CollisionObjectTable_Find(std::int32_t handle);
// Frees the entry a valid handle names (the object's handle becomes -1); false for a stale handle.
bool CollisionObjectTable_Remove(std::int32_t handle);
// Entries in use.
int CollisionObjectTable_Count();
