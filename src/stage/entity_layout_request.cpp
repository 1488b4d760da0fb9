#include "stage/entity_layout_request.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "entity/entity.h"
#include "entity/entity_registry.h"
#include "resource/resource_loader.h"
#include "stage/stage_object.h"

#include <cstring>

namespace entity_layout_request_cpp
{

void (*g_destroyHook)(EntityLayoutRequest*) = nullptr;

} // namespace entity_layout_request_cpp

HRESULT EntityLayoutRequest::Parse(void* image, std::uint32_t size)
{
    (void)image, (void)size;
    return S_OK;
}

void EntityLayoutRequest::Destroy(std::uint32_t deleteFlag)
{
    if (entity_layout_request_cpp::g_destroyHook != nullptr)
        entity_layout_request_cpp::g_destroyHook(this);
    EntityLayout_DestroyEntities(this);
    KeyedRequest::Destroy(deleteFlag);
}

EntityLayoutRequest* EntityLayoutRequest_Create(const char* path)
{
    auto* request = Request_New<EntityLayoutRequest>();
    if (request == nullptr)
        return nullptr;
    const bool waypoints = std::strstr(path, "_wpt") != nullptr;
    KeyedRequest_Construct(kHeapGlobal, request, waypoints ? kLayoutWaypointRequestKind : kLayoutRequestKind, path);
    ResourceLoader_EnqueueGlobal(request);
    return request;
}

void EntityLayout_SetDestroyHook(void (*hook)(EntityLayoutRequest* request))
{
    entity_layout_request_cpp::g_destroyHook = hook;
}

int LayoutEntry_Phase(int entry, std::uint32_t version, const LayoutObject& object)
{
    switch (entry)
    {
    case 0:
    case 1:
    case 5:
    case 7:
    case 8:
    case 12:
    case 14:
    case 17:
    case 21:
    case 23:
    case 24:
    case 28:
    case 36:
        return 0;
    case 18:
    case 25:
        return 1;
    case 3:
        return version <= kLayoutSplitReactorVersion && object.reactorModelFlags != 0 ? 1 : 2;
    default:
        return 2;
    }
}

int EntityLayout_CreatePhaseObjects(EntityLayoutRequest* request, int phase)
{
    EntityRegistry* registry = EntityRegistry_Get();
    if (request == nullptr || registry == nullptr || phase < 0 || phase >= kLayoutObjectPhases)
        return 0;
    int made = 0;
    for (int entry = 0; entry < kLayoutEntryCount; ++entry)
    {
        for (const LayoutObject& object : request->entries[entry])
        {
            if (LayoutEntry_Phase(entry, request->version, object) != phase ||
                EntityRegistry_Find(registry, object.id) != nullptr)
                continue;
            auto* entity = new StageObject;
            if (entity == nullptr)
            {
                Diag_Print("EntityLayout: no memory for object 0x%08X of %s\n", object.id, request->path);
                continue;
            }
            entity->flags |= kEntityLayoutId;
            if (!EntityRegistry_RegisterWithId(registry, entity, object.id))
            {
                delete entity;
                continue;
            }
            request->created[phase].push_back(entity);
            ++made;
        }
    }
    return made;
}

void EntityLayout_StartRealizeStep(EntityLayoutRequest* request, int step)
{
    if (request == nullptr || step < 0 || step >= kLayoutObjectPhases)
        return;
    request->runningStep = step;
    for (Entity* entity : request->created[step])
        entity->Start();
}

bool EntityLayout_StepReady(const EntityLayoutRequest* request)
{
    if (request == nullptr || request->runningStep < 0)
        return true;
    for (Entity* entity : request->created[request->runningStep])
    {
        if (!Entity_AreModulesReady(entity))
            return false;
    }
    return true;
}

void EntityLayout_DestroyEntities(EntityLayoutRequest* request)
{
    if (request == nullptr)
        return;
    for (std::vector<Entity*>& phase : request->created)
    {
        for (Entity* entity : phase)
            Entity_Destroy(entity);
        phase.clear();
    }
    request->runningStep = -1;
}

bool LayoutObject_KeepsModelState(const LayoutObject& object)
{
    return object.keepsModelState;
}
