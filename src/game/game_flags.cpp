#include "game/game_flags.h"

#include "core/diagnostics.h"
#include "core/service_table.h"
#include "game/game_links.h"
#include "game/time_count.h"

#include <cstring>

namespace game_flags_cpp
{

struct ActionRow
{
    std::uint32_t entries;
    std::uint32_t firstEntry;
};
// Categories 34..38: the number of notice entries and the number of the first one.
constexpr ActionRow kActionRows[5] = {{8, 0}, {17, 8}, {4, 25}, {12, 29}, {13, 41}};

bool Address(GameFlagId id, std::uint32_t* word, std::uint32_t* bit)
{
    if (id == kNoGameFlag || (id >> 24) >= static_cast<std::uint32_t>(kGameFlagCategories))
        return false;
    *word = (id >> 24) * kGameFlagWordsPerCategory + (id & 0xFF) / 32;
    *bit = 1u << (31 - (id & 31));
    return true;
}

GameFlagId Id(std::uint32_t category, std::uint32_t index)
{
    return (category << 24) | index;
}

void CopyText(char (&out)[64], const char* text)
{
    std::memset(out, 0, sizeof out);
    std::strncpy(out, text, sizeof out - 1);
}

void PostText(std::int32_t argument, std::uint32_t kind, const char* text)
{
    NoticeTextPayload payload{};
    payload.kind = kind;
    CopyText(payload.text, text);
    GameLinks_HudPost(kUiNoticeText, argument, &payload, sizeof payload);
}

std::uint8_t TrustLevel(std::uint32_t trust)
{
    if (trust <= 9999)
        return 1;
    if (trust <= 19999)
        return 2;
    if (trust < 30000)
        return 3;
    return 4;
}

std::uint8_t ClassIcon(std::uint8_t characterClass)
{
    return characterClass >= 1 && characterClass <= 7 ? static_cast<std::uint8_t>(characterClass - 1) : 8;
}

// The item payload: the squad's icons, and (for a fresh notice) their trust levels.
NoticeItemPayload ItemPayload(const GameState* state, std::uint32_t item, bool afterRestore)
{
    NoticeItemPayload payload{};
    CopyText(payload.text, GameLinks_FindText(kNoticeFirstMessage + 10 * item));
    std::memset(payload.icons, 8, sizeof payload.icons);
    payload.shown = 1;
    const bool network = GameLinks_NetworkPlay();
    const GameStateLinks& links = GameStateLinks_Get();
    const std::uint32_t squad = GameState_CountSquad(state);
    int icon = 0;
    for (std::uint32_t entry = 0; entry < squad && entry < kPartyEntryCount && icon < 5; ++entry)
    {
        const std::uint32_t id = network ? kNoPartyCharacter : state->party[entry].characterId;
        const std::uint8_t characterClass = GameLinks_CharaClass(id);
        if (characterClass == 0 || (!afterRestore && characterClass == 255))
            continue;
        payload.icons[icon] = characterClass == 255 ? 8 : ClassIcon(characterClass);
        std::uint32_t trust = 0;
        if (!afterRestore && links.trustOfRow != nullptr && links.trustOfRow(characterClass, &trust))
            payload.levels[icon] = TrustLevel(trust);
        ++icon;
    }
    return payload;
}

void ItemNotice(const GameState* state, std::uint32_t index)
{
    const std::uint32_t item = index / 2;
    if (item >= kNoticeItemCount || !GameLinks_HudExists())
        return;
    if ((index & 1) != 0)
    {
        PostText(2, 1, GameLinks_FindText(kNoticeFirstMessage + 10 * item));
        GameLinks_HudPost(kUiNotice, 4, nullptr, 0);
        return;
    }
    PostText(0, 0, GameLinks_FindText(kNoticeFirstMessage + 10 * item));
    const NoticeItemPayload payload = ItemPayload(state, item, false);
    GameLinks_HudPost(kUiNotice, 2, &payload, sizeof payload);
}

void ActionNotice(std::uint32_t category, std::uint32_t index)
{
    const ActionRow& row = kActionRows[category - 34];
    const std::uint32_t entry = index / 4;
    if (!GameLinks_HudExists() || entry >= row.entries)
        return;
    const char* text = GameLinks_FindText(kActionNoticeFirstMessage + 10 * (row.firstEntry + entry));
    NoticeActionPayload payload{};
    CopyText(payload.text, text);
    switch (index % 4)
    {
    case 0:
        PostText(0, 0, text);
        payload.action = 3;
        break;
    case 2:
        PostText(2, 1, text);
        payload.action = 0;
        break;
    case 3:
        PostText(2, 0, text);
        payload.action = 1;
        break;
    default:
        return;
    }
    GameLinks_HudPost(kUiNotice, 3, &payload, sizeof payload);
}

void PendingNotice(GameState* state)
{
    if (!GameLinks_HudExists())
        return;
    GameLinks_HudPost(kUiNotice, 4, nullptr, 0);
    for (std::uint32_t item = 0; item < kNoticeItemCount; ++item)
    {
        if (GameFlags_Test(state, Id(kNoticeCategory, 2 * item)) &&
            !GameFlags_Test(state, Id(kNoticeCategory, 2 * item + 1)))
        {
            const NoticeItemPayload payload = ItemPayload(state, item, true);
            GameLinks_HudPost(kUiNotice, 2, &payload, sizeof payload);
            return;
        }
    }
}

std::uint32_t ApplyRange(GameState* state, GameFlagId first, GameFlagId last, bool set)
{
    if (state == nullptr)
        return 0;
    RecursiveLockGuard guard(&state->flagLock);
    return Gflb_ApplyRange(state->flagNameTable, state->flags, kGameFlagBankWords, first, last, set);
}

} // namespace game_flags_cpp

bool GameFlags_TestLocked(GameState* state, GameFlagId id)
{
    std::uint32_t word;
    std::uint32_t bit;
    if (state == nullptr || !game_flags_cpp::Address(id, &word, &bit))
        return false;
    RecursiveLockGuard guard(&state->flagLock);
    return (state->flags[word] & bit) != 0;
}

void GameFlags_Set(GameState* state, GameFlagId id)
{
    std::uint32_t word;
    std::uint32_t bit;
    if (state == nullptr || !game_flags_cpp::Address(id, &word, &bit))
        return;
    if (!GameFlags_Test(state, id))
    {
        const std::uint32_t category = id >> 24;
        if (category == kNoticeCategory)
            game_flags_cpp::ItemNotice(state, id & 0xFF);
        else if (category >= 34 && category <= 38)
            game_flags_cpp::ActionNotice(category, id & 0xFF);
    }
    RecursiveLockGuard guard(&state->flagLock);
    state->flags[word] |= bit;
}

void GameFlags_Clear(GameState* state, GameFlagId id)
{
    std::uint32_t word;
    std::uint32_t bit;
    if (state == nullptr || !game_flags_cpp::Address(id, &word, &bit))
        return;
    RecursiveLockGuard guard(&state->flagLock);
    state->flags[word] &= ~bit;
}

GameFlagId GameFlags_FindIdByName(GameState* state, const char* name)
{
    if (state == nullptr || name == nullptr)
        return kNoGameFlag;
    return Gflb_FindName(state->flagNameTable, name);
}

std::uint32_t GameFlags_SetRange(GameState* state, GameFlagId first, GameFlagId last)
{
    return game_flags_cpp::ApplyRange(state, first, last, true);
}

std::uint32_t GameFlags_ResetRange(GameState* state, GameFlagId first, GameFlagId last)
{
    return game_flags_cpp::ApplyRange(state, first, last, false);
}

void GameFlags_ResetCategory(GameState* state, std::uint32_t category)
{
    if (state == nullptr)
        return;
    RecursiveLockGuard guard(&state->flagLock);
    Gflb_ClearCategory(state->flagNameTable, state->flags, kGameFlagBankWords, category);
}

void GameFlags_ResetForNewGame(GameState* state)
{
    if (state == nullptr)
        return;
    state->flagRestorePending = 0;
    RecursiveLockGuard guard(&state->flagLock);
    GameFlags_ResetCategory(state, 0);
    for (std::uint32_t category = 2; category <= 38; ++category)
        GameFlags_ResetCategory(state, category);
}

void GameFlags_Backup(GameState* state)
{
    if (state == nullptr)
        return;
    RecursiveLockGuard guard(&state->flagLock);
    std::memcpy(state->flagBackup, state->flags, sizeof state->flags);
}

void GameFlags_Restore(GameState* state)
{
    if (state == nullptr)
        return;
    {
        RecursiveLockGuard guard(&state->flagLock);
        std::memcpy(state->flags, state->flagBackup, sizeof state->flags);
    }
    game_flags_cpp::PendingNotice(state);
}

void GameFlags_ClearAll(GameState* state)
{
    if (state == nullptr)
        return;
    state->flagRestorePending = 0;
    {
        RecursiveLockGuard guard(&state->flagLock);
        std::memset(state->flagBackup, 0, sizeof state->flagBackup);
    }
    GameFlags_Restore(state);
}

bool GameFlags_TestReservedBulletIds(GameState* state)
{
    using game_flags_cpp::Id;
    return GameFlags_Test(state, Id(17, 110)) && !GameFlags_Test(state, Id(17, 111)) &&
           GameFlags_Test(state, Id(9, 99));
}

void GameFlags_ScriptRestore(GameState* state)
{
    if (state == nullptr)
        return;
    if (state->flagRestorePending != 0)
    {
        GameFlags_Restore(state);
        state->flagRestorePending = 0;
    }
    ProgressWatch_Start(state);
    if (const auto clear = GameStateLinks_Get().clearLayoutFlag31)
        clear();
}

const GflbBlock* GameFlags_Block()
{
    GameState* state = GameState_Get();
    return state != nullptr ? state->flagNameTable : nullptr;
}

GameFlagId GameFlags_FindIdByName(const char* name)
{
    return GameFlags_FindIdByName(GameState_Get(), name);
}

bool GameFlags_Test(GameFlagId id)
{
    return GameFlags_Test(GameState_Get(), id);
}

void GameFlags_Set(GameFlagId id)
{
    GameFlags_Set(GameState_Get(), id);
}

void GameFlags_Clear(GameFlagId id)
{
    GameFlags_Clear(GameState_Get(), id);
}
