// The resource name table: buckets by key sum, exact 32-byte matches, unlinking.
#include "core/resource_name_hash.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

TEST(ResourceNameHashTest, BucketsBySumAndFindsOnlyEqualKeys)
{
    auto table = std::make_unique<ResourceNameHash>();
    // "ab" and "ba" share a sum and so a bucket; "a" + 1024 would share it too.
    const NameKey ab = NameKey_Make("ab");
    const NameKey ba = NameKey_Make("ba");
    ASSERT_EQ(ab.sum, ba.sum);
    EXPECT_EQ(ResourceNameHash_Bucket(ab), ab.sum & 0x3FF);
    EXPECT_EQ(ResourceNameHash_Bucket(NameKey_Make("a_long_name_with_a_big_sum_xyz")),
              NameKey_Make("a_long_name_with_a_big_sum_xyz").sum & 0x3FF);

    ResourceNameHashNode first;
    ResourceNameHashNode second;
    int one = 1;
    int two = 2;
    ResourceNameHash_Insert(table.get(), &first, ab, &one);
    ResourceNameHash_Insert(table.get(), &second, ba, &two);
    EXPECT_EQ(ResourceNameHash_Find(table.get(), ab), &one);
    EXPECT_EQ(ResourceNameHash_Find(table.get(), ba), &two);
    EXPECT_EQ(ResourceNameHash_Find(table.get(), NameKey_Make("AB")), &one); // keys are folded
    EXPECT_EQ(ResourceNameHash_Find(table.get(), NameKey_Make("abc")), nullptr);

    ResourceNameHash_Remove(&second); // the bucket's head
    EXPECT_EQ(ResourceNameHash_Find(table.get(), ba), nullptr);
    EXPECT_EQ(ResourceNameHash_Find(table.get(), ab), &one);
    ResourceNameHash_Remove(&second); // not linked: nothing
    ResourceNameHash_Remove(&first);
    EXPECT_EQ(ResourceNameHash_Find(table.get(), ab), nullptr);
    EXPECT_EQ(table->buckets[ResourceNameHash_Bucket(ab)], nullptr);
}

TEST(ResourceNameHashTest, ReinsertingALinkedNodeMovesIt)
{
    auto table = std::make_unique<ResourceNameHash>();
    ResourceNameHashNode node;
    int value = 0;
    ResourceNameHash_Insert(table.get(), &node, NameKey_Make("old"), &value);
    ResourceNameHash_Insert(table.get(), &node, NameKey_Make("new"), &value);
    EXPECT_EQ(ResourceNameHash_Find(table.get(), NameKey_Make("old")), nullptr);
    EXPECT_EQ(ResourceNameHash_Find(table.get(), NameKey_Make("new")), &value);
}

} // namespace
