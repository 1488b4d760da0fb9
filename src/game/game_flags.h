// GameFlags: the story and progress switches of the game state, addressed by GameFlagId (category in
// bits 24..31, index in bits 0..7), with the names and declaration order of "global_flags.gfl".
//
//   GameState* state = GameState_Get();
//   GameFlagId id = GameFlags_FindIdByName(state, "door_open");   // kNoGameFlag without the file
//   GameFlags_Set(state, id);                                     // a first set may post a HUD notice
//   if (GameFlags_Test(state, id)) ...
//   GameFlags_SetRange(state, first, last);                       // every flag between them, in file order
//   GameFlags_Backup(state);  ...  GameFlags_Restore(state);      // checkpoints
//
// Bank: 64 categories of 8 words; flag (c, i) is bit 31 - (i mod 32) of word c * 8 + i / 32. An id of
// category 64 or more lies outside the bank and is ignored (reads 0, changes nothing); 0x7FFFFFFF is
// no flag. While the flag file is missing or still loading, names and ranges find nothing.
//
// Thread contract: every bank access takes the state's flagLock, so flags may be tested and set from
// worker-thread jobs; the notice hooks run before the lock and post through the HUD queue's own lock.
// The forms without a state use the state of service slot 36 (nothing, or 0, without one).
#pragma once

#include "core/lock.h"
#include "game/game_state.h"
#include "game/global_flag_file.h"

#include <cstdint>

// The notice texts: category 33 item n (0..68) owns index 2n (available) and 2n + 1 (seen).
inline constexpr std::uint32_t kNoticeCategory = 33;
inline constexpr std::uint32_t kNoticeItemCount = 69;
inline constexpr std::uint32_t kNoticeFirstMessage = 10010;
inline constexpr std::uint32_t kActionNoticeFirstMessage = 11010;
inline constexpr std::int32_t kUiNoticeText = 12;
inline constexpr std::int32_t kUiNotice = 15;

// Payloads of the notice commands.
struct NoticeTextPayload
{
    std::uint32_t kind;
    char text[64];
};
static_assert(sizeof(NoticeTextPayload) == 68, "UI command 12 carries 68 bytes");
struct NoticeItemPayload
{
    char text[64];
    std::uint8_t icons[5];
    std::uint8_t levels[5];
    std::uint8_t shown;
};
static_assert(sizeof(NoticeItemPayload) == 75, "UI command 15 argument 2 carries 75 bytes");
struct NoticeActionPayload
{
    char text[64];
    std::uint8_t action;
};
static_assert(sizeof(NoticeActionPayload) == 65, "UI command 15 argument 3 carries 65 bytes");

// The live bit under flagLock; GameFlags_Test reads the word directly while no phase runs on the
// workers (the lock is a no-op then) and comes here otherwise.
bool GameFlags_TestLocked(GameState* state, GameFlagId id);
inline bool GameFlags_Test(GameState* state, GameFlagId id)
{
    const std::uint32_t category = id >> 24;
    if (state == nullptr || id == kNoGameFlag || category >= static_cast<std::uint32_t>(kGameFlagCategories))
        return false;
    if (ThreadingActive.load(__ATOMIC_RELAXED) != 0)
        return GameFlags_TestLocked(state, id);
    const std::uint32_t word = category * kGameFlagWordsPerCategory + (id & 0xFF) / 32;
    return (state->flags[word] & (1u << (31 - (id & 31)))) != 0;
}
void GameFlags_Set(GameState* state, GameFlagId id);
void GameFlags_Clear(GameState* state, GameFlagId id);
GameFlagId GameFlags_FindIdByName(GameState* state, const char* name);
// Lua Script.SetFlags / Script.ResetFlags: the flags named from `first` to `last` in declaration
// order; nothing when either has no name or they are reversed. No notice runs. The flags changed.
std::uint32_t GameFlags_SetRange(GameState* state, GameFlagId first, GameFlagId last);
std::uint32_t GameFlags_ResetRange(GameState* state, GameFlagId first, GameFlagId last);
// Clears every named flag of the category (unnamed flags keep their value).
void GameFlags_ResetCategory(GameState* state, std::uint32_t category);
// Clears flagRestorePending, then categories 0 and 2..38; category 1 and 39..63 keep their values.
void GameFlags_ResetForNewGame(GameState* state);
void GameFlags_Backup(GameState* state);
// The backup bank into the live bank, then the pending category-33 notice.
void GameFlags_Restore(GameState* state);
// Both banks zero (and the notices hidden).
void GameFlags_ClearAll(GameState* state);
// Flag (17, 110) set, (17, 111) clear and (9, 99) set: new bullets take a reserved id.
bool GameFlags_TestReservedBulletIds(GameState* state);
// Script.RestoreFlag: the pending restore, then the progress watcher.
void GameFlags_ScriptRestore(GameState* state);

// The forms of callers without the state at hand: the state of slot 36 (boot step 36 makes it).
const GflbBlock* GameFlags_Block();
GameFlagId GameFlags_FindIdByName(const char* name);
bool GameFlags_Test(GameFlagId id);
void GameFlags_Set(GameFlagId id);
void GameFlags_Clear(GameFlagId id);
