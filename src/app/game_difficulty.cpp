#include "app/game_difficulty.h"

namespace game_difficulty_cpp
{

std::uint8_t g_difficulty = kGameDifficultyDefault;

} // namespace game_difficulty_cpp

std::int32_t GameDifficulty_Get()
{
    return game_difficulty_cpp::g_difficulty;
}

void GameDifficulty_Set(std::int32_t difficulty)
{
    game_difficulty_cpp::g_difficulty = static_cast<std::uint8_t>(difficulty < 0 ? 0 : difficulty > 3 ? 3 : difficulty);
}
