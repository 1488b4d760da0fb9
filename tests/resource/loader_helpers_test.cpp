// The loader's helpers: the read-order and address sorts, list teardown, path keys, the NameKey tree
// lookup, the expression sub-table fix-up and the entity-layout find-or-request.
#include "core/task_registry.h"
#include "loader_test_support.h"
#include "resource/bin_header.h"
#include "resource/loader_helpers.h"
#include "support/diag_capture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace rtest;

namespace
{

class TestRequest : public FileRequest
{
};

TEST(LoaderHelpers, ReadOrderIsStageKeyThenLocatorAndStable)
{
    TestRequest r[4];
    const std::uint32_t keys[4][2] = {{1, 500}, {0, 900}, {1, 100}, {0, 900}};
    for (int i = 0; i < 4; ++i)
    {
        r[i].sortKey = keys[i][0];
        r[i].locator = keys[i][1];
    }
    FileRequest* work[4];
    for (FileRequest** buffer : {static_cast<FileRequest**>(nullptr), work})
    {
        FileRequest* order[4] = {&r[0], &r[1], &r[2], &r[3]};
        ResourceRequest_SortForReading(order, 4, buffer);
        EXPECT_EQ(order[0], &r[1]);
        EXPECT_EQ(order[1], &r[3]);
        EXPECT_EQ(order[2], &r[2]);
        EXPECT_EQ(order[3], &r[0]);
    }
    FileRequest* one[1] = {&r[2]};
    ResourceRequest_SortForReading(one, 1, nullptr);
    ResourceRequest_SortForReading(one, 0, nullptr);
    EXPECT_EQ(one[0], &r[2]);

    // Far more requests than the stack buffer holds: merged in place, still stable.
    const int n = 5000;
    std::vector<TestRequest> many(n);
    std::vector<FileRequest*> order(n);
    for (int i = 0; i < n; ++i)
    {
        many[i].sortKey = static_cast<std::uint32_t>((i * 7919) % 13);
        many[i].locator = static_cast<std::uint32_t>((i * 104729) % 5);
        order[i] = &many[i];
    }
    ResourceRequest_SortForReading(order.data(), n, nullptr);
    for (int i = 1; i < n; ++i)
    {
        const FileRequest* a = order[i - 1];
        const FileRequest* b = order[i];
        ASSERT_TRUE(a->sortKey < b->sortKey || (a->sortKey == b->sortKey && a->locator < b->locator) ||
                    (a->sortKey == b->sortKey && a->locator == b->locator && a < b))
            << i;
    }
}

TEST(LoaderHelpers, AddressSortIsStable)
{
    char blocks[3];
    CompactionPair pairs[4] = {{blocks + 2, nullptr, nullptr},
                               {blocks + 0, reinterpret_cast<FileRequest*>(1), nullptr},
                               {blocks + 1, nullptr, nullptr},
                               {blocks + 0, reinterpret_cast<FileRequest*>(2), nullptr}};
    ResidentBlock_SortByAddress(pairs, 4, nullptr);
    EXPECT_EQ(pairs[0].request, reinterpret_cast<FileRequest*>(1));
    EXPECT_EQ(pairs[1].request, reinterpret_cast<FileRequest*>(2));
    EXPECT_EQ(pairs[2].image, blocks + 1);
    EXPECT_EQ(pairs[3].image, blocks + 2);
}

TEST(LoaderHelpers, UnlinkAllClearsEveryLink)
{
    RequestList list{};
    TestRequest sentinel;
    EXPECT_EQ(RequestList_UnlinkAll(&list, &sentinel), &sentinel);
    EXPECT_EQ(list.count, 0u);

    TestRequest r[3];
    for (TestRequest& request : r)
        RequestList_Append(&list, &request);
    EXPECT_EQ(RequestList_UnlinkAll(&list), &r[2]);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    for (TestRequest& request : r)
    {
        EXPECT_EQ(request.next, nullptr);
        EXPECT_EQ(request.prev, nullptr);
    }
}

TEST(LoaderHelpers, PathFileNameKeys)
{
    const NameKey bare = NameKey_Make("a01_enemy");
    for (const char* path :
         {"stage/a01/Layout/A01_Enemy.lay", "A01_ENEMY", "c:\\data\\a01_enemy.lay.bak", "x:a01_enemy.lay", "a01_enemy"})
        EXPECT_TRUE(NameKey_Equal(NameKey_FromPathFileName(path), bare)) << path;
    const NameKey longKey = NameKey_FromPathFileName("dir/abcdefghijklmnopqrstuvwxyzABCDEFGH.lay");
    EXPECT_EQ(std::memcmp(longKey.name, "abcdefghijklmnopqrstuvwxyzabcd", 30), 0);
    // A double-byte character whose lead byte falls on byte 29 is left out whole.
    std::string wide(29, 'a');
    wide += "\x82\xA0tail.lay";
    const NameKey cut = NameKey_FromPathFileName(wide.c_str());
    EXPECT_EQ(cut.name[29], 0);
    EXPECT_EQ(cut.sum, 29 * 'a');
}

TEST(LoaderHelpers, RequestPathKeepsAtMost260CharactersAndZeroesEveryByteAfterThem)
{
    // Every length around the word and vector steps of the copy and around the cut, into a request
    // whose path held other bytes before: each byte is the text's or zero, and only a cut is reported.
    for (std::size_t length :
         {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 200, 255, 259, 260, 261, 263, 264, 300})
    {
        std::string text(length, 'x');
        for (std::size_t i = 0; i < length; ++i)
            text[i] = static_cast<char>('a' + i % 26);
        TestRequest request;
        std::memset(request.path, 0xAB, sizeof request.path);
        DiagCapture capture;
        FileResource_Init(0, &request, text.c_str(), kHeapGlobal);
        constexpr auto kMax = static_cast<std::size_t>(kRequestPathMaxChars);
        const std::size_t kept = length < kMax ? length : kMax;
        for (std::size_t i = 0; i < sizeof request.path; ++i)
            ASSERT_EQ(request.path[i], i < kept ? text[i] : '\0') << "length " << length << ", byte " << i;
        EXPECT_EQ(capture.Contains("path cut to 260 characters"), length > kMax) << length;
    }
    TestRequest none;
    std::memset(none.path, 0xAB, sizeof none.path);
    FileResource_Init(0, &none, nullptr, kHeapGlobal);
    EXPECT_EQ(std::string(none.path, sizeof none.path), std::string(sizeof none.path, '\0'));
}

TEST(LoaderHelpers, NameKeyTreeFind)
{
    RBTreeHeader tree;
    RBTree_Init(&tree);
    NameKeyMapNode nodes[3] = {};
    const char* names[3] = {"center_n", "face_c_n", "pos_obj0_n"};
    for (int i = 0; i < 3; ++i)
    {
        nodes[i].key = NameKey_Make(names[i]);
        RBTreeSlot slot = RBTree_FindSlot(&tree, &nodes[i],
                                          [](const NameKeyMapNode& a, const NameKeyMapNode& b)
                                          { return NameKey_Less(a.key, b.key); });
        RBTree_LinkAt(&tree, slot.parent, slot.asLeftChild, &nodes[i].links);
    }
    EXPECT_EQ(NameKeyTree_Find(&tree, NameKey_Make("FACE_C_N")), &nodes[1].links);
    EXPECT_EQ(NameKeyTree_Find(&tree, NameKey_Make("face_c")), RBTree_End(&tree));
}

TEST(LoaderHelpers, ExpressionTableFixup)
{
    // n = 0: only the two header words change.
    std::uint32_t empty[2] = {Bin_ByteSwap32(0x12345678), 0};
    ASSERT_EQ(ExpressionTable_Fixup(empty, sizeof empty), S_OK);
    EXPECT_EQ(empty[0], 0x12345678u);
    EXPECT_EQ(empty[1], 0u);

    // Two entries with runs of 2 and 1 values.
    alignas(4) std::uint8_t table[8 + 16 + 6] = {0, 0, 0, 7, 0, 0, 0, 2, 0, 5, 0, 2, 0, 0, 0,
                                                 0, 0, 6, 0, 1, 0, 0, 0, 0, 0, 1, 0, 2, 0, 3};
    ASSERT_EQ(ExpressionTable_Fixup(table, sizeof table), S_OK);
    const auto* entries = reinterpret_cast<const ExpressionEntry*>(table + 8);
    EXPECT_EQ(entries[0].value, 5);
    EXPECT_EQ(entries[0].runLength, 2);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(entries[0].run.Get()), table + 24);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(entries[1].run.Get()), table + 28);

    // Runs past the sub-table: refused, nothing changed.
    alignas(4) std::uint8_t bad[16] = {0, 0, 0, 7, 0, 0, 0, 1, 0, 5, 0, 9, 0, 0, 0, 0};
    std::uint8_t copy[16];
    std::memcpy(copy, bad, 16);
    EXPECT_EQ(ExpressionTable_Fixup(bad, sizeof bad), E_FAIL);
    EXPECT_EQ(std::memcmp(bad, copy, 16), 0);
    std::uint32_t huge[2] = {0, 0xFFFFFFFF};
    EXPECT_EQ(ExpressionTable_Fixup(huge, sizeof huge), E_FAIL);
}

TEST(LoaderHelpers, WaitTaskRemovesItselfOnceTheRequestIsDone)
{
    TaskRegistry_Init();
    TestRequest request;
    RequestWaiter waiter{&request, nullptr, nullptr};
    waiter.waitTask = TaskRegistry_Add(38, &ExpressionRequest_WaitTask, &waiter, 0);
    ASSERT_NE(waiter.waitTask, nullptr);
    TaskNode_PushFront(&waiter.tasks, waiter.waitTask);
    const int free = TaskRegistry_FreeCount();
    ExpressionRequest_WaitTask(&waiter, 0, 0);
    EXPECT_NE(waiter.waitTask, nullptr);
    request.SetFlags(kRequestFailed);
    ExpressionRequest_WaitTask(&waiter, 0, 0);
    EXPECT_EQ(waiter.waitTask, nullptr);
    EXPECT_EQ(waiter.tasks, nullptr);
    EXPECT_EQ(TaskRegistry_FreeCount(), free + 1);
}

class EntityLayoutTest : public LoaderTest
{
};

TEST_F(EntityLayoutTest, FindOrRequestSharesByBareName)
{
    WriteFile("A01_Enemy.lay", Pattern(64, 4));
    FileRequest* first = EntityLayout_FindOrRequest("A01_Enemy.lay");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ResourceLoader_CountInFlight(loader_), 0);
    ASSERT_TRUE(RunUntilDone(first));
    EXPECT_TRUE(first->Succeeded());
    FileRequest* second = EntityLayout_FindOrRequest("somewhere/else/a01_enemy.LAY");
    EXPECT_EQ(second, first);
    ResourceLoader_Release(second);
    ResourceLoader_Release(first);
}

} // namespace
