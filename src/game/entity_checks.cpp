#include "game/entity_checks.h"

#include "game/game_links.h"
#include "platform/frame/frame_time.h"

namespace entity_checks_cpp
{

float GameClock()
{
    return FrameTime_Get().totalSeconds;
}

int FindCheck(const GameState* state, std::uint32_t entityId)
{
    for (std::uint32_t i = 0; i < state->entityCheckCount; ++i)
    {
        if (state->entityChecks[i].entityId == entityId)
            return static_cast<int>(i);
    }
    return -1;
}

void EraseCheck(GameState* state, std::uint32_t at)
{
    for (std::uint32_t i = at + 1; i < state->entityCheckCount; ++i)
        state->entityChecks[i - 1] = state->entityChecks[i];
    --state->entityCheckCount;
}

} // namespace entity_checks_cpp

void EntityCheck_Start(GameState* state, std::uint32_t entityId)
{
    if (state->entityChecks == nullptr || entity_checks_cpp::FindCheck(state, entityId) >= 0)
        return;
    if (state->entityCheckCount == kEntityCheckCapacity)
        entity_checks_cpp::EraseCheck(state, 0);
    state->entityChecks[state->entityCheckCount++] = {entity_checks_cpp::GameClock(), entityId};
}

float EntityCheck_Elapsed(const GameState* state, std::uint32_t entityId)
{
    const int at = entity_checks_cpp::FindCheck(state, entityId);
    return at < 0 ? 0.0f : entity_checks_cpp::GameClock() - state->entityChecks[at].start;
}

void EntityCheck_Stop(GameState* state, std::uint32_t entityId)
{
    const int at = entity_checks_cpp::FindCheck(state, entityId);
    if (at >= 0)
        entity_checks_cpp::EraseCheck(state, static_cast<std::uint32_t>(at));
}

void GameState_FillReservedBullets(GameState* state)
{
    for (std::uint32_t i = 0; i < kReservedBulletCount; ++i)
        state->bullets[i] = kReservedBulletBase + i;
    state->bulletCount = kReservedBulletCount;
}

std::uint32_t GameState_BulletAt(const GameState* state, std::uint32_t index)
{
    return index < state->bulletCount ? state->bullets[index] : 0xFFFFFFFFu;
}

std::uint32_t GameState_CountGuestCharacters(const GameState* state)
{
    std::uint32_t count = 0;
    for (const PartyEntry& guest : state->guests)
    {
        if (guest.characterId != kNoPartyCharacter && guest.characterId != kDefaultPlayerCharacter)
            ++count;
    }
    return count;
}

void GameState_CompactGuests(GameState* state)
{
    // In network play every entry counts as empty: the table ends empty (one pass that moves the
    // later entries down would leave every second entry in place).
    if (GameLinks_NetworkPlay())
    {
        for (PartyEntry& guest : state->guests)
            guest = {kNoPartyCharacter, kNoSlot};
        return;
    }
    for (int i = 0; i < kGuestCount; ++i)
    {
        if (state->guests[i].characterId != kNoPartyCharacter)
            continue;
        for (int j = i + 1; j < kGuestCount; ++j)
            state->guests[j - 1] = state->guests[j];
        state->guests[kGuestCount - 1] = {kNoPartyCharacter, kNoSlot};
    }
}

std::uint32_t GameState_GetPartyCharaId(const GameState* state, std::int32_t entry)
{
    if (GameLinks_NetworkPlay() || entry < 0 || entry >= kPartyEntryCount)
        return kNoPartyCharacter;
    return state->party[entry].characterId;
}

void GameState_SetPartyCharaId(GameState* state, std::int32_t entry, std::uint32_t id)
{
    if (!GameLinks_NetworkPlay() && entry >= 0 && entry < kPartyEntryCount)
        state->party[entry].characterId = id;
}

std::uint32_t GameState_GetGuestCharaId(const GameState* state, std::int32_t guest)
{
    if (GameLinks_NetworkPlay() || guest < 0 || guest >= kGuestCount)
        return kNoPartyCharacter;
    return state->guests[guest].characterId;
}

void GameState_SetGuestCharaId(GameState* state, std::int32_t guest, std::uint32_t id)
{
    if (!GameLinks_NetworkPlay() && guest >= 0 && guest < kGuestCount)
        state->guests[guest].characterId = id;
}

std::int32_t GameState_FindSlotOfCharacter(const GameState* state, const Entity* character)
{
    for (std::int32_t slot = 0; slot < kCharacterSlotCount; ++slot)
    {
        if (character != nullptr && GameState_GetSlotEntity(state, slot) == character)
            return slot;
    }
    return kCharacterSlotCount;
}

void GameState_ClearStartPointOffsets(GameState* state)
{
    if (state->startPointPlaced == nullptr)
        return;
    RecursiveLockGuard guard(&state->characterLock);
    for (std::uint32_t i = 0; i < kStartPointCapacity; ++i)
        state->startPointPlaced[i] = 0;
    state->startPointPlacedCount = kStartPointCapacity;
}

std::int32_t Ids6_Contains(const std::uint32_t ids[6], std::uint32_t id)
{
    for (int i = 0; i < 6; ++i)
    {
        if (ids[i] == id)
            return 1;
    }
    return 0;
}
