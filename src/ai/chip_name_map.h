// ChipNameMap: the chip class name -> chip id map (an AI-set name from stage data or a script), an
// intrusive red-black tree over 1043 static nodes, one per chip id, ordered by byte-wise comparison
// of the names (unsigned bytes, a prefix sorts first; case-sensitive).
//
//   if (const ChipNameNode* node = ChipNameMap_Find("Combat"))
//       std::uint32_t id = node->chipId;                  // 1
//
// The whole tree is laid out by the compiler (a balanced tree over the sorted names), so it exists
// before the entry point and allocates nothing; ChipNameMap_Clear, run at program exit, unlinks
// every node and leaves the map empty.
//
// Thread contract: read-only after start-up, so lookups take no lock; ChipNameMap_Clear runs only at
// exit, when no other thread reads the map.
#pragma once

#include "core/intrusive_tree.h"

#include <cstdint>

struct ChipNameNode
{
    RBTreeLinks links;   // zero while the node is not linked
    const char* key;     // the chip's name in ChipNameTable
    ChipNameNode* value; // the node itself: what a lookup hands back
    const char* name;    // the same string
    std::uint32_t chipId;
};

extern RBTreeHeader ChipNameMap;
// The 1043 nodes, indexed by chip id (linked or not).
ChipNameNode* ChipNameMap_Nodes();

// The node whose name equals `name` byte for byte, or null.
const ChipNameNode* ChipNameMap_Find(const char* name);

// Unlinks every node (links zeroed, nothing freed) and empties the map; harmless when already empty.
void ChipNameMap_Clear();
