// The ordered red-black tree whose nodes live inside the stored objects. Insertion and removal
// allocate nothing; a lookup is one descent with one final equality test. The keyed maps built on
// it (ComponentMap, UIntMap, the NameKey map) are in keyed_map.h.
//
//   struct Module { RBTreeLinks links; int32_t key; void* value; ... };   // links first
//   RBTreeHeader map;
//   RBTree_Init(&map);
//   for (RBTreeLinks* n = RBTree_First(&map); n != RBTree_End(&map); n = RBTree_Successor(n)) ...
//   RBTree_Erase(&map, &module->links);                     // unlink and count - 1
//
// Layout: every node starts with its links {parent, left, right, colour}; the header is laid out
// the same way with root, leftmost and rightmost in those places, followed by the node count. An
// empty tree has root null and leftmost = rightmost = the header itself; the root's parent is the
// header; null children mark leaves.
//
// Thread contract: no lock of its own; the owner locks around every call (the entity's recursive
// lock for its module map, a module's spin lock, the lock that heads a locked map).
#pragma once

#include <cstdint>

inline constexpr std::int32_t kRBRed = 0;
inline constexpr std::int32_t kRBBlack = 1;

struct RBTreeLinks
{
    RBTreeLinks* parent;
    RBTreeLinks* left;
    RBTreeLinks* right;
    std::int32_t colour;
};

struct RBTreeHeader
{
    RBTreeLinks links; // parent = root, left = leftmost, right = rightmost
    std::int32_t count;
};

// Empty tree: root null, leftmost = rightmost = header, count 0.
void RBTree_Init(RBTreeHeader* header);

inline RBTreeLinks* RBTree_Root(const RBTreeHeader* header)
{
    return header->links.parent;
}
// The smallest node, or RBTree_End when the tree is empty.
inline RBTreeLinks* RBTree_First(RBTreeHeader* header)
{
    return header->links.left;
}
// The position after the largest node: the header's links.
inline RBTreeLinks* RBTree_End(RBTreeHeader* header)
{
    return &header->links;
}

// In-order neighbours. The successor of the largest node is the end (the header); the predecessor
// of the end is the largest node. The predecessor of the smallest node is the end as well.
RBTreeLinks* RBTree_Successor(RBTreeLinks* node);
RBTreeLinks* RBTree_Predecessor(RBTreeLinks* node);

// The two rotations; the root pointer in the header follows when the rotated node was the root.
void RBTree_RotateLeft(RBTreeLinks* node, RBTreeHeader* header);
void RBTree_RotateRight(RBTreeLinks* node, RBTreeHeader* header);

// Links `node` as the left or right child of `parent` (the header when the tree is empty), keeps
// leftmost and rightmost, rebalances and counts it. The position must keep the order.
void RBTree_LinkAt(RBTreeHeader* header, RBTreeLinks* parent, bool asLeftChild, RBTreeLinks* node);

// After a node was linked as a leaf: colours it red and restores the red-black rules by recolouring
// and rotations; the root ends black.
void RBTree_InsertFixup(RBTreeHeader* header, RBTreeLinks* node);

// Unlinks a node and rebalances; a node with two children is replaced by its in-order successor,
// which takes its place and colour; leftmost and rightmost follow. The node's own links are left as
// they were and the count is not changed (RBTree_Erase does both).
void Tree_EraseNode(RBTreeHeader* header, RBTreeLinks* node);

// Tree_EraseNode, the count decremented and the node's links cleared (so it reads as unlinked).
void RBTree_Erase(RBTreeHeader* header, RBTreeLinks* node);

// Zeroes the links of every node below root (frees nothing). The caller then resets the header with
// RBTree_Init; objects can be linked into another tree afterwards.
void Tree_UnlinkAll(RBTreeHeader* header, RBTreeLinks* root);

// Where a node must go. Descends left while the new key is less than the node's key, else right.
// Returns the parent and side; `predecessor` receives the in-order predecessor of that position
// (null when the position is below the leftmost node), which insert-unique compares with.
struct RBTreeSlot
{
    RBTreeLinks* parent;
    bool asLeftChild;
    RBTreeLinks* predecessor;
};

template <typename Node, typename Less>
RBTreeSlot RBTree_FindSlot(RBTreeHeader* header, const Node* node, Less less)
{
    RBTreeLinks* parent = &header->links;
    RBTreeLinks* at = header->links.parent;
    bool goLeft = true;
    while (at != nullptr)
    {
        parent = at;
        goLeft = less(*node, *reinterpret_cast<const Node*>(at));
        at = goLeft ? at->left : at->right;
    }
    RBTreeSlot slot{parent, goLeft, nullptr};
    if (!goLeft)
        slot.predecessor = parent;
    else if (parent != header->links.left)
        slot.predecessor = RBTree_Predecessor(parent);
    return slot;
}

// The first node whose key is not less than the key, or the header when there is none.
// `keyLess(node, key)` tells whether a node's key orders before the searched key.
template <typename Node, typename Key, typename KeyLess>
RBTreeLinks* RBTree_LowerBound(const RBTreeHeader* header, const Key& key, KeyLess keyLess)
{
    auto* result = const_cast<RBTreeLinks*>(&header->links);
    RBTreeLinks* at = header->links.parent;
    while (at != nullptr)
    {
        bool before = keyLess(*reinterpret_cast<const Node*>(at), key);
        result = before ? result : at;
        at = before ? at->right : at->left;
    }
    return result;
}
