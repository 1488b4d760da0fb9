#include "game/player_limits.h"

#include "entity/automata.h"
#include "entity/entity_registry.h"
#include "entity/messenger.h"
#include "entity/register/module_getters.h"
#include "game/game_links.h"
#include "stage/action_range.h"

namespace player_limits_cpp
{

// A step of a mode: a bit to set, or the float or int slot to write.
enum class StepKind : std::uint8_t
{
    Bit,
    Float,
    Int
};
struct Step
{
    StepKind kind;
    std::int16_t value; // bit number, or the int written
};
constexpr Step B(std::int16_t bit)
{
    return Step{StepKind::Bit, bit};
}
constexpr Step kFloat{StepKind::Float, 0};
constexpr Step I(std::int16_t value)
{
    return Step{StepKind::Int, value};
}
constexpr int kMaxSteps = 16;
struct Mode
{
    int count;
    Step steps[kMaxSteps];
};

// clang-format off
constexpr Mode kModes[kPlayerLimitModeCount] = {
    {12, {B(20), B(21), B(25), B(26), B(84), kFloat, B(23), B(24), B(27), B(22), B(242), B(243)}},
    {9, {B(21), B(25), B(26), B(84), kFloat, B(23), B(22), B(242), B(243)}},
    {12, {B(20), B(21), B(25), B(26), B(84), kFloat, B(23), B(24), B(27), B(22), B(242), B(243)}},
    {3, {B(23), B(24), B(27)}},
    {9, {B(20), B(21), B(26), B(84), kFloat, B(23), B(24), B(27), B(22)}},
    {9, {B(20), B(21), B(26), B(84), kFloat, B(23), B(27), B(22), B(28)}},
    {1, {B(24)}},
    {8, {B(20), B(21), B(25), B(84), kFloat, B(23), B(27), B(22)}},
    {9, {B(20), B(21), B(25), B(26), B(84), kFloat, B(23), B(27), B(22)}},
    {9, {B(21), B(84), kFloat, B(25), B(26), B(23), B(24), B(27), B(22)}},
    {4, {B(26), B(27), B(223), I(0)}},
    {3, {B(27), B(223), I(1)}},
    {4, {B(26), B(27), B(223), I(2)}},
    {8, {B(25), B(26), B(27), B(223), B(89), I(4), B(242), B(243)}},
    {1, {B(20)}},
    {13, {B(20), B(21), B(84), kFloat, B(25), B(26), B(23), B(24), B(27), B(22), B(103), B(242), B(243)}},
    {1, {B(27)}},
    {1, {B(24)}},
    {1, {B(20)}},
    {13, {B(20), B(21), B(84), kFloat, B(25), B(26), B(23), B(24), B(27), B(22), B(242), B(243), B(114)}},
};
constexpr std::int16_t kClearFirst[] = {20, 21, 84, 25, 26, 23, 24, 27, 22, 223, 103, 89, 90, 91, 114};
constexpr std::int16_t kClearAfter[] = {242, 243, 258, 28};
// clang-format on

} // namespace player_limits_cpp

void PlayerLimits_Set(std::int32_t mode, Entity* entity, float value)
{
    using player_limits_cpp::StepKind;
    Messenger* messenger = Entity_GetMessenger(entity);
    if (messenger == nullptr || mode < 0 || mode >= kPlayerLimitModeCount)
        return;
    const player_limits_cpp::Mode& steps = player_limits_cpp::kModes[mode];
    for (int i = 0; i < steps.count; ++i)
    {
        const player_limits_cpp::Step step = steps.steps[i];
        if (step.kind == StepKind::Bit)
            Messenger_SetBit(step.value, messenger, 1);
        else if (step.kind == StepKind::Float)
            Messenger_SetFloat(messenger, kLimitFloat, value);
        else
            Messenger_SetInt(step.value, messenger, kLimitInt);
    }
}

void PlayerLimits_Clear()
{
    Messenger* messenger = Entity_GetMessenger(GameState_GetLocalPlayerEntity(GameState_Get()));
    if (messenger == nullptr)
        return;
    for (std::int16_t bit : player_limits_cpp::kClearFirst)
        Messenger_SetBit(bit, messenger, 0);
    Messenger_SetInt(-1, messenger, kLimitInt);
    for (std::int16_t bit : player_limits_cpp::kClearAfter)
        Messenger_SetBit(bit, messenger, 0);
}

void GameState_RecordKill(GameState* state, std::int32_t victimId, std::int32_t attackerId)
{
    state->lastKill[0] = victimId;
    state->lastKill[1] = attackerId;
    if (GameLinks_NetworkPlay())
        return;
    EntityRegistry* registry = EntityRegistry_Get();
    Automata* victim = Automata_From(EntityRegistry_Find(registry, static_cast<std::uint32_t>(victimId)));
    Automata* attacker = Automata_From(Entity_FindAutomataById(static_cast<std::uint32_t>(attackerId)));
    const GameStateLinks& links = GameStateLinks_Get();
    if (victim == nullptr || attacker == nullptr || links.addPendingKill == nullptr)
        return;
    if (victim->characterId == 0 && attacker->typeIndex == 41)
        links.addPendingKill(0);
    if (attacker->category == kAutomataRobot)
    {
        const bool tactic =
            links.legacyAiTopBit != nullptr && (links.legacyAiTopBit(attacker) || links.legacyAiTopBit(victim));
        if (tactic)
            links.addPendingKill(1);
    }
}

Entity* Stage_FindActionRangeAt(const Vec4& point)
{
    EntityRegistry* registry = EntityRegistry_Get();
    if (registry == nullptr)
        return nullptr;
    static constexpr int kCapacity = 2048;
    Entity* ranges[kCapacity];
    const int count = EntityRegistry_ListByType(ranges, kCapacity, registry, kActionRangeClass);
    constexpr float kRaises[3] = {0.25f, 0.75f, 1.25f};
    for (int i = 0; i < count; ++i)
    {
        auto* range = ActionRange_From(ranges[i]);
        if (range == nullptr)
            continue;
        for (float raise : kRaises)
        {
            const Vec4 raised{point.x, point.y + raise, point.z, point.w};
            if (range->Contains(raised))
                return range;
        }
    }
    return nullptr;
}
