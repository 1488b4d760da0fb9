// The cache that lets render models share identical node-name tables: a table of NameKeys is
// interned once and counted; a second model with the same names gets the same node.
//
//   NameTableNode* node = NameTable_Intern(count, keys);   // one reference added (1 when new)
//   const NameKey* names = NameTable_Entries(node);
//   ... at the model's teardown: when --node->refCount == 0: NameTable_Unlink(node); NameTable_Free(node);
//
// The cache key is the 32-bit sum of the entries' 16-bit sums; its bucket the key's low 10 bits.
// Thread contract: Intern and Unlink take the graphics lock.
#pragma once

#include "core/name_key.h"

#include <cstdint>

struct NameTableNode
{
    std::int32_t refCount;
    std::uint32_t entryCount;
    std::uint32_t key;
    NameTableNode* previous;
    NameTableNode* next;
};
// The header takes the room of one entry; the entries follow it.
static_assert(sizeof(NameTableNode) <= sizeof(NameKey), "the node header fits in one entry's room");

inline constexpr std::uint32_t kNameTableBuckets = 1024;

// Null when a new node cannot be allocated.
NameTableNode* NameTable_Intern(std::uint32_t count, const NameKey* entries);
const NameKey* NameTable_Entries(const NameTableNode* node);
// Takes the node out of its bucket; dropping the last reference and freeing are the owner's.
void NameTable_Unlink(NameTableNode* node);
void NameTable_Free(NameTableNode* node);
// Nodes in a key's bucket (for tests and statistics).
std::uint32_t NameTable_BucketCount(std::uint32_t key);
