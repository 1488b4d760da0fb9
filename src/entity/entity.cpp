#include "entity/entity.h"

#include "core/angle16.h"
#include "core/diagnostics.h"
#include "core/frame_phase.h"
#include "core/task_registry.h"
#include "entity/entity_module.h"
#include "entity/entity_path.h"
#include "entity/entity_registry.h"
#include "entity/register/module_getters.h"
#include "entity/scene_node.h"
#include "platform/frame/frame_time.h"

#include <atomic>
#include <cmath>

namespace entity_cpp
{

std::uint8_t (*g_currentArea)() = nullptr;

const Mat44 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// The entity classes whose velocity is tracked: robots and humans, weapons, reactors, monorail and
// track reactors.
bool TracksVelocity(std::int32_t typeId)
{
    return typeId == 1 || typeId == 3 || typeId == 5 || typeId == 54 || typeId == 64;
}

void MirrorPosition(Entity* entity)
{
    if (entity->sceneNode != nullptr)
    {
        entity->sceneNode->position = entity->position;
        entity->sceneNode->dirty = 1;
    }
}

void MirrorRotation(Entity* entity)
{
    if (entity->sceneNode != nullptr)
    {
        entity->sceneNode->rotation = entity->rotation;
        entity->sceneNode->dirty = 1;
    }
}

bool PhaseRunning()
{
    return ThreadingActive.load(std::memory_order_acquire) != 0;
}

// Phase 5: the tree update of a root entity (a child is updated by its parent).
void UpdateTask(void* data, std::uint32_t, std::uint64_t)
{
    auto* entity = static_cast<Entity*>(data);
    if (entity->typeCode == kHandleTypeDestroyQueued || entity->parent != nullptr)
    {
        return;
    }
    Entity_UpdateTree(entity);
}

// Phase 5: velocity from the move since the last frame.
void VelocityTask(void* data, std::uint32_t, std::uint64_t)
{
    auto* entity = static_cast<Entity*>(data);
    if (entity->typeCode == kHandleTypeDestroyQueued)
    {
        return;
    }
    const float invDt = FrameTime_Get().invDt;
    entity->velocity = Vec4_Scale(Vec4_Sub(entity->position, entity->previousPosition), invDt);
    entity->previousPosition = entity->position;
    entity->previousRotation = entity->rotation;
}

// Phase 39: the deferred half of Entity_Destroy.
void DestroyJob(void* data, std::uint32_t, std::uint64_t)
{
    auto* entity = static_cast<Entity*>(data);
    if (EntityRegistry* registry = EntityRegistry_Get())
    {
        EntityRegistry_Unregister(registry, entity);
    }
    Object_Destroy(entity);
}

void UnlinkChild(Entity* parent, Entity* child)
{
    EntityChildLink* link = &child->childLink;
    if (link->previous != nullptr)
        link->previous->next = link->next;
    else
        parent->firstChild = link->next;
    if (link->next != nullptr)
        link->next->previous = link->previous;
    else
        parent->lastChild = link->previous;
    link->next = nullptr;
    link->previous = nullptr;
    parent->childCount -= 1;
    child->parent = nullptr;
}

} // namespace entity_cpp

void Entity_SetCurrentAreaSource(std::uint8_t (*currentArea)())
{
    entity_cpp::g_currentArea = currentArea;
}

std::uint8_t Entity_CurrentArea()
{
    return entity_cpp::g_currentArea != nullptr ? entity_cpp::g_currentArea() : 0;
}

void Entity::Construct(std::uint32_t newId)
{
    id = newId;
    childLink.owner = this;
    RBTree_Init(&modules);
}

Entity::Entity() : HandleObject(kHandleTypeEntity)
{
    Construct(kNoEntityId);
    area = Entity_CurrentArea();
}

Entity::Entity(std::uint32_t newId) : HandleObject(kHandleTypeEntity)
{
    Construct(newId);
    area = Entity_CurrentArea();
}

Entity::Entity(SceneNode* node) : HandleObject(kHandleTypeEntity)
{
    Construct(kNoEntityId);
    sceneNode = node;
    if (node == nullptr)
    {
        area = Entity_CurrentArea();
        return;
    }
    node->entity = this;
    area = node->area != 0 ? node->area : Entity_CurrentArea();
    if (node->record != nullptr)
    {
        id = node->record->id;
        position = node->record->position;
        rotation = node->record->rotation;
        previousPosition = position;
        previousRotation = rotation;
        entity_cpp::MirrorPosition(this);
        entity_cpp::MirrorRotation(this);
    }
}

Entity::~Entity()
{
    if (Entity* myParent = parent)
    {
        SpinLockGuard guard(&myParent->childLock);
        entity_cpp::UnlinkChild(myParent, this);
    }
    while (childCount != 0)
    {
        SpinLockGuard guard(&childLock);
        if (firstChild == nullptr)
        {
            childCount = 0;
            break;
        }
        entity_cpp::UnlinkChild(this, firstChild->owner);
    }
    if (sceneNode != nullptr && sceneNode->entity == this)
    {
        sceneNode->entity = nullptr;
    }
    if (nameNode != nullptr)
    {
        if (EntityRegistry* registry = EntityRegistry_Get())
        {
            EntityRegistry_RemoveName(registry, this);
            EntityRegistry_FreeNameRecord(registry, nameNode);
        }
        nameNode = nullptr;
    }
    if (modules.count != 0)
    {
        // Modules still here were never removed: drop the nodes, leave the modules alone.
        Tree_UnlinkAll(&modules, RBTree_Root(&modules));
        RBTree_Init(&modules);
    }
}

void Entity::Release()
{
    if (Entity_GetPathChild(this) != nullptr)
    {
        EntityPath_RemoveMember(this);
    }
    Entity_RemoveModule(this, kPathChildModuleKey);
    for (;;)
    {
        RBTreeLinks* first = RBTree_First(&modules);
        if (first == RBTree_End(&modules))
        {
            break;
        }
        Entity_RemoveModule(this, reinterpret_cast<ComponentMapNode*>(first)->key);
    }
    if ((flags & kEntitySceneNodeReleased) == 0 && sceneNode != nullptr)
    {
        sceneNode->OnEntityReleased(this);
    }
}

void Entity::Start()
{
    Entity_Start(this);
}

void Entity::Stop()
{
    Entity_Stop(this);
}

void Entity::SetPosition(const Vec4& value)
{
    position = value;
    entity_cpp::MirrorPosition(this);
    previousPosition = value;
}

const Mat44* Entity::GetMatrix()
{
    return &entity_cpp::kIdentity;
}

void Entity::SetRotation(const Quat& value)
{
    rotation = value;
    entity_cpp::MirrorRotation(this);
    previousRotation = value;
}

void Entity::SetPositionAndRotation(const Vec4& newPosition, const Quat& newRotation)
{
    SetPosition(newPosition);
    SetRotation(newRotation);
}

void Entity_Start(Entity* entity)
{
    if ((entity->flags & kEntityNoUpdateTask) != 0)
    {
        if (entity->parent == nullptr)
        {
            Entity_UpdateTree(entity);
        }
        return;
    }
    if (entity->updateTask == nullptr)
    {
        entity->updateTask = TaskRegistry_Add(5, &entity_cpp::UpdateTask, entity, 0);
        TaskNode_PushFront(&entity->taskList, entity->updateTask);
    }
}

void Entity_Stop(Entity* entity)
{
    if ((entity->flags & kEntityNoUpdateTask) != 0 || entity->updateTask == nullptr)
    {
        return;
    }
    TaskList_Remove(&entity->taskList, entity->updateTask);
    entity->updateTask = nullptr;
}

void Entity_UpdateTree(Entity* entity)
{
    const EntityUpdateRecord record;
    entity->Update(record);
    for (EntityChildLink* link = entity->firstChild; link != nullptr; link = link->next)
    {
        link->owner->Update(record);
    }
}

Entity* Entity_AddChild(Entity* parent, Entity* child)
{
    if (parent == nullptr || child == nullptr || child == parent)
    {
        return nullptr;
    }
    SpinLockGuard guard(&parent->childLock);
    if (child->parent != nullptr)
    {
        return nullptr;
    }
    EntityChildLink* link = &child->childLink;
    link->previous = parent->lastChild;
    link->next = nullptr;
    if (parent->lastChild != nullptr)
        parent->lastChild->next = link;
    else
        parent->firstChild = link;
    parent->lastChild = link;
    parent->childCount += 1;
    child->parent = parent;
    return child;
}

void Entity_DetachFromParent(Entity* parent, Entity* child)
{
    if (parent == nullptr || child == nullptr)
    {
        return;
    }
    SpinLockGuard guard(&parent->childLock);
    if (child->parent == parent)
    {
        entity_cpp::UnlinkChild(parent, child);
    }
}

void Entity_Unparent(Entity* entity)
{
    Entity_DetachFromParent(entity->parent, entity);
}

void Entity_GetPosition(const Entity* entity, Vec4* out)
{
    *out = entity->position;
}

void Entity_SetPosition(Entity* entity, const Vec4& position)
{
    entity->position = position;
    entity_cpp::MirrorPosition(entity);
}

void Entity_SetRotation(Entity* entity, const Quat& rotation)
{
    entity->rotation = rotation;
    entity_cpp::MirrorRotation(entity);
}

std::int32_t Entity_GetYaw16(const Entity* entity)
{
    const Quat& q = entity->rotation;
    const float yaw = std::atan2(2.0f * q.w * q.y, 1.0f - 2.0f * q.y * q.y);
    return static_cast<std::int32_t>(yaw * kRadiansToAngle16);
}

std::uint32_t Entity_GetNodeData(const Entity* entity)
{
    if (entity->sceneNode == nullptr || entity->sceneNode->record == nullptr)
    {
        return 0;
    }
    return entity->sceneNode->record->variant;
}

Entity* Entity_AsAutomata(Entity* entity)
{
    return entity != nullptr && entity->IsKindOf(1) ? entity : nullptr;
}

void Entity_Destroy(Entity* entity)
{
    if (entity == nullptr)
    {
        return;
    }
    {
        RecursiveLockGuard guard(&entity->lock);
        if ((entity->flags & kEntityDying) != 0)
        {
            return;
        }
        entity->flags |= kEntityDying;
    }
    if (entity->sceneNode != nullptr)
    {
        entity->sceneNode->state = 3;
    }
    if (entity_cpp::PhaseRunning())
    {
        if (PhaseJob_Add(kPhaseCleanup, &entity_cpp::DestroyJob, entity, 0) < 0)
        {
            Diag_Print("Entity_Destroy: entity 0x%08X could not be queued for the cleanup phase\n", entity->id);
        }
        return;
    }
    entity_cpp::DestroyJob(entity, 0, 0);
}

void Entity_AttachPathChild(Entity* entity)
{
    if (entity_cpp::TracksVelocity(entity->TypeId()) && entity->velocityTask == nullptr)
    {
        entity->velocityTask = TaskRegistry_Add(5, &entity_cpp::VelocityTask, entity, 0);
        TaskNode_PushFront(&entity->taskList, entity->velocityTask);
    }
    if (entity->sceneNode == nullptr || entity->sceneNode->pathId == -1 ||
        Entity_FindModule(entity, kPathChildModuleKey) != nullptr)
    {
        return;
    }
    auto* pathChild = new PathChild;
    if (pathChild == nullptr)
    {
        Diag_Print("Entity_AttachPathChild: no memory for the path child of entity 0x%08X\n", entity->id);
        return;
    }
    if (Entity_AttachModule(pathChild, entity, kPathChildModuleKey) < 0)
    {
        Object_Destroy(pathChild);
        return;
    }
    EntityPath_AddMember(entity, entity->sceneNode->pathId);
}
