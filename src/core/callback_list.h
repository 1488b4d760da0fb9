// Callbacks {target object, member function} kept in nodes from the shared node pool: singly linked
// callback lists (a chip's interrupt checks, finish triggers) and single callback slots (hit
// delegates, a movement module's post-move callback).
//
//   struct Chip { std::int32_t CheckTarget(int row, Chip* chip); CallbackList<std::int32_t(int, Chip*)> checks; };
//   CallbackList_Add(&chip->checks, Callback_Bind<&Chip::CheckTarget>(chip));   // at the head
//   for (CallbackNode* n = chip->checks.head; n != nullptr; n = n->next)
//       if (std::int32_t r = Callback_Invoke(chip->checks, n, row, chip); r != -1) ...
//   CallbackList_Remove(&chip->checks, Callback_Bind<&Chip::CheckTarget>(chip)); // 1 when found
//   CallbackList_Clear(&chip->checks);                                          // nodes back to the pool
//
//   CallbackSlot<void(Movement*)> postMove;
//   CallbackSlot_Clear(&postMove);                                   // destroy the old one, if any
//   CallbackSlot_Set(&postMove, Callback_Bind<&MotionAutomata::PostMove>(motion));
//
// A callback calls its member function on its target with the invoker's arguments. Two callbacks
// are the same pair when target and member function are equal. Nodes come from NodePool_Take
// (core/node_pool.h); when all pool nodes are in use, adding fails with a diagnostic and nothing
// changes.
//
// Thread contract: the node pool locks itself; the lists and slots themselves are not locked, their
// owners serialise access.
#pragma once

#include <cstdint>

// Type-erased member-function call: the typed thunk is stored as this and cast back on invoke.
using CallbackThunk = void (*)();

enum CallbackKind : std::uint32_t
{
    kCallbackKindList = 1,
    kCallbackKindSlot = 2,
};

struct CallbackNode
{
    CallbackNode* next; // list nodes only
    void* target;
    CallbackThunk thunk;
    std::uint32_t kind;
};
static_assert(sizeof(CallbackNode) <= 64, "callback nodes come from the 64-byte node pool");

template <typename Signature>
struct Callback;

template <typename R, typename... Args>
struct Callback<R(Args...)>
{
    void* target;
    R (*thunk)(void*, Args...);
};

template <typename Signature>
struct CallbackList
{
    CallbackNode* head = nullptr;
};

template <typename Signature>
struct CallbackSlot
{
    CallbackNode* node = nullptr;
};

namespace callback_detail
{

template <auto Method>
struct MethodTraits;

template <typename C, typename R, typename... Args, R (C::*Method)(Args...)>
struct MethodTraits<Method>
{
    using Class = C;
    using Signature = R(Args...);
    static R Call(void* target, Args... args) { return (static_cast<C*>(target)->*Method)(args...); }
};

template <typename C, typename R, typename... Args, R (C::*Method)(Args...) const>
struct MethodTraits<Method>
{
    using Class = const C;
    using Signature = R(Args...);
    static R Call(void* target, Args... args) { return (static_cast<const C*>(target)->*Method)(args...); }
};

} // namespace callback_detail

// The pair {target, member function}; one thunk per member function, so equal pairs compare equal.
template <auto Method>
Callback<typename callback_detail::MethodTraits<Method>::Signature>
Callback_Bind(typename callback_detail::MethodTraits<Method>::Class* target)
{
    using Traits = callback_detail::MethodTraits<Method>;
    return {const_cast<void*>(static_cast<const void*>(target)), &Traits::Call};
}

// Type-erased core of the members below.
bool CallbackList_AddPair(CallbackNode** head, void* target, CallbackThunk thunk);
int CallbackList_RemovePair(CallbackNode** head, void* target, CallbackThunk thunk);
void CallbackList_ClearAll(CallbackNode** head);
int CallbackSlot_SetPair(CallbackNode** slot, void* target, CallbackThunk thunk);
void CallbackSlot_ClearNode(CallbackNode** slot);
// Returns a node to the pool.
void CallbackNode_Destroy(CallbackNode* node);

// Takes a node, stores the pair and links it at the head. False when the pool is exhausted.
template <typename Signature>
bool CallbackList_Add(CallbackList<Signature>* list, Callback<Signature> pair)
{
    return CallbackList_AddPair(&list->head, pair.target, reinterpret_cast<CallbackThunk>(pair.thunk));
}

// Unlinks and destroys the first node holding the pair: 1, or 0 when none matches (nothing changes).
template <typename Signature>
int CallbackList_Remove(CallbackList<Signature>* list, Callback<Signature> pair)
{
    return CallbackList_RemovePair(&list->head, pair.target, reinterpret_cast<CallbackThunk>(pair.thunk));
}

// Destroys every node of the list.
template <typename Signature>
void CallbackList_Clear(CallbackList<Signature>* list)
{
    CallbackList_ClearAll(&list->head);
}

// When the slot is empty: takes a node, stores the pair and returns 1. When occupied (or the pool
// is exhausted): changes nothing and returns 0.
template <typename Signature>
int CallbackSlot_Set(CallbackSlot<Signature>* slot, Callback<Signature> pair)
{
    return CallbackSlot_SetPair(&slot->node, pair.target, reinterpret_cast<CallbackThunk>(pair.thunk));
}

// Destroys the slot's callback, if any, and empties the slot.
template <typename Signature>
void CallbackSlot_Clear(CallbackSlot<Signature>* slot)
{
    CallbackSlot_ClearNode(&slot->node);
}

namespace callback_detail
{

template <typename R, typename... Args, typename... Passed>
R Call(const CallbackNode* node, Passed&&... args)
{
    auto thunk = reinterpret_cast<R (*)(void*, Args...)>(node->thunk);
    return thunk(node->target, static_cast<Passed&&>(args)...);
}

} // namespace callback_detail

// Calls the node's member function on its target with the arguments (the list gives the types).
template <typename R, typename... Args, typename... Passed>
R Callback_Invoke(const CallbackList<R(Args...)>&, const CallbackNode* node, Passed&&... args)
{
    return callback_detail::Call<R, Args...>(node, static_cast<Passed&&>(args)...);
}

// Calls the slot's callback; the slot must hold one.
template <typename R, typename... Args, typename... Passed>
R Callback_Invoke(const CallbackSlot<R(Args...)>& slot, Passed&&... args)
{
    return callback_detail::Call<R, Args...>(slot.node, static_cast<Passed&&>(args)...);
}

// Calls every callback of a list, head first.
template <typename... Args, typename... Passed>
void CallbackList_Invoke(const CallbackList<void(Args...)>& list, Passed&&... args)
{
    for (const CallbackNode* node = list.head; node != nullptr;)
    {
        const CallbackNode* next = node->next;
        Callback_Invoke(list, node, args...);
        node = next;
    }
}
