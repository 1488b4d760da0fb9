// Entities: every object of a stage, given its behaviour by the modules attached to it.
//
//   auto* crate = new Crate;                            // an Entity class (HALVANE_ENTITY_CLASS)
//   EntityRegistry_Register(crate, registry);           // the creator registers, which gives the id
//   Entity_AttachModule(new Pickup, crate, ModuleKey::Pickup);
//   crate->Start();                                     // phase-5 tree update from now on
//   ...
//   Entity_Destroy(crate);                              // unregistered and destroyed (phase 39 while
//                                                       // a phase runs), modules removed by Release
//
// Ownership: an entity owns its modules (Release removes and destroys them all); children are not
// owned (destroying a parent leaves them as roots); the registry owns nothing.
// Thread contract: the entity's RecursiveLock guards the module map, attach, remove, the module polls
// and Entity_Destroy's flag; the child SpinLock guards the child list and the children's parent
// pointers. Objects are never freed while a phase runs on the workers: entity and module destruction
// is deferred, so a pointer found during a phase stays valid until the phase ends.
#pragma once

#include "core/handle_object.h"
#include "core/intrusive_tree.h"
#include "core/keyed_map.h"
#include "core/lock.h"
#include "core/mat44.h"
#include "core/vec4.h"
#include "entity/identity_slots.h"

#include <cstdint>

class Entity;
class EntityModule;
class SceneNode;
struct EntityNameRecord;

inline constexpr std::uint32_t kNoEntityId = 0xFFFFFFFFu;

// Entity flags.
inline constexpr std::uint16_t kEntityNoUpdateTask = 0x0800;      // Start registers no phase-5 task
inline constexpr std::uint16_t kEntitySceneNodeReleased = 0x1000; // Release leaves the scene node alone
inline constexpr std::uint16_t kEntityLayoutId = 0x2000;          // the id came from the layout record
inline constexpr std::uint16_t kEntityDying = 0x4000;             // Entity_Destroy ran
inline constexpr std::uint16_t kEntityBroughtNetworkId = 0x8000;  // registered with a network id it brought

// The module id of the path child that Entity_AttachPathChild attaches.
inline constexpr std::int32_t kPathChildModuleKey = 229;

// Every caller of Update fills all six words with -1.
struct EntityUpdateRecord
{
    std::int32_t words[6] = {-1, -1, -1, -1, -1, -1};
};

// Link of an entity in its parent's child list.
struct EntityChildLink
{
    EntityChildLink* next = nullptr;
    EntityChildLink* previous = nullptr;
    Entity* owner = nullptr;
};

// The identity slots of an entity class. Entity class ids are the top byte of entity ids.
#define HALVANE_ENTITY_CLASS(Class, Base, Id) HALVANE_IDENTITY_SLOTS(Class, Base, Id, Base::kTypeDepth + 1)

class Entity : public HandleObject
{
public:
    static constexpr std::int32_t kTypeId = 0;
    static constexpr std::int32_t kTypeDepth = 0;

    Entity();                          // Entity_Construct
    explicit Entity(std::uint32_t id); // Entity_ConstructWithId
    explicit Entity(SceneNode* node);  // Entity_ConstructFromLayout
    ~Entity() override;                // Entity_Destruct

    void Release() override; // Entity_Release (both Release slots)
    virtual std::int32_t TypeId() const { return 0; }
    virtual const char* TypeName() const { return "Entity?"; }
    virtual std::int32_t TypeDepth() const { return 0; }
    virtual bool IsKindOf(std::int32_t id) const { return id == 0; }
    virtual void Start(); // Entity_Start
    virtual void Stop();  // Entity_Stop
    virtual void Update(const EntityUpdateRecord& record) { (void)record; }
    virtual void GetPosition(Vec4* out) { *out = position; }
    // Stores, mirrors into the scene node and sets the previous position too (no velocity next frame).
    virtual void SetPosition(const Vec4& value);
    virtual void Refresh() {}
    virtual void GetVelocity(Vec4* out) { *out = Vec4{0, 0, 0, 0}; }
    virtual const Mat44* GetMatrix(); // a constant identity
    virtual void SetRotation(const Quat& value);
    virtual void SetPositionAndRotation(const Vec4& newPosition, const Quat& newRotation);
    virtual std::uint32_t GetDebugColour() { return 0xFFFFFFFFu; }
    virtual void Signal(std::int32_t value) { (void)value; }
    virtual std::int32_t GetSignalCount() { return 0; }
    virtual std::int32_t ClearSignalCount() { return 0; }

    std::uint32_t id = kNoEntityId;
    UIntMapNode registryNode{}; // the registry's id map
    UIntMapNode bucketNode{};   // one of the registry's 256 buckets
    EntityNameRecord* nameNode = nullptr;
    std::uint16_t flags = 0;
    std::uint8_t area = 0; // 0: every area of the stage
    SpinLock childLock = 0;
    EntityChildLink* firstChild = nullptr;
    EntityChildLink* lastChild = nullptr;
    std::uint32_t childCount = 0;
    EntityChildLink childLink; // owner = this, linked into the parent's list
    Entity* parent = nullptr;
    TaskNode* updateTask = nullptr;
    TaskNode* velocityTask = nullptr;
    Vec4 position{0, 0, 0, 0};
    Vec4 previousPosition{0, 0, 0, 0};
    Vec4 velocity{0, 0, 0, 0};
    Quat rotation{0, 0, 0, 1};
    Quat previousRotation{0, 0, 0, 1};
    RBTreeHeader modules; // ComponentMap keyed by the signed module id
    RecursiveLock lock;
    SceneNode* sceneNode = nullptr;

private:
    void Construct(std::uint32_t newId);
};

// Entity_Start without the virtual call: flag 0x0800 updates a parentless entity once; otherwise the
// phase-5 task that runs Entity_UpdateTree while the entity has no parent.
void Entity_Start(Entity* entity);
void Entity_Stop(Entity* entity);
// Update of the entity and then of each direct child (not grandchildren), each with a -1 record.
void Entity_UpdateTree(Entity* entity);

// Null when the child already has a parent (or either is null).
Entity* Entity_AddChild(Entity* parent, Entity* child);
void Entity_DetachFromParent(Entity* parent, Entity* child);
void Entity_Unparent(Entity* entity);

// The non-virtual accessors: setters mirror into the scene node and keep the previous value.
void Entity_GetPosition(const Entity* entity, Vec4* out);
void Entity_SetPosition(Entity* entity, const Vec4& position);
void Entity_SetRotation(Entity* entity, const Quat& rotation);
// atan2(2wy, 1 - 2y^2) in 16-bit angle units, truncated toward zero.
std::int32_t Entity_GetYaw16(const Entity* entity);
// The variant word of the scene node's layout record; 0 without node or record.
std::uint32_t Entity_GetNodeData(const Entity* entity);

// Inserts the module under `id`, calls OnAttach and starts it (Module_BeginStart). A present id
// refuses the module: nothing is called, the map is unchanged, a diagnostic names the entity and id,
// and E_FAIL is returned (the caller still owns the module). S_OK otherwise.
std::int32_t Entity_AttachModule(EntityModule* module, Entity* entity, std::int32_t id);
// Stop (only when started), OnDetach, erase; the module is destroyed (deferred while a phase runs,
// with its frame tasks freed at once). Returns the pointer, which must not be used after the phase;
// null for an absent id.
EntityModule* Entity_RemoveModule(Entity* entity, std::int32_t id);
// True when every module is ready (started); true without modules.
bool Entity_AreModulesReady(Entity* entity);
bool Entity_AreModulesStarted(Entity* entity);
// Unregisters and destroys the entity once (a phase-39 job while a phase runs).
void Entity_Destroy(Entity* entity);
// The velocity task of moving entities (classes 1, 3, 5, 54, 64) and the path child of a placement
// that follows a path.
void Entity_AttachPathChild(Entity* entity);
// The module under the id, or null: one descent of the module map that stops at the key.
inline EntityModule* Entity_FindModule(const Entity* entity, std::int32_t id)
{
    for (const RBTreeLinks* at = entity->modules.links.parent; at != nullptr;)
    {
        const auto* node = reinterpret_cast<const ComponentMapNode*>(at);
        if (node->key == id)
        {
            return static_cast<EntityModule*>(node->value);
        }
        at = id < node->key ? at->left : at->right;
    }
    return nullptr;
}
// The entity when it is an Automata (IsKindOf 1), else null.
Entity* Entity_AsAutomata(Entity* entity);

// The stage manager's current area, read by the constructors (0 while there is no stage manager).
void Entity_SetCurrentAreaSource(std::uint8_t (*currentArea)());
std::uint8_t Entity_CurrentArea();
