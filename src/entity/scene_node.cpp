#include "entity/scene_node.h"

#include "core/heap.h"
#include "entity/entity.h"

namespace scene_node_cpp
{

bool (*g_collectedQuery)(std::uint32_t layoutId) = nullptr;

// The placement class and the variant of the reactor that stays away once collected.
constexpr std::uint32_t kReactorClass = 5;
constexpr std::uint32_t kCollectibleVariant = 1626;

} // namespace scene_node_cpp

SceneNode::SceneNode(const SceneLayoutRecord* layoutRecord) : record(layoutRecord)
{
    mapNode.value = this;
    if (layoutRecord != nullptr)
    {
        mapNode.key = layoutRecord->id;
        position = layoutRecord->position;
        rotation = layoutRecord->rotation;
        pathId = layoutRecord->pathId;
        area = layoutRecord->area;
    }
}

void* SceneNode::operator new(std::size_t size) noexcept
{
    return Mem_New(size);
}

void SceneNode::operator delete(void* pointer)
{
    Mem_Free(pointer);
}

Entity* SceneNode::Spawn(std::int32_t argument)
{
    (void)argument;
    return entity;
}

void SceneNode::ReleaseEntity()
{
    Entity* held = entity;
    entity = nullptr;
    if (held != nullptr)
    {
        Entity_Destroy(held);
    }
}

void SceneNode::OnEntityReleased(Entity* released)
{
    if (entity == released)
    {
        entity = nullptr;
    }
}

void SceneNode_SetCollectedQuery(bool (*isCollected)(std::uint32_t layoutId))
{
    scene_node_cpp::g_collectedQuery = isCollected;
}

bool SceneNode_ApplyState(SceneNode* node, std::int32_t state)
{
    if (node->record != nullptr && (node->record->id >> 24) == scene_node_cpp::kReactorClass &&
        node->record->variant == scene_node_cpp::kCollectibleVariant && scene_node_cpp::g_collectedQuery != nullptr &&
        scene_node_cpp::g_collectedQuery(node->record->id))
    {
        return true;
    }
    node->state = state;
    if (state == 0)
    {
        if (node->GetEntity() == nullptr)
        {
            node->Spawn(-1);
            return false;
        }
        return true;
    }
    if (state >= 1 && state <= 3)
    {
        if (node->GetEntity() != nullptr)
        {
            node->ReleaseEntity();
            return false;
        }
        return true;
    }
    return true;
}

bool SceneNode_ApplyPendingState(SceneNode* node)
{
    if (node->record == nullptr || node->applied != 0)
    {
        return true;
    }
    node->applied = 1;
    return SceneNode_ApplyState(node, node->state);
}
