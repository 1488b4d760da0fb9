#include "core/resource_name_hash.h"

#include <cstring>
#include <emmintrin.h>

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
    // A key is two 16-byte halves, compared with two vector compares instead of a byte-wise memcmp.
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&key));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&key) + 1);
    for (const ResourceNameHashNode* node = table->buckets[ResourceNameHash_Bucket(key)]; node != nullptr;
         node = node->next)
    {
        const auto* other = reinterpret_cast<const __m128i*>(&node->key);
        const __m128i equal = _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(other), low),
                                            _mm_cmpeq_epi8(_mm_loadu_si128(other + 1), high));
        if (_mm_movemask_epi8(equal) == 0xFFFF)
            return node->value;
    }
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
