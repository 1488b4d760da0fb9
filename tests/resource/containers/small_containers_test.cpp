// The small containers, sorts and searches of the services.
#include "core/heap.h"
#include "resource/containers/history_ring.h"
#include "resource/containers/index_pool.h"
#include "resource/containers/small_lists.h"
#include "resource/containers/sorts.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <vector>

namespace
{

void EnsureHeaps()
{
    if (!Mem_HeapsReady())
    {
        ASSERT_EQ(Mem_InitHeaps(), S_OK);
    }
}

struct Link
{
    Link* next;
    Link* prev;
    int value;
};

TEST(SmallContainers, RemovingListMembersFixesEndsAndNeighbours)
{
    Link a{nullptr, nullptr, 1}, b{nullptr, nullptr, 2}, c{nullptr, nullptr, 3};
    a.next = &b;
    b.prev = &a;
    b.next = &c;
    c.prev = &b;
    IntrusiveListHead<Link> list{&a, &c, 3};
    IntrusiveList_Remove<Link, &Link::next, &Link::prev>(&b, &list);
    EXPECT_EQ(a.next, &c);
    EXPECT_EQ(c.prev, &a);
    EXPECT_EQ(b.next, nullptr);
    EXPECT_EQ(b.prev, nullptr);
    IntrusiveList_Remove<Link, &Link::next, &Link::prev>(&a, &list);
    EXPECT_EQ(list.first, &c);
    IntrusiveList_Remove<Link, &Link::next, &Link::prev>(&c, &list);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    EXPECT_EQ(list.count, 0);
}

TEST(SmallContainers, ErasingMovesTheTailDownAndKeepsTheCapacity)
{
    Record68 storage[6];
    for (std::uint32_t i = 0; i < 6; ++i)
        storage[i].words[0] = i;
    struct Case
    {
        int first;
        int last;
        int count;
        std::vector<std::uint32_t> expected;
        bool returnsFirst;
    };
    const Case cases[] = {
        {1, 3, 4, {0, 3, 4, 5}, true},
        {5, 6, 5, {0, 1, 2, 3, 4}, true}, // the last element: nothing moves
        {2, 2, 6, {0, 1, 2, 3, 4, 5}, false},
        {4, 2, 6, {0, 1, 2, 3, 4, 5}, false},
    };
    for (const Case& c : cases)
    {
        Record68 data[6];
        std::copy(storage, storage + 6, data);
        PackedArray<Record68> array{data, 6, 6};
        Record68* out = nullptr;
        Record68* result = PackedArray_EraseRange(&array, &out, data + c.first, data + c.last);
        EXPECT_EQ(result, c.returnsFirst ? data + c.first : data + 6);
        EXPECT_EQ(out, result);
        ASSERT_EQ(array.count, c.count);
        EXPECT_EQ(array.capacity, 6);
        for (int i = 0; i < c.count; ++i)
        {
            EXPECT_EQ(data[i].words[0], c.expected[static_cast<std::size_t>(i)]);
        }
    }
    TextRecord texts[2] = {};
    texts[1].words[0] = 9;
    PackedArray<TextRecord> textArray{texts, 2, 2};
    PackedArray_RemoveAt(&textArray, 0);
    EXPECT_EQ(textArray.count, 1);
    EXPECT_EQ(texts[0].words[0], 9u);
    PackedArray_RemoveAt(&textArray, 5);
    EXPECT_EQ(textArray.count, 1);
}

TEST(SmallContainers, PointerArraysGrowOnAStoreBeyondTheirCapacity)
{
    EnsureHeaps();
    int values[3] = {};
    struct Case
    {
        std::int32_t index;
        std::int32_t capacityAfter;
    };
    PtrArray array{nullptr, 0, 0};
    void* v = &values[0];
    for (const Case c : {Case{0, 32}, Case{31, 32}, Case{32, 64}, Case{500, 501}, Case{10, 501}})
    {
        ASSERT_TRUE(PtrArray_StoreGrow<32>(&array, c.index, &v));
        EXPECT_EQ(array.capacity, c.capacityAfter) << c.index;
        EXPECT_EQ(array.data[c.index], v);
        array.count = std::max(array.count, c.index + 1);
    }
    EXPECT_FALSE(PtrArray_StoreGrow<256>(&array, -1, &v));
    Mem_Free(array.data);
    PtrArray filled{nullptr, 0, 0};
    ASSERT_TRUE(PtrArray_Fill(5, &filled, &values[2]));
    EXPECT_EQ(filled.count, 5);
    EXPECT_EQ(filled.data[4], &values[2]);
    Mem_Free(filled.data);

    PackedArray<TextRecord> texts{};
    ASSERT_TRUE(TextRecordArray_Allocate(3, &texts));
    EXPECT_EQ(texts.count, 3);
    EXPECT_EQ(texts.data[2].text[0], '\0');
    Mem_Free(texts.data);
}

TEST(SmallContainers, TheIndexPoolHandsOutInOrderAndReusesFreedIndicesLast)
{
    auto pool = std::make_unique<IndexPool512>();
    IndexPool512_Init(pool.get());
    EXPECT_EQ(IndexPool512_Alloc(pool.get()), 0);
    EXPECT_EQ(IndexPool512_Alloc(pool.get()), 1);
    EXPECT_TRUE(IndexPool512_Free(pool.get(), 0));
    EXPECT_EQ(pool->tail, 0);
    EXPECT_FALSE(IndexPool512_Free(pool.get(), 0)); // not out any more
    EXPECT_FALSE(IndexPool512_Free(pool.get(), 600));
    for (int i = 2; i < 512; ++i)
    {
        EXPECT_EQ(IndexPool512_Alloc(pool.get()), i);
    }
    EXPECT_EQ(IndexPool512_Alloc(pool.get()), 0); // the freed one comes last
    EXPECT_EQ(pool->used, 512);
    EXPECT_EQ(IndexPool512_Alloc(pool.get()), kIndexPoolTaken);
    // Freeing into an empty pool makes the index both head and tail.
    EXPECT_TRUE(IndexPool512_Free(pool.get(), 77));
    EXPECT_EQ(pool->head, 77);
    EXPECT_EQ(pool->tail, 77);
    EXPECT_EQ(IndexPool512_Alloc(pool.get()), 77);
}

struct Keyed
{
    std::uint32_t key;
    int order;
};

TEST(SmallContainers, TheMergeSortKeepsEqualKeysInTheirInputOrder)
{
    std::mt19937 rng(5);
    for (int count : {0, 1, 2, 7, 64, 1500})
    {
        std::vector<Keyed> items(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            items[static_cast<std::size_t>(i)] = {static_cast<std::uint32_t>(rng() % 10), i};
        std::vector<Keyed*> pointers;
        for (Keyed& k : items)
            pointers.push_back(&k);
        MergeSort_Pointers(pointers.data(), count, static_cast<Keyed**>(nullptr),
                           [](const Keyed* a, const Keyed* b) { return a->key < b->key; });
        for (int i = 1; i < count; ++i)
        {
            const Keyed* a = pointers[static_cast<std::size_t>(i - 1)];
            const Keyed* b = pointers[static_cast<std::size_t>(i)];
            ASSERT_TRUE(a->key < b->key || (a->key == b->key && a->order < b->order)) << count;
        }
    }
    NameKey keys[3];
    NameKey_FromString("beta", &keys[0]);
    NameKey_FromString("alpha", &keys[1]);
    NameKey_FromString("alpha", &keys[2]);
    const NameKey* order[3] = {&keys[0], &keys[1], &keys[2]};
    MergeSort_NameKeyPointers(order, 3, nullptr);
    // NameKey order compares the sums first: "beta" (412) before "alpha" (518).
    EXPECT_EQ(order[0], &keys[0]);
    EXPECT_EQ(order[1], &keys[1]);
    EXPECT_EQ(order[2], &keys[2]);
}

TEST(SmallContainers, SearchesFindPresentKeysAndAnswerMinusOneOtherwise)
{
    const std::uint32_t values[] = {2, 5, 9, 40, 41};
    for (std::uint32_t key : {2u, 9u, 41u, 3u, 100u, 0u})
    {
        const std::int32_t at = SortedU32_Find({values, 5}, &key);
        const auto* it = std::find(std::begin(values), std::end(values), key);
        EXPECT_EQ(at, it == std::end(values) ? -1 : static_cast<std::int32_t>(it - values)) << key;
    }
    std::vector<NameKey> names(4);
    const char* texts[] = {"a01", "b02", "zz", "stage"};
    for (int i = 0; i < 4; ++i)
        NameKey_FromString(texts[i], &names[static_cast<std::size_t>(i)]);
    std::sort(names.begin(), names.end(), NameKey_Less);
    NameKey probe;
    NameKey_FromString("ZZ", &probe);
    const std::int32_t at = SortedNameKey_Find(names.data(), 4, probe);
    ASSERT_GE(at, 0);
    EXPECT_TRUE(NameKey_Equal(names[static_cast<std::size_t>(at)], probe));
    NameKey_FromString("none", &probe);
    EXPECT_EQ(SortedNameKey_Find(names.data(), 4, probe), -1);
}

TEST(SmallContainers, TheKeyTableSortsInBubblePassesAndIsSearchedByKey)
{
    KeyTable36Row rows[kKeyTable36Rows] = {};
    for (int i = 0; i < kKeyTable36Rows; ++i)
        rows[i].key = i * 3;
    EXPECT_EQ(KeyTable36_Sort(rows), 1);
    std::reverse(rows, rows + kKeyTable36Rows);
    EXPECT_EQ(KeyTable36_Sort(rows), kKeyTable36Rows - 1);
    for (int i = 0; i < kKeyTable36Rows; ++i)
    {
        EXPECT_EQ(rows[i].key, i * 3);
    }
    ASSERT_NE(KeyTable36_Find(rows, 33), nullptr);
    EXPECT_EQ(KeyTable36_Find(rows, 33)->key, 33);
    EXPECT_EQ(KeyTable36_Find(rows, 34), nullptr);
}

TEST(SmallContainers, TheCycleCounterRunsThroughFiveValues)
{
    CycleCounter counter{10, 0};
    std::vector<std::int32_t> values;
    for (int i = 0; i < 12; ++i)
    {
        CycleCounter_Step(&counter);
        values.push_back(counter.value);
    }
    EXPECT_EQ(values, (std::vector<std::int32_t>{11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15, 10}));
}

class Target : public WeakRefTarget
{
};

TEST(SmallContainers, HistoryRingsReferenceTheirTargetsWeakly)
{
    auto ring = std::make_unique<WeakHistoryRing65>();
    auto target = std::make_unique<Target>();
    HistoryEntry65 entry;
    entry.words[0] = 1;
    entry.word = 3;
    WeakRef_Set(&entry.reference, target.get());
    for (int i = 0; i < 66; ++i)
        WeakHistoryRing65_Push(ring.get(), entry);
    EXPECT_EQ(ring->index, 1u);
    EXPECT_EQ(ring->total, 66u);
    EXPECT_EQ(WeakRef_Get(&ring->entries[64].reference), target.get());
    target.reset(); // a dead target reads null everywhere
    EXPECT_EQ(WeakRef_Get(&ring->entries[0].reference), nullptr);
    auto other = std::make_unique<Target>();
    WeakRef_Set(&entry.reference, other.get());
    WeakHistoryRing65_Push(ring.get(), entry);
    WeakHistoryRing65_ClearFrom(ring.get());
    for (const HistoryEntry65& e : ring->entries)
    {
        EXPECT_EQ(WeakRef_Get(&e.reference), nullptr);
    }

    auto six = std::make_unique<WeakHistoryRing6>();
    HistoryEntry6 hit;
    hit.word = 8;
    WeakRef_Set(&hit.reference, other.get());
    WeakHistoryRing6_Push(six.get(), hit);
    EXPECT_EQ(six->index, 5u);
    WeakHistoryRing6_Push(six.get(), hit);
    EXPECT_EQ(six->index, 4u);
    EXPECT_EQ(WeakRef_Get(&six->entries[4].reference), other.get());
    WeakRef_Set(&hit.reference, nullptr);
}

} // namespace
