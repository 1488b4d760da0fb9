// The root-chip table: the 190 AI chips that can be made the root of an entity's chip tree from
// outside the tree, each with the starter that creates, configures and installs it.
//
//   RootChipTable_Sort();                                  // once, at the end of start-up
//   if (RootChipStarter starter = RootChipTable_Find(chipId)) ...
//   RootChipTable_Start(&source, entity, handle, &out, 0, chipId);   // nothing for an unknown id
//
// The rows lie in no particular order until the sort puts them in ascending chip id; after it the
// table is read-only and looked up by binary search. A row's starter is null until the starter family
// that owns it is part of the program; such a row is found but starts nothing.
// Thread contract: sort on the main thread before any AI runs; lookups from any thread afterwards.
#pragma once

#include <cstdint>

inline constexpr int kRootChipRowCount = 190;

class Entity;
struct ScriptArgList;
struct SceneNode;

// Where a starter's arguments come from: the entity's stage-layout parameters or a script call's
// values (exactly one is set).
struct ChipArgSource
{
    SceneNode* node;
    ScriptArgList* list;
};

// (source, entity, chip id, conversation handle or 0, out slot, start mode).
using RootChipStarter = void (*)(const ChipArgSource* source, Entity* entity, std::uint32_t chipId,
                                 std::uint32_t handle, std::uint32_t* out, std::int32_t mode);

struct RootChipRow
{
    std::int32_t chipId;
    RootChipStarter starter;
};

// Ascending chip ids (signed), in place, by the bottom-up merge of runs of 1, 2, 4 ... 128 rows.
void RootChipTable_Sort();
// True once the sort ran (lookups need it).
bool RootChipTable_Sorted();
// The first row whose id is not less than `chipId`, or null for the end of the table.
const RootChipRow* RootChipTable_LowerBound(std::int32_t chipId);
// The starter of the row with exactly that id, or null.
RootChipStarter RootChipTable_Find(std::int32_t chipId);
// Finds the row and calls its starter; nothing happens for an unknown id or a row without a starter.
void RootChipTable_Start(const ChipArgSource* source, Entity* entity, std::uint32_t handle, std::uint32_t* out,
                         std::int32_t mode, std::int32_t chipId);

// The rows as they are now (sorted after RootChipTable_Sort).
const RootChipRow* RootChipTable_Rows();
// Installs the starter of a row (the starter families, as they join). False for an unknown id.
bool RootChipTable_SetStarter(std::int32_t chipId, RootChipStarter starter);

// The sort on any table of rows (scratch of `count` rows); the table's own sort uses it.
void RootChipRows_MergeSort(RootChipRow* rows, int count, RootChipRow* scratch);
