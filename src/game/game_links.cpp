#include "game/game_links.h"

#include "core/result.h"

namespace game_links_cpp
{

GameStateLinks g_links;

} // namespace game_links_cpp

const GameStateLinks& GameStateLinks_Get()
{
    return game_links_cpp::g_links;
}

void GameStateLinks_Set(const GameStateLinks& links)
{
    game_links_cpp::g_links = links;
}

void GameStateLinks_Reset()
{
    game_links_cpp::g_links = GameStateLinks{};
}

bool GameLinks_HudExists()
{
    return game_links_cpp::g_links.hudPost != nullptr;
}

void GameLinks_HudPost(std::int32_t opcode, std::int32_t argument, const void* payload, std::uint32_t size)
{
    if (game_links_cpp::g_links.hudPost != nullptr)
        game_links_cpp::g_links.hudPost(opcode, argument, payload, size);
}

const char* GameLinks_FindText(std::uint32_t messageId)
{
    const char* text =
        game_links_cpp::g_links.findText != nullptr ? game_links_cpp::g_links.findText(messageId) : nullptr;
    return text != nullptr ? text : "";
}

bool GameLinks_NetworkPlay()
{
    return game_links_cpp::g_links.networkPlay != nullptr && game_links_cpp::g_links.networkPlay();
}

std::uint8_t GameLinks_CharaClass(std::uint32_t characterId)
{
    if (characterId > 300 || game_links_cpp::g_links.charaClass == nullptr)
        return 255;
    return game_links_cpp::g_links.charaClass(characterId);
}

bool GameLinks_StatusIsState1(Entity* entity)
{
    return entity != nullptr && game_links_cpp::g_links.statusIsState1 != nullptr &&
           game_links_cpp::g_links.statusIsState1(entity);
}

std::int32_t GameLinks_Difficulty()
{
    if (game_links_cpp::g_links.difficulty == nullptr)
        return 0;
    const std::int32_t difficulty = game_links_cpp::g_links.difficulty();
    return difficulty >= 0 && difficulty <= 3 ? difficulty : 0;
}

std::int32_t GameLinks_FindSection(const char* sequenceName, std::int32_t sequenceNumber, std::int32_t* row)
{
    *row = 0;
    if (game_links_cpp::g_links.findSection == nullptr || sequenceName == nullptr)
        return E_FAIL;
    return game_links_cpp::g_links.findSection(sequenceName, sequenceNumber, row);
}
