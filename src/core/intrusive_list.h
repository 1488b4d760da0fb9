// Doubly linked intrusive lists: the owner keeps {head, tail, count}; each member carries its next
// and previous links.
//
//   struct Job { ListNode links; ... };        // links first
//   IntrusiveList pending{};
//   List_Append(&pending, &job->links);
//   List_Unlink(&job->links, &pending);        // links cleared, count - 1
//
// Thread contract: no lock; the owner serialises access.
#pragma once

#include <cstdint>

struct ListNode
{
    ListNode* next;
    ListNode* prev;
};

struct IntrusiveList
{
    ListNode* head;
    ListNode* tail;
    std::int32_t count;
};

void List_Append(IntrusiveList* list, ListNode* node);
void List_PushFront(IntrusiveList* list, ListNode* node);

// Fixes head and tail, relinks the neighbours, clears the node's two links, count - 1. The node
// must be a member of the list.
void List_Unlink(ListNode* node, IntrusiveList* list);
