#include "entity/entity_registry.h"

#include "core/diagnostics.h"
#include "entity/entity.h"
#include "entity/scene_node.h"

namespace entity_registry_cpp
{

EntityRegistry* g_registry = nullptr;
RegistryNetworkHooks g_network;

bool NetworkGameRunning()
{
    return g_network.gameRunning != nullptr && g_network.gameRunning();
}

std::uint32_t LocalMember()
{
    return g_network.localMember != nullptr ? (g_network.localMember() & 0xFF) : 0;
}

std::uint32_t IdByte2(std::uint32_t id)
{
    return (id >> 16) & 0xFF;
}

bool IsNetworkByte(std::uint32_t byte2)
{
    return byte2 >= 240 && byte2 <= 249;
}

bool IsLinked(const UIntMapNode& node)
{
    return node.links.parent != nullptr;
}

// Name records are ordered by NameKey; equal names keep their insertion order.
// Writers hold the bucket's spin lock around BeginWrite .. EndWrite.
void BeginWrite(RegistryBucket* bucket)
{
    __atomic_store_n(&bucket->version, bucket->version + 1, __ATOMIC_RELAXED);
    __atomic_thread_fence(__ATOMIC_RELEASE);
}

void EndWrite(RegistryBucket* bucket)
{
    __atomic_store_n(&bucket->version, bucket->version + 1, __ATOMIC_RELEASE);
}

bool NameRecordLess(const EntityNameRecord& a, const EntityNameRecord& b)
{
    return NameKey_Less(a.key, b.key);
}

bool NameRecordKeyLess(const EntityNameRecord& record, const NameKey& key)
{
    return NameKey_Less(record.key, key);
}

} // namespace entity_registry_cpp

EntityRegistry::EntityRegistry()
{
    RBTree_Init(&idMap.tree);
    for (RegistryBucket& bucket : buckets)
    {
        RBTree_Init(&bucket.tree);
    }
    RBTree_Init(&nameTree);
    for (int i = 0; i < kEntitySerialCount; ++i)
    {
        serials.links[i] = static_cast<std::uint16_t>(i + 1);
    }
    serials.head = 0;
    serials.tail = kEntitySerialCount - 1;
    serials.count = 0;
    RBTree_Init(&sceneNodes.tree);
    poolsBuilt = SUCCEEDED(ReferencePools_Build(&pools));
    entity_registry_cpp::g_registry = this;
}

EntityRegistry::~EntityRegistry()
{
    ReferencePools_Release(&pools);
    // The maps only hold nodes that live inside the entities and scene nodes; drop them untouched.
    Tree_UnlinkAll(&sceneNodes.tree, RBTree_Root(&sceneNodes.tree));
    RBTree_Init(&sceneNodes.tree);
    Tree_UnlinkAll(&nameTree, RBTree_Root(&nameTree));
    RBTree_Init(&nameTree);
    for (RegistryBucket& bucket : buckets)
    {
        Tree_UnlinkAll(&bucket.tree, RBTree_Root(&bucket.tree));
        RBTree_Init(&bucket.tree);
    }
    Tree_UnlinkAll(&idMap.tree, RBTree_Root(&idMap.tree));
    RBTree_Init(&idMap.tree);
    if (entity_registry_cpp::g_registry == this)
    {
        entity_registry_cpp::g_registry = nullptr;
    }
}

ServiceBase* EntityRegistry_New()
{
    auto* registry = new EntityRegistry;
    if (registry == nullptr)
    {
        Diag_Print("EntityRegistry_New: no memory for the entity registry\n");
    }
    return registry;
}

EntityRegistry* EntityRegistry_Get()
{
    return entity_registry_cpp::g_registry;
}

void EntityRegistry_SetNetworkHooks(const RegistryNetworkHooks& hooks)
{
    entity_registry_cpp::g_network = hooks;
}

Entity* EntityRegistry_FindLocked(EntityRegistry* registry, std::uint32_t id)
{
    RegistryBucket& bucket = registry->buckets[EntityRegistry_Bucket(id)];
    SpinLockGuard guard(&bucket.lock);
    return static_cast<Entity*>(UIntMap_Find(&bucket.tree, id));
}

Entity* EntityRegistry_FindWeapon(std::uint32_t id)
{
    Entity* entity = EntityRegistry_Find(EntityRegistry_Get(), id);
    return entity != nullptr && entity->IsKindOf(3) ? entity : nullptr;
}

Entity* Entity_FindAutomataById(std::uint32_t id)
{
    Entity* entity = EntityRegistry_Find(EntityRegistry_Get(), id);
    return entity != nullptr && entity->IsKindOf(1) ? entity : nullptr;
}

std::uint32_t EntitySerialPool_Take(EntitySerialPool* pool)
{
    RecursiveLockGuard guard(&pool->lock);
    if (pool->head >= kSerialEnd)
    {
        Diag_Print("EntitySerialPool_Take: all %d entity serials are in use; no id is handed out\n",
                   kEntitySerialCount);
        return kSerialNone;
    }
    const std::uint16_t serial = pool->head;
    pool->head = pool->links[serial];
    pool->links[serial] = kSerialInUse;
    pool->count += 1;
    return serial;
}

bool EntitySerialPool_InUse(const EntitySerialPool* pool, std::uint32_t serial)
{
    return serial < kEntitySerialCount && pool->links[serial] == kSerialInUse;
}

bool EntitySerialPool_Free(EntitySerialPool* pool, std::uint32_t serial)
{
    RecursiveLockGuard guard(&pool->lock);
    if (!EntitySerialPool_InUse(pool, serial))
    {
        // Freeing a serial that is free already would let two live entities share an id.
        Diag_Print("EntitySerialPool_Free: serial %u is not in use; nothing freed\n", serial);
        return false;
    }
    pool->links[serial] = kSerialEnd;
    if (pool->head >= kSerialEnd)
    {
        pool->head = static_cast<std::uint16_t>(serial);
    }
    else
    {
        pool->links[pool->tail] = static_cast<std::uint16_t>(serial);
    }
    pool->tail = static_cast<std::uint16_t>(serial);
    pool->count -= 1;
    return true;
}

bool EntityRegistry_RegisterWithId(EntityRegistry* registry, Entity* entity, std::uint32_t id)
{
    if (registry == nullptr || entity == nullptr)
    {
        Diag_Print("EntityRegistry_RegisterWithId: no %s\n", registry == nullptr ? "registry" : "entity");
        return false;
    }
    if (id == kNoEntityId)
    {
        Diag_Print("EntityRegistry_RegisterWithId: id 0xFFFFFFFF means no entity; not registered\n");
        return false;
    }
    if (entity_registry_cpp::IsLinked(entity->registryNode))
    {
        Diag_Print("EntityRegistry_RegisterWithId: entity 0x%08X is registered already\n", entity->id);
        return false;
    }
    entity->registryNode.key = id;
    entity->registryNode.value = entity;
    {
        RecursiveLockGuard guard(&registry->idMap.lock);
        if (!UIntMap_InsertPos(&entity->registryNode, &registry->idMap.tree).inserted)
        {
            entity->registryNode.links = RBTreeLinks{};
            Diag_Print("EntityRegistry_RegisterWithId: id 0x%08X belongs to another entity\n", id);
            return false;
        }
    }
    entity->id = id;
    entity->bucketNode.key = id;
    entity->bucketNode.value = entity;
    RegistryBucket& bucket = registry->buckets[EntityRegistry_Bucket(id)];
    SpinLockGuard guard(&bucket.lock);
    entity_registry_cpp::BeginWrite(&bucket);
    UIntMap_InsertPos(&entity->bucketNode, &bucket.tree);
    entity_registry_cpp::EndWrite(&bucket);
    return true;
}

bool EntityRegistry_RegisterNew(EntityRegistry* registry, Entity* entity, std::uint32_t networkByte)
{
    const std::uint32_t classByte = static_cast<std::uint32_t>(entity->TypeId()) & 0xFF;
    if (networkByte == kNetworkIdByte)
    {
        const std::uint32_t member = entity_registry_cpp::LocalMember();
        // Each serial that is free now is tried once: one whose id another member's entity already
        // holds goes back to the end of the pool and the next is taken.
        const int freeSerials = kEntitySerialCount - registry->serials.count;
        for (int attempt = 0; attempt < freeSerials; ++attempt)
        {
            const std::uint32_t serial = EntitySerialPool_Take(&registry->serials);
            if (serial == kSerialNone)
            {
                return false;
            }
            const std::uint32_t id = (classByte << 24) | ((0xF00u | member) << 12) | serial;
            if (EntityRegistry_Find(registry, id) == nullptr)
            {
                if (EntityRegistry_RegisterWithId(registry, entity, id))
                {
                    return true;
                }
                EntitySerialPool_Free(&registry->serials, serial);
                return false;
            }
            EntitySerialPool_Free(&registry->serials, serial);
        }
        Diag_Print("EntityRegistry_RegisterNew: every free network id of member %u and class %u is held by "
                   "another member; not registered\n",
                   member, classByte);
        return false;
    }
    const std::uint32_t serial = EntitySerialPool_Take(&registry->serials);
    if (serial == kSerialNone)
    {
        return false;
    }
    const std::uint32_t id = (classByte << 24) | ((networkByte & 0xFF) << 16) | serial;
    if (!EntityRegistry_RegisterWithId(registry, entity, id))
    {
        EntitySerialPool_Free(&registry->serials, serial);
        return false;
    }
    return true;
}

bool EntityRegistry_RegisterActionRange(EntityRegistry* registry, Entity* entity)
{
    if (registry == nullptr || entity == nullptr)
    {
        return false;
    }
    RecursiveLockGuard guard(&registry->registryLock);
    const bool network = entity_registry_cpp::NetworkGameRunning();
    const std::uint32_t serial = EntitySerialPool_Take(&registry->serials);
    if (serial == kSerialNone)
    {
        return false;
    }
    std::uint32_t id = (kActionRangeClass << 24) | (kLocalIdByte << 16) | serial;
    if (network)
    {
        id = (kActionRangeClass << 24) | ((0xF00u | entity_registry_cpp::LocalMember()) << 12) | serial;
    }
    if (!EntityRegistry_RegisterWithId(registry, entity, id))
    {
        EntitySerialPool_Free(&registry->serials, serial);
        return false;
    }
    return true;
}

bool EntityRegistry_Register(Entity* entity, EntityRegistry* registry)
{
    if (registry == nullptr || entity == nullptr)
    {
        Diag_Print("EntityRegistry_Register: no %s\n", registry == nullptr ? "registry" : "entity");
        return false;
    }
    RecursiveLockGuard guard(&registry->registryLock);
    if (entity->sceneNode != nullptr && entity->sceneNode->record != nullptr)
    {
        entity->flags |= kEntityLayoutId;
        return EntityRegistry_RegisterWithId(registry, entity, entity->sceneNode->record->id);
    }
    if (entity->id == kNoEntityId || !entity_registry_cpp::IsNetworkByte(entity_registry_cpp::IdByte2(entity->id)))
    {
        const std::uint32_t byte = entity_registry_cpp::NetworkGameRunning() ? kNetworkIdByte : kLocalIdByte;
        return EntityRegistry_RegisterNew(registry, entity, byte);
    }
    if (!EntityRegistry_RegisterWithId(registry, entity, entity->id))
    {
        return false;
    }
    entity->flags |= kEntityBroughtNetworkId;
    return true;
}

void EntityRegistry_Unregister(EntityRegistry* registry, Entity* entity)
{
    if (registry == nullptr || entity == nullptr)
    {
        return;
    }
    RecursiveLockGuard guard(&registry->registryLock);
    if (!entity_registry_cpp::IsLinked(entity->registryNode))
    {
        // It owns no serial: freeing one here could hand a live entity's id out twice.
        Diag_Print("EntityRegistry_Unregister: entity 0x%08X is not registered; nothing freed\n", entity->id);
        return;
    }
    {
        RecursiveLockGuard mapGuard(&registry->idMap.lock);
        RBTree_Erase(&registry->idMap.tree, &entity->registryNode.links);
    }
    {
        RegistryBucket& bucket = registry->buckets[EntityRegistry_Bucket(entity->bucketNode.key)];
        SpinLockGuard bucketGuard(&bucket.lock);
        if (entity_registry_cpp::IsLinked(entity->bucketNode))
        {
            entity_registry_cpp::BeginWrite(&bucket);
            RBTree_Erase(&bucket.tree, &entity->bucketNode.links);
            entity_registry_cpp::EndWrite(&bucket);
        }
    }
    if ((entity->flags & kEntityLayoutId) != 0)
    {
        return;
    }
    const std::uint32_t id = entity->id;
    const std::uint32_t byte2 = entity_registry_cpp::IdByte2(id);
    if (entity_registry_cpp::IsNetworkByte(byte2))
    {
        if ((entity->flags & kEntityBroughtNetworkId) != 0)
        {
            entity->flags &= static_cast<std::uint16_t>(~kEntityBroughtNetworkId);
            return;
        }
        const std::uint32_t serial = id & 0xFFF;
        if (((id >> 12) & 0xF) == (entity_registry_cpp::LocalMember() & 0xF) && serial != 0xFFF &&
            EntitySerialPool_InUse(&registry->serials, serial))
        {
            EntitySerialPool_Free(&registry->serials, serial);
        }
        return;
    }
    if (byte2 == kNoSerialIdByte)
    {
        return;
    }
    EntitySerialPool_Free(&registry->serials, id & 0xFFFF);
}

int EntityRegistry_ListByType(Entity** out, int capacity, EntityRegistry* registry, std::uint32_t type)
{
    if (registry == nullptr || out == nullptr || capacity < 0)
    {
        return 0;
    }
    RecursiveLockGuard guard(&registry->registryLock);
    RecursiveLockGuard mapGuard(&registry->idMap.lock);
    const std::uint32_t first = (type & 0xFF) << 24;
    const std::uint32_t end = first | 0xFFFFFFu;
    auto keyLess = [](const UIntMapNode& node, std::uint32_t key) { return node.key < key; };
    int count = 0;
    int skipped = 0;
    for (RBTreeLinks* at = RBTree_LowerBound<UIntMapNode>(&registry->idMap.tree, first, keyLess);
         at != RBTree_End(&registry->idMap.tree); at = RBTree_Successor(at))
    {
        const auto* node = reinterpret_cast<UIntMapNode*>(at);
        if (node->key >= end)
        {
            break;
        }
        if (count < capacity)
        {
            out[count++] = static_cast<Entity*>(node->value);
        }
        else
        {
            skipped += 1;
        }
    }
    if (skipped != 0)
    {
        Diag_Print("EntityRegistry_ListByType: class %u has %d more entities than the list holds (%d)\n", type, skipped,
                   capacity);
    }
    return count;
}

Entity* EntityRegistry_FindByName(const char* name, EntityRegistry* registry)
{
    if (registry == nullptr || name == nullptr)
    {
        return nullptr;
    }
    NameKey key;
    NameKey_FromString(name, &key);
    RecursiveLockGuard guard(&registry->registryLock);
    RBTreeLinks* at =
        RBTree_LowerBound<EntityNameRecord>(&registry->nameTree, key, &entity_registry_cpp::NameRecordKeyLess);
    if (at == RBTree_End(&registry->nameTree))
    {
        return nullptr;
    }
    const auto* record = reinterpret_cast<EntityNameRecord*>(at);
    return NameKey_Equal(record->key, key) ? record->entity : nullptr;
}

void EntityRegistry_AddName(EntityRegistry* registry, Entity* entity)
{
    if (registry == nullptr || entity == nullptr || entity->nameNode == nullptr)
    {
        return;
    }
    RecursiveLockGuard guard(&registry->registryLock);
    EntityNameRecord* record = entity->nameNode;
    const RBTreeSlot slot = RBTree_FindSlot(&registry->nameTree, record, &entity_registry_cpp::NameRecordLess);
    RBTree_LinkAt(&registry->nameTree, slot.parent, slot.asLeftChild, &record->links);
}

void EntityRegistry_RemoveName(EntityRegistry* registry, Entity* entity)
{
    if (registry == nullptr || entity == nullptr || entity->nameNode == nullptr)
    {
        return;
    }
    RecursiveLockGuard guard(&registry->registryLock);
    EntityNameRecord* record = entity->nameNode;
    if (record->links.parent != nullptr)
    {
        RBTree_Erase(&registry->nameTree, &record->links);
    }
}

void EntityRegistry_FreeNameRecord(EntityRegistry* registry, EntityNameRecord* record)
{
    ReferencePool_Push(registry, kPoolNameRecord, record);
}

bool Entity_SetName(Entity* entity, const char* name)
{
    EntityRegistry* registry = EntityRegistry_Get();
    if (entity == nullptr || name == nullptr || registry == nullptr)
    {
        Diag_Print("Entity_SetName: no %s\n", registry == nullptr ? "registry" : "entity or name");
        return false;
    }
    auto* record = static_cast<EntityNameRecord*>(ReferencePool_Pop(registry, kPoolNameRecord));
    if (record == nullptr)
    {
        return false;
    }
    *record = EntityNameRecord{};
    NameKey_FromString(name, &record->key);
    record->entity = entity;
    if (entity->nameNode != nullptr)
    {
        EntityRegistry_RemoveName(registry, entity);
        EntityRegistry_FreeNameRecord(registry, entity->nameNode);
    }
    entity->nameNode = record;
    EntityRegistry_AddName(registry, entity);
    return true;
}
