#include "core/intrusive_tree.h"

void RBTree_Init(RBTreeHeader* header)
{
    header->links.parent = nullptr;
    header->links.left = &header->links;
    header->links.right = &header->links;
    // The header is red so that it can be told from the root (which is black) when stepping back.
    header->links.colour = kRBRed;
    header->count = 0;
}

namespace
{

RBTreeLinks* Minimum(RBTreeLinks* node)
{
    while (node->left != nullptr)
        node = node->left;
    return node;
}

RBTreeLinks* Maximum(RBTreeLinks* node)
{
    while (node->right != nullptr)
        node = node->right;
    return node;
}

bool IsHeader(const RBTreeLinks* node)
{
    // Only the header is red and its own grandparent (root->parent == header); an empty tree's
    // header has no root and points at itself.
    return node->colour == kRBRed && (node->parent == nullptr ? node->left == node : node->parent->parent == node);
}

} // namespace

RBTreeLinks* RBTree_Successor(RBTreeLinks* node)
{
    if (node->right != nullptr)
        return Minimum(node->right);
    RBTreeLinks* up = node->parent;
    while (node == up->right)
    {
        node = up;
        up = up->parent;
    }
    // Stepping past the largest node climbs to the root, whose parent is the header, and the
    // header's right (rightmost) is never the root's parent: `up` is the header there.
    if (node->right != up)
        node = up;
    return node;
}

RBTreeLinks* RBTree_Predecessor(RBTreeLinks* node)
{
    if (IsHeader(node))
        return node->right;
    if (node->left != nullptr)
        return Maximum(node->left);
    RBTreeLinks* up = node->parent;
    while (!IsHeader(up) && node == up->left)
    {
        node = up;
        up = up->parent;
    }
    return up;
}

namespace
{

using Side = RBTreeLinks* RBTreeLinks::*;

Side Opposite(Side side)
{
    return side == &RBTreeLinks::left ? &RBTreeLinks::right : &RBTreeLinks::left;
}

// Lifts node's child on `up` into node's place; node becomes that child's child on the other side.
// Up = right is the left rotation, up = left the right rotation.
void Rotate(RBTreeLinks* node, RBTreeHeader* header, Side up)
{
    Side down = Opposite(up);
    RBTreeLinks* pivot = node->*up;
    node->*up = pivot->*down;
    if (pivot->*down != nullptr)
        (pivot->*down)->parent = node;
    pivot->parent = node->parent;
    if (node == header->links.parent)
        header->links.parent = pivot;
    else if (node == node->parent->left)
        node->parent->left = pivot;
    else
        node->parent->right = pivot;
    pivot->*down = node;
    node->parent = pivot;
}

bool IsBlack(const RBTreeLinks* node)
{
    return node == nullptr || node->colour == kRBBlack;
}

} // namespace

void RBTree_RotateLeft(RBTreeLinks* node, RBTreeHeader* header)
{
    Rotate(node, header, &RBTreeLinks::right);
}

void RBTree_RotateRight(RBTreeLinks* node, RBTreeHeader* header)
{
    Rotate(node, header, &RBTreeLinks::left);
}

void RBTree_InsertFixup(RBTreeHeader* header, RBTreeLinks* node)
{
    node->colour = kRBRed;
    RBTreeLinks*& root = header->links.parent;
    while (node != root && node->parent->colour == kRBRed)
    {
        RBTreeLinks* parent = node->parent;
        RBTreeLinks* grand = parent->parent;
        // `near` is the side of the grandparent that holds the parent; the mirrored case swaps them.
        Side near = parent == grand->left ? &RBTreeLinks::left : &RBTreeLinks::right;
        Side far = Opposite(near);
        RBTreeLinks* uncle = grand->*far;
        if (!IsBlack(uncle))
        {
            parent->colour = kRBBlack;
            uncle->colour = kRBBlack;
            grand->colour = kRBRed;
            node = grand;
            continue;
        }
        if (node == parent->*far)
        {
            node = parent;
            Rotate(node, header, far);
            parent = node->parent;
        }
        parent->colour = kRBBlack;
        grand->colour = kRBRed;
        Rotate(grand, header, near);
    }
    root->colour = kRBBlack;
}

void RBTree_LinkAt(RBTreeHeader* header, RBTreeLinks* parent, bool asLeftChild, RBTreeLinks* node)
{
    node->parent = parent;
    node->left = nullptr;
    node->right = nullptr;
    RBTreeLinks* head = &header->links;
    if (parent == head)
    {
        head->parent = node;
        head->left = node;
        head->right = node;
    }
    else if (asLeftChild)
    {
        parent->left = node;
        if (parent == head->left)
            head->left = node;
    }
    else
    {
        parent->right = node;
        if (parent == head->right)
            head->right = node;
    }
    RBTree_InsertFixup(header, node);
    ++header->count;
}

void Tree_EraseNode(RBTreeHeader* header, RBTreeLinks* node)
{
    RBTreeLinks* head = &header->links;
    RBTreeLinks*& root = head->parent;
    RBTreeLinks*& leftmost = head->left;
    RBTreeLinks*& rightmost = head->right;

    RBTreeLinks* y = node; // the node that actually leaves its place
    RBTreeLinks* x;        // the child that moves up into y's place (may be null)
    RBTreeLinks* xParent;
    if (y->left == nullptr)
        x = y->right;
    else if (y->right == nullptr)
        x = y->left;
    else
    {
        y = Minimum(y->right);
        x = y->right;
    }

    if (y != node)
    {
        // Two children: the successor y takes node's place and colour.
        node->left->parent = y;
        y->left = node->left;
        if (y != node->right)
        {
            xParent = y->parent;
            if (x != nullptr)
                x->parent = y->parent;
            y->parent->left = x;
            y->right = node->right;
            node->right->parent = y;
        }
        else
            xParent = y;
        if (root == node)
            root = y;
        else if (node->parent->left == node)
            node->parent->left = y;
        else
            node->parent->right = y;
        y->parent = node->parent;
        std::int32_t colour = y->colour;
        y->colour = node->colour;
        node->colour = colour;
        y = node; // y now stands for the erased colour
    }
    else
    {
        xParent = y->parent;
        if (x != nullptr)
            x->parent = y->parent;
        if (root == node)
            root = x;
        else if (node->parent->left == node)
            node->parent->left = x;
        else
            node->parent->right = x;
        if (leftmost == node)
            leftmost = node->right == nullptr ? node->parent : Minimum(x);
        if (rightmost == node)
            rightmost = node->left == nullptr ? node->parent : Maximum(x);
    }

    if (y->colour == kRBRed)
        return;
    // A black node left: push the missing black up or fix it with rotations. `near` is the side of
    // xParent that holds x; the mirrored case swaps the sides.
    while (x != root && IsBlack(x))
    {
        Side near = x == xParent->left ? &RBTreeLinks::left : &RBTreeLinks::right;
        Side far = Opposite(near);
        RBTreeLinks* w = xParent->*far;
        if (!IsBlack(w))
        {
            w->colour = kRBBlack;
            xParent->colour = kRBRed;
            Rotate(xParent, header, far);
            w = xParent->*far;
        }
        if (IsBlack(w->*near) && IsBlack(w->*far))
        {
            w->colour = kRBRed;
            x = xParent;
            xParent = xParent->parent;
            continue;
        }
        if (IsBlack(w->*far))
        {
            (w->*near)->colour = kRBBlack;
            w->colour = kRBRed;
            Rotate(w, header, near);
            w = xParent->*far;
        }
        w->colour = xParent->colour;
        xParent->colour = kRBBlack;
        if (w->*far != nullptr)
            (w->*far)->colour = kRBBlack;
        Rotate(xParent, header, far);
        break;
    }
    if (x != nullptr)
        x->colour = kRBBlack;
}

void RBTree_Erase(RBTreeHeader* header, RBTreeLinks* node)
{
    Tree_EraseNode(header, node);
    --header->count;
    if (header->count == 0)
        RBTree_Init(header);
    node->parent = nullptr;
    node->left = nullptr;
    node->right = nullptr;
}

void Tree_UnlinkAll(RBTreeHeader* header, RBTreeLinks* root)
{
    (void)header;
    // Right subtrees by recursion (depth bounded by the tree's height), left spine by iteration.
    while (root != nullptr)
    {
        Tree_UnlinkAll(header, root->right);
        RBTreeLinks* left = root->left;
        root->parent = nullptr;
        root->left = nullptr;
        root->right = nullptr;
        root->colour = 0;
        root = left;
    }
}
