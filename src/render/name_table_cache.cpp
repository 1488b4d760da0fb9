#include "render/name_table_cache.h"

#include "core/diagnostics.h"
#include "platform/platform_allocator.h"
#include "render/device/graphics_lock.h"

#include <cstring>

namespace
{

struct Bucket
{
    NameTableNode* head;
    NameTableNode* tail;
    std::uint32_t count;
};

Bucket g_buckets[kNameTableBuckets];

std::uint32_t KeyOf(std::uint32_t count, const NameKey* entries)
{
    std::uint32_t key = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        key += entries[i].sum;
    return key;
}

NameKey* EntriesOf(NameTableNode* node)
{
    return reinterpret_cast<NameKey*>(reinterpret_cast<std::uint8_t*>(node) + sizeof(NameKey));
}

} // namespace

const NameKey* NameTable_Entries(const NameTableNode* node)
{
    return reinterpret_cast<const NameKey*>(reinterpret_cast<const std::uint8_t*>(node) + sizeof(NameKey));
}

NameTableNode* NameTable_Intern(std::uint32_t count, const NameKey* entries)
{
    if (entries == nullptr && count != 0)
        return nullptr;
    const std::uint32_t key = KeyOf(count, entries);
    GraphicsLockScope lock;
    Bucket& bucket = g_buckets[key & (kNameTableBuckets - 1)];
    for (NameTableNode* node = bucket.head; node != nullptr; node = node->next)
        if (node->entryCount == count && node->key == key &&
            std::memcmp(NameTable_Entries(node), entries, sizeof(NameKey) * count) == 0)
        {
            ++node->refCount;
            return node;
        }
    auto* node = static_cast<NameTableNode*>(
        PlatformAllocator_Get()->AllocAligned(sizeof(NameKey) * (static_cast<std::size_t>(count) + 1), 128));
    if (node == nullptr)
    {
        Diag_Print("name table cache: out of memory for %u names\n", count);
        return nullptr;
    }
    node->refCount = 1;
    node->entryCount = count;
    node->key = key;
    if (count != 0)
        std::memcpy(EntriesOf(node), entries, sizeof(NameKey) * count);
    node->previous = nullptr;
    node->next = bucket.head;
    if (bucket.head != nullptr)
        bucket.head->previous = node;
    else
        bucket.tail = node;
    bucket.head = node;
    ++bucket.count;
    return node;
}

void NameTable_Unlink(NameTableNode* node)
{
    if (node == nullptr)
        return;
    GraphicsLockScope lock;
    Bucket& bucket = g_buckets[node->key & (kNameTableBuckets - 1)];
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else if (bucket.head == node)
        bucket.head = node->next;
    else
        return; // not linked
    if (node->next != nullptr)
        node->next->previous = node->previous;
    else
        bucket.tail = node->previous;
    node->previous = node->next = nullptr;
    --bucket.count;
}

void NameTable_Free(NameTableNode* node)
{
    if (node != nullptr)
        PlatformAllocator_Get()->FreeAligned(node);
}

std::uint32_t NameTable_BucketCount(std::uint32_t key)
{
    return g_buckets[key & (kNameTableBuckets - 1)].count;
}
