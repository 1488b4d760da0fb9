// The keyed uses of the intrusive tree: ComponentMap (signed 32-bit keys; the module map of every
// entity), UIntMap (unsigned keys; sub-module maps, registries, handle maps), the locked UIntMap and
// the program-wide NameKey map. Keys are unique: inserting a present key returns the existing node.
//
//   ComponentMapNode* node = &module->mapNode;          // embedded in the stored object
//   node->key = 3;
//   node->value = module;
//   auto [at, inserted] = ComponentMap_InsertPos(node, &entity->modules);
//   auto* motion = static_cast<Motion*>(ComponentMap_Find(&entity->modules, 3));
//   RBTree_Erase(&entity->modules, &node->links);        // unlink when the module goes
//
// Thread contract: no lock of their own (see intrusive_tree.h) except UIntMap_FindLocked and the
// LockedUIntMap operations, which hold the map's RecursiveLock for the one call.
#pragma once

#include "core/intrusive_tree.h"
#include "core/lock.h"
#include "core/name_key.h"

#include <cstdint>

struct ComponentMapNode
{
    RBTreeLinks links;
    std::int32_t key;
    void* value;
};

struct UIntMapNode
{
    RBTreeLinks links;
    std::uint32_t key;
    void* value;
};

struct NameKeyMapNode
{
    RBTreeLinks links;
    NameKey key;
    void* value;
};

// A RecursiveLock followed by the tree.
struct LockedUIntMap
{
    RecursiveLock lock;
    RBTreeHeader tree;
};

template <typename Node>
struct MapInsertResult
{
    Node* node;    // the inserted node, or the node that already held the key
    bool inserted; // false when the key was present (count unchanged)
};

// Insert-unique: descend left while the new key is less than the node's key, else right; when the
// in-order predecessor of that leaf position has an equal key it is returned, else the node is
// linked there, the tree rebalanced and the count raised.
MapInsertResult<ComponentMapNode> ComponentMap_InsertPos(ComponentMapNode* node, RBTreeHeader* header);
MapInsertResult<UIntMapNode> UIntMap_InsertPos(UIntMapNode* node, RBTreeHeader* header);
MapInsertResult<UIntMapNode> LockedUIntMap_InsertPos(UIntMapNode* node, LockedUIntMap* map);

// Insert-equal, for tables that keep several nodes under one key: the node goes after the nodes
// of an equal key (so they stay in insertion order). Always inserts.
void ComponentMap_InsertEqual(ComponentMapNode* node, RBTreeHeader* header);
void UIntMap_InsertEqual(UIntMapNode* node, RBTreeHeader* header);

// Lower bound, then the node's value when its key equals the key, else null (an empty tree is not
// touched). UIntMap_FindAlt is the same lookup under a second name.
void* ComponentMap_Find(const RBTreeHeader* header, std::int32_t key);
void* UIntMap_Find(const RBTreeHeader* header, std::uint32_t key);
void* UIntMap_FindAlt(const RBTreeHeader* header, std::uint32_t key);
void* UIntMap_FindLocked(LockedUIntMap* map, std::uint32_t key);

// The node holding the key, or null (for erasing by key).
ComponentMapNode* ComponentMap_FindNode(const RBTreeHeader* header, std::int32_t key);
UIntMapNode* UIntMap_FindNode(const RBTreeHeader* header, std::uint32_t key);

// The program-wide NameKey map (empty from static initialisation; cleared at shutdown and when its
// owner rebuilds it).
RBTreeHeader* NameKeyMap_Header();
// Lower bound by NameKey_Less; the value when that node's key is not greater than the key.
void* NameKeyMap_Find(const NameKey& key);
MapInsertResult<NameKeyMapNode> NameKeyMap_InsertUnique(NameKeyMapNode* node);
// When the map is not empty: unlinks every node (Tree_UnlinkAll) and resets the header.
void NameKeyMap_Clear();
