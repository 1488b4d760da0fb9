// Growable arrays of plain records {elements, capacity, count}, with the set-at, erase-range and
// initialiser members the subsystems use.
//
//   Array<std::int16_t> ids{};
//   if (!ShortArray_SetAt(&ids, 40, 7)) ... the current heap is exhausted, nothing changed
//   ids.count = 41;                                  // set-at never changes the count
//   std::int32_t* next = IntArray_EraseRange(&ints, ints.data + 2, ints.data + 5);
//   Array_Release(&ids);
//
// Blocks come from the calling thread's current heap (Mem_Alloc) and go back with Mem_Free, so a
// heap scope around the first set-at decides where an array lives. Elements are trivially copyable
// records moved with memcpy.
//
// Thread contract: no lock; the owner serialises access.
#pragma once

#include "core/diagnostics.h"
#include "core/heap.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

template <typename T>
struct Array
{
    T* data;
    std::uint32_t capacity;
    std::uint32_t count;
};

// Set-at with growth: an index below the capacity is stored in place; otherwise the capacity
// becomes max(index + 1, capacity + step), the new block's elements start as `initial` (or stay
// unset when initial is null), the first `count` elements are copied over and the old block is
// freed. The count is not changed. False, with the array unchanged, when the block cannot be had
// (a byte size beyond 32 bits is never requested).
template <typename T>
bool Array_SetAt(Array<T>* array, std::uint32_t index, const std::type_identity_t<T>& value, std::uint32_t step,
                 const std::type_identity_t<T>* initial)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (index < array->capacity)
    {
        array->data[index] = value;
        return true;
    }
    std::uint64_t capacity = std::uint64_t{array->capacity} + step;
    if (capacity < std::uint64_t{index} + 1)
        capacity = std::uint64_t{index} + 1;
    std::uint64_t bytes = capacity * sizeof(T);
    if (bytes > 0xFFFFFFFFu)
    {
        Diag_Print("array: %llu elements of %zu bytes exceed 32-bit sizes\n", static_cast<unsigned long long>(capacity),
                   sizeof(T));
        return false;
    }
    auto* block = static_cast<T*>(Mem_Alloc(static_cast<std::size_t>(bytes)));
    if (block == nullptr)
        return false;
    if (initial != nullptr)
    {
        for (std::uint64_t i = 0; i < capacity; ++i)
            std::memcpy(&block[i], initial, sizeof(T));
    }
    else
        std::memset(static_cast<void*>(block), 0, static_cast<std::size_t>(bytes));
    if (array->data != nullptr)
    {
        std::uint32_t keep = array->count < array->capacity ? array->count : array->capacity;
        std::memcpy(static_cast<void*>(block), array->data, std::size_t{keep} * sizeof(T));
        Mem_Free(array->data);
    }
    array->data = block;
    array->capacity = static_cast<std::uint32_t>(capacity);
    block[index] = value;
    return true;
}

// Erases [first, last): the elements from last to the end move down to first in order and the
// count drops by the number erased; returns first. When first >= last nothing changes and the end
// position (data + count) is returned; so is it, with nothing changed, for a range outside the
// array's elements.
template <typename T>
T* Array_EraseRange(Array<T>* array, T* first, T* last)
{
    static_assert(std::is_trivially_copyable_v<T>);
    T* end = array->data + array->count;
    if (first >= last || array->data == nullptr || first < array->data || last > end)
        return end;
    std::memmove(static_cast<void*>(first), last, static_cast<std::size_t>(end - last) * sizeof(T));
    array->count -= static_cast<std::uint32_t>(last - first);
    return first;
}

// The name the animation core uses for the same record.
template <typename T>
using GrowableArray = Array<T>;

// Growth to n elements, the per-bone tables' rule: an array never shrinks (a count at or above n
// stays as it was); a capacity below n starts at 1 and doubles until it holds n, and only then is a
// new block taken (aligned for T, at least 16), the elements in use copied over and the old block
// freed. A new block's elements from the old count on start as `initial`, or zero when it is null;
// elements gained without a new block keep what the block held. The count becomes n. False, with
// the array unchanged, when the block cannot be had (sizes stay within 32 bits).
template <typename T>
bool Array_Resize(Array<T>* array, std::uint32_t n, const std::type_identity_t<T>* initial = nullptr)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (array->count >= n)
        return true;
    if (array->capacity < n)
    {
        std::uint64_t capacity = array->capacity == 0 ? 1 : array->capacity;
        while (capacity < n)
            capacity *= 2;
        const std::uint64_t bytes = capacity * sizeof(T);
        if (bytes > 0xFFFFFFFFu)
        {
            Diag_Print("array: %u elements of %zu bytes exceed 32-bit sizes\n", n, sizeof(T));
            return false;
        }
        constexpr std::uint32_t kAlignment = alignof(T) > 16 ? alignof(T) : 16;
        auto* block = static_cast<T*>(Mem_AllocAligned(static_cast<std::size_t>(bytes), kAlignment));
        if (block == nullptr)
            return false;
        if (initial != nullptr)
        {
            for (std::uint64_t i = array->count; i < capacity; ++i)
                std::memcpy(static_cast<void*>(&block[i]), initial, sizeof(T));
        }
        else
            std::memset(static_cast<void*>(block), 0, static_cast<std::size_t>(bytes));
        if (array->data != nullptr)
        {
            std::memcpy(static_cast<void*>(block), array->data, std::size_t{array->count} * sizeof(T));
            Mem_Free(array->data);
        }
        array->data = block;
        array->capacity = static_cast<std::uint32_t>(capacity);
    }
    array->count = n;
    return true;
}

// Array_Resize, then `value` into every element from the old count to n (the elements gained).
template <typename T>
bool Array_ResizeFill(Array<T>* array, std::uint32_t n, const std::type_identity_t<T>& value)
{
    const std::uint32_t old = array->count;
    if (!Array_Resize(array, n))
        return false;
    for (std::uint32_t i = old; i < array->count; ++i)
        array->data[i] = value;
    return true;
}

// The int16 and int32 members of the per-bone tables. The fill forms return 1, or 0 when the block
// cannot be had.
bool Int16Array_Resize(Array<std::int16_t>* array, std::uint32_t n);
bool IntArray_Resize(Array<std::int32_t>* array, std::uint32_t n);
int Int16Array_ResizeFill(std::uint32_t n, Array<std::int16_t>* array, const std::int16_t* value);
int IntArray_ResizeFill(std::uint32_t n, Array<std::int32_t>* array, const std::int32_t* value);
void Int16Array_Release(Array<std::int16_t>* array);
void IntArray_Release(Array<std::int32_t>* array);

// Frees the block and empties the array.
template <typename T>
void Array_Release(Array<T>* array)
{
    Mem_Free(array->data);
    array->data = nullptr;
    array->capacity = 0;
    array->count = 0;
}

// The 20-byte records of the two 20-byte arrays.
struct Record20
{
    std::uint8_t bytes[20];
};
static_assert(sizeof(Record20) == 20);

// Starts as three zero words, a scale of 1.0 and three zero bytes.
struct Record20b
{
    std::uint32_t words[3];
    float scale;
    std::uint8_t bytes[3];
    std::uint8_t pad;
};
static_assert(sizeof(Record20b) == 20);

// The members the program uses (growth steps 16, 128, 16, 16).
bool PtrArray_SetAt(Array<void*>* array, std::uint32_t index, void* value);
bool Array20_SetAt(Array<Record20>* array, std::uint32_t index, const Record20& element);
bool Array20b_SetAt(Array<Record20b>* array, std::uint32_t index, const Record20b& element);
bool ShortArray_SetAt(Array<std::int16_t>* array, std::uint32_t index, std::int16_t value);

// Room for n elements (capacity n); false when n * 4 bytes cannot be had (n >= 2^30 never can).
bool IntArray_Init(Array<std::int32_t>* array, std::uint32_t n);

// Erase-range members for 4-, 8-, 12- and 32-byte records.
struct Record8
{
    std::uint32_t words[2];
};
struct Record12
{
    std::uint32_t words[3];
};
struct Record32
{
    std::uint32_t words[8];
};
std::int32_t* IntArray_EraseRange(Array<std::int32_t>* array, std::int32_t* first, std::int32_t* last);
Record8* PairArray_EraseRange(Array<Record8>* array, Record8* first, Record8* last);
Record12* Array12_EraseRange(Array<Record12>* array, Record12* first, Record12* last);
Record32* Array32_EraseRange(Array<Record32>* array, Record32* first, Record32* last);

// Moves elements 1..count-1 down by one and decrements the count (count 0 stays 0).
void Array20_RemoveFirst(Array<Record20>* array);

// Element initialisers used when arrays of records are constructed.
inline void Init_SetMinusOne(std::int32_t* word)
{
    *word = -1;
}
inline void Init_ZeroShort(std::int16_t* value)
{
    *value = 0;
}
inline void Init_Zero12(void* record)
{
    std::memset(record, 0, 12);
}
inline void Init_Zero20(void* record)
{
    std::memset(record, 0, 20);
}
inline void Init_Zero32(void* record)
{
    std::memset(record, 0, 32);
}
