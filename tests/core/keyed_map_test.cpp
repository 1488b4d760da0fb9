#include "core/keyed_map.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <vector>

namespace
{

// Checks every red-black rule, the parent links, leftmost/rightmost, the count and the order.
// Returns the number of nodes reached.
template <typename Node>
int Verify(RBTreeHeader* header)
{
    RBTreeLinks* head = &header->links;
    RBTreeLinks* root = head->parent;
    if (root == nullptr)
    {
        EXPECT_EQ(head->left, head);
        EXPECT_EQ(head->right, head);
        EXPECT_EQ(header->count, 0);
        return 0;
    }
    EXPECT_EQ(root->parent, head);
    EXPECT_EQ(root->colour, kRBBlack);
    int blackHeight = -1;
    int reached = 0;
    struct Walk
    {
        RBTreeLinks* node;
        int blacks;
    };
    std::vector<Walk> stack = {{root, 0}};
    while (!stack.empty())
    {
        Walk w = stack.back();
        stack.pop_back();
        ++reached;
        int blacks = w.blacks + (w.node->colour == kRBBlack ? 1 : 0);
        for (RBTreeLinks* child : {w.node->left, w.node->right})
        {
            if (child == nullptr)
            {
                if (blackHeight < 0)
                    blackHeight = blacks;
                EXPECT_EQ(blacks, blackHeight) << "unequal black heights";
                continue;
            }
            EXPECT_EQ(child->parent, w.node);
            EXPECT_FALSE(w.node->colour == kRBRed && child->colour == kRBRed) << "red node with a red child";
            stack.push_back({child, blacks});
        }
    }
    EXPECT_EQ(reached, header->count);
    RBTreeLinks* min = root;
    while (min->left != nullptr)
        min = min->left;
    RBTreeLinks* max = root;
    while (max->right != nullptr)
        max = max->right;
    EXPECT_EQ(head->left, min);
    EXPECT_EQ(head->right, max);
    // In-order walk forward and back.
    int steps = 0;
    RBTreeLinks* prev = nullptr;
    for (RBTreeLinks* n = RBTree_First(header); n != RBTree_End(header); n = RBTree_Successor(n), ++steps)
    {
        if (prev != nullptr)
        {
            EXPECT_FALSE(reinterpret_cast<Node*>(n)->key < reinterpret_cast<Node*>(prev)->key);
        }
        prev = n;
    }
    EXPECT_EQ(steps, header->count);
    EXPECT_EQ(RBTree_Predecessor(RBTree_End(header)), max);
    EXPECT_EQ(RBTree_Predecessor(min), RBTree_End(header));
    return reached;
}

TEST(IntrusiveTree, RandomInsertsAndErasesKeepTheRules)
{
    std::mt19937 random(7);
    std::vector<UIntMapNode> nodes(600);
    RBTreeHeader map;
    RBTree_Init(&map);
    std::map<uint32_t, UIntMapNode*> model;
    for (UIntMapNode& n : nodes)
    {
        n.key = random() % 400; // plenty of repeats
        n.value = &n;
        auto [at, inserted] = UIntMap_InsertPos(&n, &map);
        auto [it, fresh] = model.emplace(n.key, &n);
        EXPECT_EQ(inserted, fresh);
        EXPECT_EQ(at, it->second) << "a present key returns the existing node";
    }
    EXPECT_EQ(map.count, static_cast<int>(model.size()));
    Verify<UIntMapNode>(&map);

    for (uint32_t key = 0; key < 400; ++key)
    {
        auto it = model.find(key);
        EXPECT_EQ(UIntMap_Find(&map, key), it == model.end() ? nullptr : it->second) << key;
        EXPECT_EQ(UIntMap_FindAlt(&map, key), UIntMap_Find(&map, key));
    }

    std::vector<uint32_t> keys;
    for (auto& [k, n] : model)
        keys.push_back(k);
    std::shuffle(keys.begin(), keys.end(), random);
    for (size_t i = 0; i < keys.size(); ++i)
    {
        UIntMapNode* node = UIntMap_FindNode(&map, keys[i]);
        ASSERT_NE(node, nullptr);
        RBTree_Erase(&map, &node->links);
        EXPECT_EQ(node->links.parent, nullptr);
        EXPECT_EQ(UIntMap_Find(&map, keys[i]), nullptr);
        if (i % 16 == 0 || map.count < 8)
            Verify<UIntMapNode>(&map);
    }
    EXPECT_EQ(map.count, 0);
    Verify<UIntMapNode>(&map);
}

TEST(IntrusiveTree, EraseMovesLeftmostAndEmpties)
{
    ComponentMapNode nodes[3] = {};
    RBTreeHeader map;
    RBTree_Init(&map);
    EXPECT_EQ(ComponentMap_Find(&map, 5), nullptr);
    int32_t keys[3] = {-5, 0, 7};
    for (int i = 0; i < 3; ++i)
    {
        nodes[i].key = keys[i];
        nodes[i].value = &nodes[i];
        ComponentMap_InsertPos(&nodes[i], &map);
    }
    EXPECT_EQ(map.links.left, &nodes[0].links);
    // Tree_EraseNode alone: the count is the caller's, leftmost moves to the successor.
    Tree_EraseNode(&map, &nodes[0].links);
    --map.count;
    EXPECT_EQ(map.links.left, &nodes[1].links);
    Tree_EraseNode(&map, &nodes[2].links);
    --map.count;
    EXPECT_EQ(map.links.right, &nodes[1].links);
    Tree_EraseNode(&map, &nodes[1].links);
    --map.count;
    EXPECT_EQ(map.links.parent, nullptr);
    EXPECT_EQ(map.links.left, &map.links);
    EXPECT_EQ(map.links.right, &map.links);
}

TEST(IntrusiveTree, SignedAndUnsignedKeysOrderDifferently)
{
    ComponentMapNode signedNodes[2] = {};
    UIntMapNode unsignedNodes[2] = {};
    RBTreeHeader s, u;
    RBTree_Init(&s);
    RBTree_Init(&u);
    signedNodes[0].key = -1;
    signedNodes[1].key = 1;
    unsignedNodes[0].key = 0xFFFFFFFFu;
    unsignedNodes[1].key = 1;
    for (int i = 0; i < 2; ++i)
    {
        ComponentMap_InsertPos(&signedNodes[i], &s);
        UIntMap_InsertPos(&unsignedNodes[i], &u);
    }
    EXPECT_EQ(s.links.left, &signedNodes[0].links);
    EXPECT_EQ(u.links.left, &unsignedNodes[1].links);
}

TEST(IntrusiveTree, InsertEqualKeepsInsertionOrder)
{
    UIntMapNode nodes[5] = {};
    uint32_t keys[5] = {4, 2, 4, 4, 1};
    RBTreeHeader map;
    RBTree_Init(&map);
    for (int i = 0; i < 5; ++i)
    {
        nodes[i].key = keys[i];
        UIntMap_InsertEqual(&nodes[i], &map);
    }
    EXPECT_EQ(map.count, 5);
    std::vector<UIntMapNode*> order;
    for (RBTreeLinks* n = RBTree_First(&map); n != RBTree_End(&map); n = RBTree_Successor(n))
        order.push_back(reinterpret_cast<UIntMapNode*>(n));
    std::vector<UIntMapNode*> expected = {&nodes[4], &nodes[1], &nodes[0], &nodes[2], &nodes[3]};
    EXPECT_EQ(order, expected);
    // Lookups find the first of the equal run.
    EXPECT_EQ(UIntMap_FindNode(&map, 4), &nodes[0]);
    Verify<UIntMapNode>(&map);
}

TEST(IntrusiveTree, UnlinkAllClearsEveryLinkSoNodesCanMove)
{
    std::vector<UIntMapNode> nodes(50);
    RBTreeHeader a, b;
    RBTree_Init(&a);
    RBTree_Init(&b);
    for (uint32_t i = 0; i < nodes.size(); ++i)
    {
        nodes[i].key = (i * 37) % 50;
        UIntMap_InsertPos(&nodes[i], &a);
    }
    Tree_UnlinkAll(&a, a.links.parent);
    RBTree_Init(&a);
    for (UIntMapNode& n : nodes)
    {
        EXPECT_EQ(n.links.parent, nullptr);
        EXPECT_EQ(n.links.left, nullptr);
        EXPECT_EQ(n.links.right, nullptr);
        EXPECT_EQ(n.links.colour, 0);
        EXPECT_TRUE(UIntMap_InsertPos(&n, &b).inserted);
    }
    EXPECT_EQ(Verify<UIntMapNode>(&b), 50);
}

TEST(IntrusiveTree, LockedMapFindsUnderItsLock)
{
    LockedUIntMap map;
    RBTree_Init(&map.tree);
    UIntMapNode node{};
    node.key = 99;
    node.value = &map;
    EXPECT_TRUE(LockedUIntMap_InsertPos(&node, &map).inserted);
    EXPECT_EQ(UIntMap_FindLocked(&map, 99), &map);
    EXPECT_EQ(UIntMap_FindLocked(&map, 98), nullptr);
    EXPECT_EQ(map.lock.count, 0);
    EXPECT_EQ(map.lock.owner, kRecursiveLockFree);
}

NameKey Key(const char* text)
{
    NameKey k;
    NameKey_FromString(text, &k);
    return k;
}

TEST(NameKeyMap, ProgramWideMap)
{
    ASSERT_EQ(NameKeyMap_Header()->count, 0);
    EXPECT_EQ(NameKeyMap_Find(Key("anything")), nullptr);
    const char* names[] = {"Chara", "stage", "effect", "ba", "ab"};
    NameKeyMapNode nodes[5] = {};
    for (int i = 0; i < 5; ++i)
    {
        nodes[i].key = Key(names[i]);
        nodes[i].value = &nodes[i];
        EXPECT_TRUE(NameKeyMap_InsertUnique(&nodes[i]).inserted);
    }
    NameKeyMapNode again{};
    again.key = Key("CHARA");
    auto result = NameKeyMap_InsertUnique(&again);
    EXPECT_FALSE(result.inserted);
    EXPECT_EQ(result.node, &nodes[0]);
    EXPECT_EQ(NameKeyMap_Find(Key("chara")), &nodes[0]);
    EXPECT_EQ(NameKeyMap_Find(Key("BA")), &nodes[3]);
    EXPECT_EQ(NameKeyMap_Find(Key("ab")), &nodes[4]);
    EXPECT_EQ(NameKeyMap_Find(Key("missing")), nullptr);

    NameKeyMap_Clear();
    EXPECT_EQ(NameKeyMap_Header()->count, 0);
    EXPECT_EQ(NameKeyMap_Find(Key("chara")), nullptr);
    EXPECT_EQ(nodes[2].links.parent, nullptr);
    NameKeyMap_Clear(); // empty: nothing to do
}

} // namespace
