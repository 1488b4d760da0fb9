#include "game/game_options.h"

namespace
{

GameOptions g_gameOptions{};

} // namespace

GameOptions& GameOptions_Get()
{
    return g_gameOptions;
}
