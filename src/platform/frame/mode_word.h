// The program-wide mode word: pause, freeze, pacing and one-frame drawing requests that every layer
// reads or changes.
//
//   App_RequestPause(true);                      // a menu opens: paused from the end of this frame
//   if (ModeWord_Test(kModePaused)) ...          // a task that stops while paused
//   ModeWord_Set(kModeHalfRate);                 // the event-scene step asks for 30 frames a second
//   ModeWord_Set(kModeDisplayOnlyRequest);       // "-render_skip": draw only "display" this frame
//
// The frame loop owns the life of the word: 0 at start and after every scene switch, bits 1, 28
// and 29 cleared at the start of every frame, the pause requests applied at its end.
//
// Thread contract: any thread at any time. Every change is one atomic read-modify-write of the whole
// word, so tasks of the parallel phases that change different bits never undo each other.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kModePaused = 0x1u;                    // only runs-while-paused tasks run
inline constexpr std::uint32_t kModeDisplayOnly = 0x2u;               // draw only the "display" bucket
inline constexpr std::uint32_t kModeFrozen = 0x4u;                    // the frame step is 1 microsecond
inline constexpr std::uint32_t kModeOverlay = 0x8u;                   // overlay shown or input suspended
inline constexpr std::uint32_t kModeHalfRate = 0x10u;                 // 30 frames per second pacing
inline constexpr std::uint32_t kModeEventSceneRan = 0x20u;            // an authored scene updated this frame
inline constexpr std::uint32_t kModeChapterSelect = 0x40u;            // chapter started from chapter select
inline constexpr std::uint32_t kModeBusyFrame = 0x10000000u;          // a loading or waiting frame
inline constexpr std::uint32_t kModeDisplayOnlyRequest = 0x20000000u; // one-frame request for bit 1
inline constexpr std::uint32_t kModeRequestUnpause = 0x40000000u;     // clear the pause at frame end
inline constexpr std::uint32_t kModeRequestPause = 0x80000000u;       // set the pause at frame end (wins)

static_assert((kModePaused | kModeDisplayOnly | kModeFrozen | kModeOverlay | kModeHalfRate | kModeEventSceneRan |
               kModeChapterSelect) < kModeBusyFrame,
              "state bits and request bits do not overlap");

std::uint32_t ModeWord_Get();
bool ModeWord_Test(std::uint32_t mask);
// Sets / clears the bits of the mask; returns the word as it was before.
std::uint32_t ModeWord_Set(std::uint32_t mask);
std::uint32_t ModeWord_Clear(std::uint32_t mask);
// Sets the bits when `on`, else clears them.
void ModeWord_Assign(std::uint32_t mask, bool on);
// Replaces the whole word (the scene switch stores 0).
void ModeWord_Store(std::uint32_t value);
bool ModeWord_IsPaused();

// Asks for the pause state to change at the end of the frame. The later of two requests in one
// frame decides; asking for the state that already holds leaves no request bit.
void App_RequestPause(bool pause);
// End of frame: with bit 31 or 30 set, bit 0 becomes bit 31's value and both requests are cleared.
void ModeWord_ApplyPauseRequests();
// Start of the draw submission: a pending bit 29 becomes bit 1. Returns the word afterwards.
std::uint32_t ModeWord_TakeDisplayOnlyRequest();
