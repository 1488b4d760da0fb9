// The scene node of a stage-layout placement: the record an entity was placed from, the entity's
// mirrored position and rotation, and the node's state (0 present, 1..3 released).
//
//   SceneNode* node = new SceneNode(&record);        // the stage's node classes derive from it
//   EntityRegistry_AddSceneNode(node, registry);      // keyed by the record's layout id
//   EntityRegistry_SetSceneNodeState(registry, record.id, 0);   // spawns the entity
//
// The node classes of the stage objects (their spawn, release and per-class state) derive from this
// one; the base spawns nothing and releases the entity it holds.
// Thread contract: a node belongs to the registry's scene-node map (its own RecursiveLock) and to
// the main thread's stage code; the entity writes its mirrors from its own update.
#pragma once

#include "core/keyed_map.h"
#include "core/vec4.h"

#include <cstdint>

class Entity;

// The part of a layout record that the entity framework reads: the entity id (its top byte is the
// placed class), the variant word, the transform and the path the placement follows.
struct SceneLayoutRecord
{
    std::uint32_t id;
    std::uint32_t variant;
    std::int32_t pathId; // -1 for none
    std::uint8_t area;   // 0: every area
    Vec4 position;
    Quat rotation;
};

inline constexpr std::uint32_t kSceneNodeBoundFlags = 0x100 | 0x1000;

class SceneNode
{
public:
    explicit SceneNode(const SceneLayoutRecord* record);
    virtual ~SceneNode() = default;
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    // Spawner_GetOrCreate: the node's entity, made when it has none. The base makes none.
    virtual Entity* Spawn(std::int32_t argument);
    // Destroys the entity the node holds (Entity_Destroy) and forgets it.
    virtual void ReleaseEntity();
    virtual Entity* GetEntity() { return entity; }
    // The entity's Release tells its node; the node forgets the entity.
    virtual void OnEntityReleased(Entity* released);

    // From the calling thread's current heap; null (and no construction) when it is exhausted.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* pointer);

    UIntMapNode mapNode{}; // key = the layout id, in the registry's scene-node map
    const SceneLayoutRecord* record;
    Entity* entity = nullptr;
    Vec4 position{0, 0, 0, 1};
    Quat rotation{0, 0, 0, 1};
    Vec4 boundPosition{0, 0, 0, 0};
    std::uint32_t flags = 0;
    std::int32_t state = 0;
    std::int32_t pathId = -1;
    std::uint8_t dirty = 0;
    std::uint8_t area = 0;
    std::uint8_t applied = 0;
};

// Stores the state and spawns (state 0) or releases (1..3) the entity; true when nothing changed.
bool SceneNode_ApplyState(SceneNode* node, std::int32_t state);
// Applies the stored state once, when the node has a record and was not applied yet.
bool SceneNode_ApplyPendingState(SceneNode* node);
// The records service's test of a collected reactor placement (variant 1626 stays away once
// collected). Without it nothing counts as collected.
void SceneNode_SetCollectedQuery(bool (*isCollected)(std::uint32_t layoutId));
