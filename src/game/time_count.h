// The stage time count (a countdown shown on the HUD, whose tick sound the flags switch on) and the
// progress watcher (six milestones announced the first time their flags are set): two phase-25 tasks
// of the game state that run only while active.
//
//   TimeCount_Begin(state, 300.0f, hudValue);   // TimeCount.BeginTimeCount; a restored limit wins
//   ... phase 25 counts and posts {minutes, seconds, hundredths} to the HUD every frame
//   TimeCount_End(state);
//   ProgressWatch_Start(state);                 // from Script.RestoreFlag
//
// Thread contract: Begin, End and the watcher's start and stop run on the main thread; the tasks run
// in phase 25 and touch only their own fields, the flags (locked) and the HUD and sound queues.
#pragma once

#include "game/game_state.h"

#include <cstdint>

inline constexpr int kTimeCountPhase = 25;
inline constexpr std::int32_t kUiTimeCount = 28;
inline constexpr std::int32_t kUiMilestone = 7;
inline constexpr std::uint32_t kTickSoundWord = 0x0010000A;

// The time count's HUD payload.
struct TimeCountDisplay
{
    std::uint8_t minutes;
    std::uint8_t seconds;
    std::uint8_t hundredths;
    std::uint8_t unused;
};
static_assert(sizeof(TimeCountDisplay) == 4, "UI command 28 argument 2 carries four bytes");

void TimeCount_Begin(GameState* state, float limit, std::uint32_t hudValue);
void TimeCount_End(GameState* state);
void TimeCount_SetWarningColour(GameState* state, std::uint32_t value);
void TimeCount_Show(std::uint32_t value);
void TimeCount_Hide();
// The display of r seconds left (all zero for r <= 0).
TimeCountDisplay TimeCount_Display(float remaining);
// One frame of the time count with the frame step dt (the phase-25 task's body).
void TimeCount_Step(GameState* state, float dt);
// Script accessors.
float TimeCount_GetDisplayTime(const GameState* state);
std::uint32_t TimeCount_GetAndResetLoadFlag(GameState* state);

void ProgressWatch_Start(GameState* state);
void ProgressWatch_Stop(GameState* state);
// One frame of the watcher (the phase-25 task's body); true when it removed itself.
bool ProgressWatch_Step(GameState* state);
