// Linking a node at a found position of an unsigned-key map (RBTree_LinkAt): root, leftmost and
// rightmost upkeep and the count.
#include "core/intrusive_tree.h"
#include "core/keyed_map.h"

#include <gtest/gtest.h>

namespace
{

UIntMapNode Node(std::uint32_t key)
{
    UIntMapNode node{};
    node.key = key;
    return node;
}

void Link(RBTreeHeader* tree, UIntMapNode* node)
{
    RBTreeSlot slot =
        RBTree_FindSlot(tree, node, [](const UIntMapNode& a, const UIntMapNode& b) { return a.key < b.key; });
    RBTree_LinkAt(tree, slot.parent, slot.asLeftChild, &node->links);
}

TEST(UIntMapLink, EmptyTreeEqualKeysAndANewSmallest)
{
    RBTreeHeader tree;
    RBTree_Init(&tree);
    UIntMapNode first = Node(50);
    RBTree_LinkAt(&tree, &tree.links, false, &first.links);
    EXPECT_EQ(tree.links.parent, &first.links);
    EXPECT_EQ(tree.links.left, &first.links);
    EXPECT_EQ(tree.links.right, &first.links);
    EXPECT_EQ(tree.count, 1);
    EXPECT_EQ(first.links.parent, &tree.links);

    // An equal key goes to the right of its parent unless it is linked left.
    UIntMapNode equal = Node(50);
    Link(&tree, &equal);
    EXPECT_EQ(first.links.right, &equal.links);
    EXPECT_EQ(tree.links.right, &equal.links);
    UIntMapNode forcedLeft = Node(50);
    RBTree_LinkAt(&tree, RBTree_Root(&tree)->left == nullptr ? RBTree_Root(&tree) : tree.links.left, true,
                  &forcedLeft.links);
    EXPECT_EQ(tree.links.left, &forcedLeft.links);
    EXPECT_EQ(tree.count, 3);

    // A new smallest key moves only the leftmost link.
    RBTreeLinks* rightmost = tree.links.right;
    UIntMapNode smallest = Node(1);
    Link(&tree, &smallest);
    EXPECT_EQ(tree.links.left, &smallest.links);
    EXPECT_EQ(tree.links.right, rightmost);
    EXPECT_EQ(tree.count, 4);
    EXPECT_EQ(reinterpret_cast<UIntMapNode*>(RBTree_First(&tree))->key, 1u);
}

} // namespace
