#include "entity/entity_module.h"

#include "core/diagnostics.h"
#include "core/frame_phase.h"
#include "core/heap.h"
#include "core/task_registry.h"
#include "entity/entity.h"

#include <atomic>

namespace entity_module_cpp
{

void NotifyStarted(EntityModule* module)
{
    module->Start();
    module->started = 1;
    if (module->startListener != nullptr)
    {
        module->startListener->OnModuleStarted(module);
    }
}

} // namespace entity_module_cpp

EntityModule::EntityModule() : HandleObject(kHandleTypeEntityModule)
{
    mapNode.value = this;
}

EntityModule::~EntityModule()
{
    delete startListener;
    startListener = nullptr;
    // A module destroyed without being removed still owns its sub-modules.
    Module_DetachAllSubModules(this);
    // The frame tasks and the weak references go with the HandleObject part.
}

void EntityModule::OnDetach()
{
    Module_DetachAllSubModules(this);
}

void* EntitySubModule::operator new(std::size_t size) noexcept
{
    return Mem_New(size);
}

void EntitySubModule::operator delete(void* pointer)
{
    Mem_Free(pointer);
}

void Module_BeginStart(EntityModule* module)
{
    if (module->ready != 0 || module->IsReady())
    {
        module->ready = 1;
        module->OnReady();
    }
    else if (module->readyPoll == nullptr)
    {
        module->readyPoll = TaskRegistry_Add(kPhaseRender, &Module_PollReady, module, 0);
        TaskNode_PushFront(&module->taskList, module->readyPoll);
    }
    if (module->started == 0 && !module->CanStart())
    {
        if (module->startPoll == nullptr)
        {
            module->startPoll = TaskRegistry_Add(kPhaseRender, &Module_PollStart, module, 0);
            TaskNode_PushFront(&module->taskList, module->startPoll);
        }
        return;
    }
    if (module->started == 0)
    {
        entity_module_cpp::NotifyStarted(module);
    }
}

void Module_PollReady(void* data, std::uint32_t, std::uint64_t)
{
    auto* module = static_cast<EntityModule*>(data);
    if (Module_IsDying(module) || module->owner == nullptr)
    {
        return;
    }
    RecursiveLockGuard guard(&module->owner->lock);
    if (module->readyPoll == nullptr)
    {
        return;
    }
    if (module->ready != 0 || module->IsReady())
    {
        TaskList_Remove(&module->taskList, module->readyPoll);
        module->readyPoll = nullptr;
        module->OnReady();
        module->ready = 1;
    }
}

void Module_PollStart(void* data, std::uint32_t, std::uint64_t)
{
    auto* module = static_cast<EntityModule*>(data);
    if (Module_IsDying(module) || module->owner == nullptr)
    {
        return;
    }
    RecursiveLockGuard guard(&module->owner->lock);
    if (module->startPoll == nullptr)
    {
        return;
    }
    if (module->started != 0 || module->CanStart())
    {
        TaskList_Remove(&module->taskList, module->startPoll);
        module->startPoll = nullptr;
        if (module->started == 0)
        {
            entity_module_cpp::NotifyStarted(module);
        }
    }
}

std::int32_t Entity_AttachModule(EntityModule* module, Entity* entity, std::int32_t id)
{
    if (module == nullptr || entity == nullptr)
    {
        Diag_Print("Entity_AttachModule: null %s (module id %d)\n", module == nullptr ? "module" : "entity", id);
        return E_INVALIDARG;
    }
    RecursiveLockGuard guard(&entity->lock);
    if (module->owner != nullptr)
    {
        Diag_Print("Entity_AttachModule: module %s is already attached to entity 0x%08X\n", module->TypeName(),
                   module->owner->id);
        return E_FAIL;
    }
    module->mapNode.key = id;
    module->mapNode.value = module;
    const MapInsertResult<ComponentMapNode> result = ComponentMap_InsertPos(&module->mapNode, &entity->modules);
    if (!result.inserted)
    {
        // Attaching anyway would start a module that nothing can reach or remove again.
        Diag_Print("Entity_AttachModule: entity 0x%08X already has module %s under id %d; %s refused\n", entity->id,
                   static_cast<EntityModule*>(result.node->value)->TypeName(), id, module->TypeName());
        module->mapNode.links = RBTreeLinks{};
        return E_FAIL;
    }
    module->owner = entity;
    module->OnAttach();
    Module_BeginStart(module);
    return S_OK;
}

EntityModule* Entity_RemoveModule(Entity* entity, std::int32_t id)
{
    if (entity == nullptr)
    {
        return nullptr;
    }
    RecursiveLockGuard guard(&entity->lock);
    ComponentMapNode* node = ComponentMap_FindNode(&entity->modules, id);
    if (node == nullptr)
    {
        return nullptr;
    }
    auto* module = static_cast<EntityModule*>(node->value);
    if (module->started != 0)
    {
        module->Stop();
    }
    module->OnDetach();
    RBTree_Erase(&entity->modules, &node->links);
    if (ThreadingActive.load(std::memory_order_acquire) != 0)
    {
        // No frame task of the module may run again, although its memory lives to the cleanup phase.
        TaskList_FreeAll(&module->taskList);
        module->readyPoll = nullptr;
        module->startPoll = nullptr;
        Object_DestroyDeferred(module);
    }
    else
    {
        Object_Destroy(module);
    }
    return module;
}

namespace entity_module_cpp
{

template <bool (*Test)(const EntityModule*)>
bool AllModules(Entity* entity)
{
    RecursiveLockGuard guard(&entity->lock);
    for (RBTreeLinks* at = RBTree_First(&entity->modules); at != RBTree_End(&entity->modules);
         at = RBTree_Successor(at))
    {
        if (!Test(static_cast<const EntityModule*>(reinterpret_cast<ComponentMapNode*>(at)->value)))
        {
            return false;
        }
    }
    return true;
}

bool IsModuleReady(const EntityModule* module)
{
    return module->ready != 0;
}

bool IsModuleStarted(const EntityModule* module)
{
    return module->started != 0;
}

} // namespace entity_module_cpp

bool Entity_AreModulesReady(Entity* entity)
{
    return entity_module_cpp::AllModules<&entity_module_cpp::IsModuleReady>(entity);
}

bool Entity_AreModulesStarted(Entity* entity)
{
    return entity_module_cpp::AllModules<&entity_module_cpp::IsModuleStarted>(entity);
}

bool Module_AttachSubModule(EntitySubModule* subModule, EntityModule* module, std::uint16_t id16)
{
    if (subModule == nullptr || module == nullptr)
    {
        Diag_Print("Module_AttachSubModule: null %s (sub-module id %u)\n",
                   subModule == nullptr ? "sub-module" : "module", static_cast<unsigned>(id16));
        return false;
    }
    if (module->subModules == nullptr)
    {
        module->subModules = static_cast<RBTreeHeader*>(Mem_Alloc(sizeof(RBTreeHeader)));
        if (module->subModules == nullptr)
        {
            Diag_Print("Module_AttachSubModule: no memory for the sub-module map of %s\n", module->TypeName());
            return false;
        }
        RBTree_Init(module->subModules);
    }
    subModule->mapNode.key = id16;
    subModule->mapNode.value = subModule;
    const MapInsertResult<UIntMapNode> result = UIntMap_InsertPos(&subModule->mapNode, module->subModules);
    if (!result.inserted)
    {
        Diag_Print("Module_AttachSubModule: %s already has sub-module %s under id %u; %s refused\n", module->TypeName(),
                   static_cast<EntitySubModule*>(result.node->value)->TypeName(), static_cast<unsigned>(id16),
                   subModule->TypeName());
        subModule->mapNode.links = RBTreeLinks{};
        return false;
    }
    subModule->ownerEntity = module->owner;
    subModule->ownerModule = module;
    subModule->OnAttach();
    return true;
}

std::int32_t Module_DetachSubModule(std::uint16_t id16, std::uint16_t high16, EntityModule* module)
{
    if (module == nullptr || module->subModules == nullptr)
    {
        return 0;
    }
    const std::uint32_t key = (static_cast<std::uint32_t>(high16) << 16) | id16;
    UIntMapNode* node = UIntMap_FindNode(module->subModules, key);
    if (node == nullptr)
    {
        return 0;
    }
    auto* subModule = static_cast<EntitySubModule*>(node->value);
    subModule->OnDetach();
    RBTree_Erase(module->subModules, &node->links);
    delete subModule;
    if (module->subModules->count == 0)
    {
        Mem_Free(module->subModules);
        module->subModules = nullptr;
    }
    return 1;
}

void Module_DetachAllSubModules(EntityModule* module)
{
    while (module->subModules != nullptr)
    {
        RBTreeLinks* first = RBTree_First(module->subModules);
        const std::uint32_t key = reinterpret_cast<UIntMapNode*>(first)->key;
        Module_DetachSubModule(static_cast<std::uint16_t>(key & 0xFFFF), static_cast<std::uint16_t>(key >> 16), module);
    }
}
