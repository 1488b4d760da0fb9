// The game's difficulty: a byte 0..3 that the new-game and chapter-select menus set, System.
// GetDifficulty answers, and the play records read when a section ends, every frame and in a slot's
// summary.
//
//   GameDifficulty_Set(2);
//   PlayRecord_EndSection(record, GameDifficulty_Get());
//
// Thread contract: written on the main thread; a plain byte any thread may read.
#pragma once

#include <cstdint>

inline constexpr std::int32_t kGameDifficultyDefault = 1;

std::int32_t GameDifficulty_Get();
// Values outside 0..3 are clamped into it.
void GameDifficulty_Set(std::int32_t difficulty);
