// The resource name table: loaded resources found again by the NameKey of their name, in 1024
// buckets chosen by the key's sum. Nodes live inside the resource holders.
//
//   ResourceNameHash_Insert(&ResourceNameHash_Program(), &holder->nameNode, key, holder);
//   auto* holder = static_cast<Holder*>(ResourceNameHash_Find(&ResourceNameHash_Program(), key));
//   ResourceNameHash_Remove(&holder->nameNode);            // safe on a node never inserted
//
// A find walks one bucket and compares all 32 key bytes, newest node first, so a name inserted twice
// finds the later holder until it is removed.
// Thread contract: none of its own; the owner of the table locks around every call.
#pragma once

#include "core/name_key.h"

#include <cstdint>

inline constexpr std::uint32_t kResourceNameBuckets = 1024;
static_assert((kResourceNameBuckets & (kResourceNameBuckets - 1)) == 0, "the bucket index is a mask of the sum");

struct ResourceNameHash;

struct ResourceNameNode
{
    ResourceNameNode* next = nullptr;
    ResourceNameNode* prev = nullptr;
    ResourceNameHash* table = nullptr; // null while not linked
    void* value = nullptr;
    NameKey key{};
};

struct ResourceNameHash
{
    ResourceNameNode* buckets[kResourceNameBuckets] = {};
};

// The program's table (empty from static initialisation).
ResourceNameHash& ResourceNameHash_Program();

inline std::uint32_t ResourceNameHash_Bucket(const NameKey& key)
{
    return key.sum & (kResourceNameBuckets - 1);
}

// Links the node at the head of the key's bucket with the value and a copy of the key. A node that
// is linked already is unlinked first.
void ResourceNameHash_Insert(ResourceNameHash* table, ResourceNameNode* node, const NameKey& key, void* value);
// The value of the first node of the key's bucket whose 32 key bytes equal the key; null when none.
void* ResourceNameHash_Find(const ResourceNameHash* table, const NameKey& key);
// Unlinks the node when it is linked and clears its links.
void ResourceNameHash_Remove(ResourceNameNode* node);
