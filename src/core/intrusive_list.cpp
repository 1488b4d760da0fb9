#include "core/intrusive_list.h"

void List_Append(IntrusiveList* list, ListNode* node)
{
    node->next = nullptr;
    node->prev = list->tail;
    if (list->tail != nullptr)
        list->tail->next = node;
    else
        list->head = node;
    list->tail = node;
    ++list->count;
}

void List_PushFront(IntrusiveList* list, ListNode* node)
{
    node->prev = nullptr;
    node->next = list->head;
    if (list->head != nullptr)
        list->head->prev = node;
    else
        list->tail = node;
    list->head = node;
    ++list->count;
}

void List_Unlink(ListNode* node, IntrusiveList* list)
{
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else
        list->head = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    else
        list->tail = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
    --list->count;
}
