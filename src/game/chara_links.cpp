#include "game/chara_links.h"

namespace chara_links_cpp
{

CharaLinks g_links;

} // namespace chara_links_cpp

const CharaLinks& CharaLinks_Get()
{
    return chara_links_cpp::g_links;
}

void CharaLinks_Set(const CharaLinks& links)
{
    chara_links_cpp::g_links = links;
}

void CharaLinks_Reset()
{
    chara_links_cpp::g_links = CharaLinks{};
}
