// Scene 4 "selector": the scene list on a black screen. The player moves a cursor over the six rows
// of the scene table and confirms one to switch to it; only "quit", "gamedata_install" and "sequence"
// can be chosen, the boot scenes and the selector itself are shown grey and skipped. Before the list
// reacts the selector runs the start-up check of the save data; unless it was started with argument 1
// it also resets the game flow so that "sequence" starts from scratch.
//
//   SelectorScene_Register();                 // start-up
//   App_RequestScene(kSceneSelector, 0);      // the input manager's system handler, or the install scene
//
// Every selector starts on the row the last one left highlighted ("sequence" at first).
// Thread contract: main thread.
#pragma once

#include "app/scene.h"

#include <cstdint>

class PadListener;

inline constexpr std::int32_t kSelectorRowCount = 6;
inline constexpr float kSelectorRowX = 96.0f;
inline constexpr float kSelectorRowY = 96.0f;
inline constexpr float kSelectorRowStep = 18.0f;
inline constexpr std::uint32_t kSelectorGrey = 0xFF404040u;
inline constexpr std::uint32_t kSelectorCursor = 0xFF0000FFu;
inline constexpr std::uint32_t kSelectorWhite = 0xFFFFFFFFu;
inline constexpr std::int32_t kSelectorListenerLevel = 3;

class SelectorScene final : public Scene
{
public:
    explicit SelectorScene(std::int32_t argument);
    // Detaches and deletes the listener and remembers the cursor.
    ~SelectorScene() override;
    // 1 while the save-data check runs (also in the update in which it ends), else 0.
    std::int32_t Update() override;
    std::int32_t AfterDrawPrepare() override { return 0; }
    std::int32_t AfterDraw() override;

    std::int32_t cursor;
    std::int32_t chosen = 0;
    PadListener* listener = nullptr;
    std::int32_t checkState = 1;
};

Scene* SelectorScene_Create(std::int32_t argument);
void SelectorScene_Register();
// True for the rows that cannot be chosen: 1, 3 and 4.
bool Selector_IsGreyRow(std::int32_t row);
// The next (+1) or previous (-1) row from `row`, skipping grey rows and wrapping.
std::int32_t Selector_Step(std::int32_t row, std::int32_t direction);
// One step of the save-data check; returns the new state (0 once finished).
std::int32_t Selector_CheckSaveData(std::int32_t state);
// The remembered cursor (5 at program start) and its reset.
std::int32_t Selector_RememberedCursor();
void Selector_ResetRememberedCursor();
// The game's own reset for a selector made with an argument other than 1 (the sequence manager's
// running sequence and names, the game state's flags, characters and records). Installed by their
// owners; the selector itself releases the retry set and clears bit 6 of the mode word.
void Selector_SetGameReset(void (*reset)());
