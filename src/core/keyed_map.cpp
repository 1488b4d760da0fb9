#include "core/keyed_map.h"

namespace
{

template <typename Node>
bool NodeLess(const Node& a, const Node& b)
{
    return a.key < b.key;
}

template <>
bool NodeLess<NameKeyMapNode>(const NameKeyMapNode& a, const NameKeyMapNode& b)
{
    return NameKey_Less(a.key, b.key);
}

template <typename Node>
MapInsertResult<Node> InsertUnique(Node* node, RBTreeHeader* header)
{
    RBTreeSlot slot = RBTree_FindSlot(header, node, NodeLess<Node>);
    if (slot.predecessor != nullptr)
    {
        auto* before = reinterpret_cast<Node*>(slot.predecessor);
        // The predecessor never orders after the new key, so "not before it" means equal.
        if (!NodeLess(*before, *node))
            return {before, false};
    }
    RBTree_LinkAt(header, slot.parent, slot.asLeftChild, &node->links);
    return {node, true};
}

template <typename Node>
void InsertEqual(Node* node, RBTreeHeader* header)
{
    RBTreeSlot slot = RBTree_FindSlot(header, node, NodeLess<Node>);
    RBTree_LinkAt(header, slot.parent, slot.asLeftChild, &node->links);
}

template <typename Node, typename Key>
Node* FindNode(const RBTreeHeader* header, Key key)
{
    if (header->links.parent == nullptr)
        return nullptr;
    RBTreeLinks* at = RBTree_LowerBound<Node>(header, key, [](const Node& n, Key k) { return n.key < k; });
    if (at == &header->links)
        return nullptr;
    auto* node = reinterpret_cast<Node*>(at);
    return node->key == key ? node : nullptr;
}

RBTreeHeader g_nameKeyMap = {{nullptr, &g_nameKeyMap.links, &g_nameKeyMap.links, kRBRed}, 0};

} // namespace

MapInsertResult<ComponentMapNode> ComponentMap_InsertPos(ComponentMapNode* node, RBTreeHeader* header)
{
    return InsertUnique(node, header);
}

MapInsertResult<UIntMapNode> UIntMap_InsertPos(UIntMapNode* node, RBTreeHeader* header)
{
    return InsertUnique(node, header);
}

MapInsertResult<UIntMapNode> LockedUIntMap_InsertPos(UIntMapNode* node, LockedUIntMap* map)
{
    RecursiveLockGuard guard(&map->lock);
    return InsertUnique(node, &map->tree);
}

void ComponentMap_InsertEqual(ComponentMapNode* node, RBTreeHeader* header)
{
    InsertEqual(node, header);
}

void UIntMap_InsertEqual(UIntMapNode* node, RBTreeHeader* header)
{
    InsertEqual(node, header);
}

ComponentMapNode* ComponentMap_FindNode(const RBTreeHeader* header, std::int32_t key)
{
    return FindNode<ComponentMapNode>(header, key);
}

UIntMapNode* UIntMap_FindNode(const RBTreeHeader* header, std::uint32_t key)
{
    return FindNode<UIntMapNode>(header, key);
}

void* ComponentMap_Find(const RBTreeHeader* header, std::int32_t key)
{
    ComponentMapNode* node = FindNode<ComponentMapNode>(header, key);
    return node != nullptr ? node->value : nullptr;
}

void* UIntMap_Find(const RBTreeHeader* header, std::uint32_t key)
{
    UIntMapNode* node = FindNode<UIntMapNode>(header, key);
    return node != nullptr ? node->value : nullptr;
}

void* UIntMap_FindAlt(const RBTreeHeader* header, std::uint32_t key)
{
    return UIntMap_Find(header, key);
}

void* UIntMap_FindLocked(LockedUIntMap* map, std::uint32_t key)
{
    RecursiveLockGuard guard(&map->lock);
    return UIntMap_Find(&map->tree, key);
}

RBTreeHeader* NameKeyMap_Header()
{
    return &g_nameKeyMap;
}

void* NameKeyMap_Find(const NameKey& key)
{
    if (g_nameKeyMap.links.parent == nullptr)
        return nullptr;
    RBTreeLinks* at = RBTree_LowerBound<NameKeyMapNode>(
        &g_nameKeyMap, key, [](const NameKeyMapNode& n, const NameKey& k) { return NameKey_Less(n.key, k); });
    if (at == &g_nameKeyMap.links)
        return nullptr;
    auto* node = reinterpret_cast<NameKeyMapNode*>(at);
    return NameKey_Less(key, node->key) ? nullptr : node->value;
}

MapInsertResult<NameKeyMapNode> NameKeyMap_InsertUnique(NameKeyMapNode* node)
{
    return InsertUnique(node, &g_nameKeyMap);
}

void NameKeyMap_Clear()
{
    if (g_nameKeyMap.count == 0)
        return;
    Tree_UnlinkAll(&g_nameKeyMap, g_nameKeyMap.links.parent);
    RBTree_Init(&g_nameKeyMap);
}
