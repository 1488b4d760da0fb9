// The registry's scene-node map: the placements of the loaded stage layouts by layout id.
#include "core/diagnostics.h"
#include "entity/entity.h"
#include "entity/entity_registry.h"
#include "entity/scene_node.h"

namespace entity_registry_scene_nodes_cpp
{

// The classes that stage layouts place (the top byte of a layout id). Reactor placements (5) also
// need the reactor database, which decides their node class.
constexpr std::uint8_t kPlacedClasses[] = {1,  5,  6,  7,  8,  9,  10, 11, 13, 16, 17, 20, 21, 24, 27, 28, 29,
                                           30, 33, 34, 37, 42, 45, 48, 52, 55, 56, 58, 59, 60, 61, 62, 63};
static_assert(sizeof(kPlacedClasses) == 33, "thirty-three placed classes");
constexpr std::uint8_t kReactorClass = 5;

bool IsPlacedClass(std::uint32_t classByte)
{
    for (std::uint8_t placed : kPlacedClasses)
    {
        if (placed == classByte)
        {
            return true;
        }
    }
    return false;
}

} // namespace entity_registry_scene_nodes_cpp

bool EntityRegistry_AddSceneNode(SceneNode* node, EntityRegistry* registry)
{
    if (node == nullptr || registry == nullptr)
    {
        return false;
    }
    if (node->record != nullptr)
    {
        node->mapNode.key = node->record->id;
    }
    node->mapNode.value = node;
    if (!LockedUIntMap_InsertPos(&node->mapNode, &registry->sceneNodes).inserted)
    {
        node->mapNode.links = RBTreeLinks{};
        Diag_Print("EntityRegistry_AddSceneNode: layout id 0x%08X has a node already\n", node->mapNode.key);
        return false;
    }
    return true;
}

SceneNode* EntityRegistry_FindSceneNode(EntityRegistry* registry, std::uint32_t layoutId)
{
    if (registry == nullptr)
    {
        return nullptr;
    }
    return static_cast<SceneNode*>(UIntMap_FindLocked(&registry->sceneNodes, layoutId));
}

bool EntityRegistry_SetSceneNodeState(EntityRegistry* registry, std::uint32_t layoutId, std::int32_t state)
{
    SceneNode* node = EntityRegistry_FindSceneNode(registry, layoutId);
    return node == nullptr || SceneNode_ApplyState(node, state);
}

void EntityRegistry_RemoveSceneNode(EntityRegistry* registry, std::uint32_t layoutId)
{
    if (registry == nullptr)
    {
        return;
    }
    SceneNode* node = nullptr;
    {
        RecursiveLockGuard guard(&registry->sceneNodes.lock);
        UIntMapNode* mapNode = UIntMap_FindNode(&registry->sceneNodes.tree, layoutId);
        if (mapNode == nullptr)
        {
            return;
        }
        node = static_cast<SceneNode*>(mapNode->value);
        RBTree_Erase(&registry->sceneNodes.tree, &mapNode->links);
    }
    if (Entity* entity = node->GetEntity())
    {
        node->entity = nullptr;
        entity->sceneNode = nullptr;
        Entity_Destroy(entity);
    }
    delete node;
}

void EntityRegistry_RemoveAllSceneNodes(EntityRegistry* registry)
{
    if (registry == nullptr)
    {
        return;
    }
    for (;;)
    {
        std::uint32_t key = 0;
        {
            RecursiveLockGuard guard(&registry->sceneNodes.lock);
            RBTreeLinks* first = RBTree_First(&registry->sceneNodes.tree);
            if (first == RBTree_End(&registry->sceneNodes.tree))
            {
                return;
            }
            key = reinterpret_cast<UIntMapNode*>(first)->key;
        }
        EntityRegistry_RemoveSceneNode(registry, key);
    }
}

SceneNode* EntityRegistry_CreateSceneNode(const SceneLayoutRecord* record, EntityRegistry* registry)
{
    using namespace entity_registry_scene_nodes_cpp;
    if (record == nullptr || registry == nullptr)
    {
        return nullptr;
    }
    const std::uint32_t classByte = record->id >> 24;
    if (!IsPlacedClass(classByte))
    {
        Diag_Print("EntityRegistry_CreateSceneNode: layout id 0x%08X: class %u is not placed by layouts\n", record->id,
                   classByte);
        return nullptr;
    }
    if (classByte == kReactorClass)
    {
        // The reactor database chooses a reactor's node class and index; no node without it.
        Diag_Print("EntityRegistry_CreateSceneNode: layout id 0x%08X: no reactor database for the reactor placement\n",
                   record->id);
        return nullptr;
    }
    auto* node = new SceneNode(record);
    if (node == nullptr)
    {
        Diag_Print("EntityRegistry_CreateSceneNode: no memory for the node of layout id 0x%08X\n", record->id);
        return nullptr;
    }
    if (!EntityRegistry_AddSceneNode(node, registry))
    {
        delete node;
        return nullptr;
    }
    return node;
}
