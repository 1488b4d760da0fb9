// The projector table: the texture projectors of the frame (decals, spot shadows), 3,072 entries of
// two vectors each, named by handles that carry their entry index in the low 16 bits and a generation
// above, so a stale handle never finds the entry's next owner.
//
//   std::uint32_t h = ProjectorTable_Add(pair);        // owner start-up; 0 when the table is full
//   CmdList_RequestProjector(&list, 0, h);              // a command list projects it in slot 2
//   ProjectorTable_Remove(h);
//
// Thread contract: Add and Remove on the main thread; lookups from the command-list execution, also on
// the main thread.
#pragma once

#include "core/vec4.h"

#include <cstdint>

inline constexpr std::uint32_t kProjectorTableEntries = 3072;

struct ProjectorEntry
{
    std::uint32_t handle; // 0: free
    Vec4 pair[2];
};

// A handle (never 0), or 0 when every entry is taken.
std::uint32_t ProjectorTable_Add(const Vec4* pair);
// Replaces the vectors of a live handle; false for a stale or unknown one.
bool ProjectorTable_Update(std::uint32_t handle, const Vec4* pair);
void ProjectorTable_Remove(std::uint32_t handle);
// The entry of a live handle: non-zero, low 16 bits below 3,072 and the entry holds the same handle.
const ProjectorEntry* ProjectorTable_Find(std::uint32_t handle);
void ProjectorTable_Clear();
