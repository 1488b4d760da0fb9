// GameFlags: the game state's story and progress switches, addressed by GameFlagId (category in bits
// 24..31, index in bits 0..7), with the names and list order of "global_flags.gfl".
//
//   GameFlags_Start();                                   // start-up: requests the flag file
//   ... phase 38 installs the block once the loader has it
//   GameFlagId id = GameFlags_FindIdByName("door_open");   // kNoGameFlag without a block
//   GameFlags_Set(id); if (GameFlags_Test(id)) ...
//   GameFlags_SetRange(first, last, true);               // every flag between them in list order
//   GameFlags_Shutdown();                                // before the loader goes
//
// Flag word (id >> 24) * 8 + (id & 0xFF) / 32, bit 31 - (id & 31). A file that fails to load or
// parse leaves no block: names answer kNoGameFlag and ranges change nothing, while flags addressed by
// id still work.
// Thread contract: every flag operation takes the flags' recursive lock; start and shutdown run on
// the main thread.
#pragma once

#include "game/global_flag_file.h"

#include <cstdint>

inline constexpr std::uint32_t kGameFlagWords = 256 * 8;
inline constexpr const char* kGlobalFlagFile = "global_flags.gfl";

// Requests the flag file and registers the phase-38 task that installs it. False when the request
// could not be allocated (flags still work by id).
bool GameFlags_Start(const char* path = kGlobalFlagFile);
// Frees the task, releases the request and forgets the block; the flag words are cleared.
void GameFlags_Shutdown();
// The installed block, or null while none is.
const GflbBlock* GameFlags_Block();

GameFlagId GameFlags_FindIdByName(const char* name);
bool GameFlags_Test(GameFlagId id);
void GameFlags_Set(GameFlagId id);
void GameFlags_Clear(GameFlagId id);
std::uint32_t GameFlags_SetRange(GameFlagId first, GameFlagId last, bool set);
std::uint32_t GameFlags_ClearCategory(std::uint32_t category);
// The installer step (the phase-38 task's body): installs the block once the request is done and
// answers true when nothing is left to wait for.
bool GameFlags_PollInstall();
