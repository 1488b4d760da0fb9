// Interning of node-name tables.
#include "render/name_table_cache.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{

std::vector<NameKey> Keys(std::initializer_list<const char*> names)
{
    std::vector<NameKey> keys;
    for (const char* n : names)
    {
        NameKey k;
        NameKey_FromString(n, &k);
        keys.push_back(k);
    }
    return keys;
}

TEST(NameTableCache, TheSameTableIsSharedAndADifferentOneGetsItsOwnNode)
{
    std::vector<NameKey> a = Keys({"root", "spine", "head"});
    NameTableNode* first = NameTable_Intern(3, a.data());
    ASSERT_NE(first, nullptr);
    NameTableNode* again = NameTable_Intern(3, a.data());
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->refCount, 2);
    EXPECT_EQ(std::memcmp(NameTable_Entries(first), a.data(), 3 * sizeof(NameKey)), 0);
    // "ab" and "ba" have the same sums: the same bucket, another node.
    std::vector<NameKey> b = Keys({"root", "spine", "head"});
    b[2].name[0] = 'h';
    b[2].name[1] = 'a';
    b[2].name[2] = 'e';
    b[2].name[3] = 'd';
    NameTableNode* other = NameTable_Intern(3, b.data());
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->key, first->key);
    EXPECT_EQ(NameTable_BucketCount(first->key), 2u);
    const std::uint32_t key = first->key;
    NameTable_Unlink(other);
    NameTable_Free(other);
    NameTable_Unlink(first);
    NameTable_Free(first);
    EXPECT_EQ(NameTable_BucketCount(key), 0u);
}

} // namespace
