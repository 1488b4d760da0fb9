#include "game/layout_lists.h"

#include "core/diagnostics.h"
#include "core/task_registry.h"
#include "game/flood.h"
#include "game/layout_state_store.h"
#include "platform/frame/frame_time.h"
#include "resource/loader_helpers.h"
#include "resource/resource_loader.h"
#include "stage/entity_layout_request.h"
#include "stage/stage_manager.h"

#include <cstring>

namespace layout_lists_cpp
{

GameState* g_owner = nullptr;

bool KeyIsZero(const NameKey& key)
{
    static constexpr NameKey kZero{};
    return NameKey_Equal(key, kZero);
}

void Unlink(GameState* state, EntityLayoutRequest* request)
{
    if (request->listState >= kLayoutListCount)
        return;
    LayoutList& list = state->layoutLists[request->listState];
    if (request->listPrevious != nullptr)
        request->listPrevious->listNext = request->listNext;
    else
        list.first = request->listNext;
    if (request->listNext != nullptr)
        request->listNext->listPrevious = request->listPrevious;
    else
        list.last = request->listPrevious;
    --list.count;
    request->listNext = request->listPrevious = nullptr;
    request->listState = kLayoutNoList;
}

void Append(GameState* state, EntityLayoutRequest* request, std::uint32_t to)
{
    LayoutList& list = state->layoutLists[to];
    request->listPrevious = list.last;
    request->listNext = nullptr;
    if (list.last != nullptr)
        list.last->listNext = request;
    else
        list.first = request;
    list.last = request;
    ++list.count;
    request->listState = to;
}

// The current zone's key and number, or the default key and 0.
void CurrentZone(NameKey* key, std::uint8_t* number)
{
    if (const StageZone* zone = StageManager_CurrentZone())
    {
        *key = zone->key;
        *number = zone->number;
        return;
    }
    *key = StageManager_DefaultZoneKey();
    *number = 0;
}

void OnRequestDestroyed(EntityLayoutRequest* request)
{
    GameState* state = g_owner;
    if (state == nullptr)
        return;
    RecursiveLockGuard guard(&state->layoutLock);
    if (!KeyIsZero(request->zoneKey))
        GameState_RemoveLayoutFromGroup(request, request->zoneKey, state);
    Unlink(state, request);
}

void UpdateTask(void* data, std::uint32_t, std::uint64_t)
{
    GameState_LayoutUpdate(static_cast<GameState*>(data), FrameTime_Get().dt);
}

void UnloadTask(void* data, std::uint32_t, std::uint64_t)
{
    GameState_LayoutUnload(static_cast<GameState*>(data));
}

bool ListsSettled(const GameState* state)
{
    return state->layoutLists[kLayoutLoading].count == 0 && state->layoutLists[kLayoutRealize0].count == 0 &&
           state->layoutLists[kLayoutRealize1].count == 0;
}

void StepLoading(GameState* state, EntityLayoutRequest* request)
{
    if (KeyIsZero(request->zoneKey))
        CurrentZone(&request->zoneKey, &request->zoneNumber);
    const std::uint32_t flags = request->Flags();
    if ((flags & kRequestDoneMask) == 0)
        return;
    if ((flags & kRequestDoneMask) != kRequestParsed)
    {
        GameState_MoveLayout(state, request, kLayoutRealized);
        return;
    }
    for (int phase = 0; phase < kLayoutObjectPhases; ++phase)
    {
        EntityLayout_CreatePhaseObjects(request, phase);
        LayoutState_ApplyPhase(state, request, phase);
    }
    GameState_MoveLayout(state, request, kLayoutLoaded);
}

void StepLoaded(GameState* state, EntityLayoutRequest* request)
{
    NameKey current;
    std::uint8_t number;
    CurrentZone(&current, &number);
    const bool waits = !NameKey_Equal(request->zoneKey, current) && !KeyIsZero(request->zoneKey) &&
                       (request->keepZone == 0 || !StageManager_IsZoneActive(request->zoneKey));
    if (waits)
        return;
    EntityLayout_StartRealizeStep(request, 0);
    GameState_MoveLayout(state, request, kLayoutRealize0);
}

void StepWaitStage(GameState* state, EntityLayoutRequest* request, bool settled)
{
    bool start;
    if (KeyIsZero(request->zoneKey))
        start = settled && StageZone_TestState(StageManager_CurrentZone(), kStageZoneReady) != 0;
    else
        start = StageZone_TestState(StageZone_Find(request->zoneKey), kStageZoneRealized) != 0 &&
                GameState_MayRealizeStep2(request, state);
    if (!start)
        return;
    EntityLayout_StartRealizeStep(request, 2);
    GameState_MoveLayout(state, request, kLayoutRealize2);
}

// Runs `step` on every request of a list; a request may leave the list while it is stepped.
template <typename Step>
void ForEachIn(GameState* state, std::uint32_t list, Step step)
{
    for (EntityLayoutRequest* request = state->layoutLists[list].first; request != nullptr;)
    {
        EntityLayoutRequest* next = request->listNext;
        step(request);
        request = next;
    }
}

} // namespace layout_lists_cpp

void GameState_MoveLayout(GameState* state, EntityLayoutRequest* request, std::uint32_t to)
{
    if (request == nullptr || to >= kLayoutListCount || request->listState == to)
        return;
    RecursiveLockGuard guard(&state->layoutLock);
    layout_lists_cpp::Unlink(state, request);
    layout_lists_cpp::Append(state, request, to);
}

EntityLayoutRequest* GameState_CreateLayoutRequest(GameState* state, const char* path)
{
    EntityLayoutRequest* request = EntityLayoutRequest_Create(path);
    if (request == nullptr)
    {
        Diag_Print("GameState: no memory to request the layout %s\n", path);
        return nullptr;
    }
    RecursiveLockGuard guard(&state->layoutLock);
    layout_lists_cpp::Append(state, request, kLayoutLoading);
    return request;
}

EntityLayoutRequest* GameState_RequestLayoutForZone(GameState* state, const char* path)
{
    EntityLayoutRequest* request = GameState_CreateLayoutRequest(state, path);
    if (request != nullptr)
        layout_lists_cpp::CurrentZone(&request->zoneKey, &request->zoneNumber);
    return request;
}

EntityLayoutRequest* GameState_FindLayoutRequest(GameState* state, const NameKey& layoutKey)
{
    RecursiveLockGuard guard(&state->layoutLock);
    for (const LayoutList& list : state->layoutLists)
    {
        for (EntityLayoutRequest* request = list.first; request != nullptr; request = request->listNext)
        {
            if (NameKey_Equal(request->key, layoutKey))
                return request;
        }
    }
    return nullptr;
}

void GameState_LoadLayoutIntoZone(GameState* state, const NameKey& zoneKey, const char* path, std::uint8_t keepZone)
{
    RecursiveLockGuard guard(&state->layoutLock);
    EntityLayoutRequest* request = GameState_FindLayoutRequest(state, NameKey_FromPathFileName(path));
    if (request == nullptr)
        request = GameState_CreateLayoutRequest(state, path);
    if (request == nullptr)
        return;
    if (keepZone != 0)
        request->keepZone = 1;
    if (layout_lists_cpp::KeyIsZero(request->zoneKey))
    {
        request->loadSequence = state->layoutSequence++;
        GameState_AddLayoutToGroup(state, zoneKey, request);
    }
}

LayoutGroup* GameState_FindOrClaimLayoutGroup(GameState* state, const NameKey& zoneKey)
{
    RecursiveLockGuard guard(&state->layoutLock);
    if (LayoutGroup* group = GameState_FindLayoutGroup(zoneKey, state))
        return group;
    for (LayoutGroup& group : state->layoutGroups)
    {
        if (group.count == 0)
        {
            group.key = zoneKey;
            return &group;
        }
    }
    return nullptr;
}

void GameState_AddLayoutToGroup(GameState* state, const NameKey& zoneKey, EntityLayoutRequest* request)
{
    RecursiveLockGuard guard(&state->layoutLock);
    LayoutGroup* group = GameState_FindOrClaimLayoutGroup(state, zoneKey);
    if (group == nullptr || group->requests == nullptr)
        return;
    if (group->count == kLayoutGroupCapacity)
    {
        Diag_Print("GameState: the zone group of %.30s holds %d layouts; %s joins no group\n", zoneKey.name,
                   kLayoutGroupCapacity, request->path);
        return;
    }
    group->requests[group->count++] = request;
    request->zoneKey = zoneKey;
    request->zoneNumber = StageManager_InternNameKey(zoneKey);
}

void GameState_RemoveLayoutFromGroup(EntityLayoutRequest* request, const NameKey& zoneKey, GameState* state)
{
    RecursiveLockGuard guard(&state->layoutLock);
    LayoutGroup* group = GameState_FindLayoutGroup(zoneKey, state);
    if (group == nullptr)
        return;
    for (std::uint32_t i = 0; i < group->count; ++i)
    {
        if (group->requests[i] != request)
            continue;
        std::memmove(group->requests + i, group->requests + i + 1, (group->count - i - 1) * sizeof(group->requests[0]));
        --group->count;
        break;
    }
    if (group->count == 0)
        group->key = NameKey{};
}

LayoutGroup* GameState_FindLayoutGroup(const NameKey& zoneKey, GameState* state)
{
    RecursiveLockGuard guard(&state->layoutLock);
    for (LayoutGroup& group : state->layoutGroups)
    {
        if (group.count != 0 && NameKey_Equal(group.key, zoneKey))
            return &group;
    }
    return nullptr;
}

EntityLayoutRequest* GameState_FindLayoutInZone(const NameKey& layoutKey, const NameKey& zoneKey, GameState* state)
{
    RecursiveLockGuard guard(&state->layoutLock);
    const LayoutGroup* group = GameState_FindLayoutGroup(zoneKey, state);
    if (group == nullptr)
        return nullptr;
    for (std::uint32_t i = 0; i < group->count; ++i)
    {
        if (NameKey_Equal(group->requests[i]->key, layoutKey))
            return group->requests[i];
    }
    return nullptr;
}

bool GameState_IsLayoutRealized(const NameKey& layoutKey, const NameKey& zoneKey, GameState* state)
{
    RecursiveLockGuard guard(&state->layoutLock);
    const EntityLayoutRequest* request = GameState_FindLayoutInZone(layoutKey, zoneKey, state);
    return request != nullptr && request->listState == kLayoutRealized;
}

bool GameState_IsLayoutRequested(const NameKey& layoutKey, GameState* state)
{
    return GameState_FindLayoutRequest(state, layoutKey) != nullptr;
}

void GameState_UnloadLayout(const NameKey& layoutKey, GameState* state)
{
    RecursiveLockGuard guard(&state->layoutLock);
    for (std::uint32_t list = 0; list < kLayoutListCount; ++list)
    {
        if (list == kLayoutUnloadRequested)
            continue;
        for (EntityLayoutRequest* request = state->layoutLists[list].first; request != nullptr;
             request = request->listNext)
        {
            if (NameKey_Equal(request->key, layoutKey))
            {
                GameState_MoveLayout(state, request, kLayoutUnloadRequested);
                return;
            }
        }
    }
}

void GameState_UnloadLayoutInZone(const NameKey& layoutKey, const NameKey& zoneKey, GameState* state)
{
    RecursiveLockGuard guard(&state->layoutLock);
    EntityLayoutRequest* request = GameState_FindLayoutInZone(layoutKey, zoneKey, state);
    if (request == nullptr)
        return;
    EntityLayout_DestroyEntities(request);
    GameState_MoveLayout(state, request, kLayoutUnloadRequested);
}

bool GameState_IsLoadFinished(GameState* state)
{
    NameKey current;
    std::uint8_t number;
    layout_lists_cpp::CurrentZone(&current, &number);
    RecursiveLockGuard guard(&state->layoutLock);
    for (std::uint32_t list = 0; list < kLayoutListCount; ++list)
    {
        if (list == kLayoutRealized)
            continue;
        for (const EntityLayoutRequest* request = state->layoutLists[list].first; request != nullptr;
             request = request->listNext)
        {
            if (layout_lists_cpp::KeyIsZero(request->zoneKey) || NameKey_Equal(request->zoneKey, current))
                return false;
        }
    }
    return true;
}

bool GameState_MayRealizeStep2(const EntityLayoutRequest* request, GameState* state)
{
    RecursiveLockGuard guard(&state->layoutLock);
    const LayoutGroup* group = GameState_FindLayoutGroup(request->zoneKey, state);
    if (group == nullptr)
        return true;
    for (std::uint32_t i = 0; i < group->count; ++i)
    {
        const EntityLayoutRequest* other = group->requests[i];
        if (other != request && other->loadSequence < request->loadSequence && other->listState < kLayoutWaitStage)
            return false;
    }
    return true;
}

void GameState_LayoutUpdate(GameState* state, float dt)
{
    using layout_lists_cpp::ForEachIn;
    {
        RecursiveLockGuard guard(&state->layoutLock);
        ForEachIn(state, kLayoutLoading, [state](EntityLayoutRequest* r) { layout_lists_cpp::StepLoading(state, r); });
        ForEachIn(state, kLayoutLoaded, [state](EntityLayoutRequest* r) { layout_lists_cpp::StepLoaded(state, r); });
        ForEachIn(state, kLayoutRealize0,
                  [state](EntityLayoutRequest* r)
                  {
                      if (!EntityLayout_StepReady(r))
                          return;
                      EntityLayout_StartRealizeStep(r, 1);
                      GameState_MoveLayout(state, r, kLayoutRealize1);
                  });
        ForEachIn(state, kLayoutRealize1,
                  [state](EntityLayoutRequest* r)
                  {
                      if (EntityLayout_StepReady(r))
                          GameState_MoveLayout(state, r, kLayoutWaitStage);
                  });
        const bool settled = layout_lists_cpp::ListsSettled(state);
        ForEachIn(state, kLayoutWaitStage,
                  [state, settled](EntityLayoutRequest* r) { layout_lists_cpp::StepWaitStage(state, r, settled); });
        ForEachIn(state, kLayoutRealize2,
                  [state](EntityLayoutRequest* r)
                  {
                      if (EntityLayout_StepReady(r))
                          GameState_MoveLayout(state, r, kLayoutRealized);
                  });
    }
    if (state->floodActive != 0)
        Flood_Update(state, dt);
}

void GameState_LayoutUnload(GameState* state)
{
    RecursiveLockGuard guard(&state->layoutLock);
    while (EntityLayoutRequest* request = state->layoutLists[kLayoutUnloadRequested].first)
    {
        GameState_MoveLayout(state, request, kLayoutReleasing);
        // The last release destroys the request, whose hook takes it out of list 8.
        ResourceLoader_Release(request);
    }
    while (EntityLayoutRequest* request = state->layoutLists[kLayoutReleasing].first)
        GameState_MoveLayout(state, request, kLayoutUnloadRequested);
}

void GameState_RegisterLayoutTasks(GameState* state)
{
    TaskNode_PushFront(&state->tasks, TaskRegistry_Add(kLayoutUpdatePhase, &layout_lists_cpp::UpdateTask, state, 0));
    TaskNode_PushFront(&state->tasks, TaskRegistry_Add(kLayoutUnloadPhase, &layout_lists_cpp::UnloadTask, state, 0));
}

void GameState_RegisterLayoutHooks(GameState* state)
{
    layout_lists_cpp::g_owner = state;
    EntityLayout_SetDestroyHook(&layout_lists_cpp::OnRequestDestroyed);
}

void GameState_ReleaseAllLayouts(GameState* state)
{
    {
        RecursiveLockGuard guard(&state->layoutLock);
        for (std::uint32_t list = 0; list < kLayoutReleasing; ++list)
        {
            while (EntityLayoutRequest* request = state->layoutLists[list].first)
            {
                GameState_MoveLayout(state, request, kLayoutReleasing);
                ResourceLoader_Release(request);
            }
        }
        // Requests still referenced elsewhere outlive the state: they leave its lists now.
        while (EntityLayoutRequest* request = state->layoutLists[kLayoutReleasing].first)
            layout_lists_cpp::Unlink(state, request);
        for (LayoutGroup& group : state->layoutGroups)
        {
            group.count = 0;
            group.key = NameKey{};
        }
    }
    if (layout_lists_cpp::g_owner == state)
        layout_lists_cpp::g_owner = nullptr;
}
