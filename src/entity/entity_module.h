// Modules and sub-modules: the behaviour that entities carry under numeric ids.
//
//   class Radar : public AutomataModule { HALVANE_MODULE_CLASS(Radar, AutomataModule) ... };
//   Entity_AttachModule(new Radar, entity, ModuleKey::Radar);   // ready and started now or from phase 38
//   if (auto* radar = Entity_GetRadar(entity)) { ... }           // typed getter (entity/register)
//   Object_Destroy(Entity_RemoveModule(entity, ModuleKey::Radar)); // not needed: removal destroys it
//
//   Module_AttachSubModule(new SensorModule_Sight, sensor, SubModuleKey::SensorModule_Sight);
//   Module_DetachSubModule(SubModuleKey::SensorModule_Sight, 0, sensor);   // OnDetach, then deleted
//
// Identity: no class answers through run-time type information. Every class answers TypeId,
// TypeName, TypeDepth and IsKindOf from the register (tools/entity_register/module_classes.txt)
// through HALVANE_MODULE_CLASS / HALVANE_SUBMODULE_CLASS; IsKindOf is true for the class's own id
// and every base id down to the root's 0, false for anything else (negative ids included).
//
// Life cycle of a module: attached (OnAttach) -> ready (OnReady) -> started (Start, start listener
// told) -> stopped (Stop, only when started) -> detached (OnDetach: its sub-modules are deleted) ->
// destroyed (deferred while a phase runs). Ready and started only go from 0 to 1.
//
// Thread contract: attach, remove and the two phase-38 polls run under the owner entity's
// RecursiveLock (which locks only while a phase runs on the workers). Sub-module maps are guarded by
// their owner module; the typed getters take no lock and are meant for the entity's own update, its
// modules and AI chips of the same entity.
#pragma once

#include "core/handle_object.h"
#include "core/keyed_map.h"
#include "core/lock.h"
#include "entity/identity_slots.h"

#include <cstddef>
#include <cstdint>

class Entity;
class EntityModule;
class EntitySubModule;

// Told right after a module starts; owned (and deleted) by the module.
class ModuleStartListener
{
public:
    virtual ~ModuleStartListener() = default;
    virtual void OnModuleStarted(EntityModule* module) = 0;
};

// The identity slots of one class of the module family. `Class` and `Base` are class names of the
// register; ids, depths and the name come from the generated constants (entity/register), so a class
// can only answer what the register says.
#define HALVANE_MODULE_CLASS(Class, Base) HALVANE_IDENTITY_SLOTS(Class, Base, ModuleId::Class, ModuleDepth::Class)
#define HALVANE_SUBMODULE_CLASS(Class, Base)                                                                           \
    HALVANE_IDENTITY_SLOTS(Class, Base, SubModuleId::Class, SubModuleDepth::Class)

class EntityModule : public HandleObject
{
public:
    static constexpr std::int32_t kTypeId = 0;
    static constexpr std::int32_t kTypeDepth = 0;

    EntityModule();           // EntityModule_Construct: handle type code 4
    ~EntityModule() override; // EntityModule_Destruct: start listener, frame tasks, weak references

    // Release (slot 1) is HandleObject::Release: nothing.
    virtual void OnAttach() {}
    virtual void OnDetach(); // Module_DetachAllSubModules
    virtual std::int32_t TypeId() const { return 0; }
    virtual const char* TypeName() const { return "EntityModule?"; }
    virtual std::int32_t TypeDepth() const { return 0; }
    virtual bool IsKindOf(std::int32_t id) const { return id == 0; }
    virtual void OnStep(std::int32_t argument) { (void)argument; }
    virtual bool IsReady() { return true; }
    virtual void OnReady() {}
    virtual bool CanStart() { return true; }
    virtual void Start() {}
    virtual void Stop() {}

    ComponentMapNode mapNode{};    // key = the id it is attached under, value = this
    Entity* owner = nullptr;       // null before attachment
    TaskNode* readyPoll = nullptr; // phase-38 Module_PollReady while not ready
    TaskNode* startPoll = nullptr; // phase-38 Module_PollStart while not startable
    SpinLock lock = 0;             // for derived classes
    ModuleStartListener* startListener = nullptr;
    RBTreeHeader* subModules = nullptr; // made by the first sub-module attach, freed with the last
    std::uint8_t ready = 0;
    std::uint8_t started = 0;
};

// The common base of the modules of robot and human entities.
class AutomataModule : public EntityModule
{
public:
    static constexpr std::int32_t kTypeId = 1;
    static constexpr std::int32_t kTypeDepth = 1;
    std::int32_t TypeId() const override { return 1; }
    const char* TypeName() const override { return "AutomataModule"; }
    std::int32_t TypeDepth() const override { return 1; }
    bool IsKindOf(std::int32_t id) const override { return id == 1 || EntityModule::IsKindOf(id); }
};

// Sub-modules have no handle; their owner module deletes them when they are detached.
class EntitySubModule
{
public:
    static constexpr std::int32_t kTypeId = 0;
    static constexpr std::int32_t kTypeDepth = 0;

    EntitySubModule() = default;
    virtual ~EntitySubModule() = default;
    EntitySubModule(const EntitySubModule&) = delete;
    EntitySubModule& operator=(const EntitySubModule&) = delete;

    virtual void OnAttach() {}
    virtual void OnDetach() {}
    virtual std::int32_t TypeId() const { return 0; }
    virtual const char* TypeName() const { return "EntitySubModule?"; }
    virtual std::int32_t TypeDepth() const { return 0; }
    virtual bool IsKindOf(std::int32_t id) const { return id == 0; }

    // From the calling thread's current heap; null (and no construction) when it is exhausted.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* pointer);

    UIntMapNode mapNode{};         // key: sub-module id in the low 16 bits, 0 above
    Entity* ownerEntity = nullptr; // the owner module's entity
    EntityModule* ownerModule = nullptr;
};

// Module_BeginStart: under the owner's lock, readiness and start now or through phase-38 polls.
void Module_BeginStart(EntityModule* module);
// The phase-38 polls (task callbacks; the data is the module).
void Module_PollReady(void* module, std::uint32_t value, std::uint64_t context);
void Module_PollStart(void* module, std::uint32_t value, std::uint64_t context);

// A module handed to Object_DestroyDeferred reads type code 1: its frame tasks do nothing more.
inline bool Module_IsDying(const HandleObject* object)
{
    return object->typeCode == kHandleTypeDestroyQueued;
}

// Attaches under the 16-bit id (the map header is made on first use) and calls OnAttach. A present
// id, or no memory for the header, refuses the sub-module with a diagnostic and returns false; the
// caller still owns it then.
bool Module_AttachSubModule(EntitySubModule* subModule, EntityModule* module, std::uint16_t id16);
// OnDetach, erase, delete; the header is freed with the last sub-module. 1 when one was detached,
// 0 when the module has no map or no sub-module under (high16 << 16 | id16).
std::int32_t Module_DetachSubModule(std::uint16_t id16, std::uint16_t high16, EntityModule* module);
// Detaches the sub-module with the smallest key until none is left.
void Module_DetachAllSubModules(EntityModule* module);
// The sub-module under the key, or null (no map: the map is not touched).
inline EntitySubModule* Module_FindSubModule(const EntityModule* module, std::uint32_t key)
{
    if (module == nullptr || module->subModules == nullptr)
    {
        return nullptr;
    }
    return static_cast<EntitySubModule*>(UIntMap_Find(module->subModules, key));
}
