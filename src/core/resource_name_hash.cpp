#include "core/resource_name_hash.h"

#include <cstring>

void ResourceNameHash_Insert(ResourceNameHash* table, ResourceNameHashNode* node, const NameKey& key, void* value)
{
    ResourceNameHash_Remove(node);
    ResourceNameHashNode*& head = table->buckets[ResourceNameHash_Bucket(key)];
    node->key = key;
    node->value = value;
    node->table = table;
    node->previous = nullptr;
    node->next = head;
    if (head != nullptr)
        head->previous = node;
    head = node;
}

void* ResourceNameHash_Find(const ResourceNameHash* table, const NameKey& key)
{
    // The sum decides the bucket; comparing it first skips most other names of the bucket with one
    // 16-bit compare before the 32-byte one.
    for (const ResourceNameHashNode* node = table->buckets[ResourceNameHash_Bucket(key)]; node != nullptr;
         node = node->next)
        if (node->key.sum == key.sum && std::memcmp(&node->key, &key, sizeof(NameKey)) == 0)
            return node->value;
    return nullptr;
}

void ResourceNameHash_Remove(ResourceNameHashNode* node)
{
    ResourceNameHash* table = node->table;
    if (table == nullptr)
        return;
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else
        table->buckets[ResourceNameHash_Bucket(node->key)] = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    node->previous = nullptr;
    node->next = nullptr;
    node->table = nullptr;
}
