#include "core/resource_name_hash.h"

#include <cstring>

namespace resource_name_hash_cpp
{

// All 32 bytes, as four words: the sum and the first six name bytes decide almost every miss.
inline bool SameKey(const NameKey& a, const NameKey& b)
{
    std::uint64_t x[4];
    std::uint64_t y[4];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return x[0] == y[0] && ((x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
}
static_assert(sizeof(NameKey) == 4 * sizeof(std::uint64_t), "a key is four words");

ResourceNameHash g_program;

} // namespace resource_name_hash_cpp

ResourceNameHash& ResourceNameHash_Program()
{
    return resource_name_hash_cpp::g_program;
}

void ResourceNameHash_Insert(ResourceNameHash* table, ResourceNameNode* node, const NameKey& key, void* value)
{
    ResourceNameHash_Remove(node);
    ResourceNameNode*& head = table->buckets[ResourceNameHash_Bucket(key)];
    node->key = key;
    node->value = value;
    node->table = table;
    node->prev = nullptr;
    node->next = head;
    if (head != nullptr)
        head->prev = node;
    head = node;
}

void* ResourceNameHash_Find(const ResourceNameHash* table, const NameKey& key)
{
    for (const ResourceNameNode* node = table->buckets[ResourceNameHash_Bucket(key)]; node != nullptr;
         node = node->next)
        if (resource_name_hash_cpp::SameKey(node->key, key))
            return node->value;
    return nullptr;
}

void ResourceNameHash_Remove(ResourceNameNode* node)
{
    if (node == nullptr || node->table == nullptr)
        return;
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else
        node->table->buckets[ResourceNameHash_Bucket(node->key)] = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
    node->table = nullptr;
}
