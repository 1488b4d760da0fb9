#include "game/time_count.h"

#include "core/task_registry.h"
#include "game/game_flags.h"
#include "game/game_links.h"
#include "platform/frame/frame_time.h"

namespace time_count_cpp
{

constexpr GameFlagId Flag(std::uint32_t category, std::uint32_t index)
{
    return (category << 24) | index;
}

// Bits 31..26 of the milestone word belong to these flags, in this order.
constexpr GameFlagId kMilestoneFlags[6] = {Flag(22, 0), Flag(22, 3), Flag(22, 2),
                                           Flag(22, 5), Flag(22, 4), Flag(22, 6)};
// The four the watcher waits for: positions 2..5 of the table above.
constexpr int kWatchedFirst = 2;

std::uint32_t MilestoneBit(int position)
{
    return 1u << (31 - position);
}

void TimeTask(void* data, std::uint32_t, std::uint64_t)
{
    TimeCount_Step(static_cast<GameState*>(data), FrameTime_Get().dt);
}

void WatchTask(void* data, std::uint32_t, std::uint64_t)
{
    ProgressWatch_Step(static_cast<GameState*>(data));
}

void PlayTick()
{
    const GameStateLinks& links = GameStateLinks_Get();
    if (links.pushSound == nullptr)
        return;
    const std::uint32_t words[4] = {kTickSoundWord, 0, 0, 0};
    links.pushSound(0, words);
}

bool TickAllowed(GameState* state)
{
    return (GameFlags_Test(state, Flag(11, 70)) && !GameFlags_Test(state, Flag(11, 71))) ||
           (GameFlags_Test(state, Flag(16, 61)) && !GameFlags_Test(state, Flag(16, 62)));
}

} // namespace time_count_cpp

void TimeCount_Begin(GameState* state, float limit, std::uint32_t hudValue)
{
    if (state->timeTask != nullptr)
        return;
    if (state->loaded == 0 || state->limit < 0.0f)
    {
        state->limit = limit;
        state->elapsed = 0.0f;
        state->loaded = 0;
    }
    state->paused = 0;
    state->colourMode = 0;
    state->lastSecond = static_cast<std::uint32_t>(static_cast<std::int32_t>(state->limit)) % 60;
    TimeCount_Show(hudValue);
    state->timeTask = TaskRegistry_Add(kTimeCountPhase, &time_count_cpp::TimeTask, state, 0);
    TaskNode_PushFront(&state->tasks, state->timeTask);
}

void TimeCount_End(GameState* state)
{
    if (state->timeTask != nullptr)
        TaskList_Remove(&state->tasks, state->timeTask);
    state->timeTask = nullptr;
    state->limit = -1.0f;
    state->elapsed = 0.0f;
    state->paused = 0;
    state->lastSecond = 0;
    state->colourMode = 0;
    state->loaded = 0;
    TimeCount_Hide();
}

void TimeCount_SetWarningColour(GameState* state, std::uint32_t value)
{
    state->colourMode = 1;
    GameLinks_HudPost(kUiTimeCount, 3, &value, sizeof value);
}

void TimeCount_Show(std::uint32_t value)
{
    GameLinks_HudPost(kUiTimeCount, 0, &value, sizeof value);
}

void TimeCount_Hide()
{
    GameLinks_HudPost(kUiTimeCount, 1, nullptr, 0);
}

TimeCountDisplay TimeCount_Display(float remaining)
{
    if (remaining <= 0.0f)
        return TimeCountDisplay{0, 0, 0, 0};
    const auto minutes = static_cast<std::int32_t>(remaining * (1.0f / 60.0f));
    const auto seconds = static_cast<std::int32_t>(remaining) % 60;
    const auto hundredths = static_cast<std::int32_t>(remaining * 100.0f) % 100;
    return TimeCountDisplay{static_cast<std::uint8_t>(minutes), static_cast<std::uint8_t>(seconds),
                            static_cast<std::uint8_t>(hundredths), 0};
}

void TimeCount_Step(GameState* state, float dt)
{
    if (state->paused == 0)
        state->elapsed += dt;
    if (!GameLinks_HudExists())
        return;
    const float remaining = state->limit - state->elapsed;
    const TimeCountDisplay display = TimeCount_Display(remaining);
    GameLinks_HudPost(kUiTimeCount, 2, &display, sizeof display);
    if (remaining <= 0.0f)
        return;
    if (state->colourMode == 1)
    {
        bool tick = false;
        if (display.hundredths >= 50 && state->lastSecond == 0)
        {
            state->lastSecond = 1;
            tick = true;
        }
        else if (display.hundredths < 50 && state->lastSecond == 1)
        {
            state->lastSecond = 0;
            tick = true;
        }
        if (tick && time_count_cpp::TickAllowed(state))
            time_count_cpp::PlayTick();
        return;
    }
    if (display.seconds != state->lastSecond)
    {
        state->lastSecond = display.seconds;
        if (time_count_cpp::TickAllowed(state))
            time_count_cpp::PlayTick();
    }
}

float TimeCount_GetDisplayTime(const GameState* state)
{
    return state->limit - state->elapsed;
}

std::uint32_t TimeCount_GetAndResetLoadFlag(GameState* state)
{
    const std::uint32_t loaded = state->loaded;
    state->loaded = 0;
    return loaded;
}

void ProgressWatch_Start(GameState* state)
{
    state->milestones = 0xFFFFFFFFu;
    bool cleared = false;
    for (int position = 0; position < 6; ++position)
    {
        if (!GameFlags_Test(state, time_count_cpp::kMilestoneFlags[position]))
        {
            state->milestones &= ~time_count_cpp::MilestoneBit(position);
            cleared = true;
        }
    }
    if (cleared && state->milestoneTask == nullptr)
    {
        state->milestoneTask = TaskRegistry_Add(kTimeCountPhase, &time_count_cpp::WatchTask, state, 0);
        TaskNode_PushFront(&state->tasks, state->milestoneTask);
    }
}

void ProgressWatch_Stop(GameState* state)
{
    if (state->milestoneTask != nullptr)
        TaskList_Remove(&state->tasks, state->milestoneTask);
    state->milestoneTask = nullptr;
}

bool ProgressWatch_Step(GameState* state)
{
    bool allSet = true;
    for (int position = time_count_cpp::kWatchedFirst; position < 6; ++position)
    {
        const std::uint32_t bit = time_count_cpp::MilestoneBit(position);
        if ((state->milestones & bit) == 0 && GameFlags_Test(state, time_count_cpp::kMilestoneFlags[position]))
        {
            state->milestones |= bit;
            const GameFlagId flag = time_count_cpp::kMilestoneFlags[position];
            const std::uint32_t value = flag == time_count_cpp::Flag(22, 5)   ? 10u
                                        : flag == time_count_cpp::Flag(22, 6) ? 5u
                                                                              : 0u;
            if (value != 0)
                GameLinks_HudPost(kUiMilestone, 0, &value, sizeof value);
        }
        allSet = allSet && (state->milestones & bit) != 0;
    }
    if (allSet)
        ProgressWatch_Stop(state);
    return allSet;
}
