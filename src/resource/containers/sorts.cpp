#include "resource/containers/sorts.h"

#include <cstring>

void MergeSort_PointersByAddress(void** array, int count, void** scratch)
{
    MergeSort_Pointers(array, count, scratch,
                       [](const void* a, const void* b)
                       { return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b); });
}

void MergeSort_NameKeyPointers(const NameKey** array, int count, const NameKey** scratch)
{
    MergeSort_Pointers(array, count, scratch, [](const NameKey* a, const NameKey* b) { return NameKey_Less(*a, *b); });
}

std::int32_t SortedU32_Find(SortedU32Array array, const std::uint32_t* key)
{
    std::int32_t low = 0;
    std::int32_t high = array.count;
    while (low < high)
    {
        const std::int32_t mid = low + (high - low) / 2;
        if (array.data[mid] == *key)
            return mid;
        if (array.data[mid] < *key)
            low = mid + 1;
        else
            high = mid;
    }
    return -1;
}

std::int32_t SortedNameKey_Find(const NameKey* keys, std::int32_t count, const NameKey& key)
{
    std::int32_t low = 0;
    std::int32_t high = count;
    while (low < high)
    {
        const std::int32_t mid = low + (high - low) / 2;
        if (NameKey_Less(keys[mid], key))
            low = mid + 1;
        else if (NameKey_Less(key, keys[mid]))
            high = mid;
        else
            return mid;
    }
    return -1;
}

int KeyTable36_Sort(KeyTable36Row* rows)
{
    int passes = 0;
    for (int pass = 0; pass < kKeyTable36Rows - 1; ++pass)
    {
        ++passes;
        bool swapped = false;
        for (int i = kKeyTable36Rows - 1; i > pass; --i)
        {
            if (rows[i].key < rows[i - 1].key)
            {
                const KeyTable36Row held = rows[i];
                rows[i] = rows[i - 1];
                rows[i - 1] = held;
                swapped = true;
            }
        }
        if (!swapped)
            break;
    }
    return passes;
}

const KeyTable36Row* KeyTable36_Find(const KeyTable36Row* rows, std::int32_t key)
{
    int low = 0;
    int high = kKeyTable36Rows;
    while (low < high)
    {
        const int mid = (low + high) / 2;
        if (rows[mid].key == key)
            return &rows[mid];
        if (rows[mid].key < key)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

void CycleCounter_Step(CycleCounter* counter)
{
    if (counter->step <= 4)
    {
        counter->value += 1;
        counter->step += 1;
        return;
    }
    counter->value -= counter->step;
    counter->step = 0;
}

void NamedRecord_CopyInto(NamedRecord* array, std::int32_t index, const NamedRecord& record)
{
    std::memcpy(&array[index], &record, sizeof record);
}

void Record_CopyWordsToU16(const std::uint32_t* cursor, std::uint16_t out[42])
{
    for (int i = 0; i < 42; ++i)
        out[i] = static_cast<std::uint16_t>(cursor[i]);
}

void Record_Copy512(const std::uint32_t* cursor, std::uint32_t out[128])
{
    std::memcpy(out, cursor, 128 * sizeof(std::uint32_t));
}
