#include "game/game_state.h"

#include "core/diagnostics.h"
#include "core/heap.h"
#include "core/service_table.h"
#include "core/task_registry.h"
#include "entity/automata.h"
#include "entity/entity_registry.h"
#include "entity/module/status_equip.h"
#include "game/entity_checks.h"
#include "game/game_links.h"
#include "game/game_party.h"
#include "game/layout_lists.h"
#include "game/layout_state_store.h"
#include "game/play_save_block.h"
#include "resource/resource_loader.h"
#include "stage/save_stream.h"

#include <cstring>

namespace game_state_cpp
{

constexpr int kFlagWaitPhase = 38;

void FlagWaitTask(void* data, std::uint32_t, std::uint64_t)
{
    GameState_PollFlagFile(static_cast<GameState*>(data));
}

ServiceBase* CreateGameState()
{
    return new GameState;
}

HRESULT FinishGameState(ServiceBase* service)
{
    auto* state = static_cast<GameState*>(service);
    if (state->stateBuffer == nullptr || state->startPoints == nullptr || state->entityChecks == nullptr)
        return E_OUTOFMEMORY;
    return GameState_Init(state);
}

template <typename T>
T* AllocArray(std::uint32_t count)
{
    void* block = Mem_Alloc(sizeof(T) * count);
    if (block != nullptr)
        std::memset(block, 0, sizeof(T) * count);
    return static_cast<T*>(block);
}

} // namespace game_state_cpp

GameState::GameState()
{
    for (PartyEntry& entry : party)
        entry = {kNoPartyCharacter, kNoSlot};
    party[0] = {kDefaultPlayerCharacter, 0};
    for (PartyEntry& guest : guests)
        guest = {kNoPartyCharacter, kNoSlot};
    for (std::int32_t& id : slotStartPointIds)
        id = -1;
    RBTree_Init(&layoutStateRecords);
    RBTree_Init(&classStates);
    RBTree_Init(&singletonStates);
    startPoints = game_state_cpp::AllocArray<StartPoint*>(kStartPointCapacity);
    startPointPlaced = game_state_cpp::AllocArray<std::uint32_t>(kStartPointCapacity);
    for (LayoutGroup& group : layoutGroups)
        group.requests = game_state_cpp::AllocArray<EntityLayoutRequest*>(kLayoutGroupCapacity);
    entityChecks = game_state_cpp::AllocArray<EntityCheck>(kEntityCheckCapacity);
    GameState_FillReservedBullets(this);
    {
        // The state buffer outlives every stage, so it comes from the global heap.
        ScopedHeap global(kHeapGlobal);
        stateBuffer = static_cast<std::uint8_t*>(Mem_Alloc(kStateBufferSize));
    }
    if (stateBuffer != nullptr)
    {
        std::memset(stateBuffer, 0, kStateBufferSize);
        saveBlockOut = stateBuffer + kSaveBlockOutOffset;
        saveBlockIn = stateBuffer + kSaveBlockInOffset;
    }
    // Characters' Status and WeaponEquip modules take their class state back from this store as they
    // start.
    Status_SetStartHook(&PlaySave_RestoreStatus);
    WeaponEquip_SetStartHook(&PlaySave_RestoreWeaponEquip);
}

GameState::~GameState()
{
    LayoutState_ResetAll(this);
    ClassState_Clear(this);
    Mem_Free(stateBuffer);
    stateBuffer = stateCursor = saveBlockOut = saveBlockIn = nullptr;
    if (flagNameRequest != nullptr)
        ResourceLoader_Release(flagNameRequest);
    flagNameRequest = nullptr;
    flagNameTable = nullptr;
    if (floodWater)
    {
        if (GameStateLinks_Get().waterRelease != nullptr)
            GameStateLinks_Get().waterRelease();
        floodWater = false;
    }
    GameState_ReleaseAllLayouts(this);
    Mem_Free(entityChecks);
    entityChecks = nullptr;
    for (LayoutGroup& group : layoutGroups)
    {
        Mem_Free(group.requests);
        group.requests = nullptr;
        group.count = 0;
    }
    Mem_Free(startPointPlaced);
    Mem_Free(startPoints);
    startPointPlaced = nullptr;
    startPoints = nullptr;
    for (WeakRefNode& slot : characterSlots)
        WeakRef_Set(&slot, nullptr);
    TaskList_FreeAll(&tasks);
    timeTask = milestoneTask = waitTask = nullptr;
}

std::int32_t GameState::GetLoadState()
{
    if (flagNameRequest == nullptr)
        return kGameStateFailed;
    const std::uint32_t flags = flagNameRequest->Flags();
    if ((flags & kRequestDoneMask) == 0)
        return kGameStatePending;
    return (flags & kRequestParsed) != 0 && flagNameRequest->Succeeded() ? kGameStateReady : kGameStateFailed;
}

void GameState::SaveState(void* stream, std::int32_t)
{
    GameState_WriteState(this, static_cast<SaveStream*>(stream));
}

void GameState::LoadState(void* stream, std::int32_t)
{
    GameState_ReadState(this, static_cast<SaveStream*>(stream));
}

GameState* GameState_Get()
{
    return static_cast<GameState*>(ServiceSlots_Get(kServiceSlotGameState));
}

std::int32_t BootStep_GameState()
{
    return Services_RunBootStep(kServiceSlotGameState, &game_state_cpp::CreateGameState,
                                &game_state_cpp::FinishGameState);
}

HRESULT GameState_Init(GameState* state, const char* path)
{
    GflbRequest* request = Gflb_RequestLoad(path);
    if (request == nullptr)
    {
        Diag_Print("GameState: no memory to request %s\n", path);
        return E_FAIL;
    }
    return GameState_InitWithRequest(state, request);
}

HRESULT GameState_InitWithRequest(GameState* state, GflbRequest* request)
{
    if (request == nullptr)
        return E_FAIL;
    RecursiveLock_Reset(&state->flagLock);
    RecursiveLock_Reset(&state->characterLock);
    RecursiveLock_Reset(&state->layoutLock);
    state->flagNameRequest = request;
    state->initialised = true;
    GameState_RegisterLayoutHooks(state);
    GameState_ConnectStartPoints();
    state->waitTask = TaskRegistry_Add(game_state_cpp::kFlagWaitPhase, &game_state_cpp::FlagWaitTask, state, 0);
    TaskNode_PushFront(&state->tasks, state->waitTask);
    return S_OK;
}

bool GameState_PollFlagFile(GameState* state)
{
    if (state == nullptr || state->waitTask == nullptr)
        return state != nullptr && state->flagNameTable != nullptr;
    GflbRequest* request = state->flagNameRequest;
    if (request == nullptr || !request->Succeeded() || request->block == nullptr)
    {
        // A file that failed is said once; the wait goes on, so the game runs without flag names
        // and without layout loading.
        if (request != nullptr && request->IsDone() && !state->flagFailureReported)
        {
            state->flagFailureReported = true;
            Diag_Print("GameState: %s did not load; flag names are unknown and no layout loads\n", request->path);
        }
        return false;
    }
    {
        RecursiveLockGuard guard(&state->flagLock);
        state->flagNameTable = request->block;
    }
    Diag_Print("GameState: %u flag names from %s\n", request->block->flagCount, request->path);
    // The wait task frees itself with the rest of the list; the time count and the progress watcher
    // are not running yet at this point.
    TaskList_FreeAll(&state->tasks);
    state->waitTask = nullptr;
    state->timeTask = nullptr;
    state->milestoneTask = nullptr;
    GameState_RegisterLayoutTasks(state);
    return true;
}

Entity* GameState_GetSlotEntity(const GameState* state, std::int32_t slot)
{
    if (state == nullptr || slot < 0 || slot >= kCharacterSlotCount)
        return nullptr;
    return static_cast<Entity*>(static_cast<HandleObject*>(WeakRef_Get(&state->characterSlots[slot])));
}

Entity* GameState_GetLocalPlayerEntity(const GameState* state)
{
    if (state == nullptr)
        return nullptr;
    if (GameLinks_NetworkPlay())
    {
        const GameStateLinks& links = GameStateLinks_Get();
        return links.netLocalPlayer != nullptr ? links.netLocalPlayer() : nullptr;
    }
    return GameState_GetSlotEntity(state, state->party[0].slot);
}

Entity* GameState_GetPartyEntity(const GameState* state, std::int32_t entry)
{
    if (state == nullptr || entry < 0 || entry >= kPartyEntryCount || GameLinks_NetworkPlay())
        return nullptr;
    return GameState_GetSlotEntity(state, state->party[entry].slot);
}

Entity* GameState_GetGuestEntity(const GameState* state, std::int32_t guest)
{
    if (state == nullptr || guest < 0 || guest >= kGuestCount || GameLinks_NetworkPlay())
        return nullptr;
    return GameState_GetSlotEntity(state, state->guests[guest].slot);
}

std::uint32_t GameState_CountSquad(const GameState* state)
{
    std::uint32_t count = 0;
    for (const PartyEntry& entry : state->party)
    {
        if (entry.slot >= 0 && entry.slot < kCharacterSlotCount &&
            GameState_GetSlotEntity(state, entry.slot) != nullptr)
            ++count;
    }
    return count;
}

bool GameState_IsPartyAlive(const GameState* state)
{
    if (GameLinks_NetworkPlay())
        return true;
    for (const PartyEntry& entry : state->party)
    {
        Entity* entity = entry.slot == kNoSlot ? nullptr : GameState_GetSlotEntity(state, entry.slot);
        if (entity != nullptr && !GameLinks_StatusIsState1(entity))
            return false;
    }
    return true;
}

bool GameState_HasClassInParty(const GameState* state, std::uint8_t characterClass)
{
    const bool network = GameLinks_NetworkPlay();
    for (int entry = 1; entry < kPartyEntryCount; ++entry)
    {
        const std::uint8_t entryClass = network ? 255 : GameLinks_CharaClass(state->party[entry].characterId);
        if (entryClass == characterClass)
            return true;
    }
    return false;
}

std::int32_t GameState_FirstDeadBullet(const GameState* state)
{
    EntityRegistry* registry = EntityRegistry_Get();
    for (std::uint32_t i = 0; i < state->bulletCount; ++i)
    {
        if (EntityRegistry_Find(registry, state->bullets[i]) == nullptr)
            return static_cast<std::int32_t>(state->bullets[i]);
    }
    return -1;
}

void GameState_WriteState(const GameState* state, SaveStream* stream)
{
    for (const PartyEntry& entry : state->party)
        SaveStream_WriteWord(stream, entry.characterId);
    for (const PartyEntry& guest : state->guests)
        SaveStream_WriteWord(stream, guest.characterId);
    SaveStream_WriteFloat(stream, state->limit);
    SaveStream_WriteFloat(stream, state->elapsed);
}

void GameState_ReadState(GameState* state, SaveStream* stream)
{
    // A stream too short for the record leaves the fields as they were.
    if (SaveStream_Remaining(*stream) < kGameStateStreamWords * 4)
    {
        stream->overrun = true;
        Diag_Print("GameState: the saved state stream is %u bytes, %u expected; nothing restored\n",
                   SaveStream_Remaining(*stream), kGameStateStreamWords * 4);
        return;
    }
    for (PartyEntry& entry : state->party)
        entry.characterId = SaveStream_ReadWord(stream);
    for (PartyEntry& guest : state->guests)
        guest.characterId = SaveStream_ReadWord(stream);
    state->limit = SaveStream_ReadFloat(stream);
    state->elapsed = SaveStream_ReadFloat(stream);
    state->loaded = 1;
}

std::uint8_t GameState_ClassOfEntity(const Entity* entity)
{
    const Automata* character = Automata_From(const_cast<Entity*>(entity));
    return character != nullptr ? GameLinks_CharaClass(character->characterId) : 255;
}
