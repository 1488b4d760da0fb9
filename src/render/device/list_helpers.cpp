#include "render/device/list_helpers.h"

#include "core/merge_sort.h"
#include "platform/platform_allocator.h"
#include "render/device/graphics_lock.h"
#include "render/texture_desc.h"

#include <cstring>

namespace list_helpers_cpp
{

BucketNode* g_buckets[kBucketGroups * kBucketsPerGroup];

std::uint32_t BucketIndex(std::uint32_t group, const NameKey& key)
{
    return (group % kBucketGroups) * kBucketsPerGroup + (key.sum & (kBucketsPerGroup - 1));
}

std::uint32_t Key(const void* record, int word)
{
    std::uint32_t v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(record) + 4 * word, sizeof(v));
    return v;
}

bool Less(const void* a, const void* b)
{
    const std::uint32_t a1 = Key(a, 1);
    const std::uint32_t b1 = Key(b, 1);
    if (a1 != b1)
        return a1 < b1;
    return Key(a, 0) < Key(b, 0);
}

} // namespace list_helpers_cpp

namespace list_helpers_cpp
{
// The walk both layouts share: the head is taken until none is left.
template <typename List, typename Node>
Node* DetachAll(List* list)
{
    Node* last = nullptr;
    while (list->head != nullptr)
    {
        Node* node = list->head;
        list->head = node->next;
        if (list->tail == node)
            list->tail = node->prev;
        if (node->prev != nullptr)
            node->prev->next = node->next;
        if (node->next != nullptr)
            node->next->prev = node->prev;
        node->prev = nullptr;
        node->next = nullptr;
        --list->count;
        last = node;
    }
    return last;
}
} // namespace list_helpers_cpp

ListNode* List_DetachAll(IntrusiveList* list)
{
    return list_helpers_cpp::DetachAll<IntrusiveList, ListNode>(list);
}

ListNodePN* List_DetachAll(CountedListPN* list)
{
    return list_helpers_cpp::DetachAll<CountedListPN, ListNodePN>(list);
}

void List_PushFront(CountedListPN* list, ListNodePN* node)
{
    node->prev = nullptr;
    if (list->head != nullptr)
    {
        list->head->prev = node;
        node->next = list->head;
    }
    else
    {
        list->tail = node;
        node->next = nullptr;
    }
    ++list->count;
    list->head = node;
}

void Bucket_Link(BucketNode* node, const NameKey& key, void* owner)
{
    GraphicsLockScope lock;
    BucketNode*& head = list_helpers_cpp::g_buckets[list_helpers_cpp::BucketIndex(0, key)];
    node->previous = nullptr;
    node->next = head;
    if (head != nullptr)
        head->previous = node;
    head = node;
    node->owner = owner;
    node->group = 0;
    node->key = key;
}

void Bucket_Unlink(BucketNode* node)
{
    if (node == nullptr || node->owner == nullptr)
        return;
    GraphicsLockScope lock;
    BucketNode*& head = list_helpers_cpp::g_buckets[list_helpers_cpp::BucketIndex(node->group, node->key)];
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else if (head == node)
        head = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    node->previous = nullptr;
    node->next = nullptr;
    node->owner = nullptr;
    node->group = 0;
}

BucketNode* Bucket_Head(const NameKey& key, std::uint32_t group)
{
    return list_helpers_cpp::g_buckets[list_helpers_cpp::BucketIndex(group, key)];
}

void RefObject_ReleaseUnderLock(RefObject** holder, void (*destroy)(RefObject*))
{
    if (holder == nullptr || *holder == nullptr)
        return;
    RefObject* object = *holder;
    {
        GraphicsLockScope lock;
        if (--object->refCount == 0)
        {
            if (destroy != nullptr)
                destroy(object);
            PlatformAllocator_Get()->Free(object);
        }
    }
    *holder = nullptr;
}

void TextureDesc_Drop(TextureDesc** holder)
{
    if (holder == nullptr || *holder == nullptr)
        return;
    TextureDesc_Release(*holder);
    *holder = nullptr;
}

namespace list_helpers_cpp
{
void SwapWords(std::uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        std::uint32_t w;
        std::memcpy(&w, bytes + 4 * i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(bytes + 4 * i, &w, 4);
    }
}
} // namespace list_helpers_cpp

void Swap_Header6x32And4x16(void* record)
{
    auto* bytes = static_cast<std::uint8_t*>(record);
    list_helpers_cpp::SwapWords(bytes, 6);
    for (int i = 0; i < 4; ++i)
    {
        std::uint16_t h;
        std::memcpy(&h, bytes + 24 + 2 * i, 2);
        h = __builtin_bswap16(h);
        std::memcpy(bytes + 24 + 2 * i, &h, 2);
    }
}

void Swap_8x32(void* words)
{
    list_helpers_cpp::SwapWords(static_cast<std::uint8_t*>(words), 8);
}

void Sort_ByKeyPair(const void** records, std::uint32_t count)
{
    if (records == nullptr)
        return;
    // The shared stable merge sort: its merge buffer lives on the stack for the usual small lists;
    // longer ones are merged in place, so nothing is allocated.
    StableSort(records, static_cast<int>(count), static_cast<const void**>(nullptr), list_helpers_cpp::Less);
}
