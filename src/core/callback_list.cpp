#include "core/callback_list.h"

#include "core/diagnostics.h"
#include "core/node_pool.h"

#include <new>

namespace
{

CallbackNode* TakeNode(CallbackKind kind, void* target, CallbackThunk thunk)
{
    void* memory = NodePool_Take();
    if (memory == nullptr)
    {
        Diag_Print("callback: the node pool is exhausted; the callback is not registered\n");
        return nullptr;
    }
    return new (memory) CallbackNode{nullptr, target, thunk, kind};
}

} // namespace

void CallbackNode_Destroy(CallbackNode* node)
{
    if (node == nullptr)
        return;
    node->~CallbackNode();
    NodePool_Return(node);
}

bool CallbackList_AddPair(CallbackNode** head, void* target, CallbackThunk thunk)
{
    CallbackNode* node = TakeNode(kCallbackKindList, target, thunk);
    if (node == nullptr)
        return false;
    node->next = *head;
    *head = node;
    return true;
}

int CallbackList_RemovePair(CallbackNode** head, void* target, CallbackThunk thunk)
{
    for (CallbackNode** link = head; *link != nullptr; link = &(*link)->next)
    {
        CallbackNode* node = *link;
        if (node->target == target && node->thunk == thunk)
        {
            *link = node->next;
            CallbackNode_Destroy(node);
            return 1;
        }
    }
    return 0;
}

void CallbackList_ClearAll(CallbackNode** head)
{
    CallbackNode* node = *head;
    *head = nullptr;
    while (node != nullptr)
    {
        CallbackNode* next = node->next;
        CallbackNode_Destroy(node);
        node = next;
    }
}

int CallbackSlot_SetPair(CallbackNode** slot, void* target, CallbackThunk thunk)
{
    if (*slot != nullptr)
        return 0;
    CallbackNode* node = TakeNode(kCallbackKindSlot, target, thunk);
    if (node == nullptr)
        return 0;
    *slot = node;
    return 1;
}

void CallbackSlot_ClearNode(CallbackNode** slot)
{
    CallbackNode_Destroy(*slot);
    *slot = nullptr;
}
