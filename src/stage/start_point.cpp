#include "stage/start_point.h"

#include "entity/entity_registry.h"

namespace start_point_cpp
{

StartPointHooks g_hooks;

} // namespace start_point_cpp

void StartPoint::Start()
{
    Entity_Start(this);
    if (start_point_cpp::g_hooks.onStart != nullptr && !registered)
    {
        registered = true;
        start_point_cpp::g_hooks.onStart(this);
    }
}

void StartPoint::Stop()
{
    if (start_point_cpp::g_hooks.onStop != nullptr && registered)
        start_point_cpp::g_hooks.onStop(this);
    registered = false;
    Entity_Stop(this);
}

void StartPoint_SetHooks(const StartPointHooks& hooks)
{
    start_point_cpp::g_hooks = hooks;
}

std::int32_t StartPoint_Group(const StartPoint* point)
{
    return point->group == -1 ? 0 : point->group;
}

Automata* StartPoint_Spawn(StartPoint* point, std::uint16_t characterId)
{
    EntityRegistry* registry = EntityRegistry_Get();
    if (point == nullptr || registry == nullptr)
        return nullptr;
    auto* character = new Automata;
    if (character == nullptr)
        return nullptr;
    character->characterId = characterId;
    character->category = point->params.kind == kStartPointPlayer ? kAutomataPlayer : kAutomataSquadMember;
    character->team = 2;
    if (!EntityRegistry_Register(character, registry))
    {
        delete character;
        return nullptr;
    }
    Entity_SetPosition(character, point->position);
    Entity_SetRotation(character, point->rotation);
    return character;
}
