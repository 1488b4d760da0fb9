#include "core/merge_sort.h"

void PairArray_SortByFloatAsc(IntFloatPair* array, int n)
{
    StableSort(array, n, static_cast<IntFloatPair*>(nullptr),
               [](const IntFloatPair& a, const IntFloatPair& b) { return a.key < b.key; });
}

void PairArray_SortByFloatDesc(IntFloatPair* array, int n)
{
    StableSort(array, n, static_cast<IntFloatPair*>(nullptr),
               [](const IntFloatPair& a, const IntFloatPair& b) { return a.key > b.key; });
}

void PairArray_SortByUIntAsc(WordUIntPair* array, int n, WordUIntPair* scratch)
{
    StableSort(array, n, scratch, [](const WordUIntPair& a, const WordUIntPair& b) { return a.key < b.key; });
}

void PtrArray_SortByKeyDesc(const SortKey64** array, int n, const SortKey64** scratch)
{
    StableSort(array, n, scratch,
               [](const SortKey64* a, const SortKey64* b)
               { return a->high != b->high ? a->high > b->high : a->low > b->low; });
}

const Table16Entry* Table16_Find(int n, const Table16Entry* table, std::uint16_t key)
{
    int lo = 0;
    int hi = n;
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        if (table[mid].key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < n && table[lo].key == key ? &table[lo] : nullptr;
}
