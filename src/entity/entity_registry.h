// The entity registry: entity ids to entities, id allocation, listing by class, lookup by name, the
// scene nodes of the stage layouts by layout id, and the program's shared record pools.
//
//   EntityRegistry_Create();                               // boot step (app/boot_steps.h, slot 13)
//   EntityRegistry* registry = EntityRegistry_Get();
//   EntityRegistry_Register(entity, registry);             // gives a new entity its id
//   if (Entity* e = EntityRegistry_Find(registry, targetId)) { ... }   // any thread, any phase
//   Entity* list[64];
//   int n = EntityRegistry_ListByType(list, 64, registry, 6);           // every CoverPoint, by id
//
// Entity id: class TypeId in bits 24-31; local ids have 255 in bits 16-23 and a serial (0..1023) in
// bits 0-11; network ids (TypeId << 24) | (15 << 20) | (member << 12) | serial; layout ids come from
// the layout record. 0xFFFFFFFF is never registered.
//
// Thread contract: EntityRegistry_Find reads one bucket without its SpinLock under the bucket's
// version (falling back to the lock when a writer was active) and runs on every thread in parallel. Registration and
// unregistration take the registry lock, then the id map's lock, then one bucket lock, in this order; listing takes the
// registry lock and the id map's lock; name lookups the registry lock. The serial pool and the scene-node map have
// their own RecursiveLocks (which lock only while a phase runs on the workers: registration belongs to the main thread
// and the phase jobs). Entities are unregistered before they are destroyed and destruction is deferred while a phase
// runs, so a pointer returned by a find stays valid until the end of the current phase.
#pragma once

#include "core/keyed_map.h"
#include "core/lock.h"
#include "core/name_key.h"
#include "core/service_base.h"
#include "entity/reference_pools.h"

#include <cstdint>

class Entity;
class SceneNode;
struct SceneLayoutRecord;

inline constexpr int kRegistryBucketCount = 256;
inline constexpr int kEntitySerialCount = 1024;
inline constexpr std::uint16_t kSerialInUse = 0xFFFF;
inline constexpr std::uint16_t kSerialEnd = 1024;
inline constexpr std::uint32_t kSerialNone = 0xFFFFFFFFu;
inline constexpr std::uint32_t kLocalIdByte = 255;
inline constexpr std::uint32_t kNoSerialIdByte = 254;
inline constexpr std::uint32_t kNetworkIdByte = 240;
inline constexpr std::uint32_t kActionRangeClass = 30;
static_assert((kRegistryBucketCount & (kRegistryBucketCount - 1)) == 0, "the bucket hash is masked");

// The name record of an entity (an element of the name-record pool).
struct EntityNameRecord
{
    RBTreeLinks links;
    NameKey key;
    Entity* entity;
};

// One bucket of the id lookup, alone on its cache line. Writers change the tree under the spin lock
// and make the version odd while they do; a find reads the tree without writing anything and keeps
// its answer when the version was even and unchanged around its descent.
struct alignas(64) RegistryBucket
{
    SpinLock lock = 0;
    std::uint32_t version = 0;
    RBTreeHeader tree;
};
// A red-black tree of n nodes is at most 2 log2(n + 1) deep: 64 covers every entity there can be.
inline constexpr int kRegistryMaxDescent = 64;

// Serials 0..1023 in first-freed, first-reused order. A serial is in use when its link is 0xFFFF.
struct EntitySerialPool
{
    RecursiveLock lock;
    std::uint16_t links[kEntitySerialCount];
    std::uint16_t head;
    std::uint16_t tail;
    std::uint16_t count; // serials in use
};

class EntityRegistry : public ServiceBase
{
public:
    EntityRegistry();           // empty maps, the serial pool, the thirteen record pools
    ~EntityRegistry() override; // frees the pools, drops every map without touching the entities

    LockedUIntMap idMap; // every registered entity, ascending by id
    RegistryBucket buckets[kRegistryBucketCount];
    RBTreeHeader nameTree; // EntityNameRecord by NameKey
    EntitySerialPool serials;
    LockedUIntMap sceneNodes;   // SceneNode by layout id
    RecursiveLock registryLock; // name tree, registration, unregistration, listing
    ReferencePools pools;
    bool poolsBuilt = false;
};

// Allocates (128-byte aligned, current heap) and constructs the registry, which becomes the one that
// EntityRegistry_Get answers until it is deleted; null when there is no memory. The boot step
// EntityRegistry_Create (app/boot_steps.h) calls it and keeps the registry in service slot 13.
ServiceBase* EntityRegistry_New();
// The registry, or null before its boot step and after shutdown.
EntityRegistry* EntityRegistry_Get();

// ((h >> 8) * 65 + (h >> 16) * 33 + h * 97 + (h >> 24)) & 0xFF
constexpr std::uint32_t EntityRegistry_Bucket(std::uint32_t h)
{
    return ((h >> 8) * 65u + (h >> 16) * 33u + h * 97u + (h >> 24)) & 0xFFu;
}

// The entity registered under the id, or null (0xFFFFFFFF and unknown ids included). Looks in one
// bucket only: an optimistic descent checked against the bucket's version, and the bucket's spin lock
// only when a writer changed the bucket meanwhile.
Entity* EntityRegistry_FindLocked(EntityRegistry* registry, std::uint32_t id);
inline Entity* EntityRegistry_Find(EntityRegistry* registry, std::uint32_t id)
{
    if (registry == nullptr)
    {
        return nullptr;
    }
    RegistryBucket& bucket = registry->buckets[EntityRegistry_Bucket(id)];
    const std::uint32_t before = __atomic_load_n(&bucket.version, __ATOMIC_ACQUIRE);
    if ((before & 1) == 0)
    {
        void* found = nullptr;
        const RBTreeLinks* at = __atomic_load_n(&bucket.tree.links.parent, __ATOMIC_RELAXED);
        // A descent that meets a rotation in progress may wander; the depth bound ends it and the
        // version check below throws its answer away.
        for (int depth = 0; at != nullptr && depth < kRegistryMaxDescent; ++depth)
        {
            const auto* node = reinterpret_cast<const UIntMapNode*>(at);
            const std::uint32_t key = __atomic_load_n(&node->key, __ATOMIC_RELAXED);
            if (key == id)
            {
                found = __atomic_load_n(const_cast<void* const*>(&node->value), __ATOMIC_RELAXED);
                break;
            }
            at = __atomic_load_n(id < key ? &at->left : &at->right, __ATOMIC_RELAXED);
        }
        __atomic_thread_fence(__ATOMIC_ACQUIRE);
        if (__atomic_load_n(&bucket.version, __ATOMIC_RELAXED) == before)
        {
            return static_cast<Entity*>(found);
        }
    }
    return EntityRegistry_FindLocked(registry, id);
}

// The entity only when it is a weapon (IsKindOf 3) / an Automata (IsKindOf 1).
Entity* EntityRegistry_FindWeapon(std::uint32_t id);
Entity* Entity_FindAutomataById(std::uint32_t id);

// Registers a new entity: a placed entity keeps its layout id (flag 0x2000), an entity that brings a
// network id keeps it (flag 0x8000), any other gets a new id. False (reported) when no id could be
// had or the id is registered already.
bool EntityRegistry_Register(Entity* entity, EntityRegistry* registry);
// Stores the id and inserts the entity into the id map and its bucket. False (reported) when the id
// is 0xFFFFFFFF or held by another entity, or the entity is registered already.
bool EntityRegistry_RegisterWithId(EntityRegistry* registry, Entity* entity, std::uint32_t id);
// A new id of the entity's class: with network byte 240 the local member's network id (a serial whose
// id another member's entity holds is passed over; each free serial is tried once), else
// (class << 24) | (byte << 16) | serial.
bool EntityRegistry_RegisterNew(EntityRegistry* registry, Entity* entity, std::uint32_t networkByte);
// An id of class 30 for an action range made at run time.
bool EntityRegistry_RegisterActionRange(EntityRegistry* registry, Entity* entity);
// Erases the entity and gives back its serial when it owns one. An entity that is not registered is
// left alone (reported): no serial is freed for it.
void EntityRegistry_Unregister(EntityRegistry* registry, Entity* entity);

// Every registered entity of the class in ascending id order, at most `capacity` (the rest is
// reported); returns how many were written.
int EntityRegistry_ListByType(Entity** out, int capacity, EntityRegistry* registry, std::uint32_t type);

// The entity bearing the name (at most 30 bytes compared; A..Z fold to a..z), or null.
Entity* EntityRegistry_FindByName(const char* name, EntityRegistry* registry);
// Gives the entity a name record (replacing an earlier one). False (reported) when the pool is empty.
bool Entity_SetName(Entity* entity, const char* name);
void EntityRegistry_AddName(EntityRegistry* registry, Entity* entity);
void EntityRegistry_RemoveName(EntityRegistry* registry, Entity* entity);
void EntityRegistry_FreeNameRecord(EntityRegistry* registry, EntityNameRecord* record);

// Serials.
std::uint32_t EntitySerialPool_Take(EntitySerialPool* pool);              // kSerialNone (reported) when empty
bool EntitySerialPool_Free(EntitySerialPool* pool, std::uint32_t serial); // false unless in use
bool EntitySerialPool_InUse(const EntitySerialPool* pool, std::uint32_t serial);

// The network game as the registry sees it: whether a game runs and the local member number. Set by
// the network session; without it the game is offline.
struct RegistryNetworkHooks
{
    bool (*gameRunning)() = nullptr;
    std::uint32_t (*localMember)() = nullptr;
};
void EntityRegistry_SetNetworkHooks(const RegistryNetworkHooks& hooks);

// Scene nodes.
bool EntityRegistry_AddSceneNode(SceneNode* node, EntityRegistry* registry);
SceneNode* EntityRegistry_FindSceneNode(EntityRegistry* registry, std::uint32_t layoutId);
// SceneNode_ApplyState of the node; true when there is none.
bool EntityRegistry_SetSceneNodeState(EntityRegistry* registry, std::uint32_t layoutId, std::int32_t state);
// Erases the node, destroys its entity and deletes it.
void EntityRegistry_RemoveSceneNode(EntityRegistry* registry, std::uint32_t layoutId);
void EntityRegistry_RemoveAllSceneNodes(EntityRegistry* registry);
// A node for a placed class (the class byte table of the placements); null for other classes, for a
// reactor the reactor database does not know, or without memory.
SceneNode* EntityRegistry_CreateSceneNode(const SceneLayoutRecord* record, EntityRegistry* registry);
