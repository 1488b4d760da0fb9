// Small list and array helpers shared by the services: unlinking from intrusive lists, the erase rule
// of packed arrays, pointer arrays that grow on a store, and the text records moved between them.
//
//   IntrusiveListHead<Slot> used{};
//   IntrusiveList_Remove<Slot, &Slot::next, &Slot::prev>(slot, &used);   // links cleared, count - 1
//
//   PackedArray<Record68> records{};
//   Record68* at = PackedArray_EraseRange(&records, &out, first, last);  // later elements move down
//
//   PtrArray table{};
//   if (!PtrArray_StoreGrow<32>(&table, 40, &value)) ...                // grows to max(cap + 32, 41)
//
// None of them locks: the owner serialises access. Only the growing store and the text record array
// allocate (from the calling thread's current heap), and they report an exhausted heap by returning
// false with the array unchanged.
#pragma once

#include "core/heap.h"
#include "core/weak_ref.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

template <typename Node>
struct IntrusiveListHead
{
    Node* first;
    Node* last;
    std::int32_t count;
};

// Unlinks a member: first / last moved past it, the neighbours joined, its links cleared, count - 1.
template <typename Node, Node* Node::*Next, Node* Node::*Prev>
void IntrusiveList_Remove(Node* node, IntrusiveListHead<Node>* list)
{
    Node* next = node->*Next;
    Node* previous = node->*Prev;
    if (list->first == node)
        list->first = next;
    if (list->last == node)
        list->last = previous;
    if (previous != nullptr)
        previous->*Next = next;
    if (next != nullptr)
        next->*Prev = previous;
    node->*Next = nullptr;
    node->*Prev = nullptr;
    list->count -= 1;
}

template <typename T>
struct PackedArray
{
    T* data;
    std::int32_t capacity;
    std::int32_t count;
};

// How an element is moved onto another and emptied: a plain copy for plain records; elements that
// hold a WeakRefNode re-point the destination's reference and clear the vacated one.
template <typename T>
struct PackedElement
{
    static void Move(T* to, const T* from) { std::memcpy(static_cast<void*>(to), from, sizeof(T)); }
    static void Destroy(T*) {}
};

// Erases [first, last): elements from last to the end move down to first one by one, the count drops
// by the number erased, the vacated tail elements are destroyed; returns first (also in *out). An
// empty or reversed range, or one outside the elements, changes nothing and returns the end.
template <typename T>
T* PackedArray_EraseRange(PackedArray<T>* array, T** out, T* first, T* last)
{
    T* end = array->data + array->count;
    if (first >= last || first < array->data || last > end)
    {
        if (out != nullptr)
            *out = end;
        return end;
    }
    T* to = first;
    for (T* from = last; from < end; ++from, ++to)
        PackedElement<T>::Move(to, from);
    for (T* vacated = to; vacated < end; ++vacated)
        PackedElement<T>::Destroy(vacated);
    array->count -= static_cast<std::int32_t>(last - first);
    if (out != nullptr)
        *out = first;
    return first;
}

// The one-element form (an index outside the elements changes nothing).
template <typename T>
void PackedArray_RemoveAt(PackedArray<T>* array, std::int32_t index)
{
    if (index < 0 || index >= array->count)
        return;
    PackedArray_EraseRange(array, static_cast<T**>(nullptr), array->data + index, array->data + index + 1);
}

// The 68-byte plain records of PackedArray_EraseRange.
struct Record68
{
    std::uint32_t words[17];
};
static_assert(sizeof(Record68) == 68, "68-byte records");

// A text record: eleven words, then 260 bytes of text.
struct TextRecord
{
    std::uint32_t words[11];
    char text[260];
};
static_assert(sizeof(TextRecord) == 304, "text records are 304 bytes");

void TextRecord_Copy(TextRecord* to, const TextRecord* from);
// Allocates and constructs (zeroes) `count` text records; capacity = count = count. False, with the
// array left empty, when the heap is exhausted.
bool TextRecordArray_Allocate(std::int32_t count, PackedArray<TextRecord>* out);

// A growable array of pointers {data, capacity, count}.
struct PtrArray
{
    void** data;
    std::int32_t capacity;
    std::int32_t count;
};

// Stores *value at index; when index >= capacity first grows to max(capacity + Step, index + 1),
// copying the first `count` entries (the count is the caller's). False, unchanged, when out of memory.
bool PtrArray_StoreGrowBy(PtrArray* array, std::int32_t index, void* const* value, std::int32_t step);
template <int Step>
bool PtrArray_StoreGrow(PtrArray* array, std::int32_t index, void* const* value)
{
    static_assert(Step == 32 || Step == 64 || Step == 256, "the program grows pointer arrays by 32, 64 or 256");
    return PtrArray_StoreGrowBy(array, index, value, Step);
}
// A new array of `count` entries all `value`; capacity = count = count. False when out of memory.
bool PtrArray_Fill(std::int32_t count, PtrArray* array, void* value);
