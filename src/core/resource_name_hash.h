// The resource name table: records that are shared by name (script files, keyed resources) file a
// node under the NameKey of their name, and later requests for the same name find the record.
//
//   ResourceNameHash table;                                  // 1024 empty buckets
//   ResourceNameHash_Insert(&table, &record->node, key, record);
//   auto* found = static_cast<Record*>(ResourceNameHash_Find(&table, key));   // null when absent
//   ResourceNameHash_Remove(&record->node);                  // before the record's memory goes
//
// A node lives inside its record; bucket = key sum & 0x3FF; newest first in a bucket. The table
// neither owns nor frees records. Thread contract: none of its own; the owner's lock guards it.
#pragma once

#include "core/name_key.h"

#include <cstdint>

inline constexpr int kResourceNameHashBuckets = 1024;
static_assert((kResourceNameHashBuckets & (kResourceNameHashBuckets - 1)) == 0, "buckets are a power of two");

struct ResourceNameHash;

struct ResourceNameHashNode
{
    ResourceNameHashNode* previous = nullptr;
    ResourceNameHashNode* next = nullptr;
    ResourceNameHash* table = nullptr; // null while not linked
    void* value = nullptr;
    NameKey key{};
};

struct ResourceNameHash
{
    ResourceNameHashNode* buckets[kResourceNameHashBuckets] = {};
};

constexpr int ResourceNameHash_Bucket(const NameKey& key)
{
    return key.sum & (kResourceNameHashBuckets - 1);
}

// Links the node at the head of its key's bucket with the value and a copy of the key. A node that is
// linked already is moved (unlinked first).
void ResourceNameHash_Insert(ResourceNameHash* table, ResourceNameHashNode* node, const NameKey& key, void* value);
// The value of the first node of the key's bucket whose 32 key bytes equal the key; null when none.
void* ResourceNameHash_Find(const ResourceNameHash* table, const NameKey& key);
// Unlinks a linked node and clears its links; nothing for a node that is not linked.
void ResourceNameHash_Remove(ResourceNameHashNode* node);
