// Sorts and searches of the services: a stable bottom-up merge sort of pointer arrays, binary
// searches of sorted u32 and NameKey arrays, the bubble-sorted 36-row key table of the sequence
// system, a five-step cycle counter, and small record copies.
//
//   MergeSort_Pointers(items, n, nullptr, [](const Item* a, const Item* b) { return a->key < b->key; });
//   std::int32_t at = SortedU32_Find({ids, n}, &id);          // -1 when absent
//   int passes = KeyTable36_Sort(table);                      // 1 for a table already in order
//
// The merge sort is core's StableSort: the caller's scratch, else one on the stack, else in place for
// long arrays; a right element goes first only when it orders strictly before the left one, so equal
// keys keep their input order.
// Thread contract: pure functions over caller arrays.
#pragma once

#include "core/merge_sort.h"
#include "core/name_key.h"

#include <cstdint>

template <typename T, typename Less>
void MergeSort_Pointers(T** array, int count, T** scratch, Less less)
{
    // The core stable sort is the same bottom-up merge (right first only when strictly smaller), with
    // the same stack fallback, so the pointer sort is just its instance.
    StableSort(array, count, scratch, less);
}

// The instances the program uses: by the pointer value itself, and by NameKey order.
void MergeSort_PointersByAddress(void** array, int count, void** scratch);
void MergeSort_NameKeyPointers(const NameKey** array, int count, const NameKey** scratch);

struct SortedU32Array
{
    const std::uint32_t* data;
    std::int32_t count;
};
std::int32_t SortedU32_Find(SortedU32Array array, const std::uint32_t* key);
// Binary search of an array sorted in NameKey order (sum, then the name bytes as signed characters).
std::int32_t SortedNameKey_Find(const NameKey* keys, std::int32_t count, const NameKey& key);

struct KeyTable36Row
{
    std::int32_t key;
    void* list;
    std::int32_t count;
    std::uint32_t word;
};
inline constexpr int kKeyTable36Rows = 36;
// Bubble sort ascending by key: at most 35 passes, each from the end toward the front, stopping after
// a pass without a swap. Returns the number of passes made.
int KeyTable36_Sort(KeyTable36Row* rows);
// Binary search by key; null when absent.
const KeyTable36Row* KeyTable36_Find(const KeyTable36Row* rows, std::int32_t key);

struct CycleCounter
{
    std::int32_t value;
    std::int32_t step;
};
// Steps 0..4 add 1 to both; at step 5 the value goes back by 5 and the step to 0.
void CycleCounter_Step(CycleCounter* counter);

// Record copies: a named record {32-byte name, a word, 16 bytes} into element `index` of an array of
// them; 42 values read as words from a cursor into u16 (7 x 6); 128 words (512 bytes) from a cursor.
struct NamedRecord
{
    NameKey name;
    std::uint32_t word;
    std::uint8_t bytes[16];
};
void NamedRecord_CopyInto(NamedRecord* array, std::int32_t index, const NamedRecord& record);
void Record_CopyWordsToU16(const std::uint32_t* cursor, std::uint16_t out[42]);
void Record_Copy512(const std::uint32_t* cursor, std::uint32_t out[128]);
