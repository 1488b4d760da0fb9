// Small shared routines of the graphics layer's tables and loaders: counted intrusive lists,
// name-keyed hash-bucket nodes, releases under the graphics rules, byte-order swaps of fixed header
// words, and a stable merge sort of record pointers.
//
//   IntrusiveList list{};                           // core/intrusive_list.h
//   List_PushFront(&list, &node);
//   ListNode* last = List_DetachAll(&list);         // the former tail; the list is empty afterwards
//   Sort_ByKeyPair(records, count);                 // by second word, then first; stable
//
// Thread contract: the lists and buckets are not locked here; their owners serialise access (the
// bucket table and the releases take the graphics lock).
#pragma once

#include "core/intrusive_list.h"
#include "core/name_key.h"

#include <cstdint>

// Counted lists come in two node layouts: links stored as (next, previous), the core's ListNode in an
// IntrusiveList (whose List_PushFront serves both tables), and links stored as (previous, next).
struct ListNodePN
{
    ListNodePN* prev;
    ListNodePN* next;
};
struct CountedListPN
{
    ListNodePN* head;
    ListNodePN* tail;
    std::int32_t count;
};

// Takes every node off the list (head first), clearing each node's links; returns the last node
// taken (the former tail), or null for an empty list. One copy per layout.
ListNode* List_DetachAll(IntrusiveList* list);
ListNodePN* List_DetachAll(CountedListPN* list);
void List_PushFront(CountedListPN* list, ListNodePN* node);

// A name-keyed bucket node; the bucket of a key is the low 10 bits of its 16-bit sum.
struct BucketNode
{
    BucketNode* previous;
    BucketNode* next;
    void* owner; // null while not linked
    std::uint32_t group;
    NameKey key;
};
inline constexpr std::uint32_t kBucketsPerGroup = 1024;
inline constexpr std::uint32_t kBucketGroups = 8;

// Links the node at the head of its bucket of group 0 with the owner and a copy of the key.
void Bucket_Link(BucketNode* node, const NameKey& key, void* owner);
// Only for a linked node (owner set): takes it out of its bucket and clears links, owner and group.
void Bucket_Unlink(BucketNode* node);
// The first node of a key's bucket in a group (for lookups), or null.
BucketNode* Bucket_Head(const NameKey& key, std::uint32_t group);

// A counted object: its first word is the reference count.
struct RefObject
{
    std::int32_t refCount;
};
// When the holder points to an object: under the graphics lock drops one reference; at zero calls
// `destroy` and frees the block through the platform allocator. The holder becomes null.
void RefObject_ReleaseUnderLock(RefObject** holder, void (*destroy)(RefObject*));

struct TextureDesc;
// Releases the description (its file reference and block) and nulls the holder.
void TextureDesc_Drop(TextureDesc** holder);

// Swaps six 32-bit words and the four 16-bit words after them, in place.
void Swap_Header6x32And4x16(void* record);
void Swap_8x32(void* words);

// Records whose first two 32-bit words are the sort keys: ascending by the second, then the first
// (unsigned); equal records keep their order.
void Sort_ByKeyPair(const void** records, std::uint32_t count);
