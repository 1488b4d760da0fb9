#include "game/flood.h"

#include "core/diagnostics.h"
#include "entity/automata.h"
#include "game/game_flags.h"
#include "game/game_links.h"

#include <algorithm>

namespace flood_cpp
{

float Clamp(float value, float low, float high)
{
    return std::min(std::max(value, low), high);
}

float Normalised(const GameState* state, float level)
{
    return (level - state->floodMin) / (state->floodMax - state->floodMin);
}

void SwitchInflow(const GameState* state, bool rising)
{
    const GameStateLinks& links = GameStateLinks_Get();
    if (state->floodWater && links.waterSetInflow != nullptr)
        links.waterSetInflow(rising);
}

} // namespace flood_cpp

void Flood_Begin(GameState* state)
{
    state->floodMin = kFloodBeginMin;
    state->floodMax = kFloodBeginMax;
    state->floodLevel = flood_cpp::Clamp(state->floodLevel, state->floodMin, state->floodMax);
    state->floodTarget = flood_cpp::Clamp(state->floodTarget, state->floodMin, state->floodMax);
    Flood_SetRate(state, 0.0f);
    state->floodLevel = kFloodBeginLevel;
    state->floodActive = 1;
    state->floodRate = state->floodBlendTime = state->floodTarget = 0.0f;
    const GameStateLinks& links = GameStateLinks_Get();
    if (!state->floodWater && links.waterCreate != nullptr)
        state->floodWater = links.waterCreate();
}

void Flood_SetRate(GameState* state, float rate)
{
    state->floodRate = rate;
    state->floodBlendTime = 0.0f;
    flood_cpp::SwitchInflow(state, rate >= 0.0f);
}

void Flood_SetLevel(GameState* state, float level, float seconds)
{
    flood_cpp::SwitchInflow(state, level > state->floodTarget);
    state->floodTarget = flood_cpp::Clamp(level, state->floodMin, state->floodMax);
    state->floodBlendTime = seconds;
    if (seconds <= 0.0f)
    {
        state->floodLevel = state->floodTarget;
        state->floodRate = 0.0f;
    }
}

void Flood_End(GameState* state)
{
    const GameStateLinks& links = GameStateLinks_Get();
    if (state->floodWater && links.waterRelease != nullptr)
        links.waterRelease();
    state->floodWater = false;
    state->floodActive = 0;
}

std::uint32_t Flood_Update(GameState* state, float dt)
{
    const float blend = state->floodBlendTime;
    const float before = state->floodLevel;
    const float rate = state->floodRate;
    const float target = state->floodTarget;
    if (blend > 0.0f)
    {
        const float left = std::max(blend - dt, 0.0f);
        if (left == 0.0f)
        {
            state->floodLevel = target;
            state->floodRate = 0.0f;
        }
        else
        {
            // The cubic in the time left that starts at the level with its slope and ends flat on the target.
            const float b = (3.0f * (before - target) - blend * rate) / (blend * blend);
            const float a = (2.0f * (target - before) + blend * rate) / (blend * blend * blend);
            state->floodLevel = target + b * left * left + a * left * left * left;
            state->floodRate = 3.0f * a * left * left + 2.0f * b * left;
        }
        state->floodBlendTime = left;
    }
    else
    {
        state->floodLevel = flood_cpp::Clamp(before + rate * dt, state->floodMin, state->floodMax);
    }
    const GameStateLinks& links = GameStateLinks_Get();
    if (!state->floodWater)
        return 0;
    const float now = flood_cpp::Normalised(state, state->floodLevel);
    const float then = flood_cpp::Normalised(state, before);
    const std::uint32_t rising = dt > 0.0f && (now - then) / dt > 0.0f ? 1u : 0u;
    if (links.waterSetLevel != nullptr)
        links.waterSetLevel(now, rising);
    return rising;
}

float Flood_SubmergedRatio(const GameState* state, const Entity* character, const float* sightTop)
{
    const float y = character->position.y;
    if (y > state->floodLevel)
        return 0.0f;
    const float top = sightTop != nullptr ? *sightTop : y + 1.0f;
    if (state->floodLevel < top && y < top)
        return (state->floodLevel - y) / (top - y);
    return 1.0f;
}

void Flood_Attack(GameState* state)
{
    const GameStateLinks& links = GameStateLinks_Get();
    if (links.listCharacters == nullptr)
        return;
    static constexpr int kCapacity = 256;
    Entity* characters[kCapacity];
    const std::int32_t count = std::min<std::int32_t>(links.listCharacters(characters, kCapacity), kCapacity);
    for (std::int32_t i = 0; i < count; ++i)
    {
        Automata* character = Automata_From(characters[i]);
        if (character == nullptr)
            continue;
        const float ratio = Flood_SubmergedRatio(state, character, nullptr);
        switch (character->category)
        {
        case kAutomataPlayer:
            if (ratio > 0.5f)
                GameFlags_Set(state, kFloodPlayerFlag);
            if (ratio > 0.9f && links.drownHit != nullptr)
            {
                const float life = links.lifeMaximum != nullptr ? links.lifeMaximum(character) : 0.0f;
                links.drownHit(character, life + 1.0f);
            }
            break;
        case kAutomataRobot:
            if (ratio > 0.5f && links.stopAndHide != nullptr)
                links.stopAndHide(character);
            break;
        case kAutomataSquadMember:
            if (ratio > 0.5f)
                GameFlags_Set(state, kFloodSquadFlag);
            break;
        default:
            break;
        }
    }
}

void Puddle_AddHit(GameState* state, std::uint32_t entityId)
{
    if (Puddle_WasHit(state, entityId) != 0)
        return;
    if (state->puddleHitCount == kPuddleHitCapacity)
    {
        Diag_Print("Puddle: %u robots are listed already; 0x%08X is not recorded\n", kPuddleHitCapacity, entityId);
        return;
    }
    state->puddleHits[state->puddleHitCount++] = entityId;
}

std::int32_t Puddle_WasHit(const GameState* state, std::uint32_t entityId)
{
    for (std::uint32_t i = 0; i < state->puddleHitCount; ++i)
    {
        if (state->puddleHits[i] == entityId)
            return 1;
    }
    return 0;
}

void Puddle_ClearHits(GameState* state)
{
    state->puddleHitCount = 0;
}
