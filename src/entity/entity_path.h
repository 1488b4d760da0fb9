// The path-member table: which entities follow which stage path. Entity_AttachPathChild adds a
// placed entity whose scene node names a path; its Release removes it.
//
//   EntityPath_AddMember(entity, pathId);
//   int n = EntityPath_ListMembers(pathId, list, 16);
//   EntityPath_RemoveMember(entity);
//
// Thread contract: any thread; one SpinLock guards the table.
#pragma once

#include <cstdint>

class Entity;

inline constexpr int kEntityPathMemberCapacity = 1024;

// False (with a diagnostic) when the table is full.
bool EntityPath_AddMember(Entity* entity, std::int32_t pathId);
// Removes every entry of the entity.
void EntityPath_RemoveMember(Entity* entity);
// The members of a path in the order they were added, at most `capacity`; returns how many.
int EntityPath_ListMembers(std::int32_t pathId, Entity** out, int capacity);
// Empties the table (stage end, tests).
void EntityPath_Clear();
