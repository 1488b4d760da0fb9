// The resource name table: buckets by key sum, newest first, exact 32-byte matches, removal.
#include "core/resource_name_hash.h"

#include <gtest/gtest.h>
#include <memory>

namespace resource_name_hash_test
{

NameKey Key(const char* name)
{
    NameKey key;
    NameKey_FromString(name, &key);
    return key;
}

TEST(ResourceNameHash, FindsByTheWholeKeyInTheSumsBucket)
{
    auto table = std::make_unique<ResourceNameHash>();
    ResourceNameNode ab;
    ResourceNameNode ba;
    int x = 0;
    int y = 0;
    // "ab" and "ba" share a sum and so a bucket; only the whole key tells them apart.
    ResourceNameHash_Insert(table.get(), &ab, Key("ab"), &x);
    ResourceNameHash_Insert(table.get(), &ba, Key("ba"), &y);
    EXPECT_EQ(ResourceNameHash_Bucket(Key("ab")), ('a' + 'b') & 0x3FFu);
    EXPECT_EQ(table->buckets[ResourceNameHash_Bucket(Key("ab"))], &ba);
    EXPECT_EQ(ResourceNameHash_Find(table.get(), Key("AB")), &x);
    EXPECT_EQ(ResourceNameHash_Find(table.get(), Key("ba")), &y);
    EXPECT_EQ(ResourceNameHash_Find(table.get(), Key("abc")), nullptr);
    // A sum 0x400 further lands in the same bucket and is still another key.
    NameKey far = Key("ab");
    far.sum = static_cast<std::uint16_t>(far.sum + 0x400);
    EXPECT_EQ(ResourceNameHash_Find(table.get(), far), nullptr);

    ResourceNameHash_Remove(&ba);
    EXPECT_EQ(ba.table, nullptr);
    EXPECT_EQ(ba.next, nullptr);
    EXPECT_EQ(ResourceNameHash_Find(table.get(), Key("ba")), nullptr);
    EXPECT_EQ(ResourceNameHash_Find(table.get(), Key("ab")), &x);
    ResourceNameHash_Remove(&ba); // not linked: nothing happens
    ResourceNameHash_Remove(&ab);
    EXPECT_EQ(table->buckets[ResourceNameHash_Bucket(Key("ab"))], nullptr);
}

TEST(ResourceNameHash, NewestFirstAndReinsertMovesTheNode)
{
    auto table = std::make_unique<ResourceNameHash>();
    ResourceNameNode first;
    ResourceNameNode second;
    int a = 0;
    int b = 0;
    ResourceNameHash_Insert(table.get(), &first, Key("tex"), &a);
    ResourceNameHash_Insert(table.get(), &second, Key("tex"), &b);
    EXPECT_EQ(ResourceNameHash_Find(table.get(), Key("tex")), &b);
    // Inserting a linked node again unlinks it first, so the bucket never loops.
    ResourceNameHash_Insert(table.get(), &first, Key("tex"), &a);
    EXPECT_EQ(ResourceNameHash_Find(table.get(), Key("tex")), &a);
    EXPECT_EQ(first.next, &second);
    EXPECT_EQ(second.next, nullptr);
    ResourceNameHash_Remove(&second);
    ResourceNameHash_Remove(&first);
    EXPECT_EQ(ResourceNameHash_Find(table.get(), Key("tex")), nullptr);
}

} // namespace resource_name_hash_test
