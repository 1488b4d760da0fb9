#include "ai/chip_name_map.h"
#include "ai/chip_name_table.h"
#include "ai/chip_rows.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{

int CheckSubtree(const RBTreeLinks* node, const RBTreeLinks* parent, int* count)
{
    if (node == nullptr)
        return 1;
    EXPECT_EQ(node->parent, parent);
    if (node->colour == kRBRed)
    {
        EXPECT_TRUE(node->left == nullptr || node->left->colour == kRBBlack);
        EXPECT_TRUE(node->right == nullptr || node->right->colour == kRBBlack);
    }
    *count += 1;
    const int left = CheckSubtree(node->left, node, count);
    const int right = CheckSubtree(node->right, node, count);
    EXPECT_EQ(left, right) << "black heights differ";
    return left + (node->colour == kRBBlack ? 1 : 0);
}

TEST(ChipNameMap, IsAValidTreeInByteOrderBeforeMain)
{
    ASSERT_EQ(ChipNameMap.count, kChipNameCount);
    int count = 0;
    EXPECT_EQ(ChipNameMap.links.parent->colour, kRBBlack);
    CheckSubtree(ChipNameMap.links.parent, &ChipNameMap.links, &count);
    EXPECT_EQ(count, kChipNameCount);

    // In-order walk: strictly ascending by unsigned bytes, leftmost and rightmost at the ends.
    int visited = 0;
    const char* previous = nullptr;
    for (RBTreeLinks* n = RBTree_First(&ChipNameMap); n != RBTree_End(&ChipNameMap); n = RBTree_Successor(n))
    {
        const auto* node = reinterpret_cast<const ChipNameNode*>(n);
        if (previous != nullptr)
        {
            EXPECT_LT(std::strcmp(previous, node->key), 0);
        }
        EXPECT_EQ(node->value, node);
        EXPECT_STREQ(node->key, ChipNameTable[node->chipId]);
        EXPECT_EQ(node->name, node->key);
        previous = node->key;
        ++visited;
    }
    EXPECT_EQ(visited, kChipNameCount);
    // Upper-case letters sort before lower-case and '_' (0x5F) between them.
    EXPECT_STREQ(reinterpret_cast<ChipNameNode*>(ChipNameMap.links.left)->key, "APC_CarChase_Drive");
    EXPECT_STREQ(reinterpret_cast<ChipNameNode*>(ChipNameMap.links.right)->key, "precondition_ZOM");
}

TEST(ChipNameMap, FindIsExactAndCaseSensitive)
{
    struct Case
    {
        const char* name;
        int id; // -1: not found
    };
    const Case cases[] = {
        {"Act_Cover", 0},
        {"Combat", 1},
        {"CoverShootingLeft", 4},
        {"precondition_JEL", 1042},
        {"NPC_Action", 380},
        {"combat", -1},
        {"Comba", -1},
        {"Combat_", -1},
        {"zzzz", -1},
        {"", -1},
        {"A", -1},
    };
    for (const Case& c : cases)
    {
        const ChipNameNode* node = ChipNameMap_Find(c.name);
        if (c.id < 0)
        {
            EXPECT_EQ(node, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(node->chipId, static_cast<std::uint32_t>(c.id)) << c.name;
    }
    for (int id = 0; id < kChipNameCount; ++id)
    {
        const std::string copy = ChipNameTable[id]; // another address, same bytes
        const ChipNameNode* node = ChipNameMap_Find(copy.c_str());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->chipId, static_cast<std::uint32_t>(id));
    }
}

TEST(ChipRows, ListsPointAtTheirOwnStorage)
{
    for (ChipRow& row : ChipRows)
    {
        for (ChipRowList& list : row.lists)
        {
            EXPECT_EQ(list.elements, list.storage);
            EXPECT_EQ(list.count, 0u);
        }
        EXPECT_EQ(row.newChip, nullptr);
    }
    ChipRow& row = ChipRows[3];
    auto* chip = reinterpret_cast<AIChip*>(&row); // any address stands for a chip here
    row.newChip = chip;
    for (std::uint32_t i = 0; i < kChipRowListCapacity; ++i)
        EXPECT_EQ(AIChipRow_PushNew(&row), chip);
    EXPECT_EQ(AIChipRow_PushNew(&row), nullptr); // full: refused, nothing written past the storage
    EXPECT_EQ(row.lists[1].count, kChipRowListCapacity);
    ChipRows_Reset();
    EXPECT_EQ(row.lists[1].count, 0u);
    EXPECT_EQ(row.lists[1].elements, row.lists[1].storage);
    row.newChip = nullptr;
}

// Runs last in this file: the clear is the exit routine, after which the map stays empty.
TEST(ChipNameMap, ZClearUnlinksEverythingAndTwiceIsHarmless)
{
    ChipNameMap_Clear();
    EXPECT_EQ(ChipNameMap.count, 0);
    EXPECT_EQ(ChipNameMap.links.parent, nullptr);
    EXPECT_EQ(ChipNameMap.links.left, &ChipNameMap.links);
    EXPECT_EQ(ChipNameMap.links.right, &ChipNameMap.links);
    const ChipNameNode* nodes = ChipNameMap_Nodes();
    for (int id = 0; id < kChipNameCount; ++id)
    {
        EXPECT_EQ(nodes[id].links.parent, nullptr);
        EXPECT_EQ(nodes[id].links.left, nullptr);
        EXPECT_EQ(nodes[id].links.right, nullptr);
        EXPECT_EQ(nodes[id].links.colour, 0);
    }
    ChipNameMap_Clear();
    EXPECT_EQ(ChipNameMap.count, 0);
    EXPECT_EQ(ChipNameMap_Find("Combat"), nullptr);
}

} // namespace
