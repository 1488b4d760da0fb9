#include "game/game_party.h"

#include "core/diagnostics.h"
#include "core/quat.h"
#include "entity/automata.h"
#include "entity/entity_registry.h"
#include "entity/scene_node.h"
#include "game/entity_checks.h"
#include "game/game_links.h"
#include "game/layout_lists.h"
#include "stage/entity_layout_request.h"
#include "stage/route_entity.h"
#include "stage/stage_manager.h"
#include "stage/start_point.h"

#include <cmath>
#include <cstring>

namespace game_party_cpp
{

constexpr std::uint8_t kNoClass = 255;

struct ClassSet
{
    std::uint8_t classes[kCharacterSlotCount + kPartyEntryCount + kStartPointCapacity];
    int count = 0;
    bool Has(std::uint8_t c) const
    {
        for (int i = 0; i < count; ++i)
        {
            if (classes[i] == c)
                return true;
        }
        return false;
    }
    void Add(std::uint8_t c)
    {
        if (!Has(c) && count < static_cast<int>(sizeof classes))
            classes[count++] = c;
    }
};

void PostMember(std::int32_t argument, const Entity* entity)
{
    if (entity == nullptr || !GameLinks_HudExists())
        return;
    const std::uint32_t id = entity->id;
    GameLinks_HudPost(kUiPartyMember, argument, &id, sizeof id);
}

std::uint16_t CharacterOf(const Entity* entity)
{
    const Automata* character = Automata_From(const_cast<Entity*>(entity));
    return character != nullptr ? character->characterId : kNoCharacterId;
}

std::uint8_t ClassOfId(std::uint32_t characterId)
{
    return GameLinks_CharaClass(characterId);
}

bool ZoneReady()
{
    return StageZone_TestState(StageManager_CurrentZone(), kStageZoneReady) != 0;
}

bool SlotHoldsClass(const GameState* state, std::uint8_t characterClass)
{
    for (int slot = 0; slot < kCharacterSlotCount; ++slot)
    {
        const Entity* entity = GameState_GetSlotEntity(state, slot);
        if (entity != nullptr && GameState_ClassOfEntity(entity) == characterClass)
            return true;
    }
    return false;
}

// The character a start point makes: the player's for kind 0, the party entry's for kind 3, its own
// otherwise.
std::uint16_t CharacterFor(const GameState* state, const StartPoint* point)
{
    switch (point->params.kind)
    {
    case kStartPointPlayer:
    {
        const std::uint32_t id = state->party[0].characterId;
        return static_cast<std::uint16_t>(id == kNoPartyCharacter ? kDefaultPlayerCharacter : id);
    }
    case kStartPointPartyIndex:
    {
        const std::uint32_t entry = point->params.characterId + 1u;
        return entry < kPartyEntryCount ? static_cast<std::uint16_t>(state->party[entry].characterId) : kNoCharacterId;
    }
    default:
        return point->params.characterId;
    }
}

void PlaceInParty(GameState* state, const StartPoint* point, std::int32_t slot, std::uint16_t characterId)
{
    switch (point->params.kind)
    {
    case kStartPointPlayer:
        GameState_InsertTeamMember(state, 0, slot);
        return;
    case kStartPointNextMember:
    {
        const std::uint32_t squad = GameState_CountSquad(state);
        GameState_InsertTeamMember(state, static_cast<std::int32_t>(squad > 1 ? squad : 1), slot);
        return;
    }
    case kStartPointPartyIndex:
        GameState_InsertTeamMember(state, point->params.characterId + 1, slot);
        return;
    default:
        break;
    }
    const bool network = GameLinks_NetworkPlay();
    const std::uint8_t wanted = ClassOfId(characterId);
    for (int entry = 0; entry < kPartyEntryCount; ++entry)
    {
        const std::uint8_t entryClass = network ? kNoClass : ClassOfId(state->party[entry].characterId);
        if (entryClass == wanted)
        {
            GameState_InsertTeamMember(state, entry, slot);
            return;
        }
    }
    for (int guest = 0; guest < kGuestCount; ++guest)
    {
        if (ClassOfId(state->guests[guest].characterId) == wanted)
        {
            GameState_SetGuest(slot, state, guest);
            return;
        }
    }
}

// Spawns start point i, with `characterId` when given (else the start point's own choice).
bool Spawn(GameState* state, std::uint32_t index, std::uint32_t characterId)
{
    if (index >= state->startPointCount)
        return false;
    StartPoint* point = state->startPoints[index];
    std::int32_t slot = -1;
    if (point->params.kind == kStartPointPlayer)
        slot = 0;
    else
    {
        for (std::int32_t s = 1; s < kCharacterSlotCount; ++s)
        {
            if (GameState_GetSlotEntity(state, s) == nullptr)
            {
                slot = s;
                break;
            }
        }
    }
    if (slot < 0 || state->slotCharacters[slot] != nullptr)
        return false;
    const std::uint16_t id =
        characterId != kNoPartyCharacter ? static_cast<std::uint16_t>(characterId) : CharacterFor(state, point);
    Automata* character = StartPoint_Spawn(point, id);
    if (character == nullptr)
        return false;
    state->slotStartPointIds[slot] = static_cast<std::int32_t>(point->id);
    state->slotCharacters[slot] = character;
    character->Start();
    WeakRef_Set(&state->characterSlots[slot], character);
    PlaceInParty(state, point, slot, id);
    return true;
}

void DeleteCharacter(GameState* state, std::int32_t slot)
{
    Entity* character = state->slotCharacters[slot];
    if (character == nullptr)
        return;
    const GameStateLinks& links = GameStateLinks_Get();
    if (links.netSlotGone != nullptr)
        links.netSlotGone(slot);
    character->Stop();
    Entity_Destroy(character);
    state->slotCharacters[slot] = nullptr;
    state->slotStartPointIds[slot] = -1;
}

bool InGroup(const StartPoint* point, std::int32_t group)
{
    return StartPoint_Group(point) == group;
}

void Warp(Entity* entity, const StartPoint* point, bool changeCharacter, bool squadMember)
{
    Automata* character = Automata_From(entity);
    if (character != nullptr)
    {
        if (const StageZone* zone = StageManager_CurrentZone())
            character->zone = zone->number;
        const std::uint16_t named = point->params.characterId;
        if (changeCharacter && point->params.kind != kStartPointPartyIndex && named != kNoCharacterId &&
            named != character->characterId)
            character->characterId = named;
    }
    Entity_SetPosition(entity, point->position);
    if (const auto teleport = GameStateLinks_Get().teleportBody)
        teleport(entity, point->position);
    Entity_SetRotation(entity, point->rotation);
    if (squadMember && entity->sceneNode != nullptr)
    {
        entity->sceneNode->rotation = point->rotation;
        entity->sceneNode->dirty = 1;
    }
}

void SplitSquad(GameState* state, std::int32_t group, StartPoint** squad, int* squadCount, StartPoint** rest,
                int* restCount, StartPoint** player)
{
    *squadCount = *restCount = 0;
    for (std::uint32_t i = 0; i < state->startPointCount; ++i)
    {
        StartPoint* point = state->startPoints[i];
        if (!point->hasParams || !InGroup(point, group))
            continue;
        if (point->params.kind == kStartPointPlayer)
        {
            if (player != nullptr && *player == nullptr)
                *player = point;
            continue;
        }
        const std::uint16_t id = point->params.characterId;
        if (point->params.kind != kStartPointPartyIndex && id < kNoCharacterId && id >= 1)
            squad[(*squadCount)++] = point;
        else
            rest[(*restCount)++] = point;
    }
}

std::uint32_t IndexOf(const GameState* state, const StartPoint* point)
{
    for (std::uint32_t i = 0; i < state->startPointCount; ++i)
    {
        if (state->startPoints[i] == point)
            return i;
    }
    return state->startPointCount;
}

void OnStart(StartPoint* point)
{
    if (GameState* state = GameState_Get())
        GameState_RegisterStartPoint(point, state);
}

void OnStop(StartPoint* point)
{
    if (GameState* state = GameState_Get())
        GameState_UnregisterStartPoint(state, point);
}

bool NamesEqual(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
        char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

} // namespace game_party_cpp

void GameState_RegisterStartPoint(StartPoint* startPoint, GameState* state)
{
    RecursiveLockGuard guard(&state->characterLock);
    if (state->startPoints == nullptr || state->startPointCount == kStartPointCapacity)
    {
        Diag_Print("GameState: %d start points are registered; start point 0x%08X is refused\n", kStartPointCapacity,
                   startPoint->id);
        return;
    }
    state->startPoints[state->startPointCount++] = startPoint;
    const GameStateLinks& links = GameStateLinks_Get();
    if (GameLinks_NetworkPlay() && links.netStartPointListed != nullptr)
        links.netStartPointListed(startPoint->id, startPoint->hasParams && startPoint->params.deferred == 0 ? 0 : 1,
                                  true);
}

void GameState_UnregisterStartPoint(GameState* state, StartPoint* startPoint)
{
    RecursiveLockGuard guard(&state->characterLock);
    const std::uint32_t at = game_party_cpp::IndexOf(state, startPoint);
    if (at == state->startPointCount)
        return;
    for (std::uint32_t i = at + 1; i < state->startPointCount; ++i)
        state->startPoints[i - 1] = state->startPoints[i];
    --state->startPointCount;
    const GameStateLinks& links = GameStateLinks_Get();
    if (GameLinks_NetworkPlay() && links.netStartPointListed != nullptr)
        links.netStartPointListed(startPoint->id, startPoint->hasParams && startPoint->params.deferred == 0 ? 0 : 1,
                                  false);
}

void GameState_ConnectStartPoints()
{
    StartPoint_SetHooks({&game_party_cpp::OnStart, &game_party_cpp::OnStop});
}

bool GameState_FindPlayerStartPosition(GameState* state, Vec4* out, std::int32_t group)
{
    RecursiveLockGuard guard(&state->characterLock);
    for (std::uint32_t i = 0; i < state->startPointCount; ++i)
    {
        const StartPoint* point = state->startPoints[i];
        if (game_party_cpp::InGroup(point, group) && point->params.kind == kStartPointPlayer)
        {
            *out = point->position;
            return true;
        }
    }
    return false;
}

StartPoint* GameState_FindStartPointForCharacter(std::uint32_t characterId, GameState* state, std::int32_t group)
{
    RecursiveLockGuard guard(&state->characterLock);
    const std::uint8_t wanted = GameLinks_CharaClass(characterId);
    StartPoint* result = nullptr;
    for (std::uint32_t i = 0; i < state->startPointCount; ++i)
    {
        StartPoint* point = state->startPoints[i];
        if (!game_party_cpp::InGroup(point, group))
            continue;
        if (point->params.kind == kStartPointPartyIndex)
        {
            const std::uint32_t entries = result != nullptr ? 1 : GameState_CountSquad(state);
            for (std::uint32_t entry = 0; entry < entries && entry < kPartyEntryCount; ++entry)
            {
                if (GameLinks_CharaClass(state->party[entry].characterId) == wanted)
                {
                    result = point;
                    break;
                }
            }
        }
        else if (point->params.characterId < kNoCharacterId)
            result = point;
        else if (wanted == game_party_cpp::kNoClass)
            return point;
    }
    return result;
}

std::uint32_t GameState_CountGuests(const GameState* state)
{
    std::uint32_t count = 0;
    for (const PartyEntry& guest : state->guests)
    {
        if (guest.slot >= 0 && guest.slot < kCharacterSlotCount &&
            GameState_GetSlotEntity(state, guest.slot) != nullptr)
            ++count;
    }
    return count;
}

void GameState_InsertTeamMember(GameState* state, std::int32_t entry, std::int32_t slot)
{
    if (GameLinks_NetworkPlay() || entry < 0 || entry >= kPartyEntryCount)
        return;
    RecursiveLockGuard guard(&state->characterLock);
    Entity* entity = GameState_GetSlotEntity(state, slot);
    if (entity != nullptr)
    {
        const std::uint16_t id = game_party_cpp::CharacterOf(entity);
        for (int other = 0; other < kPartyEntryCount; ++other)
        {
            if (other != entry && state->party[other].characterId == id)
            {
                const PartyEntry swapped = state->party[other];
                state->party[other] = state->party[entry];
                state->party[entry] = swapped;
                break;
            }
        }
    }
    state->party[entry].slot = slot;
    if (entity == nullptr)
        return;
    state->party[entry].characterId = game_party_cpp::CharacterOf(entity);
    if (slot != 0)
        game_party_cpp::PostMember(0, entity);
    const std::uint8_t entityClass = GameState_ClassOfEntity(entity);
    bool cleared = false;
    for (PartyEntry& guest : state->guests)
    {
        if (GameLinks_CharaClass(guest.characterId) == entityClass)
        {
            guest = {kNoPartyCharacter, kNoSlot};
            cleared = true;
        }
    }
    if (cleared)
        GameState_CompactGuests(state);
}

void GameState_RemoveTeamMember(GameState* state, std::int32_t entry)
{
    if (GameLinks_NetworkPlay() || entry < 0 || entry >= kPartyEntryCount)
        return;
    RecursiveLockGuard guard(&state->characterLock);
    game_party_cpp::PostMember(1, GameState_GetSlotEntity(state, state->party[entry].slot));
    state->party[entry] =
        entry == 0 ? PartyEntry{kDefaultPlayerCharacter, kNoSlot} : PartyEntry{kNoPartyCharacter, kNoSlot};
    GameState_CompactSquad(state);
}

std::int32_t GameState_SetGuest(std::int32_t slot, GameState* state, std::int32_t guest)
{
    if (guest < 0 || guest >= kGuestCount)
        return 0;
    RecursiveLockGuard guard(&state->characterLock);
    state->guests[guest].slot = slot;
    Entity* entity = GameState_GetSlotEntity(state, slot);
    if (entity == nullptr)
        return 0;
    state->guests[guest].characterId = game_party_cpp::CharacterOf(entity);
    game_party_cpp::PostMember(1, entity);
    return 1;
}

void GameState_ClearGuest(GameState* state, std::int32_t guest)
{
    if (guest < 0 || guest >= kGuestCount)
        return;
    RecursiveLockGuard guard(&state->characterLock);
    state->guests[guest] = {kNoPartyCharacter, kNoSlot};
    GameState_CompactGuests(state);
}

void GameState_CompactSquad(GameState* state)
{
    // In network play every squad entry counts as empty, and the squad ends empty.
    if (GameLinks_NetworkPlay())
    {
        for (int i = 1; i < kPartyEntryCount; ++i)
            state->party[i] = {kNoPartyCharacter, kNoSlot};
        return;
    }
    for (int i = 1; i < kPartyEntryCount; ++i)
    {
        const std::uint32_t id = state->party[i].characterId;
        if (id != kNoPartyCharacter && id != kDefaultPlayerCharacter)
            continue;
        for (int j = i + 1; j < kPartyEntryCount; ++j)
            state->party[j - 1] = state->party[j];
        state->party[kPartyEntryCount - 1] = {kNoPartyCharacter, kNoSlot};
    }
}

void GameState_SetSlotReference(std::int32_t slot, GameState* state, Entity* entity)
{
    if (slot >= 0 && slot < kCharacterSlotCount)
        WeakRef_Set(&state->characterSlots[slot], entity);
}

bool GameState_SpawnCharacter(std::uint32_t startPointIndex, GameState* state)
{
    RecursiveLockGuard guard(&state->characterLock);
    return game_party_cpp::Spawn(state, startPointIndex, kNoPartyCharacter);
}

bool GameState_CreateParty(GameState* state, std::int32_t group)
{
    using game_party_cpp::ClassOfId;
    using game_party_cpp::kNoClass;
    state->partyState = 1;
    if (!game_party_cpp::ZoneReady())
        return false;
    bool spawned = false;
    const bool network = GameLinks_NetworkPlay();
    {
        RecursiveLockGuard guard(&state->characterLock);
        if (network)
        {
            const GameStateLinks& links = GameStateLinks_Get();
            const bool teams = links.netTeamMode != nullptr && links.netTeamMode() == 1;
            std::uint32_t running = 0;
            for (std::uint32_t i = 0; i < state->startPointCount; ++i)
            {
                StartPoint* point = state->startPoints[i];
                if (!game_party_cpp::InGroup(point, group) || !point->hasParams || point->params.deferred != 0)
                    continue;
                const std::int32_t slot =
                    teams ? point->params.team - 1 : static_cast<std::int32_t>(running++ % kCharacterSlotCount);
                if (slot < 0 || slot >= kCharacterSlotCount || state->slotCharacters[slot] != nullptr)
                    continue;
                Automata* character = StartPoint_Spawn(point, point->params.characterId);
                if (character == nullptr)
                    continue;
                state->slotStartPointIds[slot] = static_cast<std::int32_t>(point->id);
                state->slotCharacters[slot] = character;
                character->Start();
                WeakRef_Set(&state->characterSlots[slot], character);
                spawned = true;
                NetPlayerBlock* block =
                    links.netPlayerBlock != nullptr && slot < 10 ? links.netPlayerBlock(slot) : nullptr;
                if (block != nullptr)
                {
                    block->entity = character;
                    block->control = (static_cast<std::uint32_t>(slot) << 12) | 0x1F00FFFu;
                    if (links.netAddMember != nullptr)
                        links.netAddMember();
                }
            }
        }
        else
        {
            StartPoint* listA[kStartPointCapacity];
            StartPoint* listB[kStartPointCapacity];
            StartPoint* listC[kStartPointCapacity];
            StartPoint* listD[kStartPointCapacity];
            int a = 0, b = 0, c = 0, d = 0;
            // Kind 0 first, at once: the player stands before the squad is placed.
            for (std::uint32_t i = 0; i < state->startPointCount; ++i)
            {
                StartPoint* point = state->startPoints[i];
                if (!game_party_cpp::InGroup(point, group))
                    continue;
                if (point->params.kind == kStartPointPlayer)
                {
                    spawned = game_party_cpp::Spawn(state, i, kNoPartyCharacter) || spawned;
                    continue;
                }
                const std::uint16_t id = point->params.characterId;
                if (point->params.kind == kStartPointPartyIndex)
                    listC[c++] = point;
                else if (id < 301)
                    (point->params.deferred == 0 ? listA[a++] : listB[b++]) = point;
                else
                    listD[d++] = point;
            }
            std::uint8_t partyClasses[kPartyEntryCount];
            for (int entry = 0; entry < kPartyEntryCount; ++entry)
                partyClasses[entry] = ClassOfId(state->party[entry].characterId);
            auto inParty = [&](std::uint8_t characterClass)
            {
                for (std::uint8_t pc : partyClasses)
                {
                    if (pc == characterClass)
                        return true;
                }
                return false;
            };
            game_party_cpp::ClassSet recorded;
            for (int i = 0; i < a; ++i)
            {
                const std::uint8_t cls = ClassOfId(listA[i]->params.characterId);
                if (game_party_cpp::SlotHoldsClass(state, cls) || recorded.Has(cls))
                    continue;
                bool deferredServes = false;
                for (int j = 0; j < b && inParty(cls); ++j)
                    deferredServes = deferredServes || ClassOfId(listB[j]->params.characterId) == cls;
                if (deferredServes)
                    continue;
                if (game_party_cpp::Spawn(state, game_party_cpp::IndexOf(state, listA[i]), kNoPartyCharacter))
                {
                    spawned = true;
                    recorded.Add(cls);
                }
            }
            for (int i = 0; i < b; ++i)
            {
                const std::uint8_t cls = ClassOfId(listB[i]->params.characterId);
                if (game_party_cpp::SlotHoldsClass(state, cls) || !inParty(cls))
                    continue;
                if (game_party_cpp::Spawn(state, game_party_cpp::IndexOf(state, listB[i]), kNoPartyCharacter))
                {
                    spawned = true;
                    recorded.Add(cls);
                }
            }
            for (int i = 0; i < c; ++i)
            {
                spawned = game_party_cpp::Spawn(state, game_party_cpp::IndexOf(state, listC[i]), kNoPartyCharacter) ||
                          spawned;
                const std::uint32_t entry = listC[i]->params.characterId + 1u;
                if (entry < kPartyEntryCount)
                    recorded.Add(partyClasses[entry]);
            }
            for (int i = 0; i < d; ++i)
            {
                for (int entry = 0; entry < kPartyEntryCount; ++entry)
                {
                    const std::uint8_t cls = partyClasses[entry];
                    if (cls == kNoClass || cls == 0 || recorded.Has(cls))
                        continue;
                    if (game_party_cpp::Spawn(state, game_party_cpp::IndexOf(state, listD[i]),
                                              state->party[entry].characterId))
                        spawned = true;
                    recorded.Add(cls);
                    break;
                }
            }
        }
    }
    if (!spawned)
        return false;
    if (!network)
    {
        RecursiveLockGuard guard(&state->characterLock);
        if (state->party[0].slot == kNoSlot || GameState_GetSlotEntity(state, state->party[0].slot) == nullptr)
            state->party[0].characterId = kNoPartyCharacter;
        for (int entry = 1; entry < kPartyEntryCount; ++entry)
        {
            if (GameState_GetSlotEntity(state, state->party[entry].slot) == nullptr)
                state->party[entry].characterId = kNoPartyCharacter;
        }
    }
    state->partyState = 2;
    return true;
}

bool GameState_SpawnParty(GameState* state, std::int32_t group)
{
    if (!game_party_cpp::ZoneReady())
        return false;
    RecursiveLockGuard guard(&state->characterLock);
    StartPoint* squad[kStartPointCapacity];
    StartPoint* rest[kStartPointCapacity];
    int squadCount = 0;
    int restCount = 0;
    game_party_cpp::SplitSquad(state, group, squad, &squadCount, rest, &restCount, nullptr);
    for (int i = 0; i < squadCount; ++i)
    {
        StartPoint* point = squad[i];
        if (game_party_cpp::SlotHoldsClass(state, game_party_cpp::ClassOfId(point->params.characterId)))
            continue;
        if (point->params.deferred == 0)
            game_party_cpp::Spawn(state, game_party_cpp::IndexOf(state, point), kNoPartyCharacter);
        else
            rest[restCount++] = point;
    }
    return squadCount + restCount > 0;
}

bool GameState_WarpParty(GameState* state, std::int32_t group)
{
    if (!game_party_cpp::ZoneReady())
        return false;
    RecursiveLockGuard guard(&state->characterLock);
    StartPoint* squad[kStartPointCapacity];
    StartPoint* rest[kStartPointCapacity];
    StartPoint* kept[kStartPointCapacity];
    StartPoint* player = nullptr;
    int squadCount = 0;
    int restCount = 0;
    int keptCount = 0;
    game_party_cpp::SplitSquad(state, group, squad, &squadCount, rest, &restCount, &player);
    if (player != nullptr)
    {
        if (Entity* character = state->slotCharacters[0])
        {
            game_party_cpp::Warp(character, player, true, false);
            state->slotStartPointIds[0] = static_cast<std::int32_t>(player->id);
        }
        else
            game_party_cpp::Spawn(state, game_party_cpp::IndexOf(state, player), kNoPartyCharacter);
    }
    for (int i = 0; i < squadCount; ++i)
    {
        StartPoint* point = squad[i];
        const std::uint8_t cls = game_party_cpp::ClassOfId(point->params.characterId);
        bool warped = false;
        for (int slot = 0; slot < kCharacterSlotCount && !warped; ++slot)
        {
            Entity* entity = GameState_GetSlotEntity(state, slot);
            if (entity != nullptr && GameState_ClassOfEntity(entity) == cls)
            {
                game_party_cpp::Warp(entity, point, true, slot != 0);
                state->slotStartPointIds[slot] = static_cast<std::int32_t>(point->id);
                warped = true;
            }
        }
        if (warped)
            continue;
        if (point->params.deferred == 0)
            game_party_cpp::Spawn(state, game_party_cpp::IndexOf(state, point), kNoPartyCharacter);
        else
            kept[keptCount++] = point;
    }
    for (int i = 0; i < keptCount && i + 1 < kPartyEntryCount; ++i)
    {
        const std::int32_t slot = state->party[i + 1].slot;
        if (Entity* entity = GameState_GetSlotEntity(state, slot))
        {
            game_party_cpp::Warp(entity, kept[i], false, true);
            state->slotStartPointIds[slot] = static_cast<std::int32_t>(kept[i]->id);
        }
    }
    return true;
}

bool GameState_StartNpc(GameState* state, std::uint32_t entityId)
{
    RecursiveLockGuard guard(&state->characterLock);
    for (std::uint32_t i = 0; i < state->startPointCount; ++i)
    {
        if (state->startPoints[i]->id == entityId)
            return game_party_cpp::Spawn(state, i, kNoPartyCharacter);
    }
    return false;
}

void GameState_StopNpcByName(GameState* state, const char* name)
{
    if (name == nullptr)
        return;
    RecursiveLockGuard guard(&state->characterLock);
    for (std::int32_t slot = 0; slot < kCharacterSlotCount; ++slot)
    {
        Entity* character = state->slotCharacters[slot];
        if (character == nullptr || character->nameNode == nullptr)
            continue;
        char stored[kNameKeyLength + 1] = {};
        std::memcpy(stored, character->nameNode->key.name, kNameKeyLength);
        if (!game_party_cpp::NamesEqual(stored, name))
            continue;
        game_party_cpp::DeleteCharacter(state, slot);
        for (PartyEntry& guest : state->guests)
        {
            if (guest.slot == slot)
            {
                guest.slot = kNoSlot;
                break;
            }
        }
        return;
    }
}

Quat GameState_StepYaw(const Vec4& vector)
{
    const float theta = std::atan2(vector.x, vector.z);
    const auto units = static_cast<std::int32_t>(theta * 10430.378f);
    const float half = static_cast<float>(units >> 1) * 9.58738e-5f;
    return Quat{0, std::sin(half), 0, std::cos(half)};
}

bool GameState_SetStartPointOffset(GameState* state, std::int32_t adjust, std::int32_t group, std::int32_t param,
                                   std::uint32_t routeId)
{
    RouteEntity* route = RouteEntity_From(EntityRegistry_Find(EntityRegistry_Get(), routeId));
    if (route == nullptr || state->startPointCount == 0 || state->startPointPlaced == nullptr)
        return false;
    const Vec4 base = Route_WorldPoint(route, 0);
    float distance = 0.0f;
    Vec4 reference = base;
    if (route->hasDistance != 0)
    {
        distance = route->storedDistance;
        const Vec4& s1 = route->storedPoint1;
        const Vec4& s2 = route->storedPoint2;
        reference = Vec4{s2.x + 0.1f * (s1.x - s2.x), s2.y + 0.1f * (s1.y - s2.y), s2.z + 0.1f * (s1.z - s2.z), 1};
    }
    Quat turn;
    Vec4 move;
    if (adjust != 0)
    {
        const int count = static_cast<int>(route->points.size());
        int q = 0;
        for (int i = 0; i < count && Route_CumulativeLength(route, i) <= distance; ++i)
            q = i;
        const Vec4 a = Route_WorldPoint(route, q);
        const Vec4 b = Route_WorldPoint(route, q + 1);
        // The two vectors are sums of positions, not differences: the turn between them is what
        // the stages were authored with.
        const Quat first =
            q + 1 < count ? GameState_StepYaw(Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 0}) : Quat_Identity();
        const Vec4 p0 = Route_WorldPoint(route, 0);
        const Vec4 p1 = Route_WorldPoint(route, 1);
        const Quat second = GameState_StepYaw(Vec4{p0.x + p1.x, p0.y + p1.y, p0.z + p1.z, 0});
        turn = Quat_Mul(first, Quat{-second.x, -second.y, -second.z, second.w});
        const Vec4 at = Route_PointAtDistance(route, distance);
        move = Vec4{at.x - base.x, at.y - base.y, at.z - base.z, 0};
    }
    else
        Route_PlacementAt(route, distance, reference, param, &turn, &move);

    RecursiveLockGuard guard(&state->characterLock);
    for (std::uint32_t i = 0; i < state->startPointCount; ++i)
    {
        StartPoint* point = state->startPoints[i];
        if (!point->hasLayoutRecord || StartPoint_Group(point) != group || state->startPointPlaced[i] != 0)
            continue;
        const Vec4& authored = point->authoredPosition;
        const Vec4 turned =
            Quat_RotateVector(Vec4{authored.x - base.x, authored.y - base.y, authored.z - base.z, 0}, turn);
        const Vec4 placed{base.x + move.x + turned.x, base.y + move.y + turned.y, base.z + move.z + turned.z, 1};
        Entity_SetPosition(point, placed);
        point->recordPosition = placed;
        point->recordDirty = 1;
        const Quat rotation = Quat_Normalize(Quat_Mul(turn, point->authoredRotation));
        point->SetRotation(rotation);
        point->recordRotation = rotation;
        state->startPointPlaced[i] = 1;
    }
    return true;
}

void GameState_ResetCharacters(GameState* state)
{
    RecursiveLockGuard guard(&state->characterLock);
    for (std::int32_t slot = 0; slot < kCharacterSlotCount; ++slot)
        game_party_cpp::DeleteCharacter(state, slot);
    state->party[0].characterId = kDefaultPlayerCharacter;
    for (PartyEntry& entry : state->party)
        entry.slot = kNoSlot;
    for (PartyEntry& guest : state->guests)
        guest.slot = kNoSlot;
}

void GameState_ResetLayoutsAndCharacters(GameState* state)
{
    {
        RecursiveLockGuard guard(&state->layoutLock);
        for (std::uint32_t list = 0; list < kLayoutListCount; ++list)
        {
            if (list == kLayoutUnloadRequested)
                continue;
            while (EntityLayoutRequest* request = state->layoutLists[list].first)
                GameState_MoveLayout(state, request, kLayoutUnloadRequested);
        }
        state->layoutSequence = 0;
    }
    GameState_ResetCharacters(state);
}

void GameState_ReleaseCharacters(GameState* state)
{
    for (WeakRefNode& slot : state->characterSlots)
        WeakRef_Set(&slot, nullptr);
    for (std::int32_t entry = kPartyEntryCount - 1; entry >= 0; --entry)
        GameState_RemoveTeamMember(state, entry);
    for (PartyEntry& guest : state->guests)
        guest = {kNoPartyCharacter, kNoSlot};
}
