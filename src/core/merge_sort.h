// Stable merge sorts and the binary search used on plain record arrays.
//
//   IntFloatPair candidates[32];                        // {id, score}
//   PairArray_SortByFloatDesc(candidates, n);           // best first, ties keep their order
//   PairArray_SortByUIntAsc(entries, n, scratch);       // draw bucket entries by sort key
//   const Table16Entry* e = Table16_Find(n, table, key);
//
// All sorts are stable: equal keys keep their input order, taking the left element unless the right
// one orders strictly before it. The scratch is a caller buffer of n elements where the member
// takes one; otherwise a stack buffer serves up to kSortStackElements elements and larger arrays
// are merged in place, so no sort allocates.
//
// Thread contract: pure functions over caller arrays.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

struct IntFloatPair
{
    std::int32_t value;
    float key;
};

struct WordUIntPair
{
    std::uint32_t word;
    std::uint32_t key;
};

// A record that starts with a 64-bit key stored low word first.
struct SortKey64
{
    std::uint32_t low;
    std::uint32_t high;
};

struct Table16Entry
{
    std::uint16_t key;
    std::uint16_t value;
};

inline constexpr int kSortStackElements = 1024;

void PairArray_SortByFloatAsc(IntFloatPair* array, int n);
void PairArray_SortByFloatDesc(IntFloatPair* array, int n);
void PairArray_SortByUIntAsc(WordUIntPair* array, int n, WordUIntPair* scratch);
// Pointers to records with a 64-bit key, key descending (high word, then low word, unsigned).
void PtrArray_SortByKeyDesc(const SortKey64** array, int n, const SortKey64** scratch);

// Binary search over [0, n) of entries sorted by key: the matching entry or null.
const Table16Entry* Table16_Find(int n, const Table16Entry* table, std::uint16_t key);

namespace merge_sort_detail
{

// Short runs first, sorted by insertion (stable), then merged pairwise between the array and the
// scratch, so each pass reads one buffer and writes the other.
inline constexpr int kInsertionRun = 16;

template <typename T, typename Before>
void InsertionSort(T* a, int n, Before before)
{
    for (int i = 1; i < n; ++i)
    {
        T item = a[i];
        int j = i;
        while (j > 0 && before(item, a[j - 1]))
        {
            a[j] = a[j - 1];
            --j;
        }
        a[j] = item;
    }
}

template <typename T, typename Before>
void MergeRuns(const T* left, int leftCount, const T* right, int rightCount, T* out, Before before)
{
    const T* leftEnd = left + leftCount;
    const T* rightEnd = right + rightCount;
    while (left != leftEnd && right != rightEnd)
    {
        // Take the left element unless the right one orders strictly before it.
        bool takeRight = before(*right, *left);
        *out++ = takeRight ? *right : *left;
        right += takeRight ? 1 : 0;
        left += takeRight ? 0 : 1;
    }
    while (left != leftEnd)
        *out++ = *left++;
    while (right != rightEnd)
        *out++ = *right++;
}

template <typename T, typename Before>
void SortWithScratch(T* a, int n, T* scratch, Before before)
{
    for (int start = 0; start < n; start += kInsertionRun)
        InsertionSort(a + start, n - start < kInsertionRun ? n - start : kInsertionRun, before);
    T* from = a;
    T* to = scratch;
    for (int width = kInsertionRun; width < n; width *= 2)
    {
        for (int start = 0; start < n; start += 2 * width)
        {
            int mid = start + width < n ? start + width : n;
            int end = start + 2 * width < n ? start + 2 * width : n;
            MergeRuns(from + start, mid - start, from + mid, end - mid, to + start, before);
        }
        std::swap(from, to);
    }
    if (from != a)
        std::memcpy(static_cast<void*>(a), from, sizeof(T) * static_cast<std::size_t>(n));
}

// In-place stable merge of [first, mid) and [mid, last) by rotations; no scratch at all.
template <typename T, typename Before>
void MergeInPlace(T* first, T* mid, T* last, Before before)
{
    int leftCount = static_cast<int>(mid - first);
    int rightCount = static_cast<int>(last - mid);
    if (leftCount == 0 || rightCount == 0)
        return;
    if (leftCount + rightCount == 2)
    {
        if (before(*mid, *first))
            std::swap(*first, *mid);
        return;
    }
    T* cutLeft;
    T* cutRight;
    if (leftCount > rightCount)
    {
        cutLeft = first + leftCount / 2;
        // First element of the right run that does not order before *cutLeft (lower bound).
        T* lo = mid;
        int count = rightCount;
        while (count > 0)
        {
            int step = count / 2;
            if (before(lo[step], *cutLeft))
            {
                lo += step + 1;
                count -= step + 1;
            }
            else
                count = step;
        }
        cutRight = lo;
    }
    else
    {
        cutRight = mid + rightCount / 2;
        // First element of the left run that *cutRight orders before (upper bound).
        T* lo = first;
        int count = leftCount;
        while (count > 0)
        {
            int step = count / 2;
            if (!before(*cutRight, lo[step]))
            {
                lo += step + 1;
                count -= step + 1;
            }
            else
                count = step;
        }
        cutLeft = lo;
    }
    // Rotate [cutLeft, mid) and [mid, cutRight) past each other.
    T* newMid = cutLeft + (cutRight - mid);
    auto reverse = [](T* a, T* b)
    {
        while (a < b)
            std::swap(*a++, *--b);
    };
    reverse(cutLeft, mid);
    reverse(mid, cutRight);
    reverse(cutLeft, cutRight);
    MergeInPlace(first, cutLeft, newMid, before);
    MergeInPlace(newMid, cutRight, last, before);
}

template <typename T, typename Before>
void SortInPlace(T* a, int n, Before before)
{
    for (int start = 0; start < n; start += kInsertionRun)
        InsertionSort(a + start, n - start < kInsertionRun ? n - start : kInsertionRun, before);
    for (int width = kInsertionRun; width < n; width *= 2)
    {
        for (int start = 0; start + width < n; start += 2 * width)
        {
            int end = start + 2 * width < n ? start + 2 * width : n;
            MergeInPlace(a + start, a + start + width, a + end, before);
        }
    }
}

} // namespace merge_sort_detail

// The stable sort behind every member: with the caller's scratch of n elements, or a stack buffer,
// or in place for arrays larger than the stack buffer.
template <typename T, typename Before>
void StableSort(T* a, int n, T* scratch, Before before)
{
    if (n < 2)
        return;
    if (scratch != nullptr)
    {
        merge_sort_detail::SortWithScratch(a, n, scratch, before);
        return;
    }
    if (n <= kSortStackElements)
    {
        T stack[kSortStackElements];
        merge_sort_detail::SortWithScratch(a, n, stack, before);
        return;
    }
    merge_sort_detail::SortInPlace(a, n, before);
}
