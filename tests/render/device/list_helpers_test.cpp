// Counted lists, name-keyed buckets, header byte swaps and the stable key-pair sort.
#include "render/device/list_helpers.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

TEST(ListHelpers, DetachAllOfAnEmptyListReturnsNull)
{
    CountedListPN list{};
    EXPECT_EQ(List_DetachAll(&list), nullptr);
    EXPECT_EQ(list.count, 0);
    IntrusiveList other{};
    EXPECT_EQ(List_DetachAll(&other), nullptr);
}

TEST(ListHelpers, PushFrontThenDetachAllInBothLayouts)
{
    ListNodePN a{}, b{}, c{};
    CountedListPN list{};
    List_PushFront(&list, &a);
    List_PushFront(&list, &b);
    List_PushFront(&list, &c);
    EXPECT_EQ(list.head, &c);
    EXPECT_EQ(list.tail, &a);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(c.next, &b);
    EXPECT_EQ(a.prev, &b);
    EXPECT_EQ(List_DetachAll(&list), &a);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(b.next, nullptr);
    EXPECT_EQ(b.prev, nullptr);

    ListNode x{}, y{};
    IntrusiveList other{};
    List_PushFront(&other, &x);
    List_PushFront(&other, &y);
    EXPECT_EQ(List_DetachAll(&other), &x);
    EXPECT_EQ(other.count, 0);
    EXPECT_EQ(other.tail, nullptr);
    EXPECT_EQ(y.next, nullptr);
}

TEST(ListHelpers, BucketsLinkAndUnlinkByKey)
{
    NameKey key;
    NameKey_FromString("bucket_key", &key);
    BucketNode first{}, second{}, loose{};
    int owner = 0;
    Bucket_Link(&first, key, &owner);
    Bucket_Link(&second, key, &owner);
    EXPECT_EQ(Bucket_Head(key, 0), &second);
    EXPECT_EQ(second.next, &first);
    Bucket_Unlink(&loose); // no owner: nothing changes
    EXPECT_EQ(Bucket_Head(key, 0), &second);
    Bucket_Unlink(&second);
    EXPECT_EQ(Bucket_Head(key, 0), &first);
    EXPECT_EQ(first.previous, nullptr);
    EXPECT_EQ(second.owner, nullptr);
    Bucket_Unlink(&first);
    EXPECT_EQ(Bucket_Head(key, 0), nullptr);
}

TEST(ListHelpers, SortByKeyPairIsAscendingAndStable)
{
    struct Record
    {
        std::uint32_t first;
        std::uint32_t second;
    };
    Record r[] = {{1, 5}, {0, 5}, {3, 2}};
    const void* p[] = {&r[0], &r[1], &r[2]};
    Sort_ByKeyPair(p, 3);
    EXPECT_EQ(p[0], &r[2]);
    EXPECT_EQ(p[1], &r[1]);
    EXPECT_EQ(p[2], &r[0]);

    // Equal records keep their order, also past the stack buffer; keys compare unsigned.
    std::vector<Record> many(700);
    std::vector<const void*> ptrs;
    for (std::size_t i = 0; i < many.size(); ++i)
    {
        many[i] = {static_cast<std::uint32_t>(i % 3 == 0 ? 0x80000000u : 1u), static_cast<std::uint32_t>(i % 2)};
        ptrs.push_back(&many[i]);
    }
    Sort_ByKeyPair(ptrs.data(), static_cast<std::uint32_t>(ptrs.size()));
    for (std::size_t i = 1; i < ptrs.size(); ++i)
    {
        const auto* a = static_cast<const Record*>(ptrs[i - 1]);
        const auto* b = static_cast<const Record*>(ptrs[i]);
        ASSERT_TRUE(a->second < b->second || (a->second == b->second && a->first <= b->first));
        if (a->second == b->second && a->first == b->first)
        {
            ASSERT_LT(a, b);
        }
    }
}

TEST(ListHelpers, HeaderSwaps)
{
    std::uint8_t record[32];
    for (int i = 0; i < 32; ++i)
        record[i] = static_cast<std::uint8_t>(i);
    Swap_Header6x32And4x16(record);
    const std::uint8_t expected[32] = {3,  2,  1,  0,  7,  6,  5,  4,  11, 10, 9,  8,  15, 14, 13, 12,
                                       19, 18, 17, 16, 23, 22, 21, 20, 25, 24, 27, 26, 29, 28, 31, 30};
    EXPECT_EQ(std::memcmp(record, expected, 32), 0);
    std::uint32_t words[8] = {0x11223344u, 0, 0, 0, 0, 0, 0, 0xAABBCCDDu};
    Swap_8x32(words);
    EXPECT_EQ(words[0], 0x44332211u);
    EXPECT_EQ(words[7], 0xDDCCBBAAu);
}

} // namespace
